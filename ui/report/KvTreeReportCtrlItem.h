// The default row of every report (a tree row) and the top-level row
// variants built on it: a header row that is a little taller and can carry
// a skinned background, the same with a picture after its text, and a tall
// tile row with centred text.
#pragma once

#include "ui/report/KvReportCtrlItem.h"

class IKvImage;

class KvTreeReportCtrlItem : public KvReportCtrlItem
{
public:
    // Added to the text width unless asked without it.
    static constexpr int kIdealWidthExtra = 44;

    explicit KvTreeReportCtrlItem(KvReportCtrlData* data);

    // The text width plus 44 (unless withoutExtra), held to 0..640.
    int GetIdealWidth(bool measure, bool withoutExtra) override;

    // 35. Width of the column-0 text: with measure and a font service,
    // measured on one line with the data's measuring font; otherwise the
    // data's average character width x characters x 1.1, rounded half away
    // from zero.
    virtual int GetTextWidth(bool measure);
};

// A top-level header row: 120 % of the row height; with the skin's
// "RootItemBackgound" element of "Tree" (so spelled) an image margin of 8
// and that element as its background (state 2 selected, 1 hot, else 0).
class KvRootReportCtrlItem : public KvTreeReportCtrlItem
{
public:
    explicit KvRootReportCtrlItem(KvReportCtrlData* data);

    int GetHeight() override;
    int GetImageMargin() override;
    bool DrawBackground(KvReportCtrlDraw* control, CGDIBuffer* context, bool selected, int left, int top, int right,
                        int bottom, bool hot, bool dim) override;
};

// A header row with a picture after its text: at 2 pixels after the drawn
// text but not left of x 126, over the row's height, when its width fits
// in the text rectangle. A picture that does not load leaves a plain
// header row.
class KvPostTextImageRootReportCtrlItem : public KvRootReportCtrlItem
{
public:
    static constexpr int kImageGap = 2;
    static constexpr int kImageMinLeft = 126;

    // The picture is loaded from path (a file of the image library).
    KvPostTextImageRootReportCtrlItem(KvReportCtrlData* data, const wchar_t* path);
    ~KvPostTextImageRootReportCtrlItem() override;

    bool DrawText(KvReportCtrlDraw* control, CGDIBuffer* context, const KvRect& textRect, const KvRect& rowRect,
                  IKvFont* font, uint32_t colour) override;

    // Null when the picture did not load.
    IKvImage* GetPicture() const { return m_image; }

private:
    IKvImage* m_image = nullptr;  // owned
};

// A top-level tile: 250 % of the row height, text centred.
class KvMediaRootReportCtrlItem : public KvTreeReportCtrlItem
{
public:
    explicit KvMediaRootReportCtrlItem(KvReportCtrlData* data);

    bool IsTile() override;
    int GetHeight() override;
};
