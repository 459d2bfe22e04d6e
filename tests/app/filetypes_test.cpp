// The file-type service: the built list and its stored overlays, values and
// zones, extension lookups, per-file settings with their cache, replacing
// types, saving, associations, the forwarded MIME questions and the
// external-program command.
#include "filetypes_test_env.h"

#include "app/CFileTypeSettings.h"
#include "app/CPlaybackTypes.h"
#include "core/KvTextConvert.h"

#include "common/KvStringTestSupport.h"
#include "settings/KvDllString.h"
#include "web/CFormData.h"

#include <unistd.h>

using namespace fttest;

namespace
{

using kvtest::TakeText;

std::wstring Value(IFileTypeSettings* settings, const wchar_t* name, int zone = 0)
{
    return TakeText(settings->GetValue(name, zone));
}

// The extension asf belongs to an Audio, a Video and an Unknown description here, so lookups by
// extension alone depend on the list order, and lookups with a media type can pick a later entry.
// Indexes used in the tests refer to the sorted list, not to the order written here.
class FileTypeServiceTest : public FileTypesTest
{
protected:
    void SetUp() override
    {
        FileTypesTest::SetUp();
        Document d;
        // Not in alphabetical order, so the AAC, MPEG, Windows Media sequence in the built list
        // shows that sorting took place.
        d.groups[L"DescriptionTypes/Audio"] = L"Windows Media Audio (wma,asf);MPEG Audio (mp3,mp2);AAC Audio (aac)";
        d.groups[L"DescriptionTypes/Image"] = L"JPEG Image (jpg,jpeg)";
        d.groups[L"DescriptionTypes/Video"] = L"Windows Media Video (wmv,asf)";
        d.groups[L"DescriptionTypes/Data"] = L"Text (txt)";
        d.groups[L"DescriptionTypes/Unknown"] = L"Windows Media (asx,asf,wm)";
        d.groups[L"ZWTypes"] = L"mp3;mp2;aac;wma";
        d.groups[L"IMGTypes"] = L"jpg;jpeg";
        d.groups[L"DXTypes"] = L"wmv;asf";
        d.mime.push_back({L"Audio", {L"mp3", L"audio/mpeg"}});
        d.mime.push_back({L"Image", {L"jpg", L"image/jpeg;image/pjpeg"}});
        WriteDocument(d);
        Features() = {18, 19};  // images and video, no data
    }

    static std::wstring StoredValue(const wchar_t* key, const wchar_t* name)
    {
        KvOptionsKey options(key);
        return W(options.ReadString(name, L"<none>"));
    }
};

} // namespace

