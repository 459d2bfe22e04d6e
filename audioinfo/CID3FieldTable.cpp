/*
 * Holds the static table that ties field names to ID3v2 frames and converts values between their
 * stored text and the form the system uses. CreateID3StandardField turns a table row into a
 * CID3v2Field, filling in descriptions that are only known at run time; names outside the table
 * get fallback rows. The flags of a row then select the steps in ConvertID3TextForReading and
 * ConvertID3TextForWriting. The UITS owner identifier is the one piece of changeable shared state,
 * and its getter and setter guard it with a mutex. Rating, genre and time-of-day helpers complete
 * the set.
 */
#include "audioinfo/CID3FieldTable.h"

#include "core/KvBuffer.h"
#include "runtime/KvDate.h"

#include <cmath>
#include <cstring>
#include <mutex>

const wchar_t* const ID3CommentFieldPrefix = L"Musivane: ";

namespace
{
// Description markers of the static table that are made at construction.
const wchar_t* const kUITSOwner = L"\x01uits";
// Both markers are recognised by address, not by text, so a row must use the constant itself; a
// literal with the same characters would end up as the actual description.
const wchar_t* const kPrefixed = L"\x01prefixed";

// A plain constant row from which CreateID3StandardField builds a CID3v2Field. The description may
// be one of the two markers above instead of real text.
struct FieldRow
{
    const char* frameId;
    const wchar_t* fieldName;
    const wchar_t* description;
    uint32_t flags;
    int pictureType;
};

// A field name may have several rows, and the flags tell them apart. Mood, for example, goes into
// TMOO for version 2.4 (0x80000) and into a TXXX frame for 2.3 (0x40000), while its COMM row has
// flags 0 and is not written to either. 0xC0000 is both versions together, and the low bits choose
// a value conversion. A row's position is the index that CreateID3StandardField takes.
const FieldRow kRows[] = {
    {"TIT2", L"Name", L"", 0xC0000, -1},
    {"TPE1", L"Artist", L"", 0xC0000, -1},
    {"TPE2", L"Album Artist", L"", 0xC0000, -1},
    {"TXXX", L"Band", L"Kv/Band", 0xC0000, -1},
    {"TALB", L"Album", L"", 0xC0000, -1},
    {"TRCK", L"Track #", L"", 0xC0001, -1},
    {"TPOS", L"Disc #", L"", 0xC0001, -1},
    {"TDRC", L"Date", L"", 0x80020, -1},
    {"TXXX", L"Date", L"Kv/Date", 0x40000, -1},
    {"TYER", L"Year", L"", 0x40000, -1},
    {"TDRL", L"Date", L"", 0x20, -1},
    {"TCON", L"Genre", L"", 0xC0002, -1},
    {"POPM", L"Rating", L"", 0xC0000, -1},
    {"TXXX", L"Rating", L"RATING", 0, -1},
    {"TCOM", L"Composer", L"", 0xC0000, -1},
    {"TPE3", L"Conductor", L"", 0xC0000, -1},
    {"TCOP", L"Copyright", L"", 0xC0000, -1},
    {"TSSE", L"Encoding Settings", L"", 0xC0000, -1},
    {"TBPM", L"BPM", L"", 0xC0000, -1},
    {"TXXX", L"Peak Level", L"replaygain_track_peak", 0xC0008, -1},
    {"TXXX", L"Replay Gain", L"replaygain_track_gain", 0xC0004, -1},
    {"TXXX", L"Episode URL", L"Episode URL", 0xC0000, -1},
    {"TXXX", L"Feed URL", L"Feed URL", 0xC0000, -1},
    {"COMM", L"Comment", L"", 0xC0000, -1},
    {"TXXX", L"Notes", L"Notes", 0xC0000, -1},
    {"ZWGN", L"Notes", L"", 0, -1},
    {"USLT", L"Lyrics", L"", 0x1C0000, -1},
    {"TXXX", L"Lyrics", L"UNSYNCED LYRICS", 0, -1},
    {"APIC", L"Image File", L"", 0xC0000, 3},
    {"APIC", L"Image File", L"", 0, 0},
    {"APIC", L"Image File", L"", 0x20000, -1},
    {"COMM", L"Tempo", L"MusicMatch_Tempo", 0xC0000, -1},
    {"TMOO", L"Mood", L"", 0x80000, -1},
    {"TXXX", L"Mood", L"Mood", 0x40000, -1},
    {"COMM", L"Mood", L"MusicMatch_Mood", 0, -1},
    {"COMM", L"Situation", L"MusicMatch_Situation", 0xC0000, -1},
    {"COMM", L"Bios", L"MusicMatch_Bio", 0xC0000, -1},
    {"COMM", L"Preference", L"MusicMatch_Preference", 0xC0000, -1},
    {"TEXT", L"Lyricist", L"", 0xC0000, -1},
    {"TOLY", L"Original Lyricist", L"", 0xC0000, -1},
    {"TOPE", L"Original Artist", L"", 0xC0000, -1},
    {"TKEY", L"Initial Key", L"", 0xC0000, -1},
    {"TIT3", L"Subtitle", L"", 0xC0000, -1},
    {"TIT1", L"Grouping", L"", 0xC0000, -1},
    {"TPUB", L"Publisher", L"", 0xC0000, -1},
    {"TXXX", L"Soloists", L"Soloists", 0xC0000, -1},
    {"COMM", L"Instruments", L"MusicMatch_ClassicalInstrument", 0xC0000, -1},
    {"COMM", L"Featured Performers", L"MusicMatch_ClassicalFeaturedPerformers", 0xC0000, -1},
    {"COMM", L"Classical Genre", L"MusicMatch_ClassicalGenre", 0xC0000, -1},
    {"COMM", L"Track Artist", L"MusicMatch_TrackArtist", 0xC0000, -1},
    {"TSOA", L"Album Sort", L"", 0xC0000, -1},
    {"TSOP", L"Artist Sort", L"", 0xC0000, -1},
    {"PRIV", L"UITS Payload", kUITSOwner, 0xC0040, -1},
    {"IPLS", L"Involved People", L"", 0xC0000, -1},
    {"WCOM", L"Commercial URL", L"", 0xC0000, -1},
    {"WCOP", L"Copyright URL", L"", 0xC0000, -1},
    {"WOAF", L"File URL", L"", 0xC0000, -1},
    {"WOAR", L"Artist URL", L"", 0xC0000, -1},
    {"WOAS", L"Source URL", L"", 0xC0000, -1},
    {"WORS", L"Radio Station URL", L"", 0xC0000, -1},
    {"WPAY", L"Payment URL", L"", 0xC0000, -1},
    {"WPUB", L"Publisher URL", L"", 0xC0000, -1},
    {"TCMP", L"iTunes Compilation", L"", 0xC0000, -1},
    {"COMM", L"iTunes Gapless", L"iTunSMPB", 0xC0000, -1},
    {"PCST", L"!@#$% iTunes Podcast Flag !@#$%", L"", 0xC0005, -1},
    {"TGID", L"Episode URL", L"", 0, -1},
    {"TGID", L"!@#$% iTunes Podcast Episode URL !@#$%", L"", 0xC0000, -1},
    {"WFED", L"Feed URL", L"", 0, -1},
    {"WFED", L"!@#$% iTunes Podcast Feed URL !@#$%", L"", 0xC0000, -1},
    {"TDES", L"Comment", L"", 0, -1},
    {"TDES", L"!@#$% iTunes Podcast Description !@#$%", L"", 0xC0000, -1},
    {"TDRL", L"!@#$% iTunes Podcast Date !@#$%", L"", 0xC0020, -1},
    {"TXXX", L"Album Artist", L"Album Artist", 0xC0000, -1},
    {"COMM", L"Album Artist", kPrefixed, 0, -1},
    {"COMM", L"Peak Level", kPrefixed, 0, -1},
    {"COMM", L"Replay Gain", kPrefixed, 0, -1},
    {"COMM", L"Publisher", kPrefixed, 0, -1},
    {"TXXX", L"Band", L"Band", 0, -1},
    {"TXXX", L"Date", L"Date", 0, -1},
    {"TXXX", L"Lyrics", L"Lyrics", 0, -1},
};
// Adding or removing a row breaks the build here until the count is updated as well.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 80, "the field table has 80 rows");

// Matched as whole names without regard to case by IsID3ListFieldName.
const wchar_t* const kListNames[] = {
    L"Artist",   L"Genre",     L"Keywords",  L"People",    L"Places",          L"Events",
    L"Country",  L"Producer",  L"Language",  L"Composer",  L"Conductor",       L"Soloists",
    L"Director", L"Screenwriter", L"Actors", L"Studios",   L"Credits",         L"Cinematographer",
    L"Editor",   L"Distributor", L"Prequel", L"Sequel",    L"Music By",        L"Author",
};

// The position is the genre number stored in tags, so entries must not be moved: index 17 has to
// stay "Rock". The compiler rejects too many names, but too few would leave null pointers at the
// end, which FindID3v1Genre would pass on to the comparison.
const wchar_t* const kGenres[ID3v1GenreCount] = {
    L"Blues", L"Classic Rock", L"Country", L"Dance", L"Disco", L"Funk", L"Grunge", L"Hip-Hop", L"Jazz",
    L"Metal", L"New Age", L"Oldies", L"Other", L"Pop", L"R&B", L"Rap", L"Reggae", L"Rock", L"Techno",
    L"Industrial", L"Alternative", L"Ska", L"Death Metal", L"Pranks", L"Soundtrack", L"Euro-Techno",
    L"Ambient", L"Trip-Hop", L"Vocal", L"Jazz+Funk", L"Fusion", L"Trance", L"Classical", L"Instrumental",
    L"Acid", L"House", L"Game", L"Sound Clip", L"Gospel", L"Noise", L"Alt. Rock", L"Bass", L"Soul",
    L"Punk", L"Space", L"Meditative", L"Instrumental Pop", L"Instrumental Rock", L"Ethnic", L"Gothic",
    L"Darkwave", L"Techno-Industrial", L"Electronic", L"Pop-Folk", L"Eurodance", L"Dream",
    L"Southern Rock", L"Comedy", L"Cult", L"Gangsta", L"Top 40", L"Christian Rap", L"Pop/Funk",
    L"Jungle", L"Native American", L"Cabaret", L"New Wave", L"Psychadelic", L"Rave", L"Showtunes",
    L"Trailer", L"Lo-Fi", L"Tribal", L"Acid Punk", L"Acid Jazz", L"Polka", L"Retro", L"Musical",
    L"Rock & Roll", L"Hard Rock", L"Folk", L"Folk-Rock", L"National Folk", L"Swing", L"Fast Fusion",
    L"Bebop", L"Latin", L"Revival", L"Celtic", L"Bluegrass", L"Avantgarde", L"Gothic Rock",
    L"Progressive Rock", L"Psychedelic Rock", L"Symphonic Rock", L"Slow Rock", L"Big Band", L"Chorus",
    L"Easy Listening", L"Acoustic", L"Humour", L"Speech", L"Chanson", L"Opera", L"Chamber Music",
    L"Sonata", L"Symphony", L"Booty Bass", L"Primus", L"Porn Groove", L"Satire", L"Slow Jam", L"Club",
    L"Tango", L"Samba", L"Folklore", L"Ballad", L"Power Ballad", L"Rhythmic Soul", L"Freestyle", L"Duet",
    L"Punk Rock", L"Drum Solo", L"Acapella", L"Euro-House", L"Dance Hall", L"Goa", L"Drum & Bass",
    L"Club House", L"Hardcore", L"Terror", L"Indie", L"BritPop", L"Black Punk", L"Polsk Punk", L"Beat",
    L"Christian Gangsta", L"Heavy Metal", L"Black Metal", L"Crossover", L"Contemporary C",
    L"Christian Rock", L"Merengue", L"Salsa", L"Thrash Metal", L"Anime", L"JPop", L"SynthPop",
};

const wchar_t* const kDefaultUITSOwner = L"mailto:uits@quorvane.example";

// A function-local static is built on first use, so the owner functions also work when called
// during the start-up of other static objects.
std::mutex& OwnerMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Returns a reference to the shared string itself, so callers must hold OwnerMutex for as long as
// they use it.
KvString& OwnerText()
{
    static KvString owner(kDefaultUITSOwner);
    return owner;
}

// A number at the start of the text; false when there is none.
bool ReadNumber(const KvString& text, double& value)
{
    int end = 0;
    value = KvString::ParseDouble(text, &end, true);
    return end > 0;
}

KvString NumberText(double value, int decimals)
{
    KvString text;
    text.SetNumber(value, decimals, true, KvString::DoublePointMark);
    // The stored text must have a decimal point even if the formatting produced a comma.
    text.ReplaceChar(L',', L'.');
    return text;
}
} // namespace

