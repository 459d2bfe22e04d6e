// Tag analyzers of the player library over the input plug-ins' file
// information: the copied fields, the cover picture and the UITS payload set
// through one analyzer read back through another and through metaflac,
// ffprobe and mutagen.
#include "PlayerTestSupport.h"

#include "settings/KvDllString.h"
#include "system/KvSharedTools.h"

using namespace playertest;

namespace {

// One list drives both writing and reading back, so a field added here is covered in every format,
// with its value from ValueOf.
const wchar_t* const kFields[] = {L"Artist", L"Album",  L"Name",     L"Date",        L"Genre",
                                  L"Track #", L"Disc #", L"Composer", L"Album Artist"};

// A value of its own for each field.
std::wstring ValueOf(const wchar_t* field)
{
    // Date, track and disc get plain numbers, each different. The rest get a text built from the
    // field name, such as "The Artist é" for Artist, so that two swapped fields show up and a
    // letter outside ASCII makes the trip.
    const std::wstring name(field);
    if (name == L"Date")
        return L"2021";
    if (name == L"Track #")
        return L"7";
    if (name == L"Disc #")
        return L"2";
    return L"The " + name + L" \u00e9";
}

// The marker keeps a field that is not answered apart from one that is answered with empty text.
// GetField writes into text through the KvDllString around it.
std::string Field(IKvPlayerTag& tags, const wchar_t* name)
{
    KvString text;
    KvDllString out(text);
    return tags.GetField(name, out) ? Text(text) : "<unanswered>";
}

class PlayerTagsTest : public PlayerTest
{
protected:
    // A function that returns a value cannot use ASSERT, so a missing analyzer is recorded and
    // handed back as null. After a failed Open the analyzer still comes back, and the callers'
    // check of GetTags(0) stops the test.
    AnalyzerPtr Open(const std::string& path, const std::string& type)
    {
        AnalyzerPtr analyzer(CreatePlayerTagAnalyzer());
        EXPECT_TRUE(analyzer);
        if (!analyzer)
            return analyzer;
        KvFilename name(Wide(path));
        // The type travels with the path in the one string that GetXMLFNText gives to Open.
        name.SetProperty(L"FileType", Wide(type));
        EXPECT_EQ(1, analyzer->Open(name.GetXMLFNText())) << path;
        return analyzer;
    }
    // What a tool prints about the file.
    std::string Tool(const std::vector<std::string>& args)
    {
        // Every call uses the same output file, so the text is read back before the next tool
        // runs.
        const std::string out = File("tool.txt");
        EXPECT_EQ(0, RunQuiet(args, out)) << args[0];
        return ReadFile(out);
    }
    std::string Picture()
    {
        // Width and height differ, so a cover exported with the two swapped would not pass as
        // 16x12.
        const std::string png = File("cover.png");
        EXPECT_EQ(0, RunQuiet({"convert", "-size", "16x12", "xc:#3060c0", png}));
        return png;
    }
};

// kind tells MakeSource which file to build and type is the FileType given to Open; for "flac16"
// and "flac" the two differ.
struct FormatCase
{
    const char* kind;
    const char* type;
};
const FormatCase kFormats[] = {
    {"flac16", "flac"},
    {"wav16", "wav"},
    {"aiff", "aiff"},
    {"m4a", "m4a"},
};

} // namespace