// Names are sorted within a category, and the categories follow one another in ascending number.
// "Windows Media (asx,asf,wm)" therefore comes last, although by name it would stand before both
// other Windows Media types.
TEST_F(FileTypeServiceTest, BuildsSortedTypesPerOfferedCategory)
{
    CFileTypeSettingsArray service;
    ASSERT_EQ(6, service.GetCount());  // no Data types: the product lacks the feature
    struct Row
    {
        const wchar_t* name;
        const wchar_t* category;
        const wchar_t* extensions;
        const wchar_t* mediaType;
    };
    // The last row has an empty media type, so a lookup that asks for a particular media type
    // cannot match it by that value.
    const Row rows[] = {
        {L"AAC Audio (aac)", L"0", L"aac", L"Audio"},
        {L"MPEG Audio (mp3,mp2)", L"0", L"mp3;mp2", L"Audio"},
        {L"Windows Media Audio (wma,asf)", L"0", L"wma;asf", L"Audio"},
        {L"JPEG Image (jpg,jpeg)", L"1", L"jpg;jpeg", L"Image"},
        {L"Windows Media Video (wmv,asf)", L"2", L"wmv;asf", L"Video"},
        {L"Windows Media (asx,asf,wm)", L"5", L"asx;asf;wm", L""},
    };
    for (int i = 0; i < 6; ++i)
    {
        // GetAt hands out a copy that the caller must delete. FindFileType differs: its pointer
        // stays with the service and must not be deleted.
        std::unique_ptr<IFileTypeSettings> type(service.GetAt(i));
        ASSERT_TRUE(type);
        EXPECT_EQ(rows[i].name, Value(type.get(), L"Name"));
        EXPECT_EQ(rows[i].category, Value(type.get(), L"Category"));
        EXPECT_EQ(rows[i].extensions, Value(type.get(), L"Extensions"));
        EXPECT_EQ(rows[i].mediaType, Value(type.get(), L"Media Type"));
        EXPECT_EQ(L"0", Value(type.get(), L"Associate"));
        EXPECT_EQ(L"0", Value(type.get(), L"Playback Type"));
    }
    // Indexes past either end give null instead of failing, so callers can test the result.
    EXPECT_EQ(nullptr, service.GetAt(6));
    EXPECT_EQ(nullptr, service.GetAt(-1));

    std::unique_ptr<IFileTypeSettings> other(service.GetAt(5));
    // The category filled from the document's "Unknown" group is shown to the user as "Other".
    EXPECT_EQ(L"Other", TakeText(other->GetCategoryName(false)));
    EXPECT_TRUE(other->IsPlaybackTypeAvailable(19));
    std::unique_ptr<IFileTypeSettings> video(service.GetAt(4));
    EXPECT_EQ(L"Video", TakeText(video->GetCategoryName(true)));
    // The stored playback type 0 is the one displayed as "Automatic".
    EXPECT_EQ(L"Automatic", TakeText(video->GetPlaybackTypeName()));
    EXPECT_TRUE(video->IsPlaybackTypeAvailable(18));
    // Which playback types are available depends on the type's category: this Video type takes 18
    // but refuses 1.
    EXPECT_FALSE(video->IsPlaybackTypeAvailable(1));
}

// Works on a bare settings object, without a service. GetValue applies registered names, zones and
// defaults, while HasProperty and GetProperty look at what is really stored, so the two views are
// compared throughout.
TEST_F(FileTypeServiceTest, ValuesZonesAndDefaults)
{
    CFileTypeSettings settings;
    // Nothing is stored yet; "-1" is the registered default, and the text and integer reads agree
    // on it.
    EXPECT_EQ(L"-1", Value(&settings, L"Category"));
    EXPECT_EQ(-1, settings.GetIntValue(L"Category", 0));
    EXPECT_EQ(L"", TakeText(settings.GetCategoryName(true)));
    EXPECT_EQ(L"\"[Filename]\"", Value(&settings, L"External Program Arguments"));
    // Value names are matched regardless of letter case.
    EXPECT_EQ(L"0", Value(&settings, L"playback type"));

    // Unregistered names are neither stored nor read.
    settings.SetValue(L"Colour", L"blue", 0);
    EXPECT_FALSE(settings.HasProperty(L"Colour"));
    EXPECT_EQ(L"", Value(&settings, L"Colour"));

    // The per-zone value lives under its suffixed name, zone 0 included.
    settings.SetValue(L"DirectShow Video Renderer Filter", L"zero", 0);
    settings.SetValue(L"DirectShow Video Renderer Filter", L"two", 2);
    EXPECT_EQ(L"zero", W(settings.GetProperty(L"DirectShow Video Renderer Filter (zone 0)")));
    EXPECT_EQ(L"two", W(settings.GetProperty(L"DirectShow Video Renderer Filter (zone 2)")));
    EXPECT_FALSE(settings.HasProperty(L"DirectShow Video Renderer Filter"));
    EXPECT_EQ(L"two", Value(&settings, L"DirectShow Video Renderer Filter", 2));
    // Zone 1 was not set. It gives the empty default and does not fall back to the value of zone
    // 0.
    EXPECT_EQ(L"", Value(&settings, L"DirectShow Video Renderer Filter", 1));
    // Other values ignore the zone.
    settings.SetIntValue(L"Playback Type", -7, 5);
    // Written with zone 5 and read with zones 0 and 3: for such a name there is a single stored
    // value.
    EXPECT_EQ(L"-7", Value(&settings, L"Playback Type", 0));
    EXPECT_EQ(-7, settings.GetIntValue(L"Playback Type", 3));

    // An empty value is kept as empty, not removed.
    settings.SetValue(L"External Program Arguments", L"", 0);
    EXPECT_TRUE(settings.HasProperty(L"External Program Arguments"));
    // The stored empty text wins over the default "\"[Filename]\"". To get the default back the
    // property has to be removed, as the external program test does.
    EXPECT_EQ(L"", Value(&settings, L"External Program Arguments"));

    settings.SetValue(L"Playback Type", L"  12abc", 0);
    // Integer reads skip leading blanks and stop at the first character that is not a digit, so "
    // 12abc" gives 12. Text without digits gives 0, which a caller cannot tell from a stored 0.
    EXPECT_EQ(12, settings.GetIntValue(L"Playback Type", 0));
    settings.SetValue(L"Playback Type", L"none", 0);
    EXPECT_EQ(0, settings.GetIntValue(L"Playback Type", 0));
}

