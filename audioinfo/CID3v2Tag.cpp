/*
 * Reads an ID3v2 tag into a list of frames, answers and changes fields through that list, and
 * writes it back. A table of rows links a field name to frame identifiers and descriptions;
 * FindFrames pairs rows with frames, and GetField, SetField and the podcast step of Render build
 * on it. Read also keeps the old bytes and their position, which Render uses to choose the padding
 * and SaveToFile to choose between overwriting in place and rebuilding the file. Read must
 * therefore come before a save that is to replace an existing tag.
 */
#include "audioinfo/CID3v2Tag.h"

#include "core/CStringHelper.h"
#include "core/KvWriteAll.h"
#include "core/KvStringArray.h"
#include "runtime/KvDate.h"
#include "settings/KvDllString.h"
#include "system/KvFile.h"
#include "system/KvFileSystem.h"
#include "system/KvSharedTools.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
const int kCopyBlock = 262144;

const char* const kVersion22Table[][2] = {
    {"TAL", "TALB"}, {"TT2", "TIT2"}, {"TPA", "TPOS"}, {"TP1", "TPE1"}, {"COM", "COMM"}, {"TSA", "TSOA"},
    {"TP2", "TPE2"}, {"TEN", "TENC"}, {"TSP", "TSOP"}, {"TRK", "TRCK"}, {"TXX", "TXXX"}, {"TCP", "TCMP"},
    {"TYE", "TYER"}, {"PIC", "APIC"}, {"TCM", "TCOM"}, {"TT1", "TIT1"}, {"TCO", "TCON"}, {"UFI", "UFID"},
};

// Turns a three-character identifier into the four characters that a frame holds. One that is not
// in the table gets a question mark, which IsValidID3FrameID accepts: TBP becomes TBP? and is
// still read as text, by its first letter.
void ConvertVersion22ID(const KvByte* in, char* out)
{
    for (const auto& pair : kVersion22Table)
        if (memcmp(in, pair[0], 3) == 0)
        {
            memcpy(out, pair[1], 4);
            return;
        }
    memcpy(out, in, 3);
    out[3] = '?';
}

int FrameClass(const CID3v2Frame* frame)
{
    if (frame->HasID("COMM"))
        return 20000;
    if (frame->HasID("TXXX"))
        return 30000;
    if (frame->GetKind() == -1)
        return 40000;
    return 10000;
}

