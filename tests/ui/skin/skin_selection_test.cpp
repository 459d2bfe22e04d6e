// Which skin folder the standard view uses: the stored choice, what makes a
// skin valid, the default path and the display names. Without the tool
// library there is no product definition, so the style list is the one
// empty style and the default skin is the skins folder itself.
#include "SkinTestSupport.h"

#include "settings/KvOptionsKey.h"
#include "ui/skin/KvSkinSelection.h"

using namespace skintest;

namespace {

// Stored and Store go straight to the settings key, past GetSkinPath and SetSkinPath. A test can
// so plant a spelling SetSkinPath would change, such as a path without its trailing slash, and see
// exactly what the code left there.
class SkinSelectionTest : public SkinTest
{
protected:
    static std::string Stored()
    {
        KvOptionsKey key(L"Properties");
        // The fallback text keeps a value that was never written apart from one stored as an empty
        // string.
        return N(key.ReadString(L"Standard View Skin", L"(none)"));
    }
    static void Store(const std::string& path)
    {
        KvOptionsKey key(L"Properties");
        key.WriteString(L"Standard View Skin", K(path));
    }
};

TEST_F(SkinSelectionTest, WhatMakesASkinValid)
{
    struct Case
    {
        const char* what;
        const char* description;
        bool valid;
    };
    // The refused rows each break one rule of an accepted description. The version limit lies
    // between 2.98 and 2.99, a missing style matches the single empty style while "Dark" does not,
    // and MAINFRAME counts only as a direct child of the root.
    const Case cases[] = {
        {"version 3", R"(<ZWMS version="3"><MAINFRAME/></ZWMS>)", true},
        {"version 2.99", R"(<ZWMS version="2.99"><MAINFRAME/></ZWMS>)", true},
        {"version 3.01", R"(<ZWMS version="3.01"><MAINFRAME/></ZWMS>)", true},
        {"version 2.98", R"(<ZWMS version="2.98"><MAINFRAME/></ZWMS>)", false},
        {"no version", R"(<ZWMS><MAINFRAME/></ZWMS>)", false},
        {"a style not in the list", R"(<ZWMS version="3" style="Dark"><MAINFRAME/></ZWMS>)", false},
        {"no MAINFRAME", R"(<ZWMS version="3"><Frame/></ZWMS>)", false},
        {"MAINFRAME deeper down", R"(<ZWMS version="3"><Frame><MAINFRAME/></Frame></ZWMS>)", false},
        {"another root", R"(<ZWS version="3"><MAINFRAME/></ZWS>)", false},
        {"not well-formed", R"(<ZWMS version="3"><MAINFRAME></ZWMS>)", false},
    };
    for (const Case& c : cases)
    {
        // Every case overwrites the same folder, so an answer remembered from the case before
        // would show as a failure.
        const std::string folder = WriteSkin("Candidate", c.description);
        EXPECT_EQ(c.valid, IsValidSkin(KV_SKIN_VIEW_STANDARD, K(folder))) << c.what;
        // The trailing "/" is optional.
        EXPECT_EQ(c.valid, IsValidSkin(KV_SKIN_VIEW_STANDARD, K(folder.substr(0, folder.size() - 1)))) << c.what;
    }
    EXPECT_FALSE(IsValidSkin(KV_SKIN_VIEW_STANDARD, L""));
    EXPECT_FALSE(IsValidSkin(KV_SKIN_VIEW_STANDARD, K(Install() + "Skins/Standard View/Missing/")));
    // Mini view skins are never valid, nor are other views'.
    const std::string mini = WriteSkin("Mini", R"(<ZWS version="1"><MAINFRAME/></ZWS>)");
    // ZWS is the right root for a mini skin, so it is the view that is refused here and not a
    // mismatched root.
    EXPECT_FALSE(IsValidSkin(KV_SKIN_VIEW_MINI, K(mini)));
    // This description passes for the standard view, which leaves the unknown view number as the
    // only reason to refuse it.
    EXPECT_FALSE(IsValidSkin(7, K(WriteSkin("Candidate", R"(<ZWMS version="3"><MAINFRAME/></ZWMS>)"))));
}

TEST_F(SkinSelectionTest, AnAcceptedChoiceStaysAndARejectedOneBecomesTheDefault)
{
    const std::string fine = WriteSkin("Fine", R"(<ZWMS version="2.99"><MAINFRAME/></ZWMS>)");
    Store(fine);
    EXPECT_EQ(fine, N(GetSkinPath(KV_SKIN_VIEW_STANDARD, false, true)));
    EXPECT_EQ(fine, Stored());

    const std::string old = WriteSkin("Old", R"(<ZWMS version="2.98"><MAINFRAME/></ZWMS>)");
    // Stored without the trailing slash, so the check below also shows that a refused path is not
    // tidied up in the settings.
    Store(old.substr(0, old.size() - 1));
    EXPECT_EQ("", N(GetSkinPath(KV_SKIN_VIEW_STANDARD, false, false)));
    EXPECT_EQ(old.substr(0, old.size() - 1), Stored()) << "nothing written without useDefault";
    const std::string defaultPath = Install() + "Skins/Standard View/";
    EXPECT_EQ(defaultPath, N(GetDefaultSkinPath(KV_SKIN_VIEW_STANDARD)));
    EXPECT_EQ(defaultPath, N(GetSkinPath(KV_SKIN_VIEW_STANDARD, false, true)));
    EXPECT_EQ(defaultPath, Stored()) << "the default is written back";

    // Settings ignored: the default straight away.
    Store(fine);
    // The stored skin is valid at this point, so the default can only come from the flag that
    // ignores the settings.
    EXPECT_EQ(defaultPath, N(GetSkinPath(KV_SKIN_VIEW_STANDARD, true, true)));
}

TEST_F(SkinSelectionTest, NamesAndFoldersOfTheViews)
{
    EXPECT_EQ("Standard View Skin", N(GetSkinValueName(KV_SKIN_VIEW_STANDARD)));
    EXPECT_EQ("Mini View Skin", N(GetSkinValueName(KV_SKIN_VIEW_MINI)));
    EXPECT_EQ("", N(GetSkinValueName(2)));
    EXPECT_EQ("ZWMS", N(GetSkinRootName(KV_SKIN_VIEW_STANDARD)));
    EXPECT_EQ("ZWS", N(GetSkinRootName(KV_SKIN_VIEW_MINI)));
    EXPECT_EQ(Install() + "Skins/Mini View/", N(GetSkinsFolder(KV_SKIN_VIEW_MINI)));

    // A run of trailing slashes is cut to one.
    SetSkinPath(KV_SKIN_VIEW_STANDARD, L"/somewhere//");
    EXPECT_EQ("/somewhere/", Stored());

    const std::string named = WriteSkin("Folder Name", R"(<ZWMS version="3"><Skin Name="Shown Name"/></ZWMS>)");
    EXPECT_EQ("Shown Name", N(GetSkinDisplayName(KV_SKIN_VIEW_STANDARD, K(named))));
    const std::string unnamed = WriteSkin("Unnamed", R"(<ZWMS version="3"/>)");
    EXPECT_EQ("", N(GetSkinDisplayName(KV_SKIN_VIEW_STANDARD, K(unnamed))));
    // A description that can be read but names no skin gives an empty name, as above. With no
    // description to read, the last folder of the path serves as the name.
    EXPECT_EQ("Gone", N(GetSkinDisplayName(KV_SKIN_VIEW_STANDARD, K(Install() + "Skins/Standard View/Gone/"))));
    // Backslashes separate folders too, and the trailing one is skipped.
    EXPECT_EQ("Slim", N(GetSkinDisplayName(KV_SKIN_VIEW_MINI, L"skin:\\Slim\\")));
}

} // namespace