TEST_F(FileTypeServiceTest, FindFileTypeByExtensionAndMediaType)
{
    CFileTypeSettingsArray service;
    struct Case
    {
        const wchar_t* extension;
        const wchar_t* mediaType;
        const wchar_t* expected;  // null: no type
    };
    // Both one and two leading dots are ignored, as is the letter case of extension and media
    // type. Without a media type, asf goes to the Audio entry because that comes first in the
    // list. The document knows txt, but no type was built for it since the Data category is not
    // offered.
    const Case cases[] = {
        {L"mp3", L"", L"MPEG Audio (mp3,mp2)"},
        {L".mp3", L"", L"MPEG Audio (mp3,mp2)"},
        {L"..MP3", L"", L"MPEG Audio (mp3,mp2)"},
        {L"asf", L"", L"Windows Media Audio (wma,asf)"},
        {L"asf", L"video", L"Windows Media Video (wmv,asf)"},
        // No type of the extension has the media type: the first of the extension.
        {L"mp3", L"Video", L"MPEG Audio (mp3,mp2)"},
        {L"xyz", L"", nullptr},
        {L"txt", L"", nullptr},
        {L"", L"", nullptr},
    };
    for (const Case& c : cases)
    {
        // A borrowed pointer, so it is not wrapped in a unique_ptr like the results of GetAt.
        IFileTypeSettings* found = service.FindFileType(c.extension, c.mediaType);
        const std::string label = AppTestEnv::Utf8(KvString(c.extension));
        if (!c.expected)
        {
            EXPECT_EQ(nullptr, found) << label;
            continue;
        }
        ASSERT_NE(nullptr, found) << label;
        EXPECT_EQ(c.expected, Value(found, L"Name")) << label;
        // The same pointer again, from the lookup cache.
        EXPECT_EQ(found, service.FindFileType(c.extension, c.mediaType));
    }
}

