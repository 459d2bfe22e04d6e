#include "ui/report/KvReportCtrlItem.h"

#include "ui/controls/KvFontDescriptor.h"
#include "ui/report/KvReportCtrlData.h"

#include <algorithm>

KvReportCtrlItem::KvReportCtrlItem(KvReportCtrlData* data) : m_data(data) {}

KvReportCtrlItem::~KvReportCtrlItem()
{
    DeleteAllChildren();
    if (m_data)
    {
        m_data->FreeItemText(this);
        m_data->OnItemDeleted(this);
    }
}

void KvReportCtrlItem::Delete()
{
    delete this;
}

void KvReportCtrlItem::GetText(KvString& text, int column)
{
    if (!m_data || !m_data->GetItemText(this, column, text))
        text.Empty();
}

void KvReportCtrlItem::SetText(const wchar_t* text, int column)
{
    if (m_data)
        m_data->SetItemText(this, column, text);
}

int KvReportCtrlItem::GetIdealWidth(bool measure, bool withoutExtra)
{
    (void)measure;
    (void)withoutExtra;
    return 0;
}

KvReportItemArray* KvReportCtrlItem::GetChildren(bool create, int reserve)
{
    if (!m_children && create)
        m_children = new KvReportItemArray();
    if (m_children && reserve > 0)
        m_children->Reserve(reserve);
    return m_children;
}

KvReportCtrlItem* KvReportCtrlItem::GetChild(int index)
{
    if (!m_children || index < 0 || index >= m_children->GetCount())
        return nullptr;
    return m_children->GetAt(index);
}

int KvReportCtrlItem::GetChildCount()
{
    return m_children ? m_children->GetCount() : 0;
}

bool KvReportCtrlItem::DeleteChild(int index)
{
    if (!m_children || index < 0 || index >= m_children->GetCount())
        return false;
    KvReportCtrlItem* child = m_children->GetAt(index);
    // Out of the array before it goes, so that its deletion notice has no
    // array to search (deleting many rows one by one stays linear per row).
    m_children->RemoveAt(index);
    if (m_children->IsEmpty())
    {
        delete m_children;
        m_children = nullptr;
    }
    if (child)
    {
        child->m_parent = nullptr;
        child->Delete();
    }
    return true;
}

bool KvReportCtrlItem::DeleteAllChildren()
{
    KvReportItemArray* children = m_children;
    m_children = nullptr;
    if (children)
    {
        for (int i = 0; i < children->GetCount(); ++i)
        {
            KvReportCtrlItem* child = children->GetAt(i);
            if (!child)
                continue;
            child->m_parent = nullptr;
            child->Delete();
        }
        delete children;
    }
    return true;
}

bool KvReportCtrlItem::IsTile()
{
    return false;
}

bool KvReportCtrlItem::IsFullRow()
{
    return false;
}

int KvReportCtrlItem::GetHeight()
{
    if (HasFlag(KvReportItemFlags::Hidden) || !m_data)
        return 0;
    return m_data->GetRowHeight();
}

int KvReportCtrlItem::GetSpaceBeforeChildren()
{
    return 0;
}

int KvReportCtrlItem::GetSpaceAfterChildren()
{
    return 0;
}

int KvReportCtrlItem::GetSpaceAfterItem()
{
    return 0;
}

int KvReportCtrlItem::GetTileSpacing()
{
    return 0;
}

int KvReportCtrlItem::GetChildIndent(KvReportCtrlLayout* control)
{
    (void)control;
    return kChildIndent;
}

int KvReportCtrlItem::GetImageMargin()
{
    return 4;
}

int KvReportCtrlItem::GetExpandButtonMargin()
{
    return 1;
}

bool KvReportCtrlItem::SpansChildren()
{
    return false;
}

bool KvReportCtrlItem::HitTest(const KvPoint& point)
{
    return !rect.IsEmpty() && rect.Contains(point);
}

bool KvReportCtrlItem::CanDrawInParallel()
{
    return true;
}

uint32_t KvReportCtrlItem::GetTextColor(KvReportCtrlDraw* control, bool selected, bool hot, bool dimmed)
{
    (void)control;
    (void)selected;
    (void)hot;
    (void)dimmed;
    return 0;
}

void KvReportCtrlItem::ExtendRect(KvRect* target, const KvRect* other)
{
    if (!target || !other)
        return;
    target->left = std::min(target->left, other->left);
    target->top = std::min(target->top, other->top);
    target->right = std::max(target->right, other->right);
    target->bottom = std::max(target->bottom, other->bottom);
}

bool KvReportCtrlItem::Draw(KvReportDrawContext* pass, CGDIBuffer* context)
{
    (void)pass;
    (void)context;
    return false;
}

bool KvReportCtrlItem::DrawBackground(KvReportCtrlDraw* control, CGDIBuffer* context, bool selected, int left,
                                      int top, int right, int bottom, bool hot, bool dim)
{
    (void)control;
    (void)context;
    (void)selected;
    (void)left;
    (void)top;
    (void)right;
    (void)bottom;
    (void)hot;
    (void)dim;
    return false;
}

bool KvReportCtrlItem::DrawText(KvReportCtrlDraw* control, CGDIBuffer* context, const KvRect& textRect,
                                const KvRect& rowRect, IKvFont* font, uint32_t colour)
{
    (void)control;
    (void)context;
    (void)textRect;
    (void)rowRect;
    (void)font;
    (void)colour;
    return false;
}

void KvReportCtrlItem::DrawCheckBox(KvReportCtrlDraw* control, CGDIBuffer* context, int left, int top, int right,
                                    int bottom)
{
    (void)control;
    (void)context;
    (void)left;
    (void)top;
    (void)right;
    (void)bottom;
}

bool KvReportCtrlItem::AdjustFont(KvReportCtrlDraw* control, KvFontDescriptor& font)
{
    (void)control;
    ScaleTopLevelFont(font, 100, 100);
    return true;
}

void KvReportCtrlItem::ScaleTopLevelFont(KvFontDescriptor& font, int heightPercent, int weightPercent)
{
    if (m_data && m_data->GetLevel(this) == 0)
        font.ScaleHeight(heightPercent).ScaleWeight(weightPercent);
}

bool KvReportCtrlItem::GetRects(KvReportCtrlDraw* control, KvRect* row, KvRect* button, KvRect* image,
                                KvRect* text, KvRect* background, KvRect* check)
{
    (void)control;
    for (KvRect* r : {row, button, image, text, background, check})
    {
        if (r)
            r->SetEmpty();
    }
    return false;
}

KvRect KvReportCtrlItem::GetCheckBoxRect(KvReportCtrlDraw* control, CLayoutHelper& layout)
{
    (void)control;
    (void)layout;
    return KvRect();
}

bool KvReportCtrlItem::IsSpecial()
{
    return false;
}

void KvReportCtrlItem::GetImageRect(KvReportCtrlDraw* control, CLayoutHelper& layout, KvRect* image, KvRect* text,
                                    KvRect* button)
{
    (void)control;
    (void)layout;
    (void)button;
    if (image)
        image->SetEmpty();
    if (text)
        text->SetEmpty();
}

KvReportCtrlInternalRootItem::KvReportCtrlInternalRootItem(KvReportCtrlData* data) : KvReportCtrlItem(data)
{
    SetFlags(KvReportItemFlags::Expanded);
}

KvReportCtrlInternalRootItem::~KvReportCtrlInternalRootItem() = default;
