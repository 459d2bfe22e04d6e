// report-demo [--skin FOLDER] [--log FILE] [--layout FILE] [--png FILE]
//
// Shows the report control twice in one window, as a program of the system
// shows it: a tree (tree look, one branch open, a row selected and the keys
// with it) on the left and a list with check boxes on the right, with the
// tool library (its skin manager, small icons and product definition) and
// the image library from the install folder (the build's library folder
// when QUORVANE_INSTALL_DIR is unset).
//
//   --skin FOLDER   load this skin instead of the configured one
//   --log FILE      append one line per notification, "<tree|list> <code>":
//                   30 selection changed, 31 row activated, 1002 focus lost;
//                   flushed at once
//   --layout FILE   written once the window has painted: "window <X id>",
//                   then "<name> <left> <top> <right> <bottom>" in the
//                   window's client coordinates: "tree" and "list", and for
//                   each row "<report>.row.<text>", "<report>.button.<text>",
//                   "<report>.check.<text>" and "<report>.text.<text>" (the
//                   parts it has), then "ready"
//   --png FILE      the window as painted, written as a PNG before the layout
//
// It runs until the window is closed or the process is told to end (SIGTERM).
// Exit code 0, or 1 when a library, the window or a file could not be made.
#include "app/KvApp.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "system/KvSysUtf8.h"
#include "ui/menus/KvControlMakers.h"
#include "ui/menus/KvReportControls.h"
#include "ui/report/KvReportCtrl.h"
#include "ui/skin/KvSkinServices.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvControlsWnd.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvUIHooks.h"
#include "ui/window/KvWndTools.h"

#include "common/KvToolLibraries.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <zlib.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Set by the signal handler and polled by the waits in main. This type is one a handler may store
// to without tearing, and volatile makes each poll read it afresh.
volatile std::sig_atomic_t g_stop = 0;

// Stores a flag and nothing else, since stdio, Xlib and most library calls may not be made from a
// signal handler. The actual shutdown happens in main once a wait notices the flag.
void OnTerminate(int)
{
    g_stop = 1;
}

int ProgramHostId()
{
    return 1;
}

// Keeps ASCII and turns each other character into one '?', so the result is plain ASCII whatever
// the label holds. A null string gives an empty result.
std::string Utf8(const KvString& text)
{
    std::string out;
    for (const wchar_t* c = text.GetString(); c && *c; ++c)
        out += *c < 128 ? char(*c) : '?';
    return out;
}

// Needs two steps: the window has to be created first, then Fill makes the reports as its
// children. Painting and closing merely leave marks in draws and closed, which main polls from its
// waits.
class DemoWindow : public KvControlsWnd
{
public:
    explicit DemoWindow(FILE* log) : m_log(log) {}

    // Both stay null until Fill, so OnLayout tests them; WriteLayout does not and needs a
    // successful Fill first.
    KvReportCtrl* tree = nullptr;
    KvReportCtrl* list = nullptr;
    int draws = 0;
    bool closed = false;

    // Both reports, filled, listening.
    bool Fill()
    {
        tree = Add("tree", [](KvReportCtrl* r) { r->SetTreeStyle(true); });
        list = Add("list", [](KvReportCtrl* r) { r->SetHasCheckboxes(true); });
        if (!tree || !list)
            return false;
        // A null parent makes a top-level row, and InsertLast keeps the rows in the order of these
        // calls. The result is Music (Albums with three genres, Singles), Podcasts (News) and
        // Audiobooks.
        KvReportCtrlItem* music = tree->InsertItem(nullptr, KvReportCtrlData::InsertLast, L"Music", -1, 0);
        KvReportCtrlItem* albums = tree->InsertItem(music, KvReportCtrlData::InsertLast, L"Albums", -1, 0);
        for (const wchar_t* text : {L"Rock", L"Jazz", L"Classical"})
            tree->InsertItem(albums, KvReportCtrlData::InsertLast, text, -1, 0);
        tree->InsertItem(music, KvReportCtrlData::InsertLast, L"Singles", -1, 0);
        KvReportCtrlItem* podcasts = tree->InsertItem(nullptr, KvReportCtrlData::InsertLast, L"Podcasts", -1, 0);
        tree->InsertItem(podcasts, KvReportCtrlData::InsertLast, L"News", -1, 0);
        tree->InsertItem(nullptr, KvReportCtrlData::InsertLast, L"Audiobooks", -1, 0);
        // Switched off before Albums is selected below, so that the selection does not open a
        // further branch. The listeners are already attached by Add at this point.
        tree->SetAutoExpandOnSelect(false);
        tree->ExpandItem(music, 1, false);
        tree->SelectItem(albums, false, 1, false, 0);

        int n = 0;
        for (const wchar_t* text : {L"FLAC", L"ALAC", L"AIFF", L"WAV", L"DSD", L"MP3", L"AAC"})
        {
            KvReportCtrlItem* row = list->InsertItem(nullptr, KvReportCtrlData::InsertLast, text, -1, 0);
            // Rows 0, 3 and 6 get state 1, that is FLAC, WAV and AAC; the other four get 0, so
            // both looks of the box are on show.
            list->SetCheckState(row, n % 3 == 0 ? 1 : 0);
            ++n;
        }
        return true;
    }