TEST_F(FileTypeServiceTest, StoredValuesOverlayByVersion)
{
    struct Case
    {
        const wchar_t* key;
        int version;
        bool kept;
    };
    // Version 3, the one SaveAll writes, is kept. Version 2 is kept for Windows Media Audio but
    // not for AAC Audio, so the number alone does not decide. Version 1 of the video type is
    // dropped.
    const Case cases[] = {
        {L"File Types\\Audio\\MPEG Audio", 3, true},
        {L"File Types\\Audio\\Windows Media Audio", 2, true},
        {L"File Types\\Audio\\AAC Audio", 2, false},
        {L"File Types\\Video\\Windows Media Video", 1, false},
    };
    for (const Case& c : cases)
    {
        // The key uses the type's name without its bracketed extensions. The values must be stored
        // before the service builds its list, since they are laid over the types at that point.
        KvOptionsKey key(c.key);
        key.WriteInt(L"Version", c.version);
        key.WriteString(L"Playback Type", L"18");
        key.WriteString(L"Associate", L"1");
        key.WriteString(L"Unregistered", L"kept as a property");
    }

    CFileTypeSettingsArray service;
    for (const Case& c : cases)
    {
        // The last part of the key is the start of the type's full name: "MPEG Audio" leads to
        // "MPEG Audio (mp3,mp2)".
        KvString name = KvString(c.key).GetAfterLastChar(L'\\');
        int index = -1;
        for (int i = 0; i < service.GetCount(); ++i)
        {
            std::unique_ptr<IFileTypeSettings> type(service.GetAt(i));
            // rfind with position 0 is a "starts with" test. "Windows Media Audio" therefore does
            // not pick the other two Windows Media types.
            if (Value(type.get(), L"Name").rfind(W(name), 0) == 0)
                index = i;
        }
        ASSERT_NE(-1, index);
        std::unique_ptr<CFileTypeSettings> type(static_cast<CFileTypeSettings*>(service.GetAt(index)));
        EXPECT_EQ(c.kept ? L"18" : L"0", Value(type.get(), L"Playback Type")) << W(name);
        // A stored "Associate" never survives.
        EXPECT_EQ(L"0", Value(type.get(), L"Associate"));
        // Loading takes over stored names that are not registered, although SetValue would refuse
        // them.
        EXPECT_EQ(c.kept, type->HasProperty(L"Unregistered"));
        // Outdated values are deleted.
        EXPECT_EQ(c.kept ? L"18" : L"<none>", StoredValue(c.key, L"Playback Type")) << W(name);
    }
}

TEST_F(FileTypeServiceTest, SaveAllWritesSavedValuesOnly)
{
    CFileTypeSettingsArray service;
    service.SaveAll();  // nothing: the list is not built yet
    EXPECT_EQ(L"<none>", StoredValue(L"File Types\\Audio\\MPEG Audio", L"Version"));

    // This call builds the list, and index 1 is the MPEG type in sorted order. The edits below
    // touch only the copy; they reach the service through SetFileTypeSettings.
    std::unique_ptr<IFileTypeSettings> mp3(service.GetAt(1));
    mp3->SetIntValue(L"Playback Type", 19, 0);
    mp3->SetValue(L"External Program Executable", L"/usr/bin/player", 0);
    mp3->SetValue(L"DirectShow Video Renderer Filter", L"vr", 0);
    ASSERT_TRUE(service.SetFileTypeSettings(mp3.get()));
    service.SaveAll();

    const wchar_t* key = L"File Types\\Audio\\MPEG Audio";
    // The written version is one that the next load accepts, so saved values survive a restart of
    // the service.
    EXPECT_EQ(L"3", StoredValue(key, L"Version"));
    EXPECT_EQ(L"19", StoredValue(key, L"Playback Type"));
    EXPECT_EQ(L"/usr/bin/player", StoredValue(key, L"External Program Executable"));
    // Name and extensions are built from the document each time, so they are not stored with the
    // user's values.
    EXPECT_EQ(L"<none>", StoredValue(key, L"Name"));
    EXPECT_EQ(L"<none>", StoredValue(key, L"Extensions"));
    // The renderer filter was set but is not saved, neither under its zone name nor under the
    // plain one.
    EXPECT_EQ(L"<none>", StoredValue(key, L"DirectShow Video Renderer Filter (zone 0)"));
    EXPECT_EQ(L"<none>", StoredValue(key, L"DirectShow Video Renderer Filter"));

    // A new service reads the saved values back.
    CFileTypeSettingsArray again;
    // This second service builds its own list, so the value 19 can only have come through the
    // stored options.
    IFileTypeSettings* found = again.FindFileType(L"mp3", L"");
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(L"19", Value(found, L"Playback Type"));
}

