// The tab control: a row of skinned tabs, one of them selected, in one of
// two looks:
//
// - the standard look (style 0, skin element "Tab"): tabs one standard
//   control height tall above a page framed by the element's "LeftBorder",
//   "TopBorder", "RightBorder" and "BottomBorder";
// - the split-view look (style 1, "SplitViewTab"): overlapping tab buttons
//   with a border strip ("BorderRow") along the selected one, each tab
//   composed in an image of its own and blended in, the selected one with
//   its colour values applied (IKvImage::AdjustColors).
//
// Each tab's caption is a KvStatic child and the selected tab may show a
// close button (a KvButton child of the element's "Close" item); every
// layout pass deletes and makes them again. When the row must fit a maximum
// width, the captions are shortened one pixel at a time from the widest,
// sparing the selected tab as long as that is enough. A tab is under the
// pointer only where its "Button" picture is not transparent, the topmost
// (drawn last) winning; clicks far right of the last tab are not taken.
//
// Notifications on its own callback table (KvCallbackWnd):
//   80  a click selected another tab; the value is the new index
//   81  a tab's close button was clicked; the value is the tab's index
//
// Tab geometry is in the control's own coordinates. Skin metrics of the
// element (defaults in brackets): "ImageToTextSpacing" [6],
// "FirstItemTextOffset" [8 split view, 0 standard], "InternalMarginLeft"
// [8], "InternalMarginRight" [8], "OverlapLeft" [0], "OverlapRight" [0],
// "MakeFinalItemSameWidth" [1]. Caption colours: the tab's own, else the
// "Tab" element's "TextColor", "OverTextColor" and "SelectedTextColor". A
// skin without one of the items draws nothing for it. No keyboard handling.
#pragma once

#include "core/KvArray.h"
#include "ui/window/KvControlWnd.h"

#include <memory>
#include <vector>

class IKvImage;
class IKvSkinningItem;
class KvButton;
class KvStatic;
struct KvCallbackParams;
struct KvControlSpec;

// One tab: what the owner gives it and where the last layout put its parts.
class KvTabCtrlTab
{
public:
    KvTabCtrlTab(const KvString& text, int imageIndex = 0, int colourA = 0, int colourB = 0, int colourC = 0,
                 const KvString& imageElement = KvString(), const KvString& imageItem = KvString(),
                 uint32_t textColour = uint32_t(-1), uint32_t selectedTextColour = uint32_t(-1), int labelOffset = 0);

    KvString text;
    int imageIndex = 0;               // kept with the tab; the drawing does not use it
    int colourA = 0;                  // IKvImage::AdjustColors of the selected split-view tab:
    int colourB = 0;                  // brightness, contrast (percent) and tint
    int colourC = 0;
    KvString imageElement;            // skin item of the tab's image; empty: none
    KvString imageItem;
    uint32_t textColour = uint32_t(-1);          // caption when not selected; -1: the skin's
    uint32_t selectedTextColour = uint32_t(-1);  // caption when selected; -1: the skin's
    int labelOffset = 0;              // px the caption label is moved right
    bool hasCloseButton = false;      // shown while the tab is selected
    int fixedTextWidth = -1;          // the caption's width and no label; -1: the text measured

    // Set by the layout.
    int index = -1;
    KvRect tabRect;
    KvRect textRect;
    KvRect closeRect;
    KvRect imageRect;
    KvRect decorationRect;
};

class KvTabCtrl : public KvControlWnd
{
public:
    enum
    {
        StyleStandard = 0,
        StyleSplitView = 1,
        NotifySelected = 80,
        NotifyClose = 81,
        EmptyStripAllowance = 32,     // px right of the last tab that still take the pointer
    };

    // The skin metrics a layout reads.
    struct Metrics
    {
        int spacing = 6;
        int firstItemTextOffset = 0;
        int internalMarginLeft = 8;
        int internalMarginRight = 8;
        int overlapLeft = 0;
        int overlapRight = 0;
        int makeFinalItemSameWidth = 1;
    };

