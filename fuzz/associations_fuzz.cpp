// The file-type tables over a "FileAssociations.xml" of the fuzzer's
// making: the input's first byte chooses which product features are on; the
// rest up to a zero byte is the document, after it the product's default
// types. The tables load it on the first question, as the tool library does
// (a document they cannot use ends the process; here that end is caught),
// and every question is asked. Whatever the tables hold, a MIME record is
// found by its own extension (one without a leading dot).
#include "FuzzSupport.h"

#include "app/CFileAssociations.h"
#include "tests/common/KvStringTestSupport.h"
#include "tests/common/KvTestSupport.h"

#include <filesystem>

namespace {

using fuzzing::Check;

struct FatalLoad
{
};

void ThrowFatal(const wchar_t*, const wchar_t*)
{
    throw FatalLoad();
}

uint8_t g_features;
KvString g_defaults;

bool FeatureOn(int feature)
{
    return (g_features >> (feature % 8)) & 1;
}

KvString ProductOption(const wchar_t* path)
{
    return KvString(path).Find(L"Assoc") >= 0 ? KvString() : g_defaults;
}

std::string g_document;

void AskEverything()
{
    CFileAssociations fa;
    KvStringArray list;
    for (int group = -1; group <= FA_GROUP_COUNT; ++group)
    {
        fa.GetGroup(group, list, (group & 1) != 0);
        fa.FindInGroup(group, L"mp3", true);
        fa.FindInGroup(group, L"FLAC", false);
    }
    KvStringArray descriptions, extensions;
    fa.GetAllDescriptions(descriptions);
    for (int i = 0; i < descriptions.GetCount() && i < 64; ++i)
    {
        CFileAssociations::GetDescriptionExtensions(descriptions[i], extensions);
        fa.FindAnyInGroup(FA_GROUP_ZW, extensions, true);
    }
    fa.GetPlayableDescriptions(list);
    fa.GetPlayableExtensions(extensions);
    CFileAssociations::CollectExtensions(descriptions, list, true);
    const KvArray<CMimeInfo>& table = CFileAssociationTables::GetInstance()->GetMimeTable();
    for (int i = 0; i < table.GetCount() && i < 64; ++i)
    {
        const CMimeInfo& record = table[i];
        // A lookup drops one leading dot of the extension asked for.
        const CMimeInfo* found = fa.FindMimeInfoByExtension(record.extension);
        Check(record.extension.StartsWith(L".") || (found && found->extension.CompareNoCase(record.extension) == 0));
        fa.GetMediaGroup(record.extension);
        fa.GetMimeTypes(record.extension, list, true);
        fa.GetMimeType(record.extension, L"application/octet-stream", false);
        KvStringArray types;
        types.Split(record.mimeList, L";");
        if (types.GetCount() > 0)
            fa.FindMimeInfoByType(types[0]);
    }
    for (const wchar_t* extension : {L".mp3", L"flac", L"", L".", L"txt", L"nfo"})
    {
        fa.GetMediaGroup(extension);
        fa.GetMimeType(extension, L"", true);
        CFileAssociations::IsTextFileExtension(extension);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string resources = fuzzing::StartInThrowAwayHome("kvassociationsfuzz", true) +
                                  "Default Resources/English";
    std::filesystem::create_directories(resources);
    g_document = resources + "/FileAssociations.xml";
    CFileAssociationTables::SetFatalMessageProc(&ThrowFatal);
    CFileAssociationTables::ProductHooks hooks = {&FeatureOn, &ProductOption};
    CFileAssociationTables::SetProductHooks(hooks);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    g_features = data[0];
    const fuzzing::CInputParts parts = fuzzing::SplitAtZero(data + 1, size - 1);
    g_defaults = kvtest::FromUTF8(parts.second);
    kvtest::WriteFile(g_document, parts.first);
    CFileAssociationTables::DiscardInstance();
    try
    {
        AskEverything();
    }
    catch (const FatalLoad&)
    {
    }
    return 0;
}