TEST_F(FileTypeServiceTest, ReplacedTypesStayValidForHolders)
{
    CFileTypeSettingsArray service;
    EXPECT_FALSE(service.SetFileTypeSettings(nullptr));
    // Makes the service remember that xyz has no type. The last lookup of this test would keep
    // failing if that answer outlived the replacement.
    EXPECT_EQ(nullptr, service.FindFileType(L"xyz", L""));

    // The service owns this object. It must stay alive after its type is replaced, because callers
    // such as this one may still hold the pointer.
    IFileTypeSettings* held = service.FindFileType(L"mp3", L"");
    ASSERT_NE(nullptr, held);
    std::unique_ptr<IFileTypeSettings> changed(service.GetAt(1));
    changed->SetIntValue(L"Playback Type", 7, 0);
    // Lookups go by the "Extensions" value and not by the brackets in the name: xyz is found below
    // although the name still says "(mp3,mp2)".
    changed->SetValue(L"Extensions", L"mp3;mp2;xyz", 0);
    ASSERT_TRUE(service.SetFileTypeSettings(changed.get()));

    // The holder's object is still there, unchanged.
    EXPECT_EQ(L"0", Value(held, L"Playback Type"));
    EXPECT_EQ(L"MPEG Audio (mp3,mp2)", Value(held, L"Name"));

    // The copy went to the end; the remembered null was forgotten.
    ASSERT_EQ(6, service.GetCount());
    // The type moved from index 1 to 5 and the ones behind it moved up by one. An index kept from
    // before a replacement may therefore point to another type.
    std::unique_ptr<IFileTypeSettings> last(service.GetAt(5));
    EXPECT_EQ(L"MPEG Audio (mp3,mp2)", Value(last.get(), L"Name"));
    EXPECT_EQ(L"7", Value(last.get(), L"Playback Type"));
    IFileTypeSettings* xyz = service.FindFileType(L"xyz", L"");
    ASSERT_NE(nullptr, xyz);
    // A lookup after the replacement yields the new object, while the old one lives on for its
    // holder.
    EXPECT_NE(held, xyz);
    EXPECT_EQ(L"7", Value(xyz, L"Playback Type"));
}

