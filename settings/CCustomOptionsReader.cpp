/*
 * Reads a signed, enciphered options file into a document and answers lookups in it by path.
 * ReadSignedText checks and deciphers the bytes; Load parses the text, adds external fragments and
 * takes in the keywords, and only then are values read. A value from GetString passes through
 * entity decoding, token replacement and, for string tables, translation. Keywords and the
 * translator are shared by the whole process, while the document and the product texts belong to
 * one reader.
 */
#include "settings/CCustomOptionsReader.h"

#include "core/KvBuffer.h"
#include "core/KvMap.h"
#include "settings/KvSignedFile.h"
#include "system/KvFile.h"
#include "system/KvFileSystem.h"
#include "system/KvFilename.h"
#include "system/KvSharedTools.h"
#include "web/KvXMLDocument.h"

#include <atomic>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <vector>

const char KvCustomOptionsMagic[9] = "ZWCO0002";

namespace
{
const int kMagicSize = 8;
// The build's version; the reader keeps it without its last part.
const wchar_t kBuildVersion[] = L"20.0.27.0";

// Sections an external file may never supply.
const wchar_t* const kReservedSections[] = {L"URLS", L"Features", L"Keywords"};

typedef KvStringMap<KvString, true, KvString, const KvString&, true> KeywordMap;

struct KeywordTable
{
    std::mutex lock;
    KeywordMap map;
};

// Shared by every reader of the process; lives as long as the library.
KeywordTable& Keywords()
{
    static KeywordTable table;
    return table;
}

void DefaultTranslate(KvString& text) { TranslateInPlace(text); }

std::atomic<CCustomOptionsReader::TranslateFn> g_translate{&DefaultTranslate};

bool ReadLocalFile(const KvString& path, KvBuffer& out)
{
    // The bytes gather in a local buffer that is swapped into out at the very end, so a failed
    // read leaves the caller's buffer as it was.
    KvFilename name;
    name.Set(path.GetString(), 0, KvFilename::ParsePlain);
    KvFile file;
    if (!file.Open(name, KvFile::AccessRead, KvFile::ShareRead | KvFile::ShareWrite, KvFile::OpenExisting))
        return false;
    const int64_t size = file.GetSize();
    if (size <= 0 || size > KvBuffer::MaxSize)
        return false;
    KvBuffer data(size, false);
    if (data.GetLength() != size)
        return false;
    int64_t got = 0;
    while (got < size) {
        // At most 1 MiB is asked for at a time, which keeps the cast to int in range: 2,500,000
        // bytes take requests of 1,048,576, 1,048,576 and 402,848. A short read moves got on by
        // less; a read of nothing fails the file.
        const int64_t want = size - got < (1 << 20) ? size - got : (1 << 20);
        int n = 0;
        if (!file.Read(data.GetData() + got, (int)want, &n) || n == 0)
            return false;
        got += n;
    }
    out.Swap(data);
    return true;
}

// A name an external entry may use: relative, inside the options file's
// folder, and no URL.
bool IsSafeExternalName(const KvString& name)
{
    if (name.IsEmpty() || name[0] == L'/' || name[0] == L'~' || name.Find(L"://") >= 0)
        return false;
    int start = 0;
    const int length = name.GetLength();
    while (start <= length) {
        int end = name.Find(L'/', start);
        if (end < 0)
            end = length;
        // Looks for a segment of exactly two dots. In "a/.." the second segment runs from 2 to the
        // length 4 and refuses the name; "a..b" is one longer segment and passes.
        if (end - start == 2 && name[start] == L'.' && name[start + 1] == L'.')
            return false;
        start = end + 1;
    }
    return true;
}

// A fragment that parses cleanly, holds one root element and none of the
// reserved sections at any depth.
bool IsAcceptableExternal(const KvString& text)
{
    KvXMLDocument fragment;
    if (!fragment.SetDocument(text))
        return false;
    const uint32_t root = fragment.GetRootElement();
    if (!root || fragment.Node(root).next)
        return false;
    // Ids start at 1, 0 meaning no node. Going through them by number reaches nested elements
    // without a walk of the tree.
    for (uint32_t id = 1; id < fragment.GetNextFreshId(); ++id) {
        if (!fragment.IsElement(id))
            continue;
        const KvString tag = fragment.GetTagName(id);
        for (const wchar_t* reserved : kReservedSections) {
            if (tag.CompareNoCase(reserved) == 0)
                return false;
        }
    }
    return true;
}
} // namespace

