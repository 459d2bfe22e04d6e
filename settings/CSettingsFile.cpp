#include "settings/CSettingsFile.h"

#include "core/KvBuffer.h"
#include "core/KvTextConvert.h"
#include "system/GlobalLockManager.h"
#include "system/KvFile.h"
#include "system/KvFileSystem.h"
#include "system/KvSharedTools.h"
#include "system/KvSysLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const wchar_t* const CSettingsFile::LockName = L"Tavrin Settings File Lock";

namespace
{
const int kWholeFilePadding = 256;
const int64_t kGrowStep = 16384;
// Characters escaped in every name and text; the tab stays as it is.
const wchar_t* const kEscapedSet = L"\r\n[]=\"";

KvString EscapeText(const wchar_t* text)
{
    KvString out(text);
    out.EscapeChars(kEscapedSet, L'\\');
    return out;
}

// A value name must not read back as a comment: a leading ";" or "#" is
// escaped too (the reader turns "\;" back into ";").
KvString EscapeValueName(const wchar_t* name)
{
    KvString out = EscapeText(name);
    if (!out.IsEmpty() && (out[0] == L';' || out[0] == L'#'))
        out.InsertChar(0, L'\\');
    return out;
}

KvString Unescape(const KvString& text)
{
    KvString out(text);
    out.UnescapeChars(L'\\');
    return out;
}

// The first "=" that is not part of an escape pair; a name ending in an
// escaped backslash ("a\\=") therefore ends at its "=".
int FindNameEnd(const KvString& line)
{
    const int n = line.GetLength();
    for (int i = 0; i < n; ++i)
    {
        const wchar_t c = line[i];
        if (c == L'\\')
            ++i;
        else if (c == L'=')
            return i;
    }
    return -1;
}

bool StampTimeNotAfter(const struct timespec& t, int64_t sec, int64_t nsec)
{
    return int64_t(t.tv_sec) < sec || (int64_t(t.tv_sec) == sec && int64_t(t.tv_nsec) <= nsec);
}

// Every write of a settings file leaves a modification time later than the
// one before it, even when the clock has not moved on since: the freshness
// test of other processes then never takes a changed file for the old one.
void EnsureLaterTime(int fd, bool hadPrevious, int64_t prevSec, int64_t prevNsec)
{
    if (!hadPrevious)
        return;
    struct stat st;
    if (fstat(fd, &st) != 0 || !StampTimeNotAfter(st.st_mtim, prevSec, prevNsec))
        return;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(prevSec);
    times[1].tv_nsec = long(prevNsec + 1);
    if (times[1].tv_nsec >= 1000000000L)
    {
        times[1].tv_sec += 1;
        times[1].tv_nsec = 0;
    }
    futimens(fd, times);
}

bool WriteFully(int fd, const KvByte* data, int64_t length)
{
    while (length > 0)
    {
        const size_t chunk = size_t(length > (int64_t(1) << 30) ? (int64_t(1) << 30) : length);
        const ssize_t written = ::write(fd, data, chunk);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= written;
    }
    return true;
}

} // namespace

// The settings lock for one operation. The in-process level is always taken,
// so threads stay serialised even when the lock file cannot be used; the
// lock-file level serialises processes.
class CSettingsFile::ScopedLock
{
public:
    // A read takes the lock-file level only when it must load (TakeFile).
    explicit ScopedLock(bool crossProcess = true)
        : m_manager(KvGetProcessLockManager()), m_process(CSettingsFile::LockName, m_manager),
          m_file(CSettingsFile::LockName, m_manager)
    {
        m_process.SetLocked(m_manager->Lock(CSettingsFile::LockName, -1, false));
        if (crossProcess)
            TakeFile();
    }
    void TakeFile()
    {
        if (m_file.IsLocked())
            return;
        m_file.SetLocked(m_manager->Lock(CSettingsFile::LockName, -1, true));
        if (!m_file.IsLocked())
            KvSysLog(L"CSettingsFile", L"Going on without the settings lock file");
    }

private:
    GlobalLockManager* m_manager;
    // Released in reverse order: the lock file first.
    GlobalLockHolder m_process;
    GlobalLockHolder m_file;
};

bool CSettingsFile::FileStamp::operator==(const FileStamp& o) const
{
    return exists == o.exists && size == o.size && mtimeSec == o.mtimeSec && mtimeNsec == o.mtimeNsec &&
           inode == o.inode && device == o.device;
}