int CompareIDs(const CID3v2Frame* a, const CID3v2Frame* b)
{
    for (int i = 0; i < 4; ++i)
    {
        unsigned char x = (unsigned char)a->m_id[i];
        unsigned char y = (unsigned char)b->m_id[i];
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool ReadWhole(IKvReader* reader, void* buffer, int count)
{
    return reader->Read(buffer, count) == count;
}

// The extension of the last path part, without the dot; empty when none.
KvString PathExtension(const KvString& path)
{
    int slash = path.ReverseFind(L'/');
    int dot = path.ReverseFind(L'.');
    if (dot < 0 || dot < slash)
        return KvString();
    return path.MidFrom(dot + 1);
}

// A picture comes only from a local regular file of bounded size; a URL or
// a device would let a tag value reach the network or block the reader.
bool LoadLocalImage(const KvString& path, KvBuffer& out)
{
    return out.LoadRegularFile(path, ID3MaxImageFileSize);
}

} // namespace

// --- the tag -----------------------------------------------------------------------

CID3v2Tag::CID3v2Tag() : m_fields(true), m_bRead(false), m_bModified(false), m_nPosition(0), m_frames(true)
{
    memset(m_header, 0, sizeof(m_header));
    int count = GetID3StandardFieldCount();
    for (int i = 0; i < count; ++i)
    {
        CID3v2Field* row = CreateID3StandardField(i);
        if (!row)
            continue;
        // Marks the rows made here as built in; CompareFrames looks only at marked rows when it
        // takes the order from the table.
        row->m_flags |= CID3v2Field::FlagStatic;
        if (IsID3ListFieldName(row->m_fieldName))
            row->m_flags |= CID3v2Field::FlagList;
        AddField(row);
    }
    Reset();
}

CID3v2Tag::~CID3v2Tag() {}

// Drops what was read but leaves the rows, including those added for unknown names, since they do
// not depend on the tag.
void CID3v2Tag::Reset()
{
    m_bRead = false;
    m_bModified = false;
    m_oldTag.Free();
    m_nPosition = 0;
    memset(m_header, 0, sizeof(m_header));
    m_frames.RemoveAll();
}

CID3v2Frame* CID3v2Tag::GetFrame(int index) const
{
    return (index >= 0 && index < m_frames.GetCount()) ? m_frames[index] : nullptr;
}

const CID3v2Field* CID3v2Tag::GetFieldRow(int index) const
{
    return (index >= 0 && index < m_fields.GetCount()) ? m_fields[index] : nullptr;
}

bool CID3v2Tag::Read(const KvBuffer& bytes, int64_t position)
{
    return Read(bytes.GetData(), bytes.GetLength(), position);
}

bool CID3v2Tag::Read(const KvByte* bytes, int64_t length, int64_t position)
{
    Reset();
    if (!bytes || length < 0)
        length = 0;
    if (length > 0)
        m_oldTag.SetData(bytes, length);
    m_nPosition = position;
    if (length < 10)
        return false;
    memcpy(m_header, bytes, 10);
    const KvByte flags = m_header[5];
    // Only versions 2 to 4 with a syncsafe size pass, and the whole tag must lie inside the given
    // bytes: size bytes 00 00 02 01 give 257, so tagEnd is 267 and at least that many bytes are
    // needed, ten more with a footer.
    bool valid = memcmp(m_header, "ID3", 3) == 0 && m_header[3] >= 2 && m_header[3] <= 4 && !(flags & 0x20) &&
                 IsSyncsafe(m_header + 6);
    int64_t size = SyncsafeDecode(m_header + 6);
    int64_t tagEnd = 10 + size;
    if (valid && tagEnd + ((flags & 0x10) ? 10 : 0) > length)
        valid = false;
    if (!valid)
    {
        Reset();
        return false;
    }
    // Frames end where the header says the tag ends (the footer, when there
    // is one, follows).
    const KvByte* work = bytes;
    const int major = m_header[3];
    int64_t pos = 10;
    if (flags & 0x40)
    {
        int64_t extended = 0;
        // The 2.3 size leaves out its own four bytes, the 2.4 size includes them: a stated size of
        // 6 puts the first frame at 20 in 2.3 and at 16 in 2.4. A size beyond the tag leaves
        // ReadFrames nothing to read, and Read still succeeds.
        if (tagEnd - pos >= 4)
            extended = major == 3 ? (int64_t)ReadID3BigEndian(work + pos, 4) + 4 : (int64_t)SyncsafeDecode(work + pos);
        pos += extended;
    }
    ReadFrames(work, tagEnd, pos);
    m_bRead = true;
    m_bModified = false;
    return true;
}

bool CID3v2Tag::ReadFrames(const KvByte* work, int64_t length, int64_t pos)
{
    const int major = m_header[3];
    const bool unsync = (m_header[5] & 0x80) != 0;
    const int headerSize = major == 2 ? 6 : 10;
    // A frame that cannot be read ends the loop but not the tag: the frames before it are kept,
    // since nothing tells where the next one would start.
    while (pos >= 0 && length - pos >= headerSize)
    {
        const KvByte* h = work + pos;
        char id[4];
        KvByte sizeField[4];
        uint16_t frameFlags = 0;
        int64_t size = 0;
        if (major == 2)
        {
            ConvertVersion22ID(h, id);
            size = ReadID3BigEndian(h + 3, 3);
            sizeField[0] = 0;
            memcpy(sizeField + 1, h + 3, 3);
        }
        else
        {
            memcpy(id, h, 4);
            memcpy(sizeField, h + 4, 4);
            // A 2.4 size that is not syncsafe is taken as a plain number: 00 00 00 C8 gives 200,
            // just as 00 00 01 48 does in syncsafe form.
            size = (major == 4 && IsSyncsafe(h + 4)) ? (int64_t)SyncsafeDecode(h + 4) : (int64_t)ReadID3BigEndian(h + 4, 4);
            // The format byte goes high, as the frame's flag values expect: a second byte of 02
            // gives 0x0200, the unsynchronised flag.
            frameFlags = (uint16_t)(h[8] | (h[9] << 8));
        }
        // Padding also ends the loop here: zero bytes are refused, in version 2.2 as well, where
        // the added question mark leaves three zeros.
        if (!IsValidID3FrameID(reinterpret_cast<const KvByte*>(id), false))
            break;
        const int64_t dataStart = pos + headerSize;
        // The stated size must fit in what is left of the tag.
        if (size < 0 || size > INT_MAX || size > length - dataStart)
            break;
        std::unique_ptr<CID3v2Frame> frame(new CID3v2Frame());
        memcpy(frame->m_id, id, 4);
        memcpy(frame->m_sizeField, sizeField, 4);
        frame->m_flags = frameFlags;
        const int64_t end = dataStart + size;
        if (unsync)
        {
            int64_t consumed = 0;
            // The size may count the stored bytes or the bytes after removal: FF E0, stored as FF
            // 00 E0, can be stated as 3 or as 2. When an identifier, four zero bytes or fewer than
            // ten bytes follow the stored range, the first reading is taken; otherwise bytes are
            // consumed until size plain ones have come out.
            if (length - end < 10 || IsValidID3FrameID(work + end, true))
            {
                Deunsynchronise(work + dataStart, size, -1, frame->m_data, consumed);
                pos = end;
            }
            else
            {
                int64_t removed = Deunsynchronise(work + dataStart, length - dataStart, size, frame->m_data, consumed);
                // A dropped zero right after the last plain byte belongs to this frame too.
                if (frame->m_data.GetLength() > 0 && dataStart + consumed < length &&
                    work[dataStart + consumed - 1] == 0xFF && work[dataStart + consumed] == 0x00)
                {
                    ++consumed;
                    ++removed;
                }
                pos = dataStart + consumed;
            }
            // The data is plain now. With the flag left set, ParseFields would remove zeros a
            // second time and a render would state a form that the data no longer has.
            frame->m_flags &= (uint16_t)~CID3v2Frame::FlagUnsynchronised;
            frame->SetSizeField(major);
        }
        else
        {
            if (size > 0)
                frame->m_data.SetData(work + dataStart, size);
            pos = end;
        }
        frame->ParseFields();
        CID3v2Frame* added = frame.release();
        m_frames.Add(added);
        // Version 2.2 pictures have a three-letter format instead of a mime type, so the frame is
        // rebuilt in the APIC layout with that format as its mime text, and the fields are parsed
        // again from it.
        if (major == 2 && memcmp(h, "PIC", 3) == 0)
        {
            // encoding, three-letter format, picture type, description, image
            const KvBuffer& d = added->m_data;
            int64_t p = 0;
            int encoding = d.GetLength() > 0 ? d.GetData()[0] : 0;
            p = 1;
            KvString format;
            if (d.GetLength() >= 4)
                format.SetNarrow(reinterpret_cast<const char*>(d.GetData() + 1), 3, true);
            p = 4;
            int pictureType = d.GetLength() > 4 ? d.GetData()[4] : 3;
            p = 5;
            ReadID3Text(encoding, d, p, true);
            KvBuffer image;
            if (p < d.GetLength())
                image.SetData(d.GetData() + p, d.GetLength() - p);
            KvBuffer rebuilt;
            BuildPictureFrameData(rebuilt, image, format, pictureType);
            added->m_data.Swap(rebuilt);
            added->SetSizeField(3);
            added->ParseFields();
        }
    }
    return true;
}

// Rows are only appended, so the index list of a name stays in ascending order, on which NextField
// relies; one name may have several rows. A null row is ignored.
void CID3v2Tag::AddField(CID3v2Field* row)
{
    if (!row)
        return;
    int index = m_fields.Add(row);
    KvNumberArray<int>** list = m_nameIndex.FindOrAdd(row->m_fieldName);
    if (!list)
        return;
    if (!*list)
        *list = new KvNumberArray<int>();
    (*list)->Add(index);
}

int CID3v2Tag::FindField(const char* id, const wchar_t* description, int mask) const
{
    KvString wanted(description ? description : L"");
    for (int i = 0; i < m_fields.GetCount(); ++i)
    {
        const CID3v2Field* row = m_fields[i];
        if (!row->HasFrameID(id))
            continue;
        if (row->m_description.CompareNoCase(wanted) != 0)
            continue;
        if (mask != -1 && !(row->m_flags & (uint32_t)mask))
            continue;
        return i;
    }
    return -1;
}

// Walks the rows of a name: the caller starts with resume at 0 and passes it back as it was left,
// one past the last row answered. With create, a walk that finds no row at all adds two fallback
// rows and tries once more, so even reading an unknown name can enlarge the table. Null ends the
// walk.
CID3v2Field* CID3v2Tag::NextField(const KvString& name, int& resume, bool create, int mask)
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        KvNumberArray<int>* list = m_nameIndex.Lookup(name);
        if (list)
            for (int i = 0; i < list->GetCount(); ++i)
            {
                int index = (*list)[i];
                if (index < resume)
                    continue;
                CID3v2Field* row = m_fields[index];
                if (mask != -1 && !(row->m_flags & (uint32_t)mask))
                    continue;
                resume = index + 1;
                return row;
            }
        // A resume other than 0 means that earlier calls found rows, so this is the end of the
        // walk and not an unknown name. Year gets no fallback rows.
        if (!create || resume != 0 || name.CompareNoCase(L"Year") == 0)
            return nullptr;
        // Set before the rows are added, so the second attempt sees only them: with 80 rows,
        // resume is 80 and the new ones are 80 and 81.
        resume = m_fields.GetCount();
        AddField(CreateID3FallbackField(name, false));
        AddField(CreateID3FallbackField(name, true));
        create = false;
    }
    return nullptr;
}

