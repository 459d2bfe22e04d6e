// The seams of the lower subsystems, filled in every deliverable that has an
// application object: the sibling loader's service seams (the loader itself
// knows only the service pointers, these reach the services' own operations
// through their interfaces), the file loader behind the core types' file
// loads, and the translation of the product's strings.
#include "app/KvApp.h"

#include "app/CKvToolsApp.h"
#include "app/CTranslationHelper.h"
#include "core/KvTextConvert.h"
#include "settings/CProductInfo.h"
#include "settings/KvDllString.h"
#include "settings/CProductStrings.h"
#include "system/KvSharedTools.h"
#include "web/CFileLoader.h"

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

bool IsProductDefinitionLoadedHook(CProductInfo* info)
{
    return info->IsLoaded();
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

// The product string table's translation: the tool library's helper, its
// generation and its in-place translation.
CTranslationHelper* ProductTranslationHelper()
{
    IKvTools* tools = KvGetLocalTools();
    return tools ? tools->GetTranslationHelper(true) : nullptr;
}

int ProductTranslationCounter(CTranslationHelper* helper)
{
    return helper ? AsTranslator(helper)->GetGeneration() : -1;
}

void ProductTranslateInPlace(CTranslationHelper* helper, IKvDllString& text)
{
    if (helper)
        AsTranslator(helper)->TranslateText(text);
}

} // namespace

void KvInstallToolsServiceHooks()
{
    KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
    hooks.translateText = &TranslateTextHook;
    hooks.translateTextEx = &TranslateTextExHook;
    hooks.loadProductDefinition = &LoadProductDefinitionHook;
    hooks.isProductDefinitionLoaded = &IsProductDefinitionLoadedHook;
    hooks.getProductColor = &GetProductColorHook;
    hooks.getResourceLanguage = &GetResourceLanguageHook;
    KvSetToolsServiceHooks(hooks);

    // KvBuffer::LoadFile, KvString::LoadFromFile and KvXMLDocument::LoadFile
    // then read URLs (http, https, file) through the loader.
    KvInstallFileLoaderHooks();
    KvSetProductStringTranslation({&ProductTranslationHelper, &ProductTranslationCounter, &ProductTranslateInPlace});
}
