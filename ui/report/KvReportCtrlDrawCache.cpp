// The draw items of the rows in view: the factory, the cache kept at each
// change of the scroll position, its budget of spares, the animation tick
// and the cursor a draw item asks for.
#include "ui/report/KvReportCtrlDraw.h"

#include <algorithm>
#include <vector>

bool KvReportCtrlDraw::SetDrawItemFactory(KvReportCtrlDrawItemFactory* factory, bool owned)
{
    ClearDrawCache();
    if (factory != m_factory && m_ownsFactory)
        delete m_factory;
    m_factory = factory;
    m_ownsFactory = owned;
    return m_factory != nullptr;
}

void KvReportCtrlDraw::EnableDrawItems(bool on)
{
    m_drawItemsEnabled = on;
    if (on)
    {
        SetTimer(DrawItemTimer, DrawItemIntervalMs);
        return;
    }
    KillTimer(DrawItemTimer);
    ClearDrawCache();
}

void KvReportCtrlDraw::MarkDrawItemsDirty()
{
    for (KvPosition p = m_drawItems.GetStartPosition(); p;)
    {
        KvReportCtrlDrawItem* item = decltype(m_drawItems)::GetValueAt(p);
        p = m_drawItems.GetNextPosition(p);
        if (item)
            item->SetDirty(true);
    }
}

KvReportCtrlDrawItem* KvReportCtrlDraw::FindDrawItem(KvReportCtrlItem* row)
{
    if (!m_factory || !m_drawItemsEnabled || m_drawItems.GetCount() == 0)
        return nullptr;
    return m_drawItems.Lookup(row);
}

void KvReportCtrlDraw::ClearDrawCache()
{
    m_drawItems.RemoveAll();
    m_spareDrawItems.RemoveAll(true);
    if (m_factory && m_drawItemsEnabled)
    {
        m_lastScrollX = -1;
        m_lastScrollY = -1;
    }
}

void KvReportCtrlDraw::UpdateDrawCache()
{
    ++m_cacheUpdateCount;
    if (!m_factory || !m_drawItemsEnabled)
    {
        ClearDrawCache();
        return;
    }
    m_factory->BeginUpdate();
    int columns = 0, rows = 0, first = 0, last = 0;
    if (!GetGridMetrics(&columns, &rows, &first, &last))
    {
        ClearDrawCache();
        return;
    }

    // Rows that left the view give their draw items to the spares.
    std::vector<KvReportCtrlItem*> gone;
    for (KvPosition p = m_drawItems.GetStartPosition(); p; p = m_drawItems.GetNextPosition(p))
    {
        KvReportCtrlItem* row = decltype(m_drawItems)::GetKeyAt(p);
        const int index = GetItemIndex(row);
        if (index < first || index > last)
            gone.push_back(row);
    }
    for (KvReportCtrlItem* row : gone)
        if (KvReportCtrlDrawItem* item = m_drawItems.Detach(row))
            m_spareDrawItems.Add(item);

    for (int index = first; index <= last; ++index)
    {
        KvReportCtrlItem* row = GetItemByIndex(index);
        if (!row || row->HasFlag(KvReportItemFlags::Unselectable))
            continue;
        KvReportCtrlDrawItem* item = m_drawItems.Lookup(row);
        if (!item)
        {
            if (m_spareDrawItems.GetCount() > 0)
                item = m_spareDrawItems.Detach(0);
            else
                item = m_factory->CreateDrawItem(row);
            if (!item)
                continue;
            m_drawItems.SetAt(row, item);
        }
        item->SetPlacement(GetItemRect(row, true, true, false), row->order);
    }

    // The budget: a page of rows and a little more for every column the
    // layout placed beyond the first (none in an ordinary list).
    const int allowed = (rows * CacheRowsPercent + CacheExtra) * GetMaxColumn() / 100;
    const int held = m_spareDrawItems.GetCount() + m_drawItems.GetCount();
    if (allowed < held && !m_inAnimationTick)
    {
        const int excess = std::min(held - allowed, m_spareDrawItems.GetCount());
        m_spareDrawItems.RemoveAt(0, excess);
    }
    for (int i = 0; i < m_spareDrawItems.GetCount(); ++i)
        m_spareDrawItems.GetAt(i)->SetPlacement(KvRect(), -1);
}

void KvReportCtrlDraw::OnItemDeleted(KvReportCtrlItem* item)
{
    // A deleted row's draw item waits among the spares for another row.
    if (m_drawItems.GetCount() > 0)
    {
        if (KvReportCtrlDrawItem* drawItem = m_drawItems.Detach(item))
        {
            drawItem->SetPlacement(KvRect(), -1);
            m_spareDrawItems.Add(drawItem);
        }
    }
    KvReportCtrlWindowLayout::OnItemDeleted(item);
}

intptr_t KvReportCtrlDraw::OnTimer(unsigned id)
{
    if (id != DrawItemTimer)
        return KvControlWnd::OnTimer(id);
    const int elapsed = int(std::min(m_animationClock.GetElapsed(), double(MaxAnimationStepMs)));
    KvReportDrawContext now;
    ReadPointer(&now);
    m_inAnimationTick = true;
    // A draw item's step may change the cache: the step runs over a copy.
    std::vector<KvReportCtrlDrawItem*> items;
    for (KvPosition p = m_drawItems.GetStartPosition(); p; p = m_drawItems.GetNextPosition(p))
        items.push_back(decltype(m_drawItems)::GetValueAt(p));
    for (KvReportCtrlDrawItem* item : items)
        if (item)
            item->Animate(now.pointer, elapsed, now.pointerInside);
    m_inAnimationTick = false;
    m_animationClock.Start();
    return 0;
}

int KvReportCtrlDraw::GetCursor(KvPoint* point)
{
    if (point)
    {
        KvReportCtrlItem* row = GetItemAtPoint(*point, nullptr, false);
        if (KvReportCtrlDrawItem* item = row ? FindDrawItem(row) : nullptr)
        {
            const int cursor = item->GetCursor(*point);
            if (cursor != 0)
                return cursor;
        }
    }
    return KvControlWnd::GetCursor(point);
}