// Fills two parallel lists: rows[i] is the row by which frames[i] matched. Row order comes first,
// then frame order, and a frame that fits several rows appears several times.
bool CID3v2Tag::FindFrames(const KvString& name, KvPointerArray<CID3v2Field>& rows,
                           KvPointerArray<CID3v2Frame>& frames, bool create)
{
    rows.RemoveAll();
    frames.RemoveAll();
    int resume = 0;
    while (CID3v2Field* row = NextField(name, resume, create, -1))
    {
        for (int i = 0; i < m_frames.GetCount(); ++i)
        {
            CID3v2Frame* frame = m_frames[i];
            if (!frame->HasID(row->m_frameId))
                continue;
            int kind = frame->GetKind();
            bool anyDescription = (row->m_flags & CID3v2Field::FlagAnyDescription) != 0;
            // A PRIV frame belongs to its owner: other owners' data is never ours.
            if ((kind == 1 || kind == 2 || kind == 7) && !anyDescription &&
                frame->m_fields.GetProperty(L"Description").CompareNoCase(row->m_description) != 0)
                continue;
            if (kind == 3 && row->m_pictureType != -1 &&
                frame->m_fields.GetPropertyInt(L"Picture Type", 0) != row->m_pictureType)
                continue;
            rows.Add(row);
            frames.Add(frame);
        }
    }
    return frames.GetCount() > 0;
}

