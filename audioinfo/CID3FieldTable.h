// How the system's field names map onto ID3v2 frames: the rows of the field
// table, the value conversions the row flags select, the star scale of
// ratings and the ID3v1 genre list.
#pragma once

#include "core/KvString.h"
#include "core/KvTypes.h"

// One row of a tag's field table.
class CID3v2Field
{
public:
    enum
    {
        FlagSlashNumber = 0x1,       // n/m: reading keeps n, writing keeps the old m
        FlagGenre = 0x2,             // "(17)" reads as the genre name
        FlagGain = 0x4,              // replay gain in dB
        FlagPeak = 0x8,              // peak level
        FlagList = 0x10,             // ";"-separated pieces become frame strings
        FlagDate = 0x20,             // date value in, ISO 8601 text out
        FlagBinary = 0x40,           // the frame holds bytes (the UTF-8 of the value)
        FlagStatic = 0x10000,        // a row of the constructor's table
        FlagKeepFrames = 0x20000,    // setting the field keeps this row's frames
        FlagWritten23 = 0x40000,     // written into version 2.3 tags
        FlagWritten24 = 0x80000,     // written into version 2.4 tags
        FlagAnyDescription = 0x100000 // matches TXXX/COMM frames of any description
    };

    // frameId: four characters (null: "????").
    CID3v2Field(const char* frameId, const wchar_t* fieldName, const wchar_t* description, uint32_t flags,
                int pictureType);
    ~CID3v2Field();

    bool HasFrameID(const char* id) const;

    char m_frameId[4];
    KvString m_fieldName;
    KvString m_description;
    uint32_t m_flags;
    int m_pictureType; // -1: any
};

// The prefix of the COMM descriptions under which fields are also read.
extern const wchar_t* const ID3CommentFieldPrefix; // "Musivane: "

// The constructor's table: 80 rows in table order. The flags are as the
// table gives them (the static and list flags are added by the tag).
int GetID3StandardFieldCount();
// A new row (owned by the caller); null outside 0..count-1.
CID3v2Field* CreateID3StandardField(int index);
// The two rows a name the table does not know gets: the TXXX row (written in
// both versions) or, with commentRow, the read-only COMM row.
CID3v2Field* CreateID3FallbackField(const KvString& name, bool commentRow);
// One of the 24 list names (no regard to case).
bool IsID3ListFieldName(const wchar_t* name);

// The owner identifier of the PRIV frame that holds the UITS payload: a
// setting with a default; empty or null restores the default.
KvString GetID3UITSOwnerIdentifier();
void SetID3UITSOwnerIdentifier(const wchar_t* owner);

// The reading conversions of a row's flags, in order: slash number, genre,
// peak, gain, date, binary.
KvString ConvertID3TextForReading(const KvString& text, uint32_t flags);
// The first writing conversion the flags name (slash number, gain, peak,
// date, binary); oldText is the raw stored text before the change.
KvString ConvertID3TextForWriting(const KvString& value, const KvString& oldText, uint32_t flags);

// POPM rating byte <-> stars 0..5.
int ID3RatingToStars(int rating);
int ID3StarsToRating(int stars);

// The ID3v1 genre list (the standard's 80 and the extension's 68 names).
const int ID3v1GenreCount = 148;
// Null outside 0..147.
const wchar_t* GetID3v1GenreName(int index);
// The index of the first name equal to the text without regard to case; -1.
int FindID3v1Genre(const wchar_t* name);

// True when the day fraction is not zero and exceeds a second or lies
// within 0.01 s of the 0.1 s or 0.2 s markers.
bool HasTimeOfDay(double date);
