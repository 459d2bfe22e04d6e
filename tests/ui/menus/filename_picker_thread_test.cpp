// The folder suggestions' search on its category thread while the UI thread
// keeps changing the field's text and the folder listed: the thread works on
// the copy taken when the search started. Run under ThreadSanitizer too.
#include "FilenameTestSupport.h"


using namespace fntest;

namespace {

TEST_F(FilenameTest, TheSearchListsItsCopyWhileTheFieldAndFolderChange)
{
    std::vector<std::string> many;
    for (int i = 0; i < 2000; ++i)
        many.push_back("a/Sub " + std::to_string(i));
    MakeFolders(many);
    MakeFolders({"b/Other"});
    KvTypedWndPtr<KvFilenameWnd> picker = Add(3);
    ASSERT_TRUE(picker.IsValid());
    KvEditCtrl* field = picker->GetField().Get();
    std::unique_ptr<KvSuggestion> driver(field->CreateSuggestion());
    driver->CreateCategories();
    KvSuggestionCategory* category = driver->GetCategory(0);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        Type(picker.Get(), Root() + "/a/Sub 1");
        category->StartSearch(L"Sub 1");
        // Meanwhile the UI thread types on, points the field elsewhere and
        // changes the folder being listed.
        for (int i = 0; i < 50; ++i)
        {
            Type(picker.Get(), Root() + (i % 2 ? "/b/" : "/a/Sub 1") + std::to_string(i));
            std::filesystem::create_directories(Root() + "/a/Sub 1 new " + std::to_string(round * 50 + i));
            std::filesystem::remove(Root() + "/a/Sub 1 new " + std::to_string(round * 50 + i));
        }
        ASSERT_TRUE(WaitDone(category));
        bool searching = false;
        KvSuggestionResultArray* rows = category->LockResults(&searching);
        ASSERT_NE(nullptr, rows);
        EXPECT_GT(rows->GetCount(), 0);
        for (int i = 0; i < rows->GetCount(); ++i)
        {
            const std::string text = Narrow(rows->GetAt(i)->text);
            EXPECT_EQ(0u, text.find("Sub ")) << text << ": a row of the folder the search started in";
            EXPECT_EQ('/', text.back()) << text;
        }
        category->UnlockResults();
    }
    driver.reset();
}

TEST_F(FilenameTest, DroppingTheDriverStopsARunningSearch)
{
    std::vector<std::string> many;
    for (int i = 0; i < 3000; ++i)
        many.push_back("c/F" + std::to_string(i));
    MakeFolders(many);
    KvTypedWndPtr<KvFilenameWnd> picker = Add(4);
    ASSERT_TRUE(picker.IsValid());
    for (int round = 0; round < 10; ++round)
    {
        std::unique_ptr<KvSuggestion> driver(picker->GetField()->CreateSuggestion());
        driver->CreateCategories();
        Type(picker.Get(), Root() + "/c/F");
        driver->GetCategory(0)->StartSearch(L"F");
        Type(picker.Get(), Root() + "/c/G");
        driver.reset();   // the category's destructor stops its thread first
    }
    EXPECT_EQ(Root() + "/c/G", Shown(picker.Get()));
}

}  // namespace
