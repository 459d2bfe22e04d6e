// The display controls' sections: both looks of the tab control, a group
// box holding a picture, and progress bars at several positions.
#include "Gallery.h"

#include "ui/controls/KvButton.h"
#include "ui/controls/KvGroupBox.h"
#include "ui/controls/KvImageStatic.h"
#include "ui/controls/KvProgressCtrl.h"
#include "ui/controls/KvTabCtrl.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvControlsWndLayouts.h"

#include <string>

namespace {

enum
{
    StandardWidth = 330,
    StandardHeight = 70,
    SplitWidth = 280,
    SplitHeight = 26,
    GroupWidth = 280,
    GroupHeight = 110,
    PictureWidth = 66,  // the picture 64 wide inside its frame
    BarWidth = 141,
    BarHeight = 14,
};

// The selected split-view tab's colour values: no change of brightness or
// contrast, tinted toward a light blue (IKvImage::AdjustColors).
const int kSelectedBrightness = 0, kSelectedContrast = 0, kSelectedTint = 0x5878A0;

// A rectangle of a control's own coordinates in the dialog's.
KvRect InDialog(KvControlWnd* control, const KvRect& r)
{
    return r.IsEmpty() ? r : r.Translated(control->GetRect().left, control->GetRect().top);
}

// Logs the selection and close notifications with their index, and names each tab.
void AddTabParts(Gallery& g, const std::string& name, const KvTypedWndPtr<KvTabCtrl>& tabs)
{
    for (int code : {int(KvTabCtrl::NotifySelected), int(KvTabCtrl::NotifyClose)})
    {
        KvCallbackHandlers handlers;
        handlers.withParams = [&g, name, code](KvCallbackParams* params) {
            g.Log(name, std::to_string(code) + " " + std::to_string(params->value));
        };
        tabs->AddNotificationCallback(nullptr, code, handlers);
    }
    for (int i = 0; i < tabs->GetTabCount(); ++i)
        g.AddPart(name + ".tab" + std::to_string(i), [tabs, i]() {
            KvTabCtrlTab* tab = tabs.IsValid() ? tabs->GetTab(i) : nullptr;
            return tab ? InDialog(tabs.Get(), tab->tabRect) : KvRect();
        });
}

}  // namespace

void AddTabsSection(Gallery& g)
{
    KvTypedWndPtr<KvTabCtrl> standard = g.AddTabCtrl(KvTabCtrl::StyleStandard, 100, 100);
    KvTypedWndPtr<KvTabCtrl> split = g.AddTabCtrl(KvTabCtrl::StyleSplitView, 100, 175);
    if (!standard.IsValid() || !split.IsValid())
        return;
    for (const wchar_t* text : {L"General", L"Files", L"Advanced"})
        standard->InsertTab(new KvTabCtrlTab(text), standard->GetTabCount());
    for (const wchar_t* text : {L"Library", L"Store", L"Help"})
    {
        auto* tab = new KvTabCtrlTab(text, 0, kSelectedBrightness, kSelectedContrast, kSelectedTint);
        tab->hasCloseButton = true;
        split->InsertTab(tab, split->GetTabCount());
    }
    g.Add("tabs", standard, KvSize(StandardWidth, StandardHeight));
    g.Add("splittabs", split, KvSize(SplitWidth, SplitHeight));
    AddTabParts(g, "tabs", standard);
    AddTabParts(g, "splittabs", split);
    g.AddPart("splittabs.close", [split]() {
        KvButton* close = split.IsValid() ? split->GetCloseButton(split->GetSelected()) : nullptr;
        return close ? InDialog(split.Get(), close->GetRect()) : KvRect();
    });
    g.Log("splittabs", "record " + std::to_string(split->GetSelected()) + " " + std::to_string(kSelectedBrightness) +
                           " " + std::to_string(kSelectedContrast) + " " + std::to_string(kSelectedTint));
}

void AddGroupSection(Gallery& g)
{
    KvTypedWndPtr<KvGroupBox> box = g.AddGroupBox(L"A picture");
    KvTypedWndPtr<KvImageStatic> picture = g.AddImageStaticFromName(L"Logo");
    if (!box.IsValid() || !picture.IsValid())
        return;
    picture->framed = true;
    Gallery* gallery = &g;
    g.AddPlaced("group", box, KvSize(GroupWidth, GroupHeight), [gallery, box, picture](CLayoutHelper& row) {
        CLayoutHelper inside(row.PlaceLeft(GroupWidth, GroupHeight, gallery->GetSpacing(1), true), row);
        // The box ends below what it holds: the picture at a width of its
        // own, as high as its aspect makes it.
        KvControlsWndGroupboxLayout frame(gallery, &inside, box);
        KvSizeRequest request;
        request.width = PictureWidth;
        const KvSize size = picture->GetIdealSize(&request);
        const KvRect r = inside.PlaceTop(size.cy, size.cx, gallery->GetSpacing(1));
        gallery->SetChildRect(picture, r.left, r.top, r.right, r.bottom, false);
    });
    g.AddPlaced("picture", picture, KvSize(0, 0), [](CLayoutHelper&) {});
}

void AddProgressSection(Gallery& g)
{
    for (int position : {0, 33, 50, 100})
    {
        const std::string name = "progress" + std::to_string(position);
        KvTypedWndPtr<KvProgressCtrl> bar = g.Add(name, g.AddProgressCtrl(position, 0, 100), KvSize(BarWidth, BarHeight));
        if (!bar.IsValid())
            continue;
        g.AddPart(name + ".front", [bar]() {
            if (!bar.IsValid())
                return KvRect();
            const KvRect client = bar->GetClientRect();
            KvRect back, front;
            bar->GetBarRects(client.left, client.top, client.right, client.bottom, &back, &front);
            return InDialog(bar.Get(), front);
        });
    }
}
