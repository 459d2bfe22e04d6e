// The sibling loader's service seams, filled in every deliverable that has
// an application object: the loader itself knows only the service pointers,
// these reach the services' own operations through their interfaces.
#include "app/KvApp.h"

#include "app/CTranslationHelper.h"
#include "core/KvTextConvert.h"
#include "settings/CProductInfo.h"
#include "settings/KvDllString.h"
#include "system/KvSharedTools.h"

namespace {

ITranslationHelper* AsTranslator(CTranslationHelper* helper)
{
    return helper;
}

bool TranslateTextHook(CTranslationHelper* helper, KvString& text)
{
    if (!helper)
        return false;
    KvDllString adapter(text);
    AsTranslator(helper)->TranslateText(adapter);
    return true;
}

void TranslateTextExHook(CTranslationHelper* helper, KvString& text, int value)
{
    if (!helper)
        return;
    KvDllString adapter(text);
    AsTranslator(helper)->TranslateTextEx(adapter, value);
}

bool LoadProductDefinitionHook(CProductInfo* info, const wchar_t* productId, KvString& scratch, bool force,
                               int /*a*/, int /*b*/)
{
    if (!info)
        return false;
    IProductInfo* product = info;
    wchar_t* error = nullptr;
    const bool loaded = product->Load(productId, &error, force, nullptr, nullptr);
    scratch = error ? error : L"";
    SysFreeString(error);
    return loaded;
}

int GetProductColorHook(CProductInfo* info, int index, const wchar_t* section)
{
    if (!info)
        return -1;
    IProductInfo* product = info;
    return product->GetColor(index, section);
}

KvString GetResourceLanguageHook()
{
    KvString language;
    if (CTranslationHelper* helper = GetTranslationHelper(false))
    {
        wchar_t* block = AsTranslator(helper)->GetLanguage();
        language = block ? block : L"";
        SysFreeString(block);
    }
    if (language.IsEmpty())
        language = L"English";
    return language;
}

} // namespace

void KvInstallToolsServiceHooks()
{
    KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
    hooks.translateText = &TranslateTextHook;
    hooks.translateTextEx = &TranslateTextExHook;
    hooks.loadProductDefinition = &LoadProductDefinitionHook;
    hooks.getProductColor = &GetProductColorHook;
    hooks.getResourceLanguage = &GetResourceLanguageHook;
    KvSetToolsServiceHooks(hooks);
}
