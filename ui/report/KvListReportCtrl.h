// The flat list with columns: rows addressed by their display index, each
// drawn cell by cell. Before a cell is measured, hit-tested or drawn a
// KvListCellInfo describes it and GetCellInfo lets a derived list change
// that description: its text, font, image, a link look (the pointing-hand
// cursor over the text), a drop-down look showing one choice, and a
// progress bar drawn from the skin's "ProgressBar" after the text. The
// list also has a tile mode, a virtual mode whose rows take their texts
// from GetVirtualItemText, an image table by identifier (1 the small-icon
// strip, 2 the check-box strip) and the highlighting of the find bar's
// words in the cells. The download list, the combo box's drop-down, the
// message box's choices and every one-column list are list report controls.
//
// UI thread; Draw may run on the report's draw workers, so GetCellInfo
// overrides only read the list's data.
#pragma once

#include "core/KvMap.h"
#include "ui/controls/KvFontDescriptor.h"
#include "ui/report/KvColumnReportCtrl.h"

class KvListReportCtrl;

// A list row. Its memory comes from the list's block store; deleting it runs
// the destructor and gives the memory back to the store.
class KvListReportCtrlItem : public KvReportCtrlItem
{
public:
    explicit KvListReportCtrlItem(KvListReportCtrl* list);
    ~KvListReportCtrlItem() override;

    void Delete() override;
    // The stored text, or in virtual mode GetVirtualItemText's.
    void GetText(KvString& text, int column) override;
    // Tile mode: the tile height; else the base height, or the image strip's height + 2 when larger.
    int GetHeight() override;
    int GetSpaceAfterItem() override;
    int GetTileSpacing() override;
    bool IsTile() override;
    bool Draw(KvReportDrawContext* pass, CGDIBuffer* context) override;

    KvListReportCtrl* GetList() const;
};

// One cell (or with column -1 the whole row) as it is about to be measured,
// hit-tested or drawn.
struct KvListCellInfo
{
    enum
    {
        DefaultTextFormat = 260,
        MarkupFormat = 0x10000,
        LinkHotFormat = 0x400000,
        AlignLeft = 0,
        AlignCenter = 1,
        AlignRight = 2,
    };

    KvListCellInfo(KvListReportCtrl* owner, int row, int column);
    // Back to the initial values for another cell.
    void Reset(int row, int column);

    void SetImage(IKvImage* strip, int index, int alpha, int align, bool link, int count);
    // isLink; over the drawn text also the hot look and the hand cursor.
    void MakeLink();
    // The cell's own font (loaded from the control's font with load); null when never loaded.
    KvFontDescriptor* GetFont(bool load);
    void GetText(KvString& out) const;
    KvSize GetImageSize(bool withGap) const;
    bool IsPointOverText();
    void HitParts(bool* image, bool* icon);
    int GetPositionValue(int step, int low, int high, int margin, int outside, int noPoint) const;
    bool HasPoint() const { return hasPoint; }
    KvSize GetSize() const { return rect.Size(); }
    void SetTextFormat(int flags) { textFormat = flags; }

    // The icon area, image area and text rectangle inside rect (any may be null).
    void GetRects(int offset, KvRect* icon, KvRect* image, KvRect* text);
    // The text into rect of the buffer (window coordinates); drawn, when given,
    // receives the laid-out bounds in window coordinates.
    void DrawText(CGDIBuffer* buffer, const KvRect& area, IKvFont* font, uint32_t colour, KvRect* drawn = nullptr);
    // The text as it is drawn and its format: with the find bar shown and
    // find words, the words highlighted in markup.
    KvString GetDrawnText(int* format) const;
    // The bar's back over bar and its front over the share of progress (held to 0-100).
    static void DrawProgressBar(IKvImage* target, const KvRect& bar, int progress);
    // The progress bar for text ending at textRight: the bar (empty when 10
    // px or narrower) and its front part.
    void GetProgressRects(int textRight, KvRect* bar, KvRect* front) const;

    KvListReportCtrl* owner;
    int row;
    int column;
    KvRect rect;
    KvPoint point;
    bool hasPoint = false;
    bool noIcons = false;
    bool isLink = false;
    bool linkHot = false;
    int cursor = 0;
    KvString text;
    bool useText = false;
    bool noText = false;
    int textFormat = DefaultTextFormat;
    KvFontDescriptor font;
    bool fontLoaded = false;
    IKvImage* iconImage = nullptr;  // not owned
    IKvImage* image = nullptr;      // not owned
    int imageIndex = -1;
    int imageCount = 1;
    int imageAlpha = 255;
    int imageAlign = AlignLeft;
    int imageWidth = 0;
    int imageHeight = 0;
    int progress = -1;
    bool showChoice = false;
    KvString choices;
    int choiceIndex = -1;
};

// The find words wrapped in the highlight markup over text, every other
// character kept as it is drawn: a "<" that would start a tag of the markup
// reader is set apart from what follows, so store data cannot add markup.
// The colours are skin colours (0x00BBGGRR).
KvString KvHighlightFindWords(const KvString& text, const KvStringArray& words, uint32_t textColour,
                              uint32_t backColour);
