/*
 * Maps reads, writes, listings and deletions of options onto the sections and values of a settings
 * file. The typed reads go through ReadValue, which fetches the text, deciphers it if a password
 * is given and then expands tokens; ReadInt and ReadBinary convert the result. The typed writes
 * turn their value into text and hand it to SetValue together with the address of m_modified,
 * which GetModified later reports. Texts returned as wchar_t* are fresh SysAllocString blocks, so
 * the class's own list users must free them too, as SplitList does.
 */
#include "settings/CSettingsFileOptionsHelper.h"

#include "core/KvBuffer.h"
#include "core/KvStringArray.h"
#include "core/KvTextConvert.h"
#include "settings/CSettingsFile.h"

#include <cstring>

namespace {

// Lets the callers pass null names and texts on to wcslen and KvString as the empty text.
const wchar_t* Safe(const wchar_t* text)
{
    return text ? text : L"";
}

// An empty password counts as none, on reading and writing alike, so both sides agree on whether a
// value is enciphered.
bool HasPassword(const wchar_t* password)
{
    return password && password[0];
}

wchar_t* Block(const KvString& text)
{
    return SysAllocString(text.GetString());
}

} // namespace

CSettingsFileOptionsHelper::CSettingsFileOptionsHelper(COptionsHelperTokenReplacer* replacer, const wchar_t* keyPath,
                                                       CSettingsFile* file)
    : COptionsHelperBase(replacer), m_keyPath(Safe(keyPath)), m_file(file), m_modified(false)
{
    // GetSubKeyNames and DeleteSubKey append their own backslash. With "Key\" kept as it is, they
    // would look for "Key\\Sub" and miss the section "Key\Sub".
    m_keyPath.TrimRightChar(L'\\');
}

CSettingsFileOptionsHelper::~CSettingsFileOptionsHelper()
{
}

KvString CSettingsFileOptionsHelper::MakeIndexedName(const wchar_t* name, int index)
{
    // Any other index gets the suffix, negative ones included: "Size" with 2 gives "Size (2)".
    if (index == 0)
        return KvString(Safe(name));
    return KvString::MakeFormatted(L"%s (%d)", Safe(name), index);
}

KvString CSettingsFileOptionsHelper::ProtectText(const wchar_t* text, const wchar_t* password)
{
    text = Safe(text);
    size_t count = wcslen(text);
    KvBuffer bytes;
    // One unit more than the text: "abc" takes (3 + 1) * 4 = 16 bytes. The loop leaves the last
    // unit alone; it is the zero at which UnprotectText stops.
    KvByte* out = bytes.AddSpace((int64_t)(count + 1) * 4, true);
    if (!out)
        return KvString();
    for (size_t i = 0; i < count; ++i)
    {
        // Four bytes per character, low byte first, whatever the width of wchar_t: L'A' is stored
        // as 41 00 00 00 before enciphering.
        uint32_t unit = (uint32_t)text[i];
        out[i * 4] = (KvByte)(unit & 0xFF);
        out[i * 4 + 1] = (KvByte)((unit >> 8) & 0xFF);
        out[i * 4 + 2] = (KvByte)((unit >> 16) & 0xFF);
        out[i * 4 + 3] = (KvByte)((unit >> 24) & 0xFF);
    }
    bytes.Encrypt(KvString(Safe(password)));
    return bytes.ToBase64();
}