bool CID3v2Tag::GetField(const KvString& name, KvPropertyMap& out, int flags)
{
    KvPointerArray<CID3v2Field> rows;
    KvPointerArray<CID3v2Frame> frames;
    if (!FindFrames(name, rows, frames, true))
    {
        out.RemoveAll();
        // A date that only has its year holds it in "TYER" (how version 2.3
        // tags keep it), read as the date of that year.
        if (name.CompareNoCase(L"Date") == 0 && GetField(L"Year", out, GetFieldRaw))
        {
            if (!(flags & GetFieldRaw))
                out.SetProperty(L"Value", ConvertID3TextForReading(out.GetProperty(L"Value"), CID3v2Field::FlagDate));
            return true;
        }
        return false;
    }
    // The first pair wins: the table's row order decides before the place of the frame in the tag.
    if (!out.Copy(frames[0]->m_fields))
    {
        out.RemoveAll();
        return false;
    }
    if (!(flags & GetFieldRaw))
        out.SetProperty(L"Value", ConvertID3TextForReading(out.GetProperty(L"Value"), rows[0]->m_flags));
    return true;
}

KvString CID3v2Tag::GetValue(const KvString& name, int flags)
{
    KvPropertyMap map;
    if (!GetField(name, map, flags))
        return KvString();
    return map.GetProperty(L"Value");
}

void CID3v2Tag::RemoveFrame(CID3v2Frame* frame)
{
    for (int i = 0; i < m_frames.GetCount(); ++i)
        if (m_frames[i] == frame)
        {
            m_frames.RemoveAt(i);
            return;
        }
}

// Builds the data in the layout that ParseFields reads for the same kind. False means that nothing
// could be built, for instance from an image that did not load, and the caller then writes no
// frame.
bool CID3v2Tag::BuildFrameData(const CID3v2Field& row, const KvString& text, KvBuffer& data)
{
    data.Empty();
    const int kind = GetID3FrameKind(row.m_frameId);
    const int encoding = NeedsUnicode(text) ? 1 : 0;
    KvStringArray pieces;
    // A list value becomes several strings in one frame, and reading joins them with semicolons
    // again: Rock;Pop in a text frame gives 00, Rock, 00, Pop, 00.
    if (row.m_flags & CID3v2Field::FlagList)
    {
        KvStringArray split;
        split.Split(text, L";", true, true);
        for (int i = 0; i < split.GetCount(); ++i)
            if (!split[i].IsEmpty())
                pieces.Add(split[i]);
    }
    else
        pieces.Add(text);

    switch (kind)
    {
    case 0:
        AppendByte(data, (KvByte)encoding);
        AppendID3Texts(encoding, pieces, data);
        break;
    case 1:
        AppendByte(data, (KvByte)encoding);
        AppendID3Text(encoding, row.m_description, data);
        AppendID3Texts(encoding, pieces, data);
        break;
    case 2:
    {
        const KvByte language[3] = {0, 0, 0};
        AppendByte(data, (KvByte)encoding);
        AppendBytes(data, language, 3);
        AppendID3Text(encoding, row.m_description, data);
        AppendID3Texts(encoding, pieces, data);
        break;
    }
    case 3:
    {
        KvBuffer image;
        if (!LoadLocalImage(text, image))
            break;
        KvString extension = PathExtension(text);
        KvString mime = KvString(L"image/") + (extension == L"jpg" ? KvString(L"jpeg") : extension);
        BuildPictureFrameData(data, image, mime, 3);
        break;
    }
    case 4:
    {
        const KvByte bytes[2] = {0, (KvByte)ID3StarsToRating(text.ToInt())};
        AppendBytes(data, bytes, 2);
        break;
    }
    case 5:
    {
        uint32_t value = (uint32_t)text.ToInt();
        const KvByte bytes[4] = {(KvByte)value, (KvByte)(value >> 8), (KvByte)(value >> 16), (KvByte)(value >> 24)};
        AppendBytes(data, bytes, 4);
        break;
    }
    case 6:
        AppendLatin1Text(data, text, true);
        break;
    case 7:
    {
        AppendLatin1Text(data, row.m_description, true);
        KvBuffer bytes;
        text.DecodeBase64(bytes);
        AppendBytes(data, bytes.GetData(), bytes.GetLength());
        break;
    }
    default:
        break;
    }
    return data.GetLength() > 0;
}