// A skin colour 0x00BBGGRR as the markup reader's "RRGGBB".
KvString KvMarkupColour(uint32_t skinColour);

class KvListReportCtrl : public KvColumnReportCtrl
{
public:
    const char* GetClassName() const override { return "KvListReportCtrl"; }
    // A list is known by these names only (a combo box list keeps them too).
    bool IsKindOf(const char* name) const override;

    enum
    {
        SmallIconsImage = 1,
        CheckBoxImage = 2,
        HighlightTextColour = 33,
        HighlightBackColour = 29,
        ProgressTextExtra = 90,   // px a progress cell wants beyond its text
        TextExtra = 10,
        ProgressMaxHeight = 24,
        ProgressMinWidth = 10,    // px; a bar this narrow or narrower is not drawn
        DefaultRowHeight = 16,
    };

    KvListReportCtrl();
    // Every item, then every image, goes.
    ~KvListReportCtrl() override;

    // --- added by the list (the order is the class's contract) --------------------------
    // 1. The check-box option; the check-box strip (image 2) follows it.
    virtual void SetCheckBoxes(int mode);
    // 2. Describes info.row and info.column [nothing]; true.
    virtual bool GetCellInfo(KvListCellInfo& info);
    // 3. Behind an empty list [nothing]; true.
    virtual bool DrawEmptyBackground(CGDIBuffer* buffer, const KvRect& rect);
    // 4. The text of a row in virtual mode [false].
    virtual bool GetVirtualItemText(int index, int column, KvString& text);
    // 5. The image of a row whose image is -1 [false].
    virtual bool GetVirtualItemImage(int index, int& image);
    // 6. A list row from the block store.
    KvReportCtrlItem* CreateItem(KvReportCtrlItem* parent) override;

    // --- rows by display index ------------------------------------------------------------
    KvReportCtrlItem* InsertItemAt(int index, const KvString& text, int image);
    bool DeleteItemAt(int index);
    bool SetItemText(int index, int column, const KvString& text);
    intptr_t GetItemDataByIndex(int index);
    bool SetItemDataByIndex(int index, intptr_t value);
    int GetItemImageByIndex(int index);
    int GetItemState(int index, int mask);
    bool SetItemState(int index, int state, int mask);
    int GetItemCheckState(int index);
    int SetItemCheck(int index, int state);
    bool EnsureVisible(int index);
    using KvColumnReportCtrl::EnsureVisible;
    // part 1: the square at the row's left edge.
    bool GetItemRectByIndex(int index, KvRect* rect, int part);
    bool GetCellRectByIndex(int index, int column, KvRect* rect);
    bool GetBlankAreas(KvRect* gap, KvRect* rest, int* rowHeight);
    void ScrollBy(const KvPoint& delta);
    int GetRowsPerPage() { return KvColumnReportCtrl::GetRowsPerPage(); }
    KvReportCtrlItem* GetFirstRowItem();
    int GetNextRowIndex(KvReportCtrlItem*& item);
    // Virtual mode: count rows that store no texts.
    void SetItemCount(int count);
    bool IsVirtualMode() const { return m_virtualMode; }

    // --- images ------------------------------------------------------------------------------
    // A copy of the image under the identifier; null removes it.
    void SetImage(IKvImage* image, int id);
    using KvColumnReportCtrl::SetImage;
    void UseSmallIcons();
    IKvImage* GetImageById(int id) const;

    // --- the report's hooks ---------------------------------------------------------------------
    bool DrawBackground(CGDIBuffer* context, const KvRect& frame, const KvRect& clip, bool dimmed) override;
    // Over a link's text.
    bool IsHotPart(KvReportCtrlItem* item, int column, const KvPoint& point) override;
    void GetScrollbarThickness(int* vertical, int* horizontal) override;
    int LayoutFindBar(CLayoutHelper* layout) override;
    bool IsTextTruncated(KvReportCtrlItem* item, int column, KvRect* rect) override;
    bool CanStartLasso(const KvPoint& point) override;
    bool ShowsColumns() override;
    int MeasureCellWidth(int column, KvReportCtrlItem* item, IKvFont* font) override;
    // The cursor of a cell that asks for one (a link), else the report's.
    int GetCursor(KvPoint* point) override;

    // The cell under a point (window coordinates) described, with the point.
    bool GetCellInfoAt(const KvPoint& point, KvListCellInfo& info);
    // How many rows the virtual mode has rebuilt (for callers that check the cost).
    int GetRebuildCount() const { return m_rebuildCount; }

    bool tileMode = false;
    int tileWidth = 0;
    int tileHeight = 0;
    int tileHorizontalGap = 0;
    int tileVerticalGap = 0;
    bool plainSelection = false;
    KvOwnedPtrMap<int, int, IKvImage, true> images;
    bool imagesChanged = true;
    int checkBoxMode = 0;

private:
    friend class KvListReportCtrlItem;
    CBlockDataContainer m_itemStore;
    bool m_virtualMode = false;
    int m_rebuildCount = 0;
};