    void OnLayout(CLayoutHelper* layout) override
    {
        KvControlsWnd::OnLayout(layout);
        layout->Deflate(GetSpacing(1));
        // One gap is taken off before halving because it lies between the two reports. With a gap
        // of 10 and 501 pixels left after the deflate, the tree gets (501 - 10) / 2 = 245, and the
        // list is placed in what remains, so the odd pixel is not lost.
        const int half = (layout->GetWidth() - GetSpacing(1)) / 2;
        if (tree)
        {
            const KvRect r = layout->PlaceLeft(half, -1, GetSpacing(1), false);
            SetChildRect(KvWndPtr(tree), r.left, r.top, r.right, r.bottom, true);
        }
        if (list)
        {
            const KvRect r = layout->PlaceLeft(-1, -1, 0, false);
            SetChildRect(KvWndPtr(list), r.left, r.top, r.right, r.bottom, true);
        }
    }
    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override
    {
        // Counted before the base class draws, so a count above 0 says that a paint has begun, not
        // that its pixels have arrived. That is why main pumps a little longer after seeing it.
        ++draws;
        return KvControlsWnd::OnDraw(buffer, left, top, right, bottom, cursor);
    }
    // Only leaves a mark, so the window and its reports stay usable while main is still working
    // with them; main destroys the window itself after its last wait.
    void OnClose() override { closed = true; }

    bool WriteLayout(const std::string& path)
    {
        // Written under a temporary name and renamed at the end, so a process waiting for the real
        // name finds a complete file and not one still being filled.
        const std::string temporary = path + ".part";
        FILE* out = std::fopen(temporary.c_str(), "w");
        if (!out)
            return false;
        std::fprintf(out, "window %lu\n", static_cast<unsigned long>(GetHandle()));
        auto line = [out](const std::string& name, const KvRect& r) {
            // A part the row does not have comes as an empty rectangle and gets no line.
            if (!r.IsEmpty())
                std::fprintf(out, "%s %d %d %d %d\n", name.c_str(), r.left, r.top, r.right, r.bottom);
        };
        for (KvReportCtrl* report : {tree, list})
        {
            const std::string name = report == tree ? "tree" : "list";
            line(name, report->GetRect());
            for (KvReportCtrlItem* row = report->GetFirstItemInView(); row; row = report->GetNextItemInView(row))
            {
                // GetRects fills all six rectangles; image and background are received but not
                // written out.
                KvRect rect, button, image, text, background, check;
                if (!row->GetRects(report, &rect, &button, &image, &text, &background, &check))
                    continue;
                KvString label;
                row->GetText(label, 0);
                // The label becomes part of the name, so two rows with equal text in one report
                // would give equal names. The labels in Fill are distinct within each report and
                // hold no spaces, which keeps the lines easy to split.
                const std::string suffix = "." + Utf8(label);
                line(name + ".row" + suffix, InWindow(report, rect));
                line(name + ".button" + suffix, InWindow(report, button));
                line(name + ".check" + suffix, InWindow(report, check));
                line(name + ".text" + suffix, InWindow(report, text));
            }
        }
        std::fprintf(out, "ready\n");
        // Buffered text may reach the disk only here, so a full disk can show up as a failing
        // fclose. The rename is done only after it succeeded.
        const bool written = std::fclose(out) == 0;
        return written && std::rename(temporary.c_str(), path.c_str()) == 0;
    }

private:
    KvReportCtrl* Add(const std::string& name, void (*configure)(KvReportCtrl*))
    {
        KvReportCtrl* report = new KvReportCtrl();
        // Created with an empty rectangle, because OnLayout gives the report its place later.
        if (!report->Create(KvWndPtr(this), 0, 0, 0, 0))
        {
            delete report;
            return nullptr;
        }
        AddControl(report, true);
        configure(report);
        for (int code : {int(KvReportCtrl::SelectionChangedCode), int(KvReportCtrl::ItemActivatedCode),
                         int(KvReportCtrl::FocusLostCode)})
        {
            KvCallbackHandlers handlers;
            // Name and code are captured by value since the handler outlives this call; the window
            // is captured by pointer and must exist as long as the report can notify. A selection
            // change in the tree gives the line "tree 30".
            handlers.plain = [this, name, code] { Log(name + " " + std::to_string(code)); };
            report->AddNotificationCallback(nullptr, code, handlers);
        }
        return report;
    }
    void Log(const std::string& line)
    {
        if (!m_log)
            return;
        std::fprintf(m_log, "%s\n", line.c_str());
        std::fflush(m_log);
    }
    // Moves both corners from the report's client coordinates to the window's. For a report whose
    // client area starts at (300, 8), the row 4, 20, 100, 36 becomes 304, 28, 400, 44. Empty
    // rectangles pass unchanged so that WriteLayout still drops them.
    static KvRect InWindow(KvReportCtrl* report, const KvRect& r)
    {
        if (r.IsEmpty())
            return r;
        KvPoint topLeft(r.left, r.top), bottomRight(r.right, r.bottom);
        report->ClientToParent(&topLeft);
        report->ClientToParent(&bottomRight);
        return KvRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    }