// In GetFileTypeSettings the second argument asks for a concrete playback type to be chosen, and
// the third limits the choice to internal playback. The returned object belongs to the caller.
// Paths differ from step to step because an answer already cached would hide the effect of the
// flags.
TEST_F(FileTypeServiceTest, FileSettingsChooseAndCache)
{
    CFileTypeSettingsArray service;
    std::unique_ptr<IFileTypeSettings> mp3(service.GetFileTypeSettings(L"/music/a.mp3", true, false));
    EXPECT_EQ(L"MPEG Audio (mp3,mp2)", Value(mp3.get(), L"Name"));
    // The type itself holds 0; the choose flag turned that into 1 in the returned settings.
    EXPECT_EQ(L"1", Value(mp3.get(), L"Playback Type"));
    EXPECT_EQ(1, service.GetCacheCount());

    // The cached answer comes back whatever the flags of the later call.
    std::unique_ptr<CFileTypeSettings> again(
        static_cast<CFileTypeSettings*>(service.GetFileTypeSettings(L"/music/a.mp3", false, true)));
    EXPECT_TRUE(again->IsEqual(*static_cast<CFileTypeSettings*>(mp3.get())));

    // Internal-only requests leave the cache alone.
    std::unique_ptr<IFileTypeSettings> internal(service.GetFileTypeSettings(L"/music/b.mp3", true, true));
    EXPECT_EQ(L"1", Value(internal.get(), L"Playback Type"));
    EXPECT_EQ(1, service.GetCacheCount());

    // Without the choose flag the type's own value stays.
    std::unique_ptr<IFileTypeSettings> plain(service.GetFileTypeSettings(L"/music/c.mp3", false, false));
    // A fresh path is needed for this check, as a.mp3 would answer 1 from the cache.
    EXPECT_EQ(L"0", Value(plain.get(), L"Playback Type"));

    // A file of no known type holds only the chosen playback type.
    std::unique_ptr<CFileTypeSettings> unknown(
        static_cast<CFileTypeSettings*>(service.GetFileTypeSettings(L"/docs/x.doc", true, false)));
    EXPECT_EQ(1, unknown->GetCount());
    EXPECT_EQ(L"7", Value(unknown.get(), L"Playback Type"));
    // Only the playback type is stored in this object; the category "-1" is the default supplied
    // on reading.
    EXPECT_EQ(L"-1", Value(unknown.get(), L"Category"));
    std::unique_ptr<CFileTypeSettings> none(
        static_cast<CFileTypeSettings*>(service.GetFileTypeSettings(L"/docs/y.doc", false, true)));
    // Without the choose flag nothing is set, so a file of no known type gives an empty object and
    // not null.
    EXPECT_EQ(0, none->GetCount());

    // "m01p://" and "http://" share one cache entry.
    const int before = service.GetCacheCount();
    std::unique_ptr<IFileTypeSettings> web(service.GetFileTypeSettings(L"m01p://host/s.mp3", true, false));
    std::unique_ptr<IFileTypeSettings> web2(service.GetFileTypeSettings(L"http://host/s.mp3", false, false));
    EXPECT_EQ(before + 1, service.GetCacheCount());
    // The second call did not ask for a choice, so the 1 can only stem from the entry cached by
    // the first.
    EXPECT_EQ(L"1", Value(web2.get(), L"Playback Type"));

    // An external-program type is re-chosen only for internal playback.
    std::unique_ptr<IFileTypeSettings> wma(service.GetAt(2));
    // Index 2 is the Windows Media Audio type. No replacement has happened in this test yet, so
    // the sorted order still holds.
    wma->SetIntValue(L"Playback Type", 8, 0);
    service.SetFileTypeSettings(wma.get());
    // Replacing a type empties the whole per-file cache, because cached settings may have been
    // made from the old type.
    EXPECT_EQ(0, service.GetCacheCount());
    std::unique_ptr<IFileTypeSettings> external(service.GetFileTypeSettings(L"/m/x.wma", true, false));
    EXPECT_EQ(L"8", Value(external.get(), L"Playback Type"));
    // Uses another file than the line before: x.wma is now cached with 8, and the cache ignores
    // the flags.
    std::unique_ptr<IFileTypeSettings> inside(service.GetFileTypeSettings(L"/m/y.wma", true, true));
    EXPECT_EQ(L"1", Value(inside.get(), L"Playback Type"));

    // The "FileType" and "MediaType" properties of the name lead the lookup.
    std::unique_ptr<IFileTypeSettings> typed(service.GetFileTypeSettings(
        L"<XMLFN Path=\"/m/stream\"><Property Name=\"FileType\" Value=\"asf\"/>"
        L"<Property Name=\"MediaType\" Value=\"Video\"/></XMLFN>",
        true, true));
    EXPECT_EQ(L"Windows Media Video (wmv,asf)", Value(typed.get(), L"Name"));
    EXPECT_EQ(L"18", Value(typed.get(), L"Playback Type"));
}

TEST_F(FileTypeServiceTest, XMLTextRoundTrip)
{
    CFileTypeSettingsArray service;
    std::unique_ptr<CFileTypeSettings> type(static_cast<CFileTypeSettings*>(service.GetAt(3)));
    // Quotes, angle brackets and an ampersand have to be escaped in the text, or the value would
    // not come back equal.
    type->SetValue(L"External Program Arguments", L"-a \"<&>\"", 0);
    const KvString text = type->ToXMLText();
    EXPECT_EQ(0, text.Find(L"<XMLPH version=\"1.0\">"));
    std::unique_ptr<CFileTypeSettings> back(static_cast<CFileTypeSettings*>(service.CreateFromXML(text)));
    EXPECT_TRUE(back->IsEqual(*type));
    std::unique_ptr<CFileTypeSettings> wrong(static_cast<CFileTypeSettings*>(
        service.CreateFromXML(L"<XMLPH version=\"2.0\"><Item Name=\"Name\">x</Item></XMLPH>")));
    // Text of another format version gives an empty object rather than null, so its item is not
    // taken over.
    EXPECT_EQ(0, wrong->GetCount());
}

