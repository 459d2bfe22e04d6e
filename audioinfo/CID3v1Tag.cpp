/*
 * Keeps the trailer as one 128-byte block in memory and reads or writes fields directly inside it.
 * Read fills the block and sets the valid flag, without which GetField answers nothing; SetField
 * changes the block and sets only the modified flag. Text fields go through a table of places,
 * while track and genre are single bytes handled by name.
 */
#include "audioinfo/CID3v1Tag.h"

#include "audioinfo/CID3FieldTable.h"
#include "settings/KvPropertyMap.h"
#include "system/IKvReader.h"

#include <cstring>

namespace
{
struct TextField
{
    const wchar_t* name;
    int offset;
    int width;
};

// Offsets count from the block's start, where TAG takes bytes 0 to 2. Comment ends at 97 + 29 =
// 126, which leaves byte 126 for the track.
const TextField kTextFields[] = {
    {L"Name", 3, 30}, {L"Artist", 33, 30}, {L"Album", 63, 30}, {L"Year", 93, 4}, {L"Comment", 97, 29},
};

const int kTrackByte = 126;
const int kGenreByte = 127;
const int kCommentLastByte = 125;

const TextField* FindTextField(const KvString& name)
{
    for (const TextField& field : kTextFields)
        if (name.CompareNoCase(field.name) == 0)
            return &field;
    return nullptr;
}
} // namespace

KvString ReadID3v1Text(const KvByte* bytes, int width)
{
    KvString text;
    if (!bytes || width <= 0)
        return text;
    int length = 0;
    while (length < width && bytes[length] != 0)
        ++length;
    text.SetNarrow(reinterpret_cast<const char*>(bytes), length, false);
    text.Trim();
    return text;
}

void WriteID3v1Text(const KvString& value, KvByte* bytes, int width)
{
    if (!bytes || width <= 0)
        return;
    // A value shorter than the field ends in zeros; one that fills it has no terminator, which is
    // why reading stops at the width as well.
    memset(bytes, 0, (size_t)width);
    int count = value.GetLength() < width ? value.GetLength() : width;
    for (int i = 0; i < count; ++i)
    {
        uint32_t c = (uint32_t)value.GetAt(i);
        bytes[i] = c > 255 ? (KvByte)'?' : (KvByte)c;
    }
}

CID3v1Tag::CID3v1Tag()
{
    Clear();
}

CID3v1Tag::~CID3v1Tag() {}

bool CID3v1Tag::Clear()
{
    m_bValid = false;
    m_bModified = false;
    memset(m_block, 0, sizeof(m_block));
    memcpy(m_block, "TAG", 3);
    return true;
}

bool CID3v1Tag::Read(IKvReader* reader)
{
    if (!reader)
        return false;
    Clear();
    int64_t size = reader->GetSize();
    if (size > TagSize)
    {
        int64_t position = reader->Tell();
        if (reader->Seek(size - TagSize, 0) == size - TagSize)
        {
            // Read aside first, so that a short read or a missing TAG mark leaves m_block in its
            // cleared state.
            KvByte block[TagSize];
            if (reader->Read(block, TagSize) == TagSize && memcmp(block, "TAG", 3) == 0)
            {
                memcpy(m_block, block, TagSize);
                m_bValid = true;
            }
        }
        reader->Seek(position, 0);
    }
    if (!m_bValid)
        Clear();
    return m_bValid;
}

bool CID3v1Tag::Save()
{
    return true;
}

bool CID3v1Tag::GetField(const KvString& name, KvPropertyMap& out, int flags)
{
    (void)flags;
    out.RemoveAll();
    if (!m_bValid)
        return false;
    KvString text;
    if (const TextField* field = FindTextField(name))
        text = ReadID3v1Text(m_block + field->offset, field->width);
    else if (name.CompareNoCase(L"Track #") == 0)
    {
        // A track of 0 counts as absent, and the empty text then makes the call false.
        int track = m_block[kTrackByte];
        // A blank after a full comment is the comment's padding.
        if (track != 0 && (track != 32 || m_block[kCommentLastByte] == 0))
            text.SetInt(track);
    }
    else if (name.CompareNoCase(L"Genre") == 0)
    {
        const wchar_t* genre = GetID3v1GenreName(m_block[kGenreByte]);
        if (genre)
            text = genre;
    }
    if (text.IsEmpty())
        return false;
    out.SetProperty(L"Value", text);
    return true;
}

bool CID3v1Tag::SetField(const KvString& name, const KvString& value)
{
    if (const TextField* field = FindTextField(name))
        WriteID3v1Text(value, m_block + field->offset, field->width);
    else if (name.CompareNoCase(L"Track #") == 0)
        m_block[kTrackByte] = (KvByte)value.ToInt();
    else if (name.CompareNoCase(L"Genre") == 0)
    {
        int genre = FindID3v1Genre(value);
        // A name that is not in the genre table is stored as 255 instead of refusing the call.
        m_block[kGenreByte] = genre < 0 ? 255 : (KvByte)genre;
    }
    else
        return false;
    m_bModified = true;
    return true;
}
