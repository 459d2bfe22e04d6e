// The application object's services of this folder, reached through the
// service interface as a client reaches them: the file-type service, a
// spell checker, and the string service's article list from the settings.
#include "filetypes_test_env.h"

#include "app/CFileTypeSettings.h"
#include "app/CKvToolsApp.h"
#include "app/CSpellChecker.h"
#include "core/CStringHelper.h"
#include "core/KvTextConvert.h"

#include "common/KvStringTestSupport.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace fttest;

namespace
{

using kvtest::TakeText;

// The document is written before any test body builds its CKvToolsApp, so the service finds these
// groups and types on its first request. The flac entry has two MIME types so that a lookup by the
// second one can be tried as well.
class ToolsServicesTest : public FileTypesTest
{
protected:
    void SetUp() override
    {
        FileTypesTest::SetUp();
        Document d;
        d.groups[L"DescriptionTypes/Audio"] = L"FLAC Audio (flac);MPEG Audio (mp3)";
        d.groups[L"ZWTypes"] = L"flac;mp3";
        d.mime.push_back({L"Audio", {L"flac", L"audio/flac;audio/x-flac"}});
        WriteDocument(d);
    }
};

// At namespace scope because the release observer is a plain function, which has no object to keep
// its records in.
std::vector<std::string> g_released;

void RecordRelease(const char* service)
{
    g_released.push_back(service);
}

} // namespace

TEST_F(ToolsServicesTest, FileTypeServiceIsTheLibrarysOwnAndGoesAtShutdown)
{
    CKvToolsApp app;
    IKvTools* tools = &app;
    // With false the getter only reports what exists, so it gives null here. With true it makes
    // the service, and later calls return that same object.
    EXPECT_EQ(nullptr, tools->GetFileTypeSettings(false));
    CFileTypeSettingsArray* types = tools->GetFileTypeSettings(true);
    ASSERT_NE(nullptr, types);
    EXPECT_EQ(types, tools->GetFileTypeSettings(false));

    IFileTypeSettingsArray* face = types;
    EXPECT_EQ(2, face->GetCount());
    IFileTypeSettings* flac = face->FindFileType(L"flac", L"");
    ASSERT_NE(nullptr, flac);
    EXPECT_EQ(L"FLAC Audio (flac)", TakeText(flac->GetValue(L"Name", 0)));
    EXPECT_EQ(L"flac", TakeText(face->GetExtensionForMimeType(L"audio/x-flac")));
    EXPECT_EQ(L"Audio", TakeText(face->GetMediaGroup(L".flac")));
    EXPECT_TRUE(face->IsExtensionInGroup(L"mp3", FA_GROUP_ZW));

    // The service goes through the registered destroyer at Shutdown.
    g_released.clear();
    CKvToolsApp::SetReleaseObserver(&RecordRelease);
    app.Shutdown(0);
    // Taken away before the checks, so that nothing released after this point, by this test's app
    // or a later one, reaches the recorder.
    CKvToolsApp::SetReleaseObserver(nullptr);
    EXPECT_NE(g_released.end(), std::find(g_released.begin(), g_released.end(), "file-type settings"));
    EXPECT_EQ(nullptr, tools->GetFileTypeSettings(false));
}

TEST_F(ToolsServicesTest, SpellCheckersBelongToTheCaller)
{
    CKvToolsApp app;
    IKvTools* tools = &app;
    // The unique_ptr deletes each checker, as the caller must. Two requests give two distinct
    // objects, unlike the shared services.
    std::unique_ptr<CSpellChecker> first(tools->CreateSpellChecker());
    std::unique_ptr<CSpellChecker> second(tools->CreateSpellChecker());
    ASSERT_NE(nullptr, first.get());
    ASSERT_NE(nullptr, second.get());
    EXPECT_NE(first.get(), second.get());
    ISpellChecker* checker = first.get();
    // Opening succeeds although it is given dictionary paths under /nowhere, and the checker then
    // accepts any word instead of marking them all as wrong.
    EXPECT_EQ(1, checker->Open(L"/nowhere/en.aff", L"/nowhere/en.dic", L"/nowhere/user.dic", true, nullptr));
    EXPECT_TRUE(checker->CheckWord(L"anything", nullptr, false, false));
    EXPECT_EQ(1, checker->Close());
}

TEST_F(ToolsServicesTest, FactoriesAlreadyRegisteredAreKept)
{
    // The factory table is shared by the whole process, so it is copied here and put back at the
    // end.
    const KvToolsFactories before = KvGetToolsFactories();
    KvToolsFactories own = before;
    // A factory that returns null serves as a mark: the application's usual one gives a real
    // checker, so null from the app shows that this entry was kept.
    own.createSpellChecker = [] { return static_cast<CSpellChecker*>(nullptr); };
    KvSetToolsFactories(own);
    {
        CKvToolsApp app;
        EXPECT_EQ(nullptr, app.CreateSpellChecker());
        EXPECT_NE(nullptr, KvGetToolsFactories().fileTypes.create);
    }
    // Put back after the inner block has destroyed the app. The checks above are EXPECTs, which go
    // on after a failure, so this line is still reached.
    KvSetToolsFactories(before);
}

TEST_F(ToolsServicesTest, StringServiceSkipsArticlesFromTheSettings)
{
    CKvToolsApp app;
    IKvTools* tools = &app;
    CStringHelper* helper = tools->GetStringHelper(true);
    ASSERT_NE(nullptr, helper);
    ASSERT_NE(nullptr, helper->GetArticlesService());

    struct Case
    {
        int ignore;
        const wchar_t* articles;  // null: nothing stored, the default list
        const wchar_t* a;
        const wchar_t* b;
        int sign;
    };
    // With ignore 0 "The Apples" sorts by its T, after "Bananas". With ignore 1 it is compared as
    // "Apples" and comes first. "Die Apfel" shows that the stored "die" matches without regard to
    // case, and the last case that "The" counts again once the stored list lacks it.
    const Case cases[] = {
        {0, nullptr, L"The Apples", L"Bananas", 1},
        {1, nullptr, L"The Apples", L"Bananas", -1},
        {0, nullptr, L"La Bamba", L"Cars", 1},
        {1, nullptr, L"La Bamba", L"Cars", -1},
        // A stored list replaces the default one.
        {1, L"der;die", L"Die Apfel", L"Birnen", -1},
        {1, L"der;die", L"The Apples", L"Bananas", 1},
    };
    for (const Case& c : cases)
    {
        {
            // The key lives in a block of its own, so it is closed before LoadSettings reads the
            // values.
            KvOptionsKey key(L"Properties");
            key.WriteInt(L"Sorting - Ignore Articles", c.ignore);
            if (c.articles)
                key.WriteString(L"Articles", c.articles);
            else
                key.DeleteValue(L"Articles");
        }
        helper->LoadSettings();
        const int result = helper->Compare(c.a, c.b, 1);
        // Only the sign of Compare's result is checked, so its size is reduced to -1, 0 or 1.
        const int sign = result < 0 ? -1 : result > 0 ? 1 : 0;
        EXPECT_EQ(c.sign, sign) << W(KvString(c.a)) << " / " << W(KvString(c.b)) << " ignore " << c.ignore;
    }
    // The string service goes first at Shutdown; the list with it.
    app.Shutdown(0);
    EXPECT_EQ(nullptr, tools->GetStringHelper(false));
}
