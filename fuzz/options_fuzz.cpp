// The product definition over the fuzzer's bytes. Bit 0 of the first byte
// clear: the rest is a custom options file as it lies on the disk (magic,
// payload, trailer), which must pass the signed-file check before anything
// reads it. Set: the rest is the document (up to a zero byte) and the text
// of an external file after it, both signed here with a key made when the
// target starts, so that the definition's reader, its externals, keywords
// and tables (features, strings, URLs, colours) see every document the
// fuzzer makes. Each load is then asked everything the program asks.
#include "FuzzSupport.h"

#include "core/KvTextConvert.h"
#include "settings/CCustomOptionsReader.h"
#include "settings/CProductInfo.h"
#include "settings/KvSignedFile.h"
#include "tests/common/KvStringTestSupport.h"
#include "tests/common/KvTestSupport.h"
#include "tools/options-sign/KvOptionsSigner.h"

namespace {

BigNumKey g_key;
std::string g_folder;

using fuzzing::Check;
using kvtest::FromUTF8;

void WriteSigned(const std::string& name, const std::string& xml)
{
    KvBuffer file;
    std::string error;
    Check(KvSignOptions(g_key, xml, file, error));
    kvtest::WriteFile(g_folder + name,
                      std::string(reinterpret_cast<const char*>(file.GetData()), size_t(file.GetLength())));
}

// Takes and frees a text block of the product service.
void Take(wchar_t* block)
{
    SysFreeString(block);
}

void AskEverything(CProductInfo& info)
{
    for (int kind = 0; kind < 7; ++kind)
        Take(info.GetName(kind));
    for (wchar_t* block : {info.GetVersion(), info.GetBaseVersion(), info.GetAbbreviation(), info.GetProductURL(),
                           info.GetExeName(), info.GetLauncherExeName(), info.GetApplicationDataPath(),
                           info.GetMimeExtension(), info.GetMimeTypes(), info.GetProtocolTypes(),
                           info.GetStartMenuDir(), info.GetStartMenuVersion(), info.GetLauncherPath(),
                           info.GetShellExtensionGUID(), info.GetShellExtensionGUIDx64()})
        Take(block);
    for (int feature = -1; feature <= PD_FEATURE_COUNT; ++feature)
    {
        info.IsFeatureEnabled(feature);
        wchar_t* name = nullptr;
        wchar_t* key = nullptr;
        bool userSettable = false, defaultOn = false;
        info.GetFeatureInfo(feature, &name, &key, &userSettable, &defaultOn);
        Take(name);
        Take(key);
    }
    for (int command : {0, 1, 32771, -32771, 40000, 57600})
    {
        for (int kind = 0; kind < 3; ++kind)
            info.IsCommandEnabled(command, kind);
    }
    for (int id = -1; id <= PD_STRING_COUNT; ++id)
        Take(info.GetString(id, id & 1));
    for (const wchar_t* name : {L"Start", L"start", L"PlayingNow", L""})
        Take(info.GetStringByName(name, true));
    for (int id = -1; id <= PD_URL_COUNT; ++id)
        Take(info.GetURL(id));
    Take(info.GetDependencyURL(L"codec", L"1.2"));
    for (int index = -1; index <= 85; ++index)
        info.GetColor(index, (index & 1) ? L"List" : nullptr);
    for (const wchar_t* path : {L"/*/Product/Name", L"/*/General/DefaultLanguage", L"/*/General/MegaSkin",
                                L"/*/Externals", L"/*/Keywords/Store", L"//x", L"/*/StringTable/Start"})
    {
        Take(info.GetOption(path, L"default", true, false));
        info.GetOptionInt(path, -7);
    }
    for (int i = 0; i < 4; ++i)
        Take(info.GetChildElementName(L"/*/Features", i));
    Take(info.ReplaceKeywords(L"[PRODUCTNAME] [PRODUCTVERSION] [INSTALL_PATH] [Store] [[nested]] ["));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_folder = fuzzing::StartInThrowAwayHome("kvoptionsfuzz", true);
    // A small key keeps signing and checking quick; the code is the same.
    BigNumRandomSource source;
    Check(BigNumGenerateKey(&g_key, 256, &source) == BigNumOK);
    KvSetSignedFilePublicKey(FromUTF8(KvOptionsDigitText(g_key.p)), FromUTF8(KvOptionsDigitText(g_key.g)),
                             FromUTF8(KvOptionsDigitText(g_key.y)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    const KvString path = FromUTF8(g_folder + "Options.xml");
    if (data[0] & 1)
    {
        const fuzzing::CInputParts parts = fuzzing::SplitAtZero(data + 1, size - 1);
        WriteSigned("Options.xml", parts.first);
        if (parts.split)
            WriteSigned("Extra.xml", parts.second);
        else
            unlink((g_folder + "Extra.xml").c_str());
    }
    else
    {
        kvtest::WriteFile(g_folder + "Options.xml", std::string(reinterpret_cast<const char*>(data + 1), size - 1));
        // The check alone: no input the fuzzer makes carries this run's signature.
        KvString text;
        Check(!CCustomOptionsReader::ReadSignedText(path, true, text));
    }
    CProductInfo info;
    wchar_t* error = nullptr;
    const bool loaded = info.Load(nullptr, &error, true, path, nullptr);
    Take(error);
    Check(loaded == info.IsLoaded());
    AskEverything(info);
    return 0;
}
