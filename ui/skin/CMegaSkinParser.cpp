#include "ui/skin/CMegaSkinParser.h"

#include "core/KvStringArray.h"
#include "system/IKvImage.h"
#include "system/KvFileSystem.h"
#include "system/KvSharedTools.h"
#include "ui/skin/CAUIDSP.h"
#include "ui/skin/CMegaSkinItems.h"
#include "ui/skin/KvSkinSupport.h"

#include <cmath>

namespace {

struct RegionKeyword
{
    const wchar_t* name;
    int flag;
};

const RegionKeyword kRegionKeywords[] = {
    {L"REGION_B_STRETCH", 1},     {L"REGION_B_TILE", 2},      {L"REGION_D_STRETCH", 4},
    {L"REGION_D_TILE", 8},        {L"REGION_F_STRETCH", 16},  {L"REGION_F_TILE", 32},
    {L"REGION_H_STRETCH", 64},    {L"REGION_H_TILE", 128},    {L"REGION_E_VSTRETCH", 256},
    {L"REGION_E_VTILE", 512},     {L"REGION_E_HSTRETCH", 1024}, {L"REGION_E_HTILE", 2048},
};

const wchar_t* const kRootName = L"ZWMS";

bool SameNoCase(const KvString& a, const wchar_t* b)
{
    return a.CompareNoCase(b) == 0;
}

// The walk's path extended by a name ("::" between, none for an empty path).
KvString ExtendPath(const KvString& path, const KvString& name)
{
    return path.IsEmpty() ? name : JoinSkinKey(path, name);
}

} // namespace

CMegaSkinParser::FontRecord::~FontRecord()
{
    delete font;
}

CMegaSkinParser::CMegaSkinParser(CAUIManager* manager) : m_manager(manager)
{
    for (const RegionKeyword& keyword : kRegionKeywords)
        m_regions.SetAt(keyword.name, keyword.flag);
}

CMegaSkinParser::~CMegaSkinParser()
{
    Clear();
}

KvString CMegaSkinParser::GetDefaultItemsFolder()
{
    return KvFileSystem::GetDirectoryData(true) + L"Default Skin Items/Standard View/";
}

bool CMegaSkinParser::Load(const wchar_t* folder)
{
    for (KvPosition p = m_items.GetStartPosition(); p; p = m_items.GetNextPosition(p))
        m_items.GetValueAt(p)->Reset();
    m_values.RemoveAll();

    m_folder = GetDefaultItemsFolder();
    bool result = ReadFile();
    if (folder && *folder)
    {
        m_folder = folder;
        m_folder.EnsureSingleTrailingChar(L'/');
        result = ReadFile();
    }
    return result;
}

bool CMegaSkinParser::ReadFile()
{
    if (!m_document.LoadFile(m_folder + L"main.xml"))
        return false;
    return ReadDocument();
}

bool CMegaSkinParser::ReadText(const KvString& text, const KvString& folder)
{
    m_folder = folder;
    m_folder.EnsureSingleTrailingChar(L'/');
    if (!m_document.SetDocument(text))
        return false;
    return ReadDocument();
}

bool CMegaSkinParser::ReadDocument()
{
    const uint32_t root = m_document.GetRootElement();
    if (!m_document.IsWellFormed() || !root || !SameNoCase(m_document.GetTagName(root), kRootName))
        return false;
    m_document.ResetPosition();
    m_document.FindElement(nullptr); // attribute reads need an element position
    m_name.Empty();
    m_style = m_document.GetAttribute(root, L"style");
    m_version = m_document.GetAttribute(root, L"version");
    if (const uint32_t skin = FindSkinChildElement(m_document, root, L"Skin"))
        m_name = m_document.GetAttribute(skin, L"Name");
    Walk(root);
    return true;
}