KvString CSettingsFileOptionsHelper::UnprotectText(const wchar_t* stored, const wchar_t* password)
{
    KvBuffer bytes;
    KvString(Safe(stored)).DecodeBase64(bytes);
    // The length is tested first, so Decrypt never sees an empty or very short decoding.
    if (bytes.GetLength() < 32 || !bytes.Decrypt(KvString(Safe(password))))
        return KvString();
    const KvByte* in = bytes.GetData();
    // Rounds down, so a tail of fewer than four bytes is ignored. Padding adds nothing to the
    // text, because the loop ends at the zero unit before it.
    int64_t units = bytes.GetLength() / 4;
    KvString text;
    for (int64_t i = 0; i < units; ++i)
    {
        const KvByte* p = in + i * 4;
        // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would
        // overflow when shifted by 24.
        uint32_t unit = (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
        if (unit == 0)
            break;
        // A wrong password gives noise; keep the text well-formed anyway.
        text += KvIsValidCodePoint(unit) ? (wchar_t)unit : KvReplacementChar;
    }
    return text;
}

KvString CSettingsFileOptionsHelper::ReadValue(const wchar_t* name, const wchar_t* defaultText, int index,
                                               const wchar_t* password, int flags, int* type)
{
    // Made non-null here because the default is both a possible result and the text compared with
    // below.
    defaultText = Safe(defaultText);
    KvString indexed = MakeIndexedName(name, index);
    int stored = CSettingsFile::TypeMissing;
    KvString text;
    if (m_file)
        text = m_file->GetValue(m_keyPath, indexed, defaultText, &stored);
    else
        text = defaultText;
    // The default is plain text and must not be deciphered: a default of "abc" would decode to
    // fewer than 32 bytes and come back empty.
    if (HasPassword(password) && text.Compare(defaultText) != 0)
        text = UnprotectText(text, password);
    // Runs after deciphering, since tokens can only be found in plain text. Defaults are expanded
    // too. The helper passes itself so that a bracketed name can be looked up in the same key.
    if (m_replacer)
        m_replacer->ExpandTokens(this, text, flags);
    if (type)
        *type = stored;
    return text;
}

wchar_t* CSettingsFileOptionsHelper::ReadString(const wchar_t* name, const wchar_t* defaultText, int index,
                                                const wchar_t* password, int flags)
{
    return Block(ReadValue(name, defaultText, index, password, flags));
}

int CSettingsFileOptionsHelper::ReadInt(const wchar_t* name, int defaultValue, int index, int flags)
{
    // The default travels as text through the common read path and is parsed back, so 5 becomes
    // "5" and then 5 again.
    KvString def = KvStringFromInt(defaultValue);
    KvString text = ReadValue(name, def, index, nullptr, flags | KvOptionsNoFolderTokens);
    // Saturates at the int range; parsed in 64 bits so that INT_MIN, which
    // WriteInt stores, reads back as itself.
    int64_t value = text.ToInt64();
    if (value < INT_MIN)
        return INT_MIN;
    if (value > INT_MAX)
        return INT_MAX;
    return (int)value;
}

bool CSettingsFileOptionsHelper::ReadBinary(const wchar_t* name, IKvDllBuffer* buffer, int index, int flags)
{
    KvString text = ReadValue(name, L"", index, nullptr, flags | KvOptionsNoFolderTokens);
    // A missing value and one stored with no bytes both end here, and the caller's buffer keeps
    // its content.
    if (text.IsEmpty() || !buffer)
        return false;
    KvBuffer bytes;
    text.DecodeBase64(bytes);
    int size = bytes.GetLength() > INT_MAX ? INT_MAX : (int)bytes.GetLength();
    // The buffer is sized before GetData is asked for, and a decoding without bytes empties it and
    // still counts as success.
    buffer->SetSize(size);
    // The adapter may fail to grow; never write past what it holds.
    if (size > 0)
    {
        if (buffer->GetSize() < size || !buffer->GetData())
            return false;
        memcpy(buffer->GetData(), bytes.GetData(), (size_t)size);
    }
    return true;
}

bool CSettingsFileOptionsHelper::WriteString(const wchar_t* name, const wchar_t* value, int index,
                                             const wchar_t* password, int flags)
{
    KvString text(Safe(value));
    if (HasPassword(password))
        text = ProtectText(text, password);
    else if (m_replacer)
        // Only plain values: base64 text may hold a folder's letters by chance.
        m_replacer->CollapseTokens(this, text, flags);
    if (!m_file)
        return false;
    return m_file->SetValue(m_keyPath, MakeIndexedName(name, index), text, CSettingsFile::TypeString, false,
                            &m_modified);
}

bool CSettingsFileOptionsHelper::WriteInt(const wchar_t* name, int value, int index, int /*flags*/)
{
    if (!m_file)
        return false;
    // Stored as decimal text with the integer type; ReadInt parses that text, and GetValueType
    // reports the type.
    return m_file->SetValue(m_keyPath, MakeIndexedName(name, index), KvStringFromInt(value),
                            CSettingsFile::TypeInteger, false, &m_modified);
}

bool CSettingsFileOptionsHelper::WriteBinary(const wchar_t* name, const void* bytes, int length, int index,
                                             int /*flags*/)
{
    if (!m_file)
        return false;
    KvString text;
    // Null bytes or a length of 0 or less store the empty text, which ReadBinary answers with
    // false.
    if (bytes && length > 0)
        text.SetBase64(bytes, length);
    return m_file->SetValue(m_keyPath, MakeIndexedName(name, index), text, CSettingsFile::TypeBinary, false,
                            &m_modified);
}

wchar_t* CSettingsFileOptionsHelper::GetSubKeyNames(const wchar_t* separator)
{
    KvStringArray sections;
    if (m_file)
        m_file->GetSectionNames(sections);
    KvString prefix;
    // The backslash keeps out the key's own section and mere namesakes: for "A", neither "A" nor
    // "AB\C" matches "A\".
    if (!m_keyPath.IsEmpty())
        prefix = m_keyPath + L"\\";
    KvUniqueStringArray kept(false);
    for (int i = 0; i < sections.GetCount(); ++i)
    {
        const KvString& section = sections[i];
        if (!prefix.IsEmpty() && !section.StartsWith(prefix, true))
            continue;
        KvString rest = section.MidFrom(prefix.GetLength());
        // Only the first level below the key is wanted. For the key "A", the sections "A\B",
        // "A\B\C" and "A\D" give B, B and D, and the unique array keeps B once. "A\B\C" alone
        // would still report B.
        rest.TruncateAtChar(L'\\');
        if (!rest.IsEmpty())
            kept.Add(rest);
    }
    return Block(kept.GetArray().Join(Safe(separator)));
}

wchar_t* CSettingsFileOptionsHelper::GetValueNames(const wchar_t* separator)
{
    KvStringArray names;
    if (m_file)
        m_file->GetValueNames(m_keyPath, names);
    return Block(names.Join(Safe(separator)));
}

bool CSettingsFileOptionsHelper::DeleteValue(const wchar_t* name)
{
    if (!m_file)
        return false;
    // The fifth argument, false in the writes, is true here to remove the value. The name is used
    // as given, so an indexed value needs its full name, such as "Size (2)".
    return m_file->SetValue(m_keyPath, Safe(name), L"", CSettingsFile::TypeString, true, &m_modified);
}

namespace {

// Takes over the block and frees it, after the split has read it. The list must have been joined
// with KvOptionsListSeparator.
void SplitList(wchar_t* block, KvStringArray& out)
{
    out.SplitByChar(block ? block : L"", KvOptionsListSeparator[0]);
    SysFreeString(block);
}

} // namespace

bool CSettingsFileOptionsHelper::DeleteAllValues()
{
    KvStringArray names;
    // The names are collected before the first deletion, so removing values cannot disturb the
    // loop.
    SplitList(GetValueNames(KvOptionsListSeparator), names);
    for (int i = 0; i < names.GetCount(); ++i)
        DeleteValue(names[i]);
    return true;
}

bool CSettingsFileOptionsHelper::DeleteSubKey(const wchar_t* name)
{
    if (!m_file)
        return false;
    // With an empty key path the name alone is the section, without a leading backslash.
    KvString section = m_keyPath;
    if (!section.IsEmpty())
        section += L"\\";
    section += Safe(name);
    if (!m_file->DeleteSection(section))
        return false;
    // DeleteSection is given no flag to fill, unlike SetValue, so a successful removal is recorded
    // by hand.
    m_modified = true;
    return true;
}

bool CSettingsFileOptionsHelper::DeleteAllSubKeys()
{
    KvStringArray names;
    SplitList(GetSubKeyNames(KvOptionsListSeparator), names);
    for (int i = 0; i < names.GetCount(); ++i)
        DeleteSubKey(names[i]);
    return true;
}

wchar_t* CSettingsFileOptionsHelper::GetKeyPath()
{
    return Block(m_keyPath);
}

bool CSettingsFileOptionsHelper::GetModified()
{
    return m_modified;
}

wchar_t* CSettingsFileOptionsHelper::GetIndexedName(const wchar_t* name, int index)
{
    return Block(MakeIndexedName(name, index));
}

int CSettingsFileOptionsHelper::GetValueType(const wchar_t* name)
{
    if (!m_file)
        return KvOptionsTypeMissing;
    int type = CSettingsFile::TypeMissing;
    // Only the type matters here, so the file is asked directly, without deciphering or token
    // expansion.
    m_file->GetValue(m_keyPath, Safe(name), L"", &type);
    if (type == CSettingsFile::TypeMissing)
        return KvOptionsTypeMissing;
    if (type == CSettingsFile::TypeInteger)
        return KvOptionsTypeInteger;
    if (type == CSettingsFile::TypeBinary)
        return KvOptionsTypeBinary;
    // Any type not matched above is reported as a string.
    return KvOptionsTypeString;
}

int CSettingsFileOptionsHelper::ReservedQuery1(const wchar_t* /*name*/)
{
    return 0;
}

int CSettingsFileOptionsHelper::ReservedQuery2(const wchar_t* /*name*/)
{
    return 0;
}

CSettingsFileOptionsHelper* NewSettingsFileOptionsHelper(COptionsHelperTokenReplacer* replacer, const wchar_t* keyPath,
                                                         CSettingsFile* file)
{
    // Helpers made here therefore have a file; the null checks in the methods serve those
    // constructed directly.
    if (!file)
        return nullptr;
    return new CSettingsFileOptionsHelper(replacer, keyPath, file);
}
