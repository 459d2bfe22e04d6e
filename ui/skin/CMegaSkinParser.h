// The skin description reader. A skin is a folder with "main.xml" (root
// "ZWMS") and the pictures it names. Reading walks the root's elements in
// document order and fills three tables the skin manager answers from: the
// skin items (one per "Entry"), the value table (colours, numbers and texts
// by "section::name" key) and the named colourings. The defaults of
// "Default Skin Items/Standard View" in the data folder are read first and
// the skin's own file over them.
#pragma once

#include "core/KvArray.h"
#include "core/KvMap.h"
#include "core/KvString.h"
#include "ui/skin/CMegaSkinKeywords.h"
#include "web/KvXMLDocument.h"

class CAUIDSP;
class CAUIManager;
class CMegaSkinItems;
class IKvFont;

class CMegaSkinParser
{
public:
    // manager: handed to every item made (not owned).
    explicit CMegaSkinParser(CAUIManager* manager);
    // Clears first.
    ~CMegaSkinParser();

    // Resets every item (objects kept, so pointers held by windows stay
    // valid), empties the value table, reads the default items, then, for a
    // non-empty folder, that folder's "main.xml" over them. The result is
    // that of the last read.
    bool Load(const wchar_t* folder);
    // One description in memory, read over the tables as they are, with
    // folder (ending in "/") as the place its pictures lie.
    bool ReadText(const KvString& text, const KvString& folder);
    // Every item drops its picture and draw cache.
    void UnloadImages();
    // Deletes the items, the fonts, the values, the colourings and keywords.
    void Clear();

    bool FindValue(const wchar_t* key, KvString& value) const;
    bool FindValue(const wchar_t* section, const wchar_t* name, KvString& value) const;
    // The item of a key (any case), or null.
    CMegaSkinItems* FindItem(const wchar_t* key) const;
    int GetItemCount() const { return m_items.GetCount(); }
    // The named colouring, or null (also for an empty name).
    CAUIDSP* FindColouring(const wchar_t* name) const;
    // A font the parser made, by its handle (1 to the count); null otherwise.
    IKvFont* GetFont(int handle) const;
    int GetFontCount() const { return m_fonts.GetCount(); }

    CMegaSkinKeywords& GetKeywords() { return m_keywords; }
    const KvString& GetSkinFolder() const { return m_folder; }
    const KvString& GetSkinName() const { return m_name; }
    const KvString& GetStyle() const { return m_style; }
    const KvString& GetVersion() const { return m_version; }
    // The folder the default items are read from (ends in "/").
    static KvString GetDefaultItemsFolder();

private:
    CMegaSkinParser(const CMegaSkinParser&) = delete;
    CMegaSkinParser& operator=(const CMegaSkinParser&) = delete;

    struct Attribute
    {
        KvString name;
        KvString value;
    };
    typedef KvArray<Attribute> AttributeList;

    // "main.xml" of the current folder.
    bool ReadFile();
    // The loaded document: root "ZWMS", its texts, then the walk.
    bool ReadDocument();
    void Walk(uint32_t root);
    // One element met by the walk; gives the path its children are walked
    // with, or false when they are not walked.
    bool ReadElement(uint32_t element, const KvString& path, KvString& childPath);
    void ReadKeywords(uint32_t element);
    void ReadColourings(uint32_t element);
    void ReadEntry(uint32_t element, const KvString& path, const AttributeList& attributes);
    void ReadEntryFonts(uint32_t element, const KvString& path, const KvString& name, const KvString& key);
    void StoreEntryItem(const KvString& key, const AttributeList& attributes);
    void ReadAttributes(uint32_t element, AttributeList& attributes) const;
    static bool HasAttribute(const AttributeList& attributes, const KvString& name);
    int ReadDrawMode(const KvString& text) const;
    void SetValue(const KvString& key, const KvString& value);
    // The handle of a font made with these arguments (made once).
    int MakeFont(int sizePercent, int weightPercent, bool italic);

    struct FontRecord
    {
        int sizePercent = 0;
        int weightPercent = 0;
        bool italic = false;
        IKvFont* font = nullptr; // owned
        ~FontRecord();
    };

    KvStringToOwnedPtrMap<KvString, false, CMegaSkinItems> m_items; // lower-cased key -> item
    KvStringToOwnedPtrMap<KvString, false, CAUIDSP> m_colourings;
    CMegaSkinKeywords m_keywords;
    CAUIManager* m_manager;
    KvXMLDocument m_document;
    KvString m_folder;
    KvString m_name;
    KvString m_style;
    KvString m_version;
    KvNoCaseStringMap<int> m_regions;
    KvNoCaseStringMap<KvString> m_values;
    // Fonts live here, not in the value table: a value never becomes an address.
    KvOwnedPtrArray<FontRecord> m_fonts;
};
