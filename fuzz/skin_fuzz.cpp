// libFuzzer target over the skin description parser. The first byte chooses
// how the rest becomes a description: built from the parser's element table
// (each byte picks an element, attributes and values from small vocabularies
// of what skins hold, so the walk reaches every element kind, keyword
// replacement, colours, draw modes and picture names), or taken as UTF-8
// text. Then the skin manager answers lookups over what was read. Picture
// names must never resolve outside the skin folder; a violation aborts.
#include "settings/KvOptionsKey.h"
#include "ui/skin/CAUIManager.h"
#include "ui/skin/CMegaSkinItems.h"
#include "ui/skin/KvSkinSupport.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const wchar_t* const kFolder = L"/nonexistent/skin/";

const char* const kElements[] = {"Skin",  "Keywords", "DSP",   "Fonts",   "Entry", "Colors", "Data",
                                 "Frame", "List",     "Entry", "Font",    "DisplayFont", "colors", "MAINFRAME",
                                 "Keyword", "Effect", "Entry", "Groupbox"};
const char* const kAttributes[] = {"Name",     "Bitmap",  "NumberImages", "Scale",  "Columns", "Rows",
                                   "Cells",    "Margins", "DrawMode",     "TransColor", "DSP", "Platform",
                                   "Offset",   "Size",    "TextColor",    "BackColor",  "Default", "Dark",
                                   "Mode",     "Red",     "Param1",       "Font",   "BorderResizeForText",
                                   "Alignment", "OffsetX", "Text"};
const char* const kValues[] = {"Button", "CaptionArea", "Windows", "Mac", "$K", "$K$K", "Frame", "a.png",
                               "../a.png", "/etc/a.png", "http://x/a.png", "sub\\a.png", "3", "-1", "2147483648",
                               "1,2,3,4", "1,2,3", "0x00FF00", "#0000FF", "FF00FF", "REGION_B_TILE,REGION_E_HSTRETCH",
                               "2,5", "1e400", "*,4", "S,T,N", "", " ", "7ffd12345678", "1"};

template <size_t N>
const char* Pick(const char* const (&table)[N], uint8_t byte)
{
    return table[byte % N];
}

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    uint8_t Next() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Elements from the table with attributes; a byte's top bit nests the next
// element inside this one (at most 40 deep), else it closes.
void Build(Reader& in, std::string& out, int depth)
{
    while (in.More())
    {
        const uint8_t choice = in.Next();
        out += "<";
        const char* tag = Pick(kElements, choice);
        out += tag;
        const int attributes = in.Next() % 5;
        for (int i = 0; i < attributes; ++i)
        {
            out += " ";
            out += Pick(kAttributes, in.Next());
            out += "=\"";
            out += Pick(kValues, in.Next());
            out += "\"";
        }
        if ((choice & 0x80) && depth < 40)
        {
            out += ">";
            Build(in, out, depth + 1);
            out += "</";
            out += tag;
            out += ">";
        }
        else
        {
            out += "/>";
        }
        if (in.Next() & 1)
            return;
    }
}

void Check(bool ok)
{
    if (!ok)
        abort();
}

} // namespace

// No settings (the colouring keeps its defaults) and an install folder
// without libraries: nothing outside the parser is loaded.
static CSettingsFileOptionsHelper* NoSettings(const wchar_t*, bool)
{
    return nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static char folder[] = "/tmp/kvskinfuzzXXXXXX";
    if (mkdtemp(folder))
    {
        setenv("QUORVANE_INSTALL_DIR", folder, 1);
        setenv("HOME", folder, 1);
    }
    KvSetOptionsHelperFactory(&NoSettings);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    static CAUIManager* manager = new CAUIManager(); // kept: its colouring reads settings once
    KvString text;
    if (data[0] & 1)
    {
        text.SetFromBytes(data + 1, int64_t(size) - 1, 2);
    }
    else
    {
        Reader in(data + 1, size - 1);
        std::string description = "<ZWMS version=\"3\">";
        Build(in, description, 0);
        description += "</ZWMS>";
        text.SetUTF8(description.c_str(), int(description.size()));
    }
    CMegaSkinParser& parser = manager->GetParser();
    parser.Clear();
    parser.ReadText(text, kFolder);

    for (const wchar_t* key : {L"::Button", L"Frame::Button", L"Frame::CaptionArea", L"Frame", L"::$K"})
    {
        manager->GetValue(key, L"TextColor", 5, true, true);
        manager->GetValue(key, L"Font", 5, false, false);
        manager->GetValue(key, L"Width", 5, false, false);
        manager->GetRect(key, L"Margins", 1, 2, 3, 4, true);
        manager->GetPosition(key, nullptr, KvRect(-5, 0, 101, 9), KvSize(10, 10));
        if (IKvSkinningItem* item = manager->GetItemByName(key, false))
        {
            CMegaSkinItems* entry = static_cast<CMegaSkinItems*>(item);
            const KvString& picture = entry->GetBitmapPath();
            Check(picture.IsEmpty() || (picture.StartsWith(kFolder) && picture.Find(L"/../") < 0 &&
                                        picture.Find(L"://") < 0));
            Check(item->GetNumberImages() >= 1 && item->GetScale() > 0);
            item->GetScaledSize();
            item->Draw(nullptr, KvRect(0, 0, 4, 4), 0);
        }
    }
    return 0;
}