CID3v2Field::CID3v2Field(const char* frameId, const wchar_t* fieldName, const wchar_t* description, uint32_t flags,
                         int pictureType)
    : m_fieldName(fieldName), m_description(description), m_flags(flags), m_pictureType(pictureType)
{
    memcpy(m_frameId, "????", 4);
    if (frameId)
        for (int i = 0; i < 4 && frameId[i]; ++i)
            m_frameId[i] = frameId[i];
}

CID3v2Field::~CID3v2Field() {}

bool CID3v2Field::HasFrameID(const char* id) const
{
    // Four bytes are compared regardless of a terminator, so id must point to at least four
    // readable characters.
    return id && memcmp(m_frameId, id, 4) == 0;
}

int GetID3StandardFieldCount()
{
    return (int)(sizeof(kRows) / sizeof(kRows[0]));
}

CID3v2Field* CreateID3StandardField(int index)
{
    if (index < 0 || index >= GetID3StandardFieldCount())
        return nullptr;
    const FieldRow& row = kRows[index];
    KvString description;
    // The owner identifier is read when the row is made; a later SetID3UITSOwnerIdentifier does
    // not change rows that already exist.
    if (row.description == kUITSOwner)
        description = GetID3UITSOwnerIdentifier();
    else if (row.description == kPrefixed)
        description = KvString(ID3CommentFieldPrefix) + row.fieldName;
    else
        description = row.description;
    return new CID3v2Field(row.frameId, row.fieldName, description, row.flags, row.pictureType);
}

