// The gallery's dialog: sections one under the other, each a caption and a
// row of controls, a log of what the controls report and a layout file that
// says where they are.
//
// Log lines (appended, flushed at once):
//   <control> <notification>             70 click, 71 repeat step, 72 hover, 73 double click
//   <control> <notification> <value>     what a section logs with its notification's value
//   <control> record <values>            a section's state after a layout pass (or once made)
// Layout file, written once the dialog has painted: "window <X id>", then
// "<name> <left> <top> <right> <bottom>" in the dialog's client coordinates
// for every control and every part a section named, then "ready".
#pragma once

#include "ui/controls/KvRadio.h"
#include "ui/window/KvControlsWnd.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class Gallery;

// One section of the gallery: its caption and what adds its controls.
struct GallerySection
{
    const wchar_t* caption;
    void (*add)(Gallery& gallery);
};

class Gallery : public KvControlsWnd
{
public:
    explicit Gallery(FILE* log) : m_log(log) {}

    // A control of the current section, logged under the name, at its ideal
    // size or the fixed one (a zero part: the ideal one).
    template <class T>
    KvTypedWndPtr<T> Add(const std::string& name, const KvTypedWndPtr<T>& control, KvSize fixed = KvSize(0, 0))
    {
        if (control.IsValid())
            AddEntry(name, control.Get(), fixed, nullptr);
        return control;
    }
    // A control the section places itself: place gets the section's row and
    // takes the room it needs from its left (a control placed by another
    // one's function takes none); fixed.cy is its height in the row.
    template <class T>
    KvTypedWndPtr<T> AddPlaced(const std::string& name, const KvTypedWndPtr<T>& control, KvSize fixed,
                               std::function<void(CLayoutHelper& row)> place)
    {
        if (control.IsValid())
            AddEntry(name, control.Get(), fixed, std::move(place));
        return control;
    }
    // A named rectangle inside a control, in the dialog's client
    // coordinates when the layout file is written.
    void AddPart(const std::string& name, std::function<KvRect()> rect);
    void BeginSection(const wchar_t* caption) { m_sections.push_back({caption, {}}); }
    KvRadioArray& Radios() { return m_radios; }

    // One log line: the control's name and what happened.
    void Log(const std::string& name, const std::string& what);

    void OnLayout(CLayoutHelper* layout) override;
    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;
    void OnClose() override;

    // The layout file: the window, each control's and part's rectangle, "ready".
    bool WriteLayout(const std::string& path);

    int draws = 0;
    bool closed = false;

private:
    struct Entry
    {
        std::string name;
        KvWndPtr control;
        KvSize fixed;
        std::function<void(CLayoutHelper& row)> place;  // null: placed by the row
    };
    struct Section
    {
        const wchar_t* caption;
        std::vector<Entry> entries;
    };
    struct Part
    {
        std::string name;
        std::function<KvRect()> rect;
    };

    void AddEntry(const std::string& name, KvCallbackWnd* control, KvSize fixed,
                  std::function<void(CLayoutHelper& row)> place);

    FILE* m_log;  // not owned
    std::vector<Section> m_sections;
    std::vector<Part> m_parts;
    KvRadioArray m_radios{this};
};

// The scrolling section: a view of a 1000 x 2000 checkerboard with both
// scroll bars ("view"; parts "content", "vertical", "horizontal", "corner";
// "<bar> 90 <position>" and "<bar> record <minimum> <maximum> <page>
// <position> <line size>") and a horizontal slider 0 .. 100 ("slider"; parts
// "slider.track" and "slider.handle"; "slider 50 <value>" and "slider 51
// <value>" for a changed value and the end of a drag).
void AddScrollingSection(Gallery& gallery);

// The tabs section: the standard look ("tabs", three tabs) and the split
// view ("splittabs", three tabs, each with a close button while selected;
// the selected one colour-adjusted); parts "<control>.tab<i>" (each tab) and
// "splittabs.close" (the selected tab's close button); "<control> 80 <index>"
// for a click that selected a tab, "splittabs 81 <index>" for a close click,
// and "splittabs record <selected> <brightness> <contrast> <tint>" (the
// selected tab's colour values) once made.
void AddTabsSection(Gallery& gallery);
// A group box ("group") holding a named picture ("picture", "image:Logo").
void AddGroupSection(Gallery& gallery);
// Progress bars of 141 px at 0, 33, 50 and 100 of 100 ("progress<n>"); parts
// "progress<n>.front", the filled part (none for an empty one).
void AddProgressSection(Gallery& gallery);
// The edit fields: single-line ("edit.single"), password ("edit.password"),
// a search box with its menu and clear buttons holding "a b c"
// ("edit.search"; parts "edit.search.piece0" to "edit.search.piece4", its
// characters, and "edit.search.caret", where its caret shows at the end of
// the text), design view ("edit.design") and multi-line ("edit.multi"); each
// logs "<field> 21", "<field> 22" and "<field> 1002" (the delayed change, the
// end of editing, the focus gone elsewhere).
void AddEditSection(Gallery& gallery);
// The combo boxes, each 100 px wide with the items Rock, Jazz, Folk and a
// long one: editable ("combo.edit", Rock), a drop-down list ("combo.list",
// Rock) and a multiple-choice list ("combo.multi", Jazz); "<box> 11", "<box>
// 12 <selection>", "<box> 13", "<box> 1000 <selection>", and "<box> popup
// <left> <top> <right> <bottom> <width> <height>" when the list first shows
// (its screen rectangle and the size its controller asked for).
void AddComboSection(Gallery& gallery);