CSettingsFile::CSettingsFile(const KvFilename& fileName)
    : m_fileName(fileName), m_loaded(false), m_autoSave(true), m_hasMark(false), m_endsWithLineFeed(true)
{
}

CSettingsFile::~CSettingsFile()
{
    m_keys.RemoveAll();
}

bool CSettingsFile::ReadStamp(const char* path, FileStamp& stamp)
{
    stamp = FileStamp();
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp = FileStamp::Of(st);
    return true;
}

CSettingsFile::FileStamp CSettingsFile::FileStamp::Of(const struct ::stat& st)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.size = int64_t(st.st_size);
    stamp.mtimeSec = int64_t(st.st_mtim.tv_sec);
    stamp.mtimeNsec = int64_t(st.st_mtim.tv_nsec);
    stamp.inode = uint64_t(st.st_ino);
    stamp.device = uint64_t(st.st_dev);
    return stamp;
}

void CSettingsFile::RecordStamp()
{
    KvUTF8Text path(m_fileName.GetLocalPath());
    ReadStamp(path, m_stamp);
}

bool CSettingsFile::LoadForReading(ScopedLock& lock)
{
    // Every write leaves a new stamp (a later time, or a new file), so an
    // unchanged stamp means nothing was written since this object looked:
    // the map stands without waiting for the lock file. A write still under
    // way elsewhere is then read as not yet made.
    if (m_loaded)
    {
        KvUTF8Text path(m_fileName.GetLocalPath());
        FileStamp now;
        ReadStamp(path, now);
        if ((!m_stamp.exists && !now.exists) || now == m_stamp)
            return true;
    }
    lock.TakeFile();
    return Load(false);
}

void CSettingsFile::Clear()
{
    m_loaded = false;
    m_stamp = FileStamp();
    m_keys.RemoveAll();
    m_hasMark = false;
    m_endsWithLineFeed = true;
}

bool CSettingsFile::Load(bool force)
{
    const KvString localPath = m_fileName.GetLocalPath();
    KvUTF8Text path(localPath);
    FileStamp now;
    ReadStamp(path, now);
    if (m_loaded && !force)
    {
        if (!m_stamp.exists && !now.exists)
            return true;
        if (now == m_stamp)
            return true;
    }
    Clear();
    if (!now.exists || now.size <= 0)
    {
        m_stamp = now;
        m_loaded = true;
        return true;
    }

    for (int pass = 0; pass < 2; ++pass)
    {
        // The status is taken before the bytes: a change made while reading
        // makes the next freshness test fail and reload.
        int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || int64_t(st.st_size) > KvBuffer::MaxSize)
        {
            ::close(fd);
            return false;
        }
        const FileStamp stamp = FileStamp::Of(st);

        KvBuffer bytes;
        bool ok = true;
        for (;;)
        {
            KvByte* space = bytes.AddSpace(kGrowStep, false, -1, true);
            if (!space)
            {
                ok = false;
                break;
            }
            ssize_t got = ::read(fd, space, size_t(kGrowStep));
            if (got < 0 && errno == EINTR)
            {
                bytes.RemoveFromEnd(kGrowStep);
                continue;
            }
            if (got < 0)
            {
                ok = false;
                break;
            }
            bytes.RemoveFromEnd(kGrowStep - got);
            if (got == 0)
                break;
        }
        ::close(fd);
        if (!ok)
            return false;

        const KvByte* data = bytes.GetData();
        const int64_t length = bytes.GetLength();
        m_stamp = stamp;
        if (length >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        {
            m_hasMark = true;
            Parse(data, length, 3, false);
            m_loaded = true;
            return true;
        }
        if (pass == 0 && length >= 2 && data[0] == 0xFF && data[1] == 0xFE)
        {
            // An old UTF-16 file is written over as UTF-8 once, then read again.
            KvString text;
            text.SetFromBytes(data + 2, length - 2, 4);
            if (!text.IsEmpty())
            {
                KvBuffer utf8;
                static const KvByte mark[3] = {0xEF, 0xBB, 0xBF};
                utf8.Append(mark, 3);
                KvBuffer body;
                body.SetUTF8Text(text, false);
                utf8.Append(body.GetData(), body.GetLength());
                if (WriteWholeFile(utf8))
                    continue;
            }
        }
        // Without a mark (a file written by hand or by another program) the
        // text is read as UTF-8, a byte that is not UTF-8 as Latin-1, so its
        // keys are kept; the first change writes it whole with the mark.
        Parse(data, length, 0, true);
        m_loaded = true;
        return true;
    }
    m_loaded = true;
    return true;
}