// Replaces a field: matching frames are removed, then a frame is written for each row that the
// tag's version uses. An empty value only removes. The result tells whether something was written,
// so it is false after a pure removal; m_bModified records that change.
bool CID3v2Tag::SetField(const KvString& nameIn, const KvString& valueIn)
{
    const KvString name(nameIn.GetString());
    KvString value(valueIn.GetString());
    // Must be read before the frames go, since the writing conversion takes the former text too.
    const KvString oldText = GetValue(name, GetFieldRaw);

    KvPointerArray<CID3v2Field> rows;
    KvPointerArray<CID3v2Frame> frames;
    FindFrames(name, rows, frames, true);
    for (int i = 0; i < frames.GetCount(); ++i)
    {
        if (rows[i]->m_flags & CID3v2Field::FlagKeepFrames)
            continue;
        CID3v2Frame* frame = frames[i];
        bool stillThere = false;
        // A frame may occur in several pairs. Later ones are set to null, which is not found in
        // m_frames, so a removed frame is not used again.
        for (int k = 0; k < m_frames.GetCount() && !stillThere; ++k)
            stillThere = m_frames[k] == frame;
        if (!stillThere)
            continue;
        for (int j = i + 1; j < frames.GetCount(); ++j)
            if (frames[j] == frame)
                frames.SetAt(j, nullptr);
        RemoveFrame(frame);
        m_bModified = true;
    }

    const int major = GetMajorVersion();
    bool yearAdded = false;
    if (name.CompareNoCase(L"Date") == 0 && major <= 3)
    {
        if (value.IsEmpty())
            return false;
        KvDate date(KvString::ParseDouble(value, nullptr, true));
        // Version 2.3 has no date frame that other programs read: the year
        // goes to "TYER", the exact day (when there is one) to the TXXX row.
        yearAdded = SetField(L"Year", date.GetYearText());
        if (!date.HasDay())
            value.Empty();
    }
    else if (name.CompareNoCase(L"Feed URL") == 0)
        SetField(L"iTunes Podcast Flag", value.IsEmpty() ? L"" : L"0");

    if (value.IsEmpty())
        return yearAdded;

    const int mask = major >= 4 ? CID3v2Field::FlagWritten24 : CID3v2Field::FlagWritten23;
    bool added = false;
    int resume = 0;
    while (CID3v2Field* row = NextField(name, resume, true, mask))
    {
        KvString text = ConvertID3TextForWriting(value, oldText, row->m_flags);
        // A conversion that leaves nothing (a gain that is no number) writes no frame.
        if (text.IsEmpty())
            continue;
        KvBuffer data;
        if (!BuildFrameData(*row, text, data))
            continue;
        CID3v2Frame* frame = new CID3v2Frame();
        memcpy(frame->m_id, row->m_frameId, 4);
        // BuildFrameData makes plain data, so no flag for compression or unsynchronisation may be
        // set.
        frame->m_flags = 0;
        frame->m_data.Swap(data);
        frame->SetSizeField(major);
        // FindFrames compares descriptions and picture types from the parsed fields, so the new
        // frame must be parsed before it can be found by them.
        frame->ParseFields();
        m_frames.Add(frame);
        added = true;
    }
    if (added)
        m_bModified = true;
    return added || yearAdded;
}

int CID3v2Tag::Compare(CID3v2Frame* const* a, CID3v2Frame* const* b)
{
    return CompareFrames(*a, *b);
}