    // Borrowed from main, which closes it after the window is gone; null when no log was asked
    // for.
    FILE* m_log;
};

// --- the PNG -----------------------------------------------------------------------------------

void PutChunk(std::string& png, const char* type, const std::string& data)
{
    // The length counts the data alone, without type and checksum, and goes out high byte first:
    // 13 becomes 00 00 00 0D.
    const uint32_t length = uint32_t(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        png += char(length >> shift & 0xFF);
    // Type and data are joined because the checksum covers both, but not the length. The type must
    // have exactly four characters.
    std::string body = std::string(type, 4) + data;
    png += body;
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        png += char(crc >> shift & 0xFF);
}

// The window's pixels as an 8-bit RGB PNG.
bool WritePng(Display* display, Window window, const std::string& path)
{
    // Sends the buffered requests and waits until the server has handled them, so drawing already
    // issued is in the window before its pixels are read.
    XSync(display, False);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.width <= 0 || attributes.height <= 0)
        return false;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                              ZPixmap);
    if (!image)
        return false;
    std::string raw;
    // Each row takes one filter byte and three bytes per pixel: 560 by 360 pixels need 360 * 1681
    // = 605160 bytes.
    raw.reserve(size_t(attributes.height) * (size_t(attributes.width) * 3 + 1));
    for (int y = 0; y < attributes.height; ++y)
    {
        raw += char(0);  // no filter
        for (int x = 0; x < attributes.width; ++x)
        {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Scales one colour field to 0..255 whatever its width. With the mask 0xF800 the shift
            // is 11 and max is 31, so a field of 31 gives 255 and one of 16 gives 16 * 255 / 31 =
            // 131. An 8-bit field comes out unchanged.
            auto channel = [&](unsigned long mask) {
                // A zero mask has no lowest set bit, so the search below would not end.
                if (!mask)
                    return char(0);
                int shift = 0;
                while (!(mask >> shift & 1))
                    ++shift;
                const unsigned long max = mask >> shift;
                return char(((pixel & mask) >> shift) * 255 / max);
            };
            raw += channel(image->red_mask);
            raw += channel(image->green_mask);
            raw += channel(image->blue_mask);
        }
    }
    XDestroyImage(image);
    // The worst-case size goes in as the room available; compress2 replaces it with the size
    // really used, and the string is then cut to that.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), Z_BEST_SPEED) != Z_OK)
        return false;
    packed.resize(packedSize);
    std::string header;
    // Width first, then height, each as four bytes with the high one first: 560 becomes 00 00 02
    // 30.
    for (uint32_t value : {uint32_t(attributes.width), uint32_t(attributes.height)})
        for (int shift = 24; shift >= 0; shift -= 8)
            header += char(value >> shift & 0xFF);
    // The length is given because the literal holds zero bytes, at the first of which a plain C
    // string would end.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
    std::string png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", std::string());
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
    // fclose stands first so that the file is closed even after a short write.
    return std::fclose(out) == 0 && written;
}