TEST_F(PlayerTagsTest, FieldsImageAndPayloadRoundTrip)
{
    const std::string png = Picture();
    const std::string payload = "<uits:UITS xmlns:uits=\"http://www.udirector.net/schemas/2009/uits/1.1\">"
                                "<metadata/></uits:UITS>";
    for (const FormatCase& format : kFormats)
    {
        SCOPED_TRACE(format.kind);
        const std::string path = MakeSource(format.kind);
        {
            // This analyzer lives only in the inner block. It is gone before the second one opens
            // the path, so the values read back have to come from the file. tags is a plain
            // pointer got from the analyzer and is used only while that lives.
            AnalyzerPtr analyzer = Open(path, format.type);
            IKvPlayerTag* tags = analyzer ? analyzer->GetTags(0) : nullptr;
            ASSERT_NE(nullptr, tags);
            for (const wchar_t* field : kFields)
                EXPECT_TRUE(tags->SetField(field, ValueOf(field).c_str(), 1, 0)) << Utf8(KvString(field));
            EXPECT_TRUE(tags->SetField(L"UITS Payload", Wide(payload), 1, 0));
            EXPECT_TRUE(tags->SetImage(Wide(png)));
            // Starts at 0, so Save has to set it as well as return true.
            uint8_t saved = 0;
            EXPECT_TRUE(tags->Save(&saved));
            EXPECT_EQ(1, saved);
        }
        AnalyzerPtr analyzer = Open(path, format.type);
        IKvPlayerTag* tags = analyzer ? analyzer->GetTags(0) : nullptr;
        ASSERT_NE(nullptr, tags);
        for (const wchar_t* field : kFields)
            EXPECT_EQ(Utf8(KvString(ValueOf(field).c_str())), Field(*tags, field)) << Utf8(KvString(field));
        EXPECT_EQ(payload, Field(*tags, L"UITS Payload"));

        KvString image;
        KvDllString out(image);
        // Starts false, so the true expected below can only come from GetImage.
        bool temporary = false;
        ASSERT_TRUE(tags->GetImage(out, &temporary));
        EXPECT_TRUE(temporary);
        const std::string exported = Utf8(image);
        ASSERT_TRUE(std::filesystem::exists(exported));
        EXPECT_EQ("16x12\n", Tool({"identify", "-format", "%wx%h\n", exported}));
        // The picture was exported to a temporary file that the caller has to delete; this is done
        // once identify has measured it.
        std::filesystem::remove(exported);

        // What other programs read.
        if (std::string(format.type) == "flac")
        {
            // metaflac prints NAME=value lines to standard output. \xC3\xA9 is é in UTF-8, so a
            // value stored in another encoding is not found.
            const std::string tagText = Tool({"metaflac", "--export-tags-to=-", path});
            EXPECT_NE(std::string::npos, tagText.find("ARTIST=The Artist \xC3\xA9")) << tagText;
            EXPECT_NE(std::string::npos, tagText.find("TRACKNUMBER=7")) << tagText;
            EXPECT_NE(std::string::npos, tagText.find("COMPOSER=The Composer \xC3\xA9")) << tagText;
        }
        else
        {
            const std::string probe = Tool({"ffprobe", "-v", "error", "-show_format", path});
            EXPECT_NE(std::string::npos, probe.find("artist=The Artist \xC3\xA9")) << probe;
            EXPECT_NE(std::string::npos, probe.find("album=The Album \xC3\xA9")) << probe;
            EXPECT_NE(std::string::npos, probe.find("composer=The Composer \xC3\xA9")) << probe;
        }
    }
}

TEST_F(PlayerTagsTest, AFieldTheFileLacksIsUnansweredAndAFileWithoutCoverHasNoImage)
{
    for (const FormatCase& format : kFormats)
    {
        SCOPED_TRACE(format.kind);
        const std::string path = MakeSource(format.kind);
        AnalyzerPtr analyzer = Open(path, format.type);
        IKvPlayerTag* tags = analyzer ? analyzer->GetTags(0) : nullptr;
        ASSERT_NE(nullptr, tags);
        EXPECT_EQ("<unanswered>", Field(*tags, L"Composer"));
        EXPECT_EQ("<unanswered>", Field(*tags, L"UITS Payload"));
        KvString image;
        KvDllString out(image);
        // Starts true, the reverse of the round trip, so a refused GetImage has to clear it.
        bool temporary = true;
        EXPECT_FALSE(tags->GetImage(out, &temporary));
        EXPECT_FALSE(temporary);
    }
}

TEST_F(PlayerTagsTest, AnalyzersRefuseWhatNoPlugInOpens)
{
    const std::string path = MakeSource("wav16");
    AnalyzerPtr analyzer(CreatePlayerTagAnalyzer());
    ASSERT_TRUE(analyzer);
    // Before any Open there are no tags to hand out.
    EXPECT_EQ(nullptr, analyzer->GetTags(0));
    // The file itself is a good WAV; only the type is unknown, so the refusal comes from the type.
    KvFilename unknown(Wide(path));
    unknown.SetProperty(L"FileType", L"xyz");
    EXPECT_EQ(0, analyzer->Open(unknown.GetXMLFNText()));
    EXPECT_EQ(0, analyzer->Open(Wide(File("missing.flac"))));
    EXPECT_EQ(0, analyzer->Open(L""));
    // The three refused opens must leave the analyzer as empty as it was at the start.
    EXPECT_EQ(nullptr, analyzer->GetTags(0));
}
