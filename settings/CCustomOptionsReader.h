// Reader of the custom options file: a signed, enciphered XML document
// ("ZWCO0002" magic, payload, signed trailer) that carries the product
// definition. Values are looked up by path; bracketed tokens in them are
// replaced by built-in names and the keywords the files define.
#pragma once

#include "core/KvString.h"

class KvXMLDocument;

// The 8 bytes a custom options file starts with.
extern const char KvCustomOptionsMagic[9];

class CCustomOptionsReader : public KvString::IKvStringTokenReplaceCallback
{
public:
    CCustomOptionsReader();
    ~CCustomOptionsReader() override;

    CCustomOptionsReader(const CCustomOptionsReader&) = delete;
    CCustomOptionsReader& operator=(const CCustomOptionsReader&) = delete;

    // Token callback: built-in names first, then the keyword table; an unknown
    // name becomes the empty text.
    void ReplaceToken(const KvString& name, KvString& replacement, intptr_t userValue) override;

    // Loads and checks a custom options file; true when its signature holds
    // and its payload parsed as a well-formed document.
    bool Load(const wchar_t* path);
    // The product definition's form: the custom file path is not read.
    bool Load(const wchar_t* productPath, const wchar_t* customPath);

    // The text of the first element at path, or def when it is missing or
    // empty; entities decoded and tokens replaced, string-table values
    // translated unless raw. Empty whenever nothing is loaded.
    KvString GetString(const wchar_t* path, const wchar_t* def, bool removeSpaces, bool raw);
    // The leading integer of GetString's text; def when the text is empty.
    int GetInt(const wchar_t* path, int def);
    // Tag name of the index-th child element of the element at path.
    KvString GetChildName(const wchar_t* path, int index);
    void ReplaceTokens(KvString& text);
    void SetTranslate(bool translate) { m_translate = translate; }

    // The names the product definition uses.
    KvString GetValue(const wchar_t* path, const wchar_t* def, bool removeBlanks, bool noTranslation)
    {
        return GetString(path, def, removeBlanks, noTranslation);
    }
    int GetValueInt(const wchar_t* path, int def) { return GetInt(path, def); }
    KvString GetChildElementName(const wchar_t* path, int index) { return GetChildName(path, index); }
    KvString ReplaceKeywords(const wchar_t* text);
    void SetTranslateStringTable(bool translate) { SetTranslate(translate); }

    bool IsLoaded() const { return m_loaded; }
    const KvString& GetVersionText() const { return m_versionText; }
    const KvString& GetProductName() const { return m_productName; }
    bool GetTranslate() const { return m_translate; }
    // The document of the last load (null before one or after an early failure).
    KvXMLDocument* GetDocument() const { return m_document; }

    // Test seam: what translates string-table values (default: the tool
    // library's translation service). Null restores the default.
    typedef void (*TranslateFn)(KvString& text);
    static void SetTranslateHandler(TranslateFn fn);

    // Reads a custom options file as bytes, checks its signature over exactly
    // those bytes and deciphers its payload to text. False for any other file.
    static bool ReadSignedText(const KvString& path, bool localOnly, KvString& text);

private:
    void AddExternals(const KvString& folder);
    void ReadKeywords();

    KvXMLDocument* m_document;
    bool m_loaded;
    KvString m_versionText;
    KvString m_productName;
    KvString m_localAppData;
    KvString m_commonAppData;
    bool m_translate;
};