void CMegaSkinParser::Walk(uint32_t root)
{
    // Depth first in document order with an explicit stack: the document's
    // own nesting limit bounds it, and no description can run the thread
    // out of stack.
    struct Level
    {
        uint32_t next;
        KvString path;
    };
    KvArray<Level> stack;
    stack.Add(Level{m_document.Node(root).firstChild, KvString()});
    while (!stack.IsEmpty())
    {
        Level& level = stack.ElementAt(stack.GetCount() - 1);
        const uint32_t element = level.next;
        if (!element)
        {
            stack.RemoveAt(stack.GetCount() - 1);
            continue;
        }
        level.next = m_document.Node(element).next;
        const KvString path = level.path; // the level may move when the stack grows
        KvString childPath;
        if (ReadElement(element, path, childPath) && m_document.Node(element).firstChild)
            stack.Add(Level{m_document.Node(element).firstChild, childPath});
    }
}

bool CMegaSkinParser::ReadElement(uint32_t element, const KvString& path, KvString& childPath)
{
    const KvString tag = m_document.GetTagName(element);
    if (SameNoCase(tag, L"Skin") || SameNoCase(tag, L"Fonts"))
        return false; // the name was read before the walk; font files are not used
    if (SameNoCase(tag, L"Keywords"))
    {
        ReadKeywords(element);
        return false;
    }
    if (SameNoCase(tag, L"DSP"))
    {
        ReadColourings(element);
        return false;
    }

    AttributeList attributes;
    ReadAttributes(element, attributes);
    if (SameNoCase(tag, L"Entry"))
    {
        const KvString platform = m_document.GetAttribute(element, L"Platform");
        if (!platform.IsEmpty() && !SameNoCase(platform, L"Windows"))
            return false;
        ReadEntry(element, path, attributes);
        childPath = ExtendPath(path, m_keywords.Replace(m_document.GetAttribute(element, L"Name")));
        return true;
    }
    if (tag == L"Colors")
    {
        for (int i = 0; i < attributes.GetCount(); ++i)
        {
            const uint32_t colour = ParseSkinColour(m_keywords.Replace(attributes[i].value));
            SetValue(JoinSkinKey(path, attributes[i].name + L"Color"), SkinNumberText(int(colour)));
        }
        return false;
    }
    if (SameNoCase(tag, L"Data"))
    {
        for (int i = 0; i < attributes.GetCount(); ++i)
            SetValue(JoinSkinKey(path, attributes[i].name), m_keywords.Replace(attributes[i].value));
        return false;
    }
    // Any other element is a section: its attributes are raw values.
    childPath = ExtendPath(path, tag);
    for (int i = 0; i < attributes.GetCount(); ++i)
        SetValue(JoinSkinKey(childPath, attributes[i].name), attributes[i].value);
    return true;
}

void CMegaSkinParser::ReadKeywords(uint32_t element)
{
    for (uint32_t child = m_document.Node(element).firstChild; child; child = m_document.Node(child).next)
    {
        AttributeList attributes;
        ReadAttributes(child, attributes);
        MEGA_SKIN_KEYWORD* keyword = m_keywords.Add(m_document.GetAttribute(child, L"Name"));
        for (int i = 0; i < attributes.GetCount(); ++i)
        {
            if (!SameNoCase(attributes[i].name, L"Name"))
                keyword->variants.SetAt(attributes[i].name, attributes[i].value);
        }
    }
}

void CMegaSkinParser::ReadColourings(uint32_t element)
{
    for (uint32_t child = m_document.Node(element).firstChild; child; child = m_document.Node(child).next)
    {
        CAUIDSP* colouring = new CAUIDSP(false);
        colouring->LoadFromElement(m_document, child);
        // Replaces (and deletes) an object of the same name.
        m_colourings.SetAt(m_document.GetAttribute(child, L"Name"), colouring);
    }
}