TEST_F(FileTypeServiceTest, UpdateFileAssociationsWritesOnlyChanges)
{
    CFileTypeSettingsArray service;
    service.UpdateFileAssociations();  // not built: nothing
    // Asking for the count builds the list. The next update then runs over real types and still
    // writes nothing, because none of them is marked "Associate".
    service.GetCount();
    service.UpdateFileAssociations();
    EXPECT_EQ(L"<none>", StoredValue(L"Properties", L"File Associations - Selected Media Types"));
    EXPECT_EQ(L"<none>", StoredValue(L"Properties", L"File Associations - Set"));

    // The two Windows Media types; the list order shifts with each replacement.
    for (const wchar_t* extension : {L"wma", L"wmv"})
    {
        // Found by extension and not by index, since each replacement moves a type to the end of
        // the list.
        IFileTypeSettings* found = service.FindFileType(extension, L"");
        ASSERT_NE(nullptr, found);
        // The found object belongs to the service, so the change is made on a copy and handed back
        // through SetFileTypeSettings.
        std::unique_ptr<IFileTypeSettings> type(new CFileTypeSettings(*static_cast<CFileTypeSettings*>(found)));
        type->SetIntValue(L"Associate", 1, 0);
        service.SetFileTypeSettings(type.get());
    }
    service.UpdateFileAssociations();
    // The wma type was replaced first and so stands before the wmv type. It gives "wma;asf"; the
    // video type then adds wmv, and its asf is left out as a duplicate.
    EXPECT_EQ(L"wma;asf;wmv", StoredValue(L"Properties", L"File Associations - Selected Media Types"));
    EXPECT_EQ(L"1", StoredValue(L"Properties", L"File Associations - Set"));
}

TEST_F(FileTypeServiceTest, ForwardedQuestions)
{
    CFileTypeSettingsArray service;
    EXPECT_EQ(L"Audio", TakeText(service.GetMediaGroup(L".MP3")));
    EXPECT_EQ(L"Unknown", TakeText(service.GetMediaGroup(L"wav")));
    // Matches the second type listed in the jpg record. A type without a record gives empty text.
    EXPECT_EQ(L"jpg", TakeText(service.GetExtensionForMimeType(L"image/pjpeg")));
    EXPECT_EQ(L"", TakeText(service.GetExtensionForMimeType(L"image/png")));
    EXPECT_EQ(L"image/*", TakeText(service.GetMimeType(L"jpg", L"x/y", true)));
    EXPECT_EQ(L"x/y", TakeText(service.GetMimeType(L"png", L"x/y", false)));
    EXPECT_TRUE(service.IsExtensionInGroup(L"JPEG", FA_GROUP_IMG));
    // The whole extension must match; the beginning of "jpg" is not enough.
    EXPECT_FALSE(service.IsExtensionInGroup(L"jp", FA_GROUP_IMG));
    EXPECT_TRUE(service.IsTextFileExtension(L"TXT"));
    EXPECT_TRUE(service.IsPlayableExtension(L"WMA"));
    // The same extension is text by the check above but not playable, because no engine group
    // contains it.
    EXPECT_FALSE(service.IsPlayableExtension(L"txt"));

    KvString extension(L"untouched"), group(L"untouched");
    // The wrappers write through to the two local strings, which must therefore outlive them.
    KvDllString extensionOut(extension), groupOut(group);
    EXPECT_TRUE(service.LookupMimeType(L"AUDIO/MPEG", &extensionOut, &groupOut));
    EXPECT_EQ(L"mp3", W(extension));
    EXPECT_EQ(L"Audio", W(group));
    // Reset so that the failing lookup can be seen to leave the output alone. The wrapper is still
    // tied to this string.
    extension = L"untouched";
    EXPECT_FALSE(service.LookupMimeType(L"audio/flac", &extensionOut, &groupOut));
    EXPECT_EQ(L"untouched", W(extension));

    // The form builder asks through the resolver the service installs.
    const std::string picture = m_env->Home() + "/p.jpg";
    AppTestEnv::WriteFile(picture, "JFIF");
    CFormData form(true);
    ASSERT_TRUE(form.AddFilePart(L"file", KvFilename(AppTestEnv::Wide(picture))));
    // Built with an explicit length, so the body is treated as bytes and not as text with an end
    // mark.
    const std::string body(reinterpret_cast<const char*>(form.GetData()), size_t(form.GetBody().GetLength()));
    EXPECT_NE(std::string::npos, body.find("Content-Type: image/jpeg")) << body;
}