    explicit KvTabCtrl(int style);
    ~KvTabCtrl() override;

    // The maker of KV_CONTROL_TAB: the style, the caption font's size and
    // weight percentages (layoutA, layoutB), then created in the parent.
    static KvControlWnd* Make(KvCompositeWnd* parent, const KvControlSpec& spec);

    // --- tabs (none of these lays out; the owner calls RecalcLayout) -----------
    // Takes the tab; the position is held to 0 .. count. True.
    bool InsertTab(KvTabCtrlTab* tab, int position);
    // Deletes the tab at a valid index. True.
    bool RemoveTab(int index);
    bool RemoveAllTabs();
    int GetTabCount() const { return m_tabs.GetCount(); }
    // Null for an invalid index.
    KvTabCtrlTab* GetTab(int index) const;
    // For a valid index: the text and the fixed width (-1: measured), then
    // a layout pass. True.
    bool SetTabText(int index, const KvString& text, int fixedTextWidth);

    // --- selection ---------------------------------------------------------------
    // With toggle on a deselectable control, the selected index clears the
    // selection. Otherwise an index out of range is refused unless the
    // control is deselectable or unchecked is set. A change lays out again;
    // the answer says whether the selection changed.
    bool SetSelected(int index, bool toggle, bool unchecked);
    bool SelectTabAt(const KvPoint& point, bool toggle);
    int GetSelected() const { return m_selected; }
    // The topmost tab whose "Button" picture covers the point; -1 when none.
    int TabFromPoint(const KvPoint& point);
    // With selectedLast every tab but the selected one from the last to the
    // first, then the selected one; else every tab in order.
    void GetTabsInDrawOrder(KvNumberArray<int>& order, bool selectedLast) const;
    // All zero for an invalid index.
    KvRect GetTabTextRect(int index) const;

    // --- settings (stored; no layout) ----------------------------------------------
    // The decoration of the selected tab with tabs on top (and of the others
    // with tabs below) is A; the other one B.
    void SetDecorationItems(const KvString& elementA, const KvString& itemA, const KvString& elementB,
                            const KvString& itemB);
    void SetInset(int x, int y);
    // 0 or less: no maximum.
    void SetMaxWidth(int width);
    void SetStartOffset(int offset);
    void SetFirstTabOverlapsStart(bool overlaps);
    int GetTabStyle() const { return m_style; }
    const KvString& GetElement() const { return m_element; }
    int GetMaxWidth() const { return m_maxWidth; }
    int GetBorderHeight() const { return m_borderHeight; }
    int GetFontSize() const { return m_fontSize; }
    int GetFontWeight() const { return m_fontWeight; }
    // Where the owner puts a page: inside the standard look's frame (its
    // borders, the tab row's height on top), each one spacing more when
    // asked; all zero in the split-view look.
    KvRect GetPageMargins(bool withSpacing);
    // The strip right of the tabs: the control less GetTabsExtent(extra)
    // at the left and, withoutBorder and a tab selected, less the border strip.
    KvRect GetEmptyStripRect(bool withoutBorder, int extra);
    // The skin metrics of the element.
    Metrics GetMetrics() const;
    // The caption labels and close buttons of the last layout, one entry per
    // tab (empty where there is none).
    KvStatic* GetLabel(int index) const;
    KvButton* GetCloseButton(int index) const;

    // --- added by the tab control ---------------------------------------------------
    // Width: extra plus the last tab's right edge (extra alone without
    // tabs); height: the "Button" and "BorderRow" heights.
    virtual KvSize GetTabsExtent(int extra);
    // A close button's click: 81 with its tab's index.
    virtual void OnCloseClicked(KvCallbackParams* params);