CCustomOptionsReader::CCustomOptionsReader()
    : m_document(nullptr), m_loaded(false), m_localAppData(KvFileSystem::GetDirectoryHome()),
      m_commonAppData(KvFileSystem::GetDirectoryAppdataCommon()), m_translate(true)
{
}

CCustomOptionsReader::~CCustomOptionsReader() { delete m_document; }

void CCustomOptionsReader::SetTranslateHandler(TranslateFn fn) { g_translate.store(fn ? fn : &DefaultTranslate); }

bool CCustomOptionsReader::ReadSignedText(const KvString& path, bool localOnly, KvString& text)
{
    text.Empty();
    KvBuffer file;
    if (localOnly ? !ReadLocalFile(path, file) : !file.LoadFile(path, -1, 0))
        return false;
    const int64_t n = file.GetLength();
    if (n <= 4 || n < kMagicSize || memcmp(file.GetData(), KvCustomOptionsMagic, kMagicSize) != 0)
        return false;
    // The trailer must not overlap the magic.
    if (n < kMagicSize + KvSignedTrailerSize)
        return false;
    // One read: the bytes checked are the bytes deciphered.
    bool verified = false;
    // Both the result code and the flag must agree. Deciphering comes after this point, so bytes
    // that fail the check never reach Decrypt.
    if (VerifySignedData(file.GetData(), n, nullptr, &verified) != KvSignedFileOK || !verified)
        return false;
    KvBuffer payload;
    // The payload lies between the 8 bytes of magic and the trailer; the size test above keeps
    // this length from going negative.
    if (!payload.SetData(file.GetData() + kMagicSize, n - kMagicSize - KvSignedTrailerSize))
        return false;
    if (!payload.Decrypt(KvGetSignedFileSettings().payloadPassword))
        return false;
    text.SetFromBuffer(payload, 0);
    return !text.IsEmpty();
}

bool CCustomOptionsReader::Load(const wchar_t* productPath, const wchar_t* customPath)
{
    (void)customPath;
    return Load(productPath);
}

bool CCustomOptionsReader::Load(const wchar_t* path)
{
    // Cleared first, so that after an early return GetString answers with empty text and not from
    // the previous file.
    m_loaded = false;
    if (!path || !*path)
        return false;
    delete m_document;
    // ReadSignedText may fail next, and a pointer left over here would be deleted a second time by
    // the destructor or the next Load.
    m_document = nullptr;

    KvString text;
    if (!ReadSignedText(KvString(path), false, text))
        return false;
    m_document = new KvXMLDocument();
    m_loaded = m_document->SetDocument(text);
    if (!m_loaded)
        return false;

    KvFilename name;
    name.Set(path, 0, KvFilename::ParsePlain);
    AddExternals(name.GetFolder());
    ReadKeywords();
    m_document->ResetPosition();

    // GetString needs m_loaded set and may meet keyword tokens in the name, so this comes after
    // ReadKeywords.
    m_productName = GetString(L"/*/Product/Name", L"", false, false);
    KvString version(kBuildVersion);
    version.TruncateAtLastChar(L'.');
    m_versionText = version;
    return m_loaded;
}

void CCustomOptionsReader::AddExternals(const KvString& folder)
{
    KvXMLDocument& doc = *m_document;
    const uint32_t root = doc.GetRootElement();
    const uint32_t externals = root ? doc.FindPath(root, 0, L"Externals") : 0;
    if (!externals)
        return;
    // The texts are collected before any is added: the fragments go in under Externals itself, and
    // a loop still running over its children could take them for file names.
    std::vector<KvString> texts;
    for (uint32_t c = doc.Node(externals).firstChild; c; c = doc.Node(c).next) {
        KvString name = doc.GetData(c);
        name.Trim();
        // A refused name or an unreadable fragment is passed over; the others still count and the
        // load does not fail.
        if (!IsSafeExternalName(name))
            continue;
        KvString text;
        if (!ReadSignedText(folder + name, true, text) || !IsAcceptableExternal(text))
            continue;
        texts.push_back(text);
    }
    doc.ResetPosition();
    if (!doc.FindChildElement(L"Externals", true))
        return;
    for (const KvString& text : texts)
        doc.AddSubDoc(text.GetString(), KvXMLDocument::AsChild);
    doc.ResetPosition();
}