TEST_F(FileTypeServiceTest, ResolversGoWithTheService)
{
    const std::string picture = m_env->Home() + "/p.jpg";
    AppTestEnv::WriteFile(picture, "JFIF");
    {
        // Created and destroyed at once. Its resolvers have to go with it, or the form below would
        // call into an object that no longer exists.
        CFileTypeSettingsArray service;
    }
    CFormData form(true);
    ASSERT_TRUE(form.AddFilePart(L"file", KvFilename(AppTestEnv::Wide(picture))));
    const std::string body(reinterpret_cast<const char*>(form.GetData()), size_t(form.GetBody().GetLength()));
    // Without a resolver the form is still built, but the document's type for jpg is not used.
    EXPECT_EQ(std::string::npos, body.find("Content-Type: image/jpeg")) << body;
}

TEST_F(FileTypeServiceTest, ExternalProgramGetsTheFileAsOneArgument)
{
    CFileTypeSettings type;
    KvStringArray argv;
    // No executable is set yet, so there is no command to build.
    EXPECT_FALSE(type.BuildExternalProgramCommand(L"/m/a.mp3", argv));

    // The name holds quotes, a semicolon, a command substitution and backticks. If a shell read
    // it, "touch" would leave a file behind for the last checks to find.
    const std::string folder = m_env->Home() + "/odd \"name\"; $(touch pwned) `x`";
    const std::string file = folder + "/song 'one'.mp3";
    AppTestEnv::WriteFile(file, "data");
    const KvString wideFile = AppTestEnv::Wide(file);

    type.SetValue(L"External Program Executable", L"test", 0);
    // The quotes of the template group the argument, while those inside the file name are kept as
    // plain characters. The result is three arguments: "test", "-f" and the complete path.
    type.SetValue(L"External Program Arguments", L"-f \"[Filename]\"", 0);
    ASSERT_TRUE(type.BuildExternalProgramCommand(wideFile, argv));
    ASSERT_EQ(3, argv.GetCount());
    EXPECT_EQ(L"test", W(argv[0]));
    EXPECT_EQ(L"-f", W(argv[1]));
    EXPECT_EQ(W(wideFile), W(argv[2]));

    // The real program sees one existing file; nothing ran through a shell.
    EXPECT_TRUE(type.RunExternalProgram(wideFile));
    // "test -f" succeeds only for an existing regular file, so the result of RunExternalProgram
    // reflects how the program ended and not just that it started.
    EXPECT_FALSE(type.RunExternalProgram(wideFile + L".missing"));
    EXPECT_NE(0, access((m_env->Home() + "/pwned").c_str(), F_OK));
    // The "touch" in the folder name uses a relative path, so the current directory is checked as
    // well as the home folder.
    EXPECT_NE(0, access("pwned", F_OK));

    // The default template is the name alone.
    type.SetValue(L"External Program Arguments", L"\"[Filename]\"", 0);
    // Removing the value brings back the default template; setting it to empty text would have
    // kept it empty.
    type.RemoveProperty(L"External Program Arguments");
    ASSERT_TRUE(type.BuildExternalProgramCommand(L"a b.mp3", argv));
    // The blank in the name does not split it, because the default template has the placeholder in
    // quotes.
    EXPECT_EQ(L"test|a b.mp3", Joined(argv));
}