    // --- events --------------------------------------------------------------------------
    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;
    void OnLayout(CLayoutHelper* layout) override;
    void OnMouseMove(KvPoint* point) override;
    void OnMouseLeave() override;
    intptr_t OnLButtonDown(KvPoint* point) override;
    void OnLButtonClick(KvPoint* point) override;
    // The composite's, then the caption font of the size and weight (owned).
    void OnInitialize() override;
    // Not in the strip more than 32 px right of the last tab.
    bool HitTest(KvPoint* point, int kind) override;

    bool tabsOnTop = true;        // the border strip lies below the tabs; false puts it above
    bool deselectable = false;    // SetSelected with toggle may clear the selection
    bool uniformWidth = false;    // every caption as wide as the widest
    bool showImages = false;      // the split-view look draws the tabs' images

private:
    // A tab's alpha shape at its rectangle's size, drawn once per layout.
    struct Shape
    {
        IKvSkinningItem* item = nullptr;
        KvSize size;
        int state = -1;
        std::unique_ptr<IKvImage> image;
    };

    // The item section::name of the skin when it has it and its picture
    // loads; no stand-in.
    static IKvSkinningItem* Item(const KvString& section, const wchar_t* name);
    IKvSkinningItem* ElementItem(const wchar_t* name) const { return Item(m_element, name); }
    // The "Button" and "BorderRow" items, looked up once per layout (the
    // pointer moves ask for them on every event); null while not loaded.
    void FindFrequentItems();
    IKvSkinningItem* ButtonItem() const;
    IKvSkinningItem* BorderRowItem() const;
    IKvSkinningItem* GetTabImageItem(const KvTabCtrlTab& tab) const;
    IKvSkinningItem* GetTabDecorationItem(const KvTabCtrlTab& tab) const;
    bool IsValidIndex(int index) const { return index >= 0 && index < m_tabs.GetCount(); }
    bool IsSelectedTab(const KvTabCtrlTab& tab) const { return tab.index == m_selected && IsValidIndex(m_selected); }
    // The border strip of the control (its bottom with tabs on top).
    KvRect GetBorderStripRect();
    // Deletes the labels and close buttons of the last layout.
    void DeleteTabChildren();
    // The caption widths that fit the maximum width (all of widths without one).
    std::vector<int> FitCaptions(const std::vector<int>& widths, int captionHeight, const Metrics& metrics);
    // Lays out one tab from x (moved on to where the next one starts); with
    // create its label and close button are made.
    void LayoutTab(int index, int* x, const std::vector<int>& widths, int captionHeight, bool create,
                   const Metrics& metrics);
    // Whether the tab's shape (its "Button" picture) covers the point
    // (control coordinates).
    bool ShapeCovers(int index, const KvPoint& point, IKvSkinningItem* button);
    // Standard look: the page frame below the tab row.
    void DrawPageFrame(CGDIBuffer* buffer, const KvRect& rect);
    void DrawTab(CGDIBuffer* buffer, const KvRect& paint, KvTabCtrlTab& tab, int hovered);

    int m_style;
    KvOwnedPtrArray<KvTabCtrlTab> m_tabs;
    int m_selected = 0;
    int m_borderHeight = 0;
    KvString m_element;
    KvString m_decorationElementA, m_decorationItemA, m_decorationElementB, m_decorationItemB;
    int m_insetX = 0;
    int m_insetY = 0;
    int m_maxWidth = -1;
    int m_startOffset = 0;
    bool m_firstTabOverlapsStart = true;
    int m_fontSize = 100;
    int m_fontWeight = 100;
    KvTypedWndPtrArray<KvStatic> m_labels;
    KvTypedWndPtrArray<KvButton> m_closeButtons;
    int m_pressedTab = -1;
    std::vector<Shape> m_shapes;  // per tab, rebuilt by each layout
    IKvSkinningItem* m_buttonItem = nullptr;     // owned by the skin manager
    IKvSkinningItem* m_borderRowItem = nullptr;  // owned by the skin manager
};