void CSettingsFile::Parse(const KvByte* bytes, int64_t length, int64_t start, bool latin1Fallback)
{
    CSettingsKey* current = nullptr;
    m_endsWithLineFeed = length == 0 || bytes[length - 1] == '\n';
    int64_t pos = start;
    while (pos < length)
    {
        const void* found = memchr(bytes + pos, '\n', size_t(length - pos));
        const int64_t end = found ? static_cast<const KvByte*>(found) - bytes : length;
        const int64_t lineOffset = pos;
        const int64_t lineBytes = end - pos;
        pos = end + 1;
        if (lineBytes <= 0)
            continue;
        if (lineBytes > INT_MAX)
            continue; // no sane settings line is that long
        KvString line;
        if (latin1Fallback)
            line.SetUTF8OrLatin1(reinterpret_cast<const char*>(bytes) + lineOffset, int(lineBytes));
        else
            line.SetUTF8(reinterpret_cast<const char*>(bytes + lineOffset), int(lineBytes));
        if (line.IsEmpty())
            continue;
        const wchar_t first = line[0];
        if (first == L';' || first == L'#')
            continue;
        if (first == L'[')
        {
            if (current)
                current->m_length = lineOffset - current->m_offset;
            KvString name = line.MidFrom(1);
            const int close = name.ReverseFind(L']');
            if (close >= 0)
                name.TruncateAt(close, true);
            else
                name.TrimRightChar(L'\r');
            name = Unescape(name);
            // A repeated section replaces the earlier one, spelling included.
            m_keys.RemoveKey(name);
            current = new CSettingsKey(name);
            current->m_offset = lineOffset;
            m_keys.SetAt(current->m_name, current);
            continue;
        }
        if (!current)
            continue;
        const int eq = FindNameEnd(line);
        if (eq < 0)
            continue;
        const KvString name = Unescape(line.Left(eq));
        KvString rest = line.MidFrom(eq + 1);

        KvString marker = rest;
        const int quote = marker.Find(L'"');
        if (quote >= 0)
            marker.TruncateAt(quote, true);
        marker.TrimLeftChar(L' ');
        int type = TypeString;
        if (marker.StartsWith(L"i:"))
            type = TypeInteger;
        else if (marker.StartsWith(L"b:"))
            type = TypeBinary;

        rest.TrimRightChar(L'\r');
        if (rest.Find(L'"') >= 0)
            rest.RemoveThroughChar(L'"', true);
        const int last = rest.ReverseFind(L'"');
        if (last >= 0)
            rest.TruncateAt(last, true);
        current->m_values.SetAt(name, new CSettingsValue(Unescape(rest), type));
    }
    if (current)
        current->m_length = length - current->m_offset;
}

bool CSettingsFile::WriteSection(const CSettingsKey& key, KvBuffer& out, int paddingSpaces)
{
    KvString text;
    text.AppendPieces(L"[", EscapeText(key.m_name), L"]\r\n");

    KvStringArray names;
    for (KvPosition p = key.m_values.GetStartPosition(); p; p = key.m_values.GetNextPosition(p))
        names.Add(key.m_values.GetKeyAt(p));
    names.Sort(1);
    for (int i = 0; i < names.GetCount(); ++i)
    {
        const CSettingsValue* value = key.m_values.Lookup(names[i]);
        if (!value)
            continue;
        const wchar_t* marker = value->m_type == TypeInteger ? L"i:" : value->m_type == TypeBinary ? L"b:" : L"";
        text.AppendPieces(EscapeValueName(names[i]), L"=", marker, L"\"", EscapeText(value->m_text), L"\"\r\n");
    }
    if (paddingSpaces > 0)
    {
        wchar_t* spaces = text.GetBuffer(text.GetLength() + paddingSpaces + 2, false, true);
        if (spaces)
        {
            const int at = text.GetLength();
            for (int i = 0; i < paddingSpaces; ++i)
                spaces[at + i] = L' ';
            text.ReleaseBuffer(at + paddingSpaces);
        }
    }
    text += L"\r\n";

    KvCharBuffer utf8;
    const int bytes = text.ToUTF8Buffer(utf8);
    if (bytes > 0)
        out.Append(utf8.Get(), bytes, kGrowStep);
    return true;
}

