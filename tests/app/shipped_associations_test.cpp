// The association document the build ships: it loads through the tables
// (a document that does not load would end the program) and answers the
// questions of the downloader's media types.
#include "filetypes_test_env.h"

#include "app/CPlaybackTypes.h"

#include <filesystem>

using namespace fttest;

namespace
{

class ShippedAssociationsTest : public FileTypesTest
{
protected:
    void SetUp() override
    {
        FileTypesTest::SetUp();
        // The copy in the build's default resources, as installed.
        const std::string shipped = std::string(KV_TEST_DATA_DIR) + "Default Resources/English/FileAssociations.xml";
        ASSERT_TRUE(std::filesystem::exists(shipped)) << shipped;
        AppTestEnv::WriteFile(DocumentPath(), AppTestEnv::ReadFile(shipped));
        Features() = {2, 18, 19, 20};
    }
};

} // namespace

TEST_F(ShippedAssociationsTest, LoadsWithVersionAndEveryKindOfGroup)
{
    CFileAssociationTables* tables = CFileAssociationTables::GetInstance();
    ASSERT_NE(nullptr, tables);
    EXPECT_EQ(L"1", W(tables->GetVersionText()));
    for (int group : {FA_GROUP_AUDIO, FA_GROUP_IMAGE, FA_GROUP_DATA, FA_GROUP_PLAYLIST, FA_GROUP_DEFAULT_TYPES,
                      FA_GROUP_DEFAULT_ASSOC_TYPES, FA_GROUP_ZW, FA_GROUP_IMG})
        EXPECT_GT(tables->GetGroup(group).GetCount(), 0) << "group " << group;
    EXPECT_GT(tables->GetMimeTable().GetCount(), 0);
}

TEST_F(ShippedAssociationsTest, EveryAudioFormatIsPlayableWithMimeAndGroup)
{
    CFileAssociations fa;
    KvStringArray playable;
    ASSERT_TRUE(fa.GetPlayableExtensions(playable));

    struct Case
    {
        const wchar_t* extension;
        const wchar_t* mime;
    };
    const Case cases[] = {
        {L"flac", L"audio/flac"}, {L"wav", L"audio/wav"},      {L"aiff", L"audio/aiff"}, {L"aif", L"audio/aiff"},
        {L"aifc", L"audio/x-aifc"}, {L"au", L"audio/basic"},   {L"w64", L"audio/x-w64"}, {L"l16", L"audio/L16"},
        {L"caf", L"audio/x-caf"},  {L"m4a", L"audio/mp4"},     {L"mp4", L"audio/mp4"},   {L"aac", L"audio/aac"},
        {L"mp3", L"audio/mpeg"},   {L"dsf", L"audio/dsf"},     {L"dff", L"audio/dff"},
    };
    for (const Case& c : cases)
    {
        EXPECT_GE(fa.FindInGroup(FA_GROUP_ZW, c.extension, true), 0) << W(KvString(c.extension));
        EXPECT_TRUE(playable.Contains(c.extension, false)) << W(KvString(c.extension));
        EXPECT_EQ(L"Audio", W(fa.GetMediaGroup(c.extension))) << W(KvString(c.extension));
        EXPECT_EQ(c.mime, W(fa.GetMimeType(c.extension, L"none", false))) << W(KvString(c.extension));
    }
    // The disc image plays as audio through the plug-in engine.
    EXPECT_EQ(L"Audio", W(fa.GetMediaGroup(L".iso")));
    EXPECT_GE(fa.FindInGroup(FA_GROUP_ZW, L"iso", true), 0);
}

TEST_F(ShippedAssociationsTest, MimeTypesLeadBackToTheirExtension)
{
    CFileAssociations fa;
    struct Case
    {
        const wchar_t* mime;
        const wchar_t* extension;
        const wchar_t* group;
    };
    const Case cases[] = {
        {L"audio/x-flac", L"flac", L"Audio"}, {L"AUDIO/FLAC", L"flac", L"Audio"}, {L"audio/x-wav", L"wav", L"Audio"},
        {L"audio/x-aiff", L"aif", L"Audio"},  {L"audio/x-m4a", L"m4a", L"Audio"}, {L"audio/mpeg", L"mp3", L"Audio"},
        {L"audio/x-dsf", L"dsf", L"Audio"},   {L"image/jpeg", L"jpg", L"Image"},  {L"image/png", L"png", L"Image"},
        {L"application/pdf", L"pdf", L"Data"}, {L"text/plain", L"txt", L"Data"},
    };
    for (const Case& c : cases)
    {
        const CMimeInfo* info = fa.FindMimeInfoByType(c.mime);
        ASSERT_NE(nullptr, info) << W(KvString(c.mime));
        EXPECT_EQ(c.extension, W(info->extension)) << W(KvString(c.mime));
        EXPECT_EQ(c.group, W(info->mediaGroup)) << W(KvString(c.mime));
    }
    EXPECT_EQ(nullptr, fa.FindMimeInfoByType(L"audio/x-unknown"));
    EXPECT_EQ(L"audio/*", W(fa.GetMimeType(L".FLAC", L"none", true)));
    EXPECT_EQ(L"Unknown", W(fa.GetMediaGroup(L"exe")));
}

TEST_F(ShippedAssociationsTest, EnginesAndDescriptions)
{
    CFileAssociations fa;
    // Cover art goes to the image engine, the audio formats to the plug-in
    // engine.
    EXPECT_EQ(12, ChoosePlaybackType(L"/music/cover.jpg", L"jpg", L""));
    EXPECT_EQ(1, ChoosePlaybackType(L"/music/01.flac", L"flac", L""));
    EXPECT_EQ(1, ChoosePlaybackType(L"/music/01.dff", L"dff", L"Audio"));

    KvStringArray descriptions;
    ASSERT_TRUE(fa.GetGroup(FA_GROUP_AUDIO, descriptions, true));
    KvStringArray extensions;
    ASSERT_TRUE(CFileAssociations::CollectExtensions(descriptions, extensions, true));
    // Every audio extension of the descriptions is one the engine handles.
    for (int i = 0; i < extensions.GetCount(); ++i)
        EXPECT_GE(fa.FindInGroup(FA_GROUP_ZW, extensions[i], true), 0) << W(extensions[i]);
    // No description hides its extensions behind a second parenthesis.
    KvStringArray all;
    ASSERT_TRUE(fa.GetAllDescriptions(all));
    for (int i = 0; i < all.GetCount(); ++i)
    {
        KvStringArray own;
        CFileAssociations::GetDescriptionExtensions(all[i], own);
        EXPECT_GT(own.GetCount(), 0) << W(all[i]);
        for (int j = 0; j < own.GetCount(); ++j)
            EXPECT_EQ(-1, own[j].Find(L' ')) << W(all[i]);
    }
}
