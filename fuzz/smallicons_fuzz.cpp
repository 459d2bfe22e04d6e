// The small icons over "Images.xml" descriptions of the fuzzer's making,
// drawn with the built image library over art pictures the target paints
// when it starts. Four leading bytes choose an icon set, the cell of an icon
// added from the art, a system icon and whether the added icon replaces a
// known one; the rest up to a zero byte is the default resources'
// description, after it the custom resources'. The cache reads both, as the
// skin does, and is asked for every name, cell and set: names lead to cells
// it has, and the strip holds every cell.
#include "FuzzSupport.h"

#include "system/IKvImage.h"
#include "system/KvSharedTools.h"
#include "tests/common/KvTestSupport.h"
#include "ui/skin/CSmallIconCache.h"
#include "ui/skin/KvSkinSupport.h"
#include "ui/skin/KvSmallIconHelper.h"
#include "web/KvXMLDocument.h"

#include <cairo.h>

#include <filesystem>

namespace {

using fuzzing::Check;

std::string g_install;

// A picture of the art: bands of colour, one a square of its height.
void Paint(const std::string& name, int width, int height)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    for (int x = 0; x < width; x += height)
    {
        cairo_set_source_rgba(cr, (x / height) % 2, (x / height) % 3 / 2.0, 0.5, 0.25 + (x / height) % 4 / 4.0);
        cairo_rectangle(cr, x, 0, height, height);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    const std::string path = g_install + "Default Art/English/" + name + ".png";
    Check(cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

void CheckCache(CSmallIconCache& cache, const KvString& description)
{
    Check(cache.GetCount() <= cache.GetCapacity());
    if (IKvImage* strip = cache.GetIconStrip())
        Check(int64_t(strip->GetWidth()) >= int64_t(cache.GetCapacity()) * cache.GetIconSize().cx);
    KvXMLDocument document;
    document.SetDocument(description);
    const uint32_t root = document.GetRootElement();
    for (uint32_t entry = root ? document.Node(root).firstChild : 0; entry; entry = document.Node(entry).next)
    {
        const int index = cache.GetIconIndex(document.GetTagName(entry));
        Check(index >= -1 && index < cache.GetCount());
    }
}

} // namespace

// fontconfig, under the image library, keeps caches behind offsets the leak
// checker cannot follow.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_install = fuzzing::StartInThrowAwayHome("kvsmalliconsfuzz", true);
    namespace fs = std::filesystem;
    fs::create_directories(g_install + "Default Art/English");
    fs::create_directories(g_install + "Default Resources/English");
    fs::create_directories(g_install + "Custom Resources/English");
    fs::create_symlink(std::string(KV_FUZZ_LIB_DIR) + "libKvImage.so", g_install + "libKvImage.so");
    Check(GetImageApp() != nullptr);
    const struct
    {
        const char* name;
        int width, height;
    } art[] = {{"SmallIcons", 64, 16},   {"Options", 45, 20},      {"ActionWindowNavigation", 40, 20},
               {"MediaModes", 100, 24},  {"ViewHeader", 44, 18},   {"SystemIcons", 192, 48},
               {"PluginManager", 33, 16}, {"OptionsTree", 32, 16}, {"TaskbarButtons", 64, 32},
               {"CDRip", 30, 30},         {"SmartlistImages", 128, 60}, {"ImageEditorToolbar", 46, 20}};
    for (const auto& picture : art)
        Paint(picture.name, picture.width, picture.height);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 65536)
        return 0;
    const int set = data[0] % 25 - 1;
    const int subIndex = int8_t(data[1]);
    const int systemIcon = data[2] % 6 - 1;
    const bool replace = (data[3] & 1) != 0;
    const fuzzing::CInputParts parts = fuzzing::SplitAtZero(data + 4, size - 4);
    kvtest::WriteFile(g_install + "Default Resources/English/Images.xml", parts.first);
    kvtest::WriteFile(g_install + "Custom Resources/English/Images.xml", parts.second);
    const std::string& custom = parts.second;
    KvString description;
    description.SetFromBytes(parts.first.data(), int64_t(parts.first.size()), 0);

    CSmallIconCache cache;
    CheckCache(cache, description);
    IKvImage* picture = LoadImage(L"image:SmallIcons");
    Check(picture != nullptr);
    KvString name;
    name.SetFromBytes(custom.data(), int64_t(std::min<size_t>(custom.size(), 12)), 1);
    const int added = cache.AddIcon(name, picture, false, L"", subIndex, replace);
    Check(added >= -1 && added < cache.GetCount());
    cache.AddIcon(L"cleared", nullptr, true, L"", 0, true);
    CheckCache(cache, description);
    IKvImage* target = NewSkinImage(32, 32, true);
    for (int index = -1; index <= cache.GetCount(); ++index)
        cache.DrawIcon(index, target, KvRect(2, 3, 2 + data[1] % 40, 3 + data[2] % 40), data[3]);
    delete target;
    delete picture;
    cache.ReloadIcons();
    CheckCache(cache, description);

    KvSize cell;
    delete LoadIconSet(set, &cell);
    delete GetSystemIcon(systemIcon);
    return 0;
}