CID3v2Field* CreateID3FallbackField(const KvString& name, bool commentRow)
{
    // The comment row has no written flags, so it only serves reading; its description is the
    // common prefix followed by the field name.
    if (commentRow)
        return new CID3v2Field("COMM", name, KvString(ID3CommentFieldPrefix) + name, 0, -1);
    return new CID3v2Field("TXXX", name, name, CID3v2Field::FlagWritten23 | CID3v2Field::FlagWritten24, -1);
}

bool IsID3ListFieldName(const wchar_t* name)
{
    if (!name)
        return false;
    KvString text(name);
    for (const wchar_t* listName : kListNames)
        if (text.CompareNoCase(listName) == 0)
            return true;
    return false;
}

KvString GetID3UITSOwnerIdentifier()
{
    std::lock_guard<std::mutex> lock(OwnerMutex());
    // The result is built before the lock is released, so the caller gets a string of its own and
    // not a view of the guarded one.
    return KvString(OwnerText().GetString());
}

void SetID3UITSOwnerIdentifier(const wchar_t* owner)
{
    std::lock_guard<std::mutex> lock(OwnerMutex());
    OwnerText() = (owner && *owner) ? owner : kDefaultUITSOwner;
}

// The steps are not exclusive: each one works on the text the previous one left, so their order
// matters if a row has several conversion flags. Text with none of these flags comes back
// unchanged.
KvString ConvertID3TextForReading(const KvString& input, uint32_t flags)
{
    KvString text(input.GetString());
    if (flags & CID3v2Field::FlagSlashNumber)
    {
        // "3/12" reads as "3"; text without a slash stays whole.
        int slash = text.Find(L'/');
        if (slash >= 0)
            text = text.Left(slash);
    }
    if (flags & CID3v2Field::FlagGenre)
    {
        // A stored "-1" stands for no genre and reads as empty. Only text that starts with a
        // bracket is looked up, so a bare "17" stays "17".
        if (text == L"-1")
            text.Empty();
        else if (text.GetAt(0) == L'(')
        {
            // "(17)" becomes "17" and then "Rock". A number outside the list, such as "(200)",
            // keeps its digits and loses only the brackets.
            text.RemoveChars(L"()");
            KvString trimmed(text.GetString());
            trimmed.TrimLeft();
            // Only a number names a list entry: "(RX)" must not read as index 0.
            wchar_t first = trimmed.GetAt(0);
            bool numeric = (first >= L'0' && first <= L'9') ||
                           ((first == L'+' || first == L'-') && trimmed.GetAt(1) >= L'0' && trimmed.GetAt(1) <= L'9');
            int index = text.ToInt();
            if (numeric && index >= 0 && index < ID3v1GenreCount)
                text = kGenres[index];
        }
    }
    if (flags & CID3v2Field::FlagPeak)
        text.ReplaceNoCase(L"replaygain_track_peak", L"");
    if ((flags & CID3v2Field::FlagGain) && !text.IsEmpty())
    {
        // The unit and the description text are removed first so that only the number is left to
        // parse: "-6.5 dB" gives -6.5, which is written again with up to 6 decimals.
        text.ReplaceNoCase(L"db", L"");
        text.ReplaceNoCase(L"replaygain_track_gain", L"");
        double value = KvString::ParseDouble(text, nullptr, true);
        text = NumberText(value, 6);
    }
    if ((flags & CID3v2Field::FlagDate) && !text.IsEmpty())
    {
        // The field value is the date as a number, not the ISO text; text that cannot be read as a
        // date becomes empty.
        KvDate date;
        if (date.SetFromText(text, false))
            text.SetNumber(date.GetValue(), -1, false, KvString::DoublePointMark);
        else
            text.Empty();
    }
    if ((flags & CID3v2Field::FlagBinary) && !text.IsEmpty())
    {
        // The stored text of a binary frame is Base64. It is decoded to bytes and then to text,
        // and a result of no bytes gives an empty string.
        KvBuffer bytes;
        text.DecodeBase64(bytes);
        KvString decoded;
        if (bytes.GetLength() > 0)
            decoded.SetFromBuffer(bytes, 0);
        text = decoded;
    }
    return text;
}

