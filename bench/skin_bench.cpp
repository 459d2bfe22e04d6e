// The skin engine against the libraries a plain approach would use, measured
// in the same run and printed as ratios (peer time / skin engine time, > 1
// faster):
//  - loading a generated skin of 5,000 entries through the skin manager
//    (parse, walk, items and values) against libxml2 only parsing the same
//    file into its tree;
//  - 10,000 draws of one item at one size through its draw cache against
//    pixman scaling the item's picture into the target each time.
// A plain program; each side runs its whole task a few times and the best
// time counts.
#include "system/IKvImage.h"
#include "system/KvSharedTools.h"
#include "ui/skin/CAUIManager.h"

#if KV_SKIN_BENCH
#include <libxml/parser.h>
#include <pixman.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

#if KV_SKIN_BENCH
namespace {

template <class F>
double BestOfFive(F task)
{
    double best = 1e300;
    for (int round = 0; round < 5; ++round)
    {
        const auto start = std::chrono::steady_clock::now();
        task();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        best = ms < best ? ms : best;
    }
    return best;
}

void Report(const char* what, double ours, double peer, const char* peerName)
{
    printf("%-40s skin %9.3f ms   %-14s %9.3f ms   peer / skin (> 1 faster) %.2f\n", what, ours, peerName, peer,
           peer / ours);
}

bool Run(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void LoadSkin(const std::string& folder)
{
    std::ofstream out(folder + "main.xml");
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZWMS version=\"3\" style=\"Standard\">\n<MAINFRAME/>\n";
    for (int section = 0; section < 50; ++section)
    {
        out << "<Section" << section << " Width=\"" << section << "\">\n";
        for (int entry = 0; entry < 100; ++entry)
            out << "  <Entry Name=\"Item" << entry << "\" Bitmap=\"item" << entry
                << ".png\" NumberImages=\"4\" Margins=\"3,3,3,3\" DrawMode=\"REGION_B_TILE,REGION_E_HSTRETCH\""
                   " TextColor=\"102030\" Offset=\"2,3\" Tooltip=\"Entry number "
                << entry << "\"/>\n";
        out << "</Section" << section << ">\n";
    }
    out << "</ZWMS>\n";
    out.close();

    CAUIManager manager;
    const double ours = BestOfFive([&] { manager.LoadSkinFolder(KvString::FromUTF8(folder.c_str())); });
    const std::string file = folder + "main.xml";
    const double peer = BestOfFive([&] {
        xmlDocPtr document = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET);
        xmlFreeDoc(document);
    });
    Report("load a skin of 5,000 entries", ours, peer, "libxml2 parse");
}

void DrawItem(const std::string& folder)
{
    const std::string picture = folder + "button.png";
    if (!Run({"convert", "-size", "24x24", "plasma:fractal", "-size", "24x24", "gradient:red-blue", "+append",
              "PNG32:" + picture}))
    {
        printf("draw one item: skipped (ImageMagick's convert did not run)\n");
        return;
    }
    std::ofstream(folder + "main.xml") << "<ZWMS version=\"3\"><Entry Name=\"Button\" Bitmap=\"button.png\" "
                                          "NumberImages=\"2\" Scale=\"2\"/></ZWMS>";
    CAUIManager manager;
    manager.LoadSkinFolder(KvString::FromUTF8(folder.c_str()));
    IKvSkinningItem* item = manager.GetItem(L"", L"Button", false);
    IKvImage* target = CreateImage();
    if (!item || !item->IsLoaded() || !target || !target->Create(120, 40, nullptr, 0, nullptr, false))
    {
        printf("draw one item: skipped (the picture did not load)\n");
        delete target;
        return;
    }
    // Drawn for scale 2 on a 1.0 display: the cell is scaled down to 12 x 12
    // and stretched over the 100 x 30 rectangle.
    const KvRect rect(10, 5, 110, 35);
    const double ours = BestOfFive([&] {
        for (int i = 0; i < 10000; ++i)
            item->Draw(target, rect, 0);
    });

    // The same cell's pixels for pixman, premultiplied as it wants them.
    IKvImage* image = item->GetImage();
    const KvSize cell = item->GetSize();
    std::vector<uint32_t> source(size_t(cell.cx) * cell.cy);
    for (int y = 0; y < cell.cy; ++y)
        for (int x = 0; x < cell.cx; ++x)
        {
            const uint32_t p = image->GetPixel(x, y);
            const uint32_t a = p >> 24;
            auto pre = [a](uint32_t c) { return c * a / 255; };
            source[size_t(y) * cell.cx + x] =
                (a << 24) | (pre((p >> 16) & 0xFF) << 16) | (pre((p >> 8) & 0xFF) << 8) | pre(p & 0xFF);
        }
    std::vector<uint32_t> pixels(120 * 40);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, cell.cx, cell.cy, source.data(), cell.cx * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, 120, 40, pixels.data(), 120 * 4);
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(double(cell.cx) / rect.Width()),
                                pixman_double_to_fixed(double(cell.cy) / rect.Height()));
    pixman_image_set_transform(src, &transform);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    const double peer = BestOfFive([&] {
        for (int i = 0; i < 10000; ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, rect.left, rect.top,
                                     rect.Width(), rect.Height());
    });
    pixman_image_unref(src);
    pixman_image_unref(dst);
    delete target;
    Report("10,000 draws of one item", ours, peer, "pixman scale");
}

} // namespace
#endif

int main()
{
#if KV_SKIN_BENCH
    char home[] = "/tmp/kvskinbenchXXXXXX";
    if (!mkdtemp(home))
        return 1;
    setenv("HOME", home, 1);
    setenv("QUORVANE_INSTALL_DIR", KV_IMAGE_LIB_DIR, 1);
    if (!GetImageApp())
    {
        printf("skin bench: libKvImage.so did not load from %s\n", KV_IMAGE_LIB_DIR);
        return 1;
    }
    const std::string folder = std::string(home) + "/";
    LoadSkin(folder);
    DrawItem(folder);
    Run({"rm", "-rf", home});
#else
    printf("skin bench: built without libxml2 and pixman\n");
#endif
    return 0;
}