void CMegaSkinParser::ReadEntry(uint32_t element, const KvString& path, const AttributeList& attributes)
{
    const KvString name = m_keywords.Replace(m_document.GetAttribute(element, L"Name"));
    const KvString key = JoinSkinKey(path, name);
    StoreEntryItem(key, attributes);

    // The values of the entry under key::attribute.
    for (int i = 0; i < attributes.GetCount(); ++i)
    {
        const KvString& attribute = attributes[i].name;
        const KvString& value = attributes[i].value;
        if (attribute.EndsWith(L"Color"))
        {
            SetValue(JoinSkinKey(key, attribute), SkinNumberText(int(ParseSkinColour(value))));
        }
        else if (SameNoCase(attribute, L"Offset") || SameNoCase(attribute, L"Size"))
        {
            int xy[2];
            ParseSkinInts(value, xy, 2);
            SetValue(JoinSkinKey(key, attribute + L"X"), SkinNumberText(xy[0]));
            SetValue(JoinSkinKey(key, attribute + L"Y"), SkinNumberText(xy[1]));
        }
        else if (attribute != L"Margins" && attribute != L"Bitmap" && attribute != L"Name" &&
                 attribute != L"NumberImages")
        {
            SetValue(JoinSkinKey(key, attribute), value);
        }
    }
    ReadEntryFonts(element, path, name, key);
    // Every attribute "X" as a colour under "XColor", except where the entry
    // names that colour outright: an attribute "XColor" always wins.
    for (int i = 0; i < attributes.GetCount(); ++i)
    {
        const KvString colourName = attributes[i].name + L"Color";
        if (!HasAttribute(attributes, colourName))
        {
            const uint32_t colour = ParseSkinColour(m_keywords.Replace(attributes[i].value));
            SetValue(JoinSkinKey(key, colourName), SkinNumberText(int(colour)));
        }
    }
    if (const uint32_t displayFont = FindSkinChildElement(m_document, element, L"DisplayFont"))
    {
        AttributeList fontAttributes;
        ReadAttributes(displayFont, fontAttributes);
        for (int i = 0; i < fontAttributes.GetCount(); ++i)
            SetValue(JoinSkinKey(key, fontAttributes[i].name), SkinNumberText(fontAttributes[i].value.ToInt()));
    }
}

void CMegaSkinParser::ReadEntryFonts(uint32_t element, const KvString& path, const KvString& name,
                                     const KvString& key)
{
    if (!FindSkinChildElement(m_document, element, L"Font") || !SameNoCase(path, L"Frame") || !SameNoCase(name, L"CaptionArea"))
        return;
    KvString resize;
    if (!FindValue(L"Frame", L"BorderResizeForText", resize) || resize.ToInt() == 0)
        return;
    if (const int handle = MakeFont(100, 175, false))
    {
        KvString text;
        text.Format(L"%x", handle);
        SetValue(JoinSkinKey(key, L"Font"), text);
    }
}

void CMegaSkinParser::StoreEntryItem(const KvString& key, const AttributeList& attributes)
{
    KvString bitmap, columns, rows, cells, margins, colouring;
    int cellCount = 1;
    double scale = 1.0;
    uint32_t transparent = KV_IMAGE_DEFAULT_TRANSPARENCY;
    int drawMode = 0;
    for (int i = 0; i < attributes.GetCount(); ++i)
    {
        const KvString& attribute = attributes[i].name;
        const KvString& value = attributes[i].value;
        if (SameNoCase(attribute, L"Bitmap"))
            bitmap = ResolveSkinPicture(m_folder, m_keywords.Replace(value));
        else if (SameNoCase(attribute, L"NumberImages"))
            cellCount = value.ToInt();
        else if (SameNoCase(attribute, L"Scale"))
            scale = KvString::ParseDouble(value, nullptr, true);
        else if (SameNoCase(attribute, L"Columns"))
            columns = value;
        else if (SameNoCase(attribute, L"Rows"))
            rows = value;
        else if (SameNoCase(attribute, L"Cells"))
            cells = value;
        else if (SameNoCase(attribute, L"Margins"))
            margins = value;
        else if (SameNoCase(attribute, L"DrawMode"))
            drawMode = ReadDrawMode(value);
        else if (SameNoCase(attribute, L"TransColor") && !value.IsEmpty())
            transparent = ParseSkinColour(value);
        else if (SameNoCase(attribute, L"DSP"))
            colouring = m_keywords.Replace(value);
    }
    if (cellCount < 1)
        cellCount = 1;
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1.0;

    KvString lower(key);
    lower.MakeLower();
    CMegaSkinItems* item = m_items.Lookup(lower);
    if (!item)
    {
        item = new CMegaSkinItems(m_manager);
        item->SetName(key);
        m_items.SetAt(lower, item);
    }
    item->Set(bitmap, cellCount, scale, transparent, columns, rows, cells, margins, drawMode, colouring);
    for (int i = 0; i < attributes.GetCount(); ++i)
        item->SetProperty(attributes[i].name, attributes[i].value);
}