const char kUsage[] = "usage: report-demo [--skin FOLDER] [--log FILE] [--layout FILE] [--png FILE]";

// Returns the exit code, so a caller can report and return, or store the result, in one
// expression.
int Fail(const char* what)
{
    std::fprintf(stderr, "report-demo: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string skin, logPath, layoutPath, pngPath;
    // Options come in pairs of name and value, hence the step of 2; a name without a value ends in
    // the usage text. When an option is repeated, the last value counts.
    for (int i = 1; i < argc; i += 2)
    {
        const std::string option = argv[i];
        if (i + 1 == argc)
            return Fail(kUsage);
        if (option == "--skin")
            skin = argv[i + 1];
        else if (option == "--log")
            logPath = argv[i + 1];
        else if (option == "--layout")
            layoutPath = argv[i + 1];
        else if (option == "--png")
            pngPath = argv[i + 1];
        else
            return Fail(kUsage);
    }
    // Installed before the libraries load, so a request to end that arrives during the start is
    // remembered until the first wait.
    std::signal(SIGTERM, &OnTerminate);
    KvSetCurrentHostIdProc(&ProgramHostId);
    KvInstallToolsServiceHooks();
    kvtool::UseBuildLibraries();
    // The checks run left to right and stop at the first failure, so the product definition is
    // asked for only once the tool library is loaded.
    if (!kvtool::LoadLibraryOrSay("report-demo", KV_MODULE_IMAGE) ||
        !CKvSharedToolsHelper::GetInstance().LoadToolsLibrary(L"") || !LoadProductInfo(L"", 1, false, false, 0, 0, 0))
        return Fail("the tool library or its product definition did not load");
    KvInstallControlMakers();
    KvInstallReportMakers();
    KvInstallSkinControlHooks();
    // Done before the window exists, so its first paint already uses the chosen skin.
    if (!skin.empty())
    {
        IKvSkinning* skinning = GetSkinning(true);
        if (!skinning || !skinning->LoadSkinFolder(KvSysFromUtf8(skin.c_str()).c_str()))
            return Fail("the skin did not load");
    }
    FILE* log = logPath.empty() ? nullptr : std::fopen(logPath.c_str(), "a");
    if (!logPath.empty() && !log)
        return Fail("the log cannot be written");
    int result = 0;
    {
        // This block makes the window, the scope and the UI go away, in that order, before the log
        // is closed below; the report callbacks write to that log.
        KvUI ui;
        KvScopedUI scoped(&ui);
        KvInstallUIHooks();
        Display* display = ui.GetDisplay(true);
        if (!display)
            return Fail("no X display");
        DemoWindow window(log);
        if (!CreateControlsWindow(&window, KvWndPtr(), L"Reports", L"KvReportDemo", KV_WS_CAPTION | KV_WS_VISIBLE, 40,
                                  40, 560, 360) ||
            !window.Fill())
            return Fail("the window could not be made");
        // The reports were created with empty rectangles, so they need this layout pass before
        // there is anything to paint or measure.
        window.RecalcLayout(true);
        window.tree->SetFocus();
        window.InvalidateRect(false, nullptr, 0);
        KvPumpUntil([&] { return window.draws > 0 || window.closed || g_stop; }, 10000);
        // Everything the first paints asked for is on the server.
        KvPumpUntil([] { return false; }, 200);
        // The picture comes before the layout, so whoever waits for the layout file can then read
        // the picture too. If the picture fails, no layout is written.
        if (!pngPath.empty() && !WritePng(display, Window(window.GetHandle()), pngPath))
            result = Fail("the picture cannot be written");
        if (result == 0 && !layoutPath.empty() && !window.WriteLayout(layoutPath))
            result = Fail("the layout cannot be written");
        // The condition does all the work, so the body is empty. After a failed picture or layout
        // the wait is skipped and the window goes at once.
        while (!g_stop && !window.closed && result == 0 &&
               KvPumpUntil([&] { return g_stop != 0 || window.closed; }, 200))
        {
        }
        window.DestroyWindow();
    }
    if (log)
        std::fclose(log);
    return result;
}