// Unlike reading, this applies one conversion at most, because every branch returns. The genre
// flag has no branch here, so a genre name is stored as given.
KvString ConvertID3TextForWriting(const KvString& value, const KvString& oldText, uint32_t flags)
{
    if (flags & CID3v2Field::FlagSlashNumber)
    {
        // With an old text of "3/12", the value "5" becomes "5/12", while "5/10" is kept as it is.
        // If the old text had no total, the value is stored alone.
        int oldSlash = oldText.Find(L'/');
        // A value that brings its own total keeps it.
        if (oldSlash >= 0 && value.Find(L'/') < 0)
        {
            // The old total passes through an integer, so "3/012" turns into a total of 12.
            int total = oldText.MidFrom(oldSlash + 1).ToInt();
            return KvString::MakeFormatted(L"%s/%d", value, total);
        }
        return value;
    }
    if (flags & CID3v2Field::FlagGain)
    {
        double gain = 0;
        // A value without a number gives empty text, which keeps "no gain" distinct from a gain of
        // 0.
        if (!ReadNumber(value, gain))
            return KvString();
        // A measured gain of 0 dB is a value, not an absence; -0 prints as +0.
        if (gain == 0)
            gain = 0;
        KvString text = NumberText(gain, 2);
        // Negative numbers bring their own sign, so only zero and positive gains get one added:
        // 3.5 starts with a plus, -3.5 does not.
        if (gain >= 0)
            text.InsertChar(0, L'+');
        text += L" dB";
        return text;
    }
    if (flags & CID3v2Field::FlagPeak)
    {
        double peak = KvString::ParseDouble(value, nullptr, true);
        return NumberText(peak, 6);
    }
    if (flags & CID3v2Field::FlagDate)
    {
        // The inverse of the date step in reading: the value is parsed as a date number and
        // written as ISO 8601 text.
        KvDate date(KvString::ParseDouble(value, nullptr, true));
        return date.GetISO8601Text(false, true);
    }
    if (flags & CID3v2Field::FlagBinary)
    {
        // The inverse of the binary step in reading: the value's UTF-8 bytes are stored as Base64.
        KvBuffer bytes;
        bytes.SetUTF8Text(value, false);
        KvString text;
        text.SetBase64(bytes.GetData(), (int)bytes.GetLength());
        return text;
    }
    return value;
}