int CMegaSkinParser::ReadDrawMode(const KvString& text) const
{
    KvStringArray words;
    words.Split(text, L",", true);
    int flags = 0;
    for (int i = 0; i < words.GetCount(); ++i)
    {
        if (const int* flag = m_regions.Find(words[i]))
            flags |= *flag;
    }
    return flags;
}

bool CMegaSkinParser::HasAttribute(const AttributeList& attributes, const KvString& name)
{
    for (int i = 0; i < attributes.GetCount(); ++i)
    {
        if (SameNoCase(attributes[i].name, name))
            return true;
    }
    return false;
}

void CMegaSkinParser::ReadAttributes(uint32_t element, AttributeList& attributes) const
{
    const wchar_t* text = m_document.GetDocumentText().GetString();
    const int start = m_document.Node(element).offset + 1;
    for (int index = 0;; ++index)
    {
        KvXMLTokenizer names(text, start, KvXMLDocument::IgnoreCase);
        if (!names.FindAttribute(nullptr, index))
            break;
        Attribute attribute;
        attribute.name = names.GetToken();
        attribute.value = m_document.GetAttribute(element, attribute.name);
        attributes.Add(attribute);
    }
}

void CMegaSkinParser::SetValue(const KvString& key, const KvString& value)
{
    m_values.SetAt(key, value);
}

int CMegaSkinParser::MakeFont(int sizePercent, int weightPercent, bool italic)
{
    for (int i = 0; i < m_fonts.GetCount(); ++i)
    {
        const FontRecord* record = m_fonts[i];
        if (record->sizePercent == sizePercent && record->weightPercent == weightPercent && record->italic == italic)
            return i + 1;
    }
    IKvFontManager* fonts = GetFontManager();
    IKvFont* font = fonts ? fonts->GetScaledFont(sizePercent, weightPercent, italic) : nullptr;
    if (!font)
        return 0;
    FontRecord* record = new FontRecord();
    record->sizePercent = sizePercent;
    record->weightPercent = weightPercent;
    record->italic = italic;
    record->font = font;
    m_fonts.Add(record);
    return m_fonts.GetCount();
}

IKvFont* CMegaSkinParser::GetFont(int handle) const
{
    return handle >= 1 && handle <= m_fonts.GetCount() ? m_fonts[handle - 1]->font : nullptr;
}

bool CMegaSkinParser::FindValue(const wchar_t* key, KvString& value) const
{
    const KvString* found = key ? m_values.Find(key) : nullptr;
    if (!found)
        return false;
    value = *found;
    return true;
}

bool CMegaSkinParser::FindValue(const wchar_t* section, const wchar_t* name, KvString& value) const
{
    const KvSkinLookupKey key(section, name);
    return FindValue(key.Get(), value);
}

CMegaSkinItems* CMegaSkinParser::FindItem(const wchar_t* key) const
{
    return key ? m_items.Lookup(key) : nullptr;
}

CAUIDSP* CMegaSkinParser::FindColouring(const wchar_t* name) const
{
    return name && *name ? m_colourings.Lookup(name) : nullptr;
}

void CMegaSkinParser::UnloadImages()
{
    for (KvPosition p = m_items.GetStartPosition(); p; p = m_items.GetNextPosition(p))
        m_items.GetValueAt(p)->UnloadImage();
}

void CMegaSkinParser::Clear()
{
    m_items.RemoveAll();
    m_fonts.RemoveAll();
    m_values.RemoveAll();
    m_colourings.RemoveAll();
    m_keywords.RemoveAll();
}
