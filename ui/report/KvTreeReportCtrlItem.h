// The default row of every report (a tree row) and the two top-level row
// variants built on it: a header row that is a little taller and can carry
// a skinned background, and a tall tile row with centred text.
#pragma once

#include "ui/report/KvReportCtrlItem.h"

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
// "RootItemBackgound" element of "Tree" (so spelled) an image margin of 8.
class KvRootReportCtrlItem : public KvTreeReportCtrlItem
{
public:
    explicit KvRootReportCtrlItem(KvReportCtrlData* data);

    int GetHeight() override;
    int GetImageMargin() override;
};

// A top-level tile: 250 % of the row height, text centred.
class KvMediaRootReportCtrlItem : public KvTreeReportCtrlItem
{
public:
    explicit KvMediaRootReportCtrlItem(KvReportCtrlData* data);

    bool IsTile() override;
    int GetHeight() override;
};