int ID3RatingToStars(int rating)
{
    // The bytes 1 to 255 are split into five bands of 51, so 51 is one star and 52 is two. Zero
    // and negative ratings mean no stars.
    if (rating <= 0)
        return 0;
    if (rating <= 51)
        return 1;
    if (rating <= 102)
        return 2;
    if (rating <= 153)
        return 3;
    if (rating <= 204)
        return 4;
    return 5;
}

int ID3StarsToRating(int stars)
{
    // Each byte lies in the band that ID3RatingToStars maps back to the same star count; 64, for
    // instance, falls in 52 to 102 and reads as two stars. Changing either function must keep this
    // round trip. The reverse does not hold: a byte of 51 reads as one star and is written back as
    // 1.
    static const int kBytes[] = {0, 1, 64, 128, 192, 255};
    if (stars < 0 || stars > 5)
        return 0;
    return kBytes[stars];
}

const wchar_t* GetID3v1GenreName(int index)
{
    if (index < 0 || index >= ID3v1GenreCount)
        return nullptr;
    // The pointer refers to static text, so it stays valid and must not be freed.
    return kGenres[index];
}

int FindID3v1Genre(const wchar_t* name)
{
    if (!name)
        return -1;
    // The whole name must match; a number in text form such as "17" is not looked up and gives -1.
    KvString text(name);
    for (int i = 0; i < ID3v1GenreCount; ++i)
        if (text.CompareNoCase(kGenres[i]) == 0)
            return i;
    return -1;
}

bool HasTimeOfDay(double date)
{
    // Truncating toward zero and dropping the sign makes dates before the zero day work too: -1.25
    // has the fraction 0.25.
    double fraction = std::fabs(date - std::trunc(date));
    if (fraction == 0)
        return false;
    if (fraction > KvDateOneSecond)
        return true;
    // Fractions of up to a second count only when they sit at one of the two markers. Noon (0.5 of
    // a day) has already returned true, while a fraction worth half a second is near neither
    // marker and gives false.
    return std::fabs(fraction - KvDateDayMarker) <= KvDateTolerance ||
           std::fabs(fraction - KvDateMidnightMarker) <= KvDateTolerance;
}