void CCustomOptionsReader::ReadKeywords()
{
    KvXMLDocument& doc = *m_document;
    const uint32_t root = doc.GetRootElement();
    const uint32_t keywords = root ? doc.FindPath(root, 0, L"Keywords") : 0;
    if (!keywords)
        return;
    KeywordTable& table = Keywords();
    std::lock_guard<std::mutex> guard(table.lock);
    // The tag is the token name and the text its replacement: an element Colour holding blue makes
    // [Colour] read blue. Nothing is taken out on a new load, so names from earlier files stay
    // usable.
    for (uint32_t c = doc.Node(keywords).firstChild; c; c = doc.Node(c).next)
        table.map.SetAt(doc.GetTagName(c).GetString(), doc.GetData(c));
}

KvString CCustomOptionsReader::GetString(const wchar_t* path, const wchar_t* def, bool removeSpaces, bool raw)
{
    if (!m_loaded || !m_document)
        return KvString();
    KvString key(path ? path : L"");
    if (removeSpaces)
        key.Replace(L" ", L"");
    KvString value = m_document->GetTopElementData(key.GetString());
    m_document->ResetPosition();
    if (value.IsEmpty())
        value = def ? def : L"";
    // The default goes through these steps as well, so it may hold tokens. Decoding runs before
    // replacement, which leaves entities inside a folder or keyword text as they are.
    value.DecodeHTMLEntities();
    ReplaceTokens(value);
    // Tests the path as passed, before spaces were removed, and with exact case.
    if (!raw && m_translate && path && wcsstr(path, L"StringTable"))
        g_translate.load()(value);
    return value;
}

int CCustomOptionsReader::GetInt(const wchar_t* path, int def)
{
    // With nothing loaded the text is empty, so def comes back here although GetString ignores its
    // own default then.
    KvString text = GetString(path, L"", false, false);
    if (text.IsEmpty())
        return def;
    return WideTextToInt64(text.GetString());
}

KvString CCustomOptionsReader::GetChildName(const wchar_t* path, int index)
{
    if (!m_loaded || !m_document || index < 0)
        return KvString();
    KvXMLDocument& doc = *m_document;
    doc.ResetPosition();
    KvString result;
    if (doc.FindElement(path)) {
        uint32_t c = doc.Node(doc.GetCurrentElement()).firstChild;
        for (int i = 0; c && i < index; ++i)
            c = doc.Node(c).next;
        if (c)
            result = doc.GetTagName(c);
    }
    doc.ResetPosition();
    return result;
}

void CCustomOptionsReader::ReplaceTokens(KvString& text) { text.ReplaceTokens(L"[", L"]", this); }

KvString CCustomOptionsReader::ReplaceKeywords(const wchar_t* text)
{
    KvString result(text ? text : L"");
    ReplaceTokens(result);
    return result;
}

void CCustomOptionsReader::ReplaceToken(const KvString& name, KvString& replacement, intptr_t userValue)
{
    (void)userValue;
    if (name == L"PRODUCTVERSION")
        replacement = m_versionText;
    else if (name == L"PRODUCTNAME")
        replacement = m_productName;
    else if (name == L"LOCAL_APPDATA")
        replacement = m_localAppData;
    else if (name == L"COMMON_APPDATA")
        replacement = m_commonAppData;
    else if (name == L"PROGRAM_FILES")
        replacement = KvFileSystem::GetDirectoryProgramFiles();
    else if (name == L"INSTALL_PATH")
        replacement = KvFileSystem::GetDirectoryInstall();
    else {
        KeywordTable& table = Keywords();
        std::lock_guard<std::mutex> guard(table.lock);
        // Find returns a pointer to the stored value, so the copy is made while the lock is held;
        // another reader's load could change it.
        const KvString* value = table.map.Find(name.GetString());
        replacement = value ? *value : KvString();
    }
}