bool CSettingsFile::WriteWholeFile(const KvBuffer& bytes)
{
    const KvString localPath = m_fileName.GetLocalPath();
    KvFilename local(localPath);
    const KvString folder = local.GetFolder();
    const KvString name = local.GetName();
    if (localPath.IsEmpty() || name.IsEmpty() || bytes.GetLength() < 1)
        return false;
    if (!folder.IsEmpty() && !KvFileSystem::DirectoryExists(folder) && !KvFileSystem::CreateDirectory(folder))
    {
        KvSysLog(L"CSettingsFile::Save", L"Cannot create the folder of %ls", localPath.GetString());
        return false;
    }
    KvUTF8Text target(localPath);
    FileStamp previous;
    ReadStamp(target, previous);

    KvString tempPath;
    const int fd = KvFileSystem::CreateTemporaryFile(tempPath, name + L".", L".tmp",
                                                     folder.IsEmpty() ? L"." : folder.GetString());
    if (fd < 0)
    {
        KvSysLog(L"CSettingsFile::Save", L"Cannot create a temporary file for %ls", localPath.GetString());
        return false;
    }
    KvUTF8Text temp(tempPath);
    bool ok = WriteFully(fd, bytes.GetData(), bytes.GetLength());
    if (ok)
    {
        struct stat st;
        ok = fstat(fd, &st) == 0 && int64_t(st.st_size) == bytes.GetLength();
    }
    if (ok)
    {
        EnsureLaterTime(fd, previous.exists, previous.mtimeSec, previous.mtimeNsec);
        ok = fsync(fd) == 0;
    }
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(temp, target) != 0)
        ok = false;
    if (!ok)
    {
        ::unlink(temp);
        KvSysLog(L"CSettingsFile::Save", L"Cannot write %ls", localPath.GetString());
        return false;
    }
    // The rename itself is made durable too; a failure here changes nothing.
    KvUTF8Text folderText(folder.IsEmpty() ? KvString(L".") : folder);
    const int dirFd = ::open(folderText, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0)
    {
        fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool CSettingsFile::Save()
{
    KvBuffer out;
    static const KvByte mark[3] = {0xEF, 0xBB, 0xBF};
    out.Append(mark, 3, kGrowStep);

    KvStringArray names;
    for (KvPosition p = m_keys.GetStartPosition(); p; p = m_keys.GetNextPosition(p))
        names.Add(m_keys.GetKeyAt(p));
    names.Sort(4);

    // Offsets take effect only once the new file is in place; until then
    // the old ones still describe the file on disk.
    KvNumberArray<int64_t> offsets, lengths;
    for (int i = 0; i < names.GetCount(); ++i)
    {
        const CSettingsKey* key = m_keys.Lookup(names[i]);
        const int64_t before = out.GetLength();
        if (key)
            WriteSection(*key, out, kWholeFilePadding);
        offsets.Add(before);
        lengths.Add(out.GetLength() - before);
    }
    if (!WriteWholeFile(out))
        return false;
    for (int i = 0; i < names.GetCount(); ++i)
    {
        if (CSettingsKey* key = m_keys.Lookup(names[i]))
        {
            key->m_offset = offsets[i];
            key->m_length = lengths[i];
        }
    }
    m_hasMark = true;
    m_endsWithLineFeed = true;
    RecordStamp();
    return true;
}

bool CSettingsFile::WriteInPlace(CSettingsKey& key, KvBuffer& section, bool isNew)
{
    // Appending needs a file that reads back with its mark and ends with a
    // whole line; rewriting needs the section's place.
    if (!m_hasMark || !m_stamp.exists || (isNew && !m_endsWithLineFeed) ||
        (!isNew && (key.m_offset < 0 || key.m_length < 0 || key.m_offset + key.m_length > m_stamp.size)))
        return Save();

    if (!isNew)
    {
        // The padding line absorbs the difference: the text takes exactly the old length.
        const int64_t wanted = key.m_length;
        section.RemoveFromEnd(2);
        while (section.GetLength() < wanted - 2)
        {
            const int64_t count = wanted - 2 - section.GetLength();
            KvByte* spaces = section.AddSpace(count, false, kGrowStep, true);
            if (!spaces)
                return Save();
            memset(spaces, ' ', size_t(count));
        }
        section.Append("\r\n", 2, kGrowStep);
        if (section.GetLength() != wanted)
            return Save();
    }

    KvFile file(m_fileName, KvFile::AccessReadWrite, KvFile::ShareNone, KvFile::OpenExisting);
    if (!file.Open())
        return Save();
    const int64_t size = file.GetSize();
    if (size != m_stamp.size)
    {
        file.Close();
        return Save();
    }
    const int64_t position = isNew ? file.Seek(0, 2) : file.Seek(key.m_offset, 0);
    if (position < 0 || (isNew && position != size) || (!isNew && position != key.m_offset))
    {
        file.Close();
        return Save();
    }
    // A short write leaves the section cut: the whole file is written again.
    // A cut new section (a full disk) goes first, or it would read back as
    // stored when writing the whole file fails too.
    if (!file.WriteAll(section.GetData(), section.GetLength()))
    {
        if (isNew && ftruncate(file.GetHandle(), off_t(size)) != 0)
            KvSysLog(L"CSettingsFile::Save", L"Cannot cut a failed write off %ls",
                     m_fileName.GetLocalPath().GetString());
        file.Close();
        return Save();
    }
    EnsureLaterTime(file.GetHandle(), true, m_stamp.mtimeSec, m_stamp.mtimeNsec);
    // Settings may hold protected values: only the owner reads them.
    struct stat st;
    if (fstat(file.GetHandle(), &st) == 0 && (st.st_mode & 077) != 0)
        fchmod(file.GetHandle(), st.st_mode & 0700 & ~mode_t(0111));
    file.Close();
    if (isNew)
    {
        key.m_offset = position;
        key.m_length = section.GetLength();
    }
    RecordStamp();
    return true;
}

bool CSettingsFile::GetSectionNames(KvStringArray& names)
{
    names.RemoveAll();
    ScopedLock lock(false);
    if (!LoadForReading(lock))
        return false;
    for (KvPosition p = m_keys.GetStartPosition(); p; p = m_keys.GetNextPosition(p))
        names.Add(m_keys.GetKeyAt(p));
    return true;
}

bool CSettingsFile::GetValueNames(const wchar_t* keyName, KvStringArray& names)
{
    names.RemoveAll();
    ScopedLock lock(false);
    if (!LoadForReading(lock))
        return false;
    const CSettingsKey* key = m_keys.Lookup(keyName);
    if (!key)
        return true;
    for (KvPosition p = key->m_values.GetStartPosition(); p; p = key->m_values.GetNextPosition(p))
        names.Add(key->m_values.GetKeyAt(p));
    return true;
}

KvString CSettingsFile::GetValue(const wchar_t* keyName, const wchar_t* valueName, const wchar_t* defaultText,
                                 int* type)
{
    ScopedLock lock(false);
    if (LoadForReading(lock))
    {
        if (const CSettingsKey* key = m_keys.Lookup(keyName))
        {
            if (const CSettingsValue* value = key->m_values.Lookup(valueName))
            {
                if (type)
                    *type = value->m_type;
                return value->m_text;
            }
        }
    }
    if (type)
        *type = TypeMissing;
    return KvString(defaultText);
}

bool CSettingsFile::SetValue(const wchar_t* keyName, const wchar_t* valueName, const wchar_t* text, int type,
                             bool deleteIfEmpty, bool* changed)
{
    ScopedLock lock;
    if (changed)
        *changed = false;
    if (!Load(false))
        return false;
    if (!text)
        text = L"";
    const bool remove = deleteIfEmpty && !*text;

    CSettingsKey* key = m_keys.Lookup(keyName);
    bool isNew = false;
    if (key)
    {
        const CSettingsValue* value = key->m_values.Lookup(valueName);
        // A delete removes the value whatever it holds; it changes nothing
        // only when there is no such value.
        if (remove ? !value : (value && value->m_type == type && value->m_text == text))
            return true;
    }
    else
    {
        if (remove)
            return true;
        key = new CSettingsKey(keyName ? keyName : L"");
        m_keys.SetAt(key->m_name, key);
        isNew = true;
    }

    if (changed)
        *changed = true;
    if (remove)
        key->m_values.RemoveKey(valueName);
    else
        key->m_values.SetAt(valueName ? valueName : L"", new CSettingsValue(text, type));

    if (!m_autoSave)
        return true;
    if (!m_hasMark)
        return Save();
    KvBuffer section;
    WriteSection(*key, section, isNew ? kWholeFilePadding : 0);
    if (isNew || (key->m_length >= 0 && section.GetLength() <= key->m_length))
        return WriteInPlace(*key, section, isNew);
    return Save();
}

bool CSettingsFile::DeleteSection(const wchar_t* keyName)
{
    ScopedLock lock;
    if (!Load(false))
        return false;
    if (!m_keys.RemoveKey(keyName))
        return false;
    return Save();
}

void CSettingsFile::SetAutoSave(bool on)
{
    if (on == m_autoSave)
        return;
    m_autoSave = on;
    if (on)
        Save();
}