// Orders by group first; COMM and TXXX then go by description, uninterpreted frames by identifier.
// What is still equal follows the built-in table, with frames that have a row there before those
// that have none.
int CID3v2Tag::CompareFrames(CID3v2Frame* a, CID3v2Frame* b)
{
    if (a == b)
        return 0;
    int classA = FrameClass(a);
    int classB = FrameClass(b);
    if (classA != classB)
        return classA < classB ? -1 : 1;
    KvString descriptionA = a->m_fields.GetProperty(L"Description");
    KvString descriptionB = b->m_fields.GetProperty(L"Description");
    if (classA == 20000 || classA == 30000)
    {
        int c = CStringHelper::GetCurrent()->Compare(descriptionA, descriptionB,
                                                     CStringHelper::CompareFoldCase | CStringHelper::CompareNumbers);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    else if (classA == 40000)
    {
        int c = CompareIDs(a, b);
        if (c != 0)
            return c;
    }
    int rowA = FindField(a->m_id, descriptionA, CID3v2Field::FlagStatic);
    int rowB = FindField(b->m_id, descriptionB, CID3v2Field::FlagStatic);
    if (rowA >= 0 && rowB >= 0 && rowA != rowB)
        return rowA < rowB ? -1 : 1;
    if ((rowA >= 0) != (rowB >= 0))
        return rowA >= 0 ? -1 : 1;
    // Ties: by identifier, then by the place in the list, so the order is total.
    int c = CompareIDs(a, b);
    if (c != 0)
        return c;
    // Render numbers the frames just before sorting, so two different frames do not compare as
    // equal there.
    if (a->m_order != b->m_order)
        return a->m_order < b->m_order ? -1 : 1;
    return 0;
}

// Changes the tag as well as writing it: podcast fields are brought up to date and the frame list
// is sorted. When false is returned, out is empty. A slack below 1 sets no limit on the padding
// taken over from the old tag.
bool CID3v2Tag::Render(KvBuffer& out, int slack)
{
    out.Empty();

    static const wchar_t* const kDescription = L"!@#$% iTunes Podcast Description !@#$%";
    static const wchar_t* const kFeed = L"!@#$% iTunes Podcast Feed URL !@#$%";
    static const wchar_t* const kEpisode = L"!@#$% iTunes Podcast Episode URL !@#$%";
    static const wchar_t* const kFlag = L"!@#$% iTunes Podcast Flag !@#$%";
    static const wchar_t* const kDate = L"!@#$% iTunes Podcast Date !@#$%";
    // The feed address decides how the podcast fields are treated. Without it the fields listed in
    // the first branch are set to empty text, which removes their frames.
    KvString feed = GetValue(L"Feed URL", 0);
    if (feed.IsEmpty())
    {
        SetField(kDescription, L"");
        SetField(kFeed, L"");
        SetField(kEpisode, L"");
        SetField(kFlag, L"");
    }
    else
    {
        SetField(kDescription, GetValue(L"Comment", 0));
        SetField(kFeed, feed);
        SetField(kEpisode, GetValue(L"Episode URL", 0));
        SetField(kFlag, L"0");
        SetField(kDate, GetValue(L"Date", 0));
    }

    // Counted after the podcast fields are set, because SetField adds and removes frames.
    const int count = m_frames.GetCount();
    for (int i = 0; i < count; ++i)
        m_frames[i]->m_order = i;
    if (count >= 2)
        KvQSort<CID3v2Frame*>::SortSingle(this, m_frames.GetData(), count);

    // A version 2.2 tag is written as 2.3, as is a new one; 2.4 stays 2.4.
    const int version = (m_bRead && GetMajorVersion() >= 3) ? GetMajorVersion() : 3;
    KvBuffer frames;
    for (int i = 0; i < count; ++i)
    {
        CID3v2Frame* frame = m_frames[i];
        // The size bytes follow the version written, whatever form was read.
        frame->SetSizeField(version);
        AppendBytes(frames, frame->m_id, 4);
        AppendBytes(frames, frame->m_sizeField, 4);
        const KvByte flagBytes[2] = {(KvByte)(frame->m_flags & 0xFF), (KvByte)(frame->m_flags >> 8)};
        AppendBytes(frames, flagBytes, 2);
        AppendBytes(frames, frame->m_data.GetData(), frame->m_data.GetLength());
    }

    const int64_t used = frames.GetLength() + 10;
    const int64_t oldLength = m_oldTag.GetLength();
    int64_t padding;
    // When the new tag fits into the old one within the slack, the old length is kept and
    // SaveToFile can overwrite in place: 3000 bytes used in a 4096-byte tag get 1096 bytes of
    // padding. Otherwise the total is rounded up: 5000 used get 3192, which makes 8192. An exact
    // multiple gets a full 4096 more.
    if (m_bRead && oldLength >= used && (slack < 1 || oldLength - used <= slack))
        padding = oldLength - used;
    else
        padding = 4096 - (used % 4096);
    const int64_t size = frames.GetLength() + padding;
    // A tag larger than 28 bits of size cannot be written correctly.
    if (size > ID3MaxSyncsafe)
        return false;

    // The flags byte is 0: no extended header, no footer, and no tag-wide unsynchronisation, which
    // ReadFrames has already undone.
    KvByte header[10] = {'I', 'D', '3', (KvByte)version, 0, 0, 0, 0, 0, 0};
    SyncsafeEncode((uint32_t)size, header + 6);
    AppendBytes(out, header, 10);
    AppendBytes(out, frames.GetData(), frames.GetLength());
    if (padding > 0 && !out.AddSpace(padding, true, ID3AppendGrowBy, true))
    {
        out.Empty();
        return false;
    }
    return true;
}

// Makes one line for display: identifier, label, picture type and value. The label is the
// description or, without one, the name of the first row that fits the frame. Line breaks are
// shown as a backslash and n, and long values are replaced by a note.
KvString CID3v2Tag::GetFrameText(int index)
{
    CID3v2Frame* frame = GetFrame(index);
    if (!frame)
        return Translate(L"<invalid frame>");
    KvString text = frame->GetIDText();
    KvString description = frame->m_fields.GetProperty(L"Description");
    KvString label = description;
    if (label.IsEmpty())
    {
        int row = FindField(frame->m_id, description, -1);
        if (row >= 0)
            label = m_fields[row]->m_fieldName;
    }
    label.Trim();
    if (label.StartsWith(ID3CommentFieldPrefix, true))
        label.DeleteFromStart((int)wcslen(ID3CommentFieldPrefix));
    if (label.GetLength() > 20)
        label = label.Left(18) + L"..";
    if (!label.IsEmpty())
        text += KvString(L" (") + label + L")";
    KvString picture = frame->m_fields.GetProperty(L"Picture Type");
    if (picture == L"3")
        picture = Translate(L"Cover");
    if (!picture.IsEmpty())
        text += KvString(L" (") + picture + L")";
    KvString value = frame->m_fields.GetProperty(L"Value");
    if (frame->GetKind() == -1)
        value = Translate(L"<unknown data type>");
    else if (value.GetLength() > 128)
        value = Translate(L"<too large to display>");
    // Pairs are replaced first; otherwise their carriage return would stay in the line.
    value.Replace(L"\r\n", L"\\n");
    value.Replace(L"\n", L"\\n");
    text += L": ";
    text += value;
    return text;
}

// Writes the tag over the old one, or takes the old one out with remove. An equal length is
// overwritten in place; any other length means a new file built from three parts: the bytes before
// the old tag, the new tag, and the bytes after the old one.
bool CID3v2Tag::SaveToFile(const KvString& named, bool remove)
{
    // A link stays a link: a rewrite replaces the file it names.
    const KvString path = KvFileSystem::ResolveLinks(named);
    if (path.IsEmpty())
        return false;
    KvBuffer bytes;
    if (!remove && !Render(bytes, 8192))
        return false;
    std::unique_ptr<IKvReader> reader(CreateLocalReaderDLL(path));
    if (!reader || !reader->Open())
        return false;

    const int64_t oldLength = m_oldTag.GetLength();
    const int64_t position = m_nPosition;
    const int64_t newLength = bytes.GetLength();
    if (newLength == oldLength)
    {
        if (position < 0 || reader->Seek(position, 0) != position)
            return false;
        int64_t done = 0;
        while (done < newLength)
        {
            int piece = (int)std::min<int64_t>(newLength - done, kCopyBlock);
            if (reader->Write(bytes.GetData() + done, piece) != piece)
                return false;
            done += piece;
        }
        reader->Close();
        return true;
    }
    if (position >= ((int64_t)1 << 32))
        return false;
    const int64_t fileSize = reader->GetSize();
    // A file of 10000 bytes with a 4096-byte tag at 0 has 0 bytes before and 5904 after it. A new
    // tag of 8192 bytes then makes 14096 expected.
    const int64_t before = position > 0 ? position : 0;
    const int64_t restStart = before + oldLength;
    if (fileSize < 0 || before > fileSize)
        return false;
    const int64_t rest = restStart < fileSize ? fileSize - restStart : 0;

    // The new file is made exclusively beside the old one and takes its
    // place only when complete.
    KvString temporary;
    int slash = path.ReverseFind(L'/');
    int dot = path.ReverseFind(L'.');
    temporary = (dot > slash) ? path.Left(dot) : KvString(path.GetString());
    temporary += L".xxx";
    std::unique_ptr<KvFile> file;
    for (int attempt = 0; attempt < 100 && !file; ++attempt)
    {
        KvFileSystem::GetUniqueFilename(temporary);
        std::unique_ptr<KvFile> candidate(new KvFile());
        // CreateNew fails when the name was taken in the meantime, and the loop then tries
        // another. A failure with no such file has a different cause, which repeating would not
        // cure.
        if (candidate->Open(KvFilename(temporary), KvFile::AccessWrite, KvFile::ShareNone, KvFile::CreateNew))
            file = std::move(candidate);
        else if (!KvFileSystem::FileExists(temporary.GetString()))
            return false;
    }
    if (!file)
        return false;

    bool ok = true;
    std::vector<KvByte> block(kCopyBlock);
    auto copy = [&](int64_t from, int64_t count) {
        if (!ok || count <= 0)
            return;
        if (reader->Seek(from, 0) != from)
        {
            ok = false;
            return;
        }
        while (ok && count > 0)
        {
            int piece = (int)std::min<int64_t>(count, kCopyBlock);
            if (!ReadWhole(reader.get(), block.data(), piece) || !file->WriteAll(block.data(), piece))
                ok = false;
            count -= piece;
        }
    };
    copy(0, before);
    if (ok && newLength > 0 && !file->WriteAll(bytes.GetData(), newLength))
        ok = false;
    copy(restStart, rest);
    const int64_t expected = before + newLength + rest;
    // The original has only been read so far, so a new file of the wrong size can be dropped
    // without loss.
    if (ok && file->GetSize() != expected)
        ok = false;
    file->Close();
    reader->Close();
    reader.reset();
    if (ok)
        ok = KvFileSystem::SafeReplaceFile(path, temporary, expected, true, false);
    if (KvFileSystem::FileExists(temporary.GetString()))
        KvFileSystem::DeleteFile(temporary);
    if (ok)
    {
        // The file now holds the new tag: a later save must replace that one.
        m_oldTag.Free();
        if (newLength > 0)
            m_oldTag.SetData(bytes.GetData(), newLength);
        m_nPosition = before;
    }
    return ok;
}

// Searches for a part of the text, so image/jpeg, JPG and a three-letter version 2.2 format all
// work; an unknown or empty type counts as jpg.
KvString ID3ImageExtension(KvString mime)
{
    mime.MakeLower();
    if (mime.Find(L"bmp") >= 0)
        return L"bmp";
    if (mime.Find(L"jpeg") >= 0 || mime.Find(L"jpg") >= 0)
        return L"jpg";
    if (mime.Find(L"gif") >= 0)
        return L"gif";
    if (mime.Find(L"png") >= 0)
        return L"png";
    if (mime.Find(L"tiff") >= 0 || mime.Find(L"tif") >= 0)
        return L"tif";
    return L"jpg";
}

KvString WriteID3ImageFile(const KvBuffer& picture, const KvString& mimeType, const wchar_t* prefix)
{
    // A file of its own for every answer, created exclusively: a name that
    // was only checked to be free (or one made of the thread id) could be
    // taken by another conversion at the same moment, or by a link planted
    // there, and written through or deleted under this one.
    if (picture.IsEmpty())
        return KvString();
    KvString path;
    const KvString suffix = L"." + ID3ImageExtension(mimeType);
    const int fd = KvFileSystem::CreateTemporaryFile(path, prefix, suffix);
    if (fd < 0)
        return KvString();
    const bool written = KvWriteAll(fd, picture.GetData(), size_t(picture.GetLength()));
    // The close runs first, so the descriptor is released even after a failed write. Its own
    // failure counts too, since it can report a late write error.
    if (::close(fd) == 0 && written)
        return path;
    KvFileSystem::DeleteFile(path);
    return KvString();
}

// Answers a field as text through the common base of the tags. A picture is handed over as the
// path of a newly written temporary file, which stays on disk after the call. If it cannot be
// written, the answer is empty text but still counts as answered; a field that is not found leaves
// answer and answered alone.
bool GetID3FieldText(CID3TagBase& tag, const KvString& name, IKvDllString& answer, bool& answered)
{
    KvPropertyMap map;
    KvString text;
    if (name.CompareNoCase(L"Image File") != 0)
    {
        if (!tag.GetField(name, map, 0))
            return false;
        text = map.GetProperty(L"Value");
    }
    else
    {
        if (!tag.GetField(L"Image File", map, 0))
            return false;
        KvBuffer picture;
        map.GetProperty(L"Value").DecodeBase64(picture);
        text = WriteID3ImageFile(picture, map.GetProperty(L"Mime Type"), L"MP3 Image ");
    }
    answer.Set(text, text.GetLength());
    answered = true;
    return true;
}
