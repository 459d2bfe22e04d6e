// Construction, the default answers of the virtual surface, the options,
// the text storage and the deletion notice.
#include "ui/report/KvReportCtrlData.h"

#include "core/CStringHelper.h"
#include "ui/report/KvTreeReportCtrlItem.h"

#include <new>
#include <utility>

namespace {

// Text mode 0: the texts of one item by column, in one record of the node
// pool (no heap block of its own to free when the row goes): a header and
// `capacity` entries, `count` of them in use, in no particular order.
struct KvReportTextRecord
{
    // Entries 0 to count - 1 are constructed objects; those from count up to capacity are raw
    // memory and must be neither read nor destroyed.
    int count;
    int capacity;
};
struct KvReportTextEntry
{
    // A column occurs at most once in a record, because SetItemText looks for its entry before it
    // adds one.
    int column;
    KvString text;
};
static_assert(sizeof(KvReportTextRecord) % alignof(KvReportTextEntry) == 0, "entries follow the header");

KvReportTextEntry* Entries(KvReportTextRecord* record)
{
    // The entries start straight after the header, which is aligned for them as long as the record
    // itself is.
    return reinterpret_cast<KvReportTextEntry*>(record + 1);
}
constexpr size_t RecordBytes(int capacity)
{
    return sizeof(KvReportTextRecord) + size_t(capacity) * sizeof(KvReportTextEntry);
}
// A plain scan, as the entries are unsorted. The pointer it gives holds only until the record
// grows or an entry is removed, since both move entries.
KvReportTextEntry* FindEntry(KvReportTextRecord* record, int column)
{
    KvReportTextEntry* entries = Entries(record);
    for (int i = 0; i < record->count; ++i)
    {
        if (entries[i].column == column)
            return &entries[i];
    }
    return nullptr;
}

// A stored row and the room for its first text after it.
constexpr size_t kInlineTextBytes = RecordBytes(1);
// CreateItem allocates this size and FreeStoredItem gives the same size back; the two must stay
// equal.
constexpr size_t kStoredItemBytes = sizeof(KvTreeReportCtrlItem) + kInlineTextBytes;
static_assert(sizeof(KvTreeReportCtrlItem) % alignof(KvReportTextEntry) == 0, "the room is aligned");
static_assert(kInlineTextBytes >= sizeof(KvString), "the room holds a single text too");

}  // namespace

KvReportCtrlData::KvReportCtrlData()
{
    // The root comes from the ordinary heap and not from m_itemStore, so it is released with
    // delete and m_storedItems does not count it.
    m_root = new KvReportCtrlInternalRootItem(this);
}

KvReportCtrlData::~KvReportCtrlData()
{
    // The layers above are gone already: nothing may be told any more.
    m_deletingAll = true;
    // The tree goes while the pools still exist, because rows made by CreateItem lie in
    // m_itemStore and their larger text records in m_nodePool.
    delete m_root;
    m_root = nullptr;
    // FreeItemText only queues texts, so a last batch of up to 64 may still be waiting here.
    ReleaseTexts();
    m_liveItems.RemoveAll();
    m_textPool.RemoveAll();
    m_nodePool.RemoveAll();
}

CStringHelper* KvReportCtrlData::Helper()
{
    return CStringHelper::GetCurrent();
}

// --- default answers ---------------------------------------------------------------

void KvReportCtrlData::MarkChanged(uint32_t flags)
{
    m_changeFlags |= flags;
}

void KvReportCtrlData::RecalcLayout(bool force)
{
    (void)force;
}

void KvReportCtrlData::GetVisibleRows(int* count, int* firstRow, int* lastRow)
{
    // Each of the three pointers may be null when the caller does not want that value.
    for (int* p : {count, firstRow, lastRow})
    {
        if (p)
            *p = 0;
    }
}

KvSize KvReportCtrlData::GetContentSize(bool withFooter)
{
    (void)withFooter;
    return KvSize(0, 0);
}

bool KvReportCtrlData::EnsureVisible(KvReportCtrlItem* item, bool showChildren, int mode, int margin)
{
    (void)item;
    (void)showChildren;
    (void)mode;
    (void)margin;
    return true;
}

KvReportCtrlItem* KvReportCtrlData::GetItemByIndex(int index)
{
    (void)index;
    return nullptr;
}

int KvReportCtrlData::GetItemIndex(KvReportCtrlItem* item)
{
    (void)item;
    return -1;
}

// The option setters only store the value: they raise no change flag and do not revisit existing
// items. Turning single selection on, for example, leaves several selected items as they are.
bool KvReportCtrlData::GetSingleSelection() { return m_singleSelection; }
void KvReportCtrlData::SetSingleSelection(bool on) { m_singleSelection = on; }
bool KvReportCtrlData::GetAutoCollapse() { return m_autoCollapse; }
void KvReportCtrlData::SetAutoCollapse(bool on) { m_autoCollapse = on; }
bool KvReportCtrlData::GetAutoExpandOnSelect() { return m_autoExpandOnSelect; }
void KvReportCtrlData::SetAutoExpandOnSelect(bool on) { m_autoExpandOnSelect = on; }
bool KvReportCtrlData::GetHorizontalNavigation() { return m_horizontalNavigation; }
void KvReportCtrlData::SetHorizontalNavigation(bool on) { m_horizontalNavigation = on; }
bool KvReportCtrlData::GetHasCheckboxes() { return m_hasCheckboxes; }
void KvReportCtrlData::SetHasCheckboxes(bool on) { m_hasCheckboxes = on; }
bool KvReportCtrlData::GetPropagateChecks() { return m_propagateChecks; }
void KvReportCtrlData::SetPropagateChecks(bool on) { m_propagateChecks = on; }
bool KvReportCtrlData::GetSelectNextAfterDelete() { return m_selectNextAfterDelete; }
void KvReportCtrlData::SetSelectNextAfterDelete(bool on) { m_selectNextAfterDelete = on; }
bool KvReportCtrlData::GetSeparateFocus() { return m_separateFocus; }
void KvReportCtrlData::SetSeparateFocus(bool on) { m_separateFocus = on; }
bool KvReportCtrlData::GetTypeAheadExpands() { return m_typeAheadExpands; }
void KvReportCtrlData::SetTypeAheadExpands(bool on) { m_typeAheadExpands = on; }
bool KvReportCtrlData::GetSelectOnCheck() { return m_selectOnCheck; }
void KvReportCtrlData::SetSelectOnCheck(bool on) { m_selectOnCheck = on; }

int KvReportCtrlData::GetRowHeight()
{
    // Goes through the virtual GetTextHeight, so a layer that overrides only the text height moves
    // the row height too; the default is 16 + 3 = 19.
    return GetTextHeight() + 3;
}

IKvFont* KvReportCtrlData::GetMeasureFont()
{
    return nullptr;
}

int KvReportCtrlData::GetTextHeight()
{
    return kDefaultTextHeight;
}

int KvReportCtrlData::GetAverageCharWidth()
{
    return kDefaultAverageCharWidth;
}

KvWnd* KvReportCtrlData::GetOwnerWindow()
{
    return nullptr;
}

KvReportCtrlItem* KvReportCtrlData::CreateItem(KvReportCtrlItem* parent)
{
    (void)parent;
    // The rows side by side in the store: deleting many of them walks
    // memory in order instead of freeing scattered heap blocks.
    void* memory = m_itemStore.Allocate(kStoredItemBytes);
    // Gives null when the store has no memory, so callers must check the result before using the
    // row.
    if (!memory)
        return nullptr;
    KvTreeReportCtrlItem* item = new (memory) KvTreeReportCtrlItem(this);
    // This flag promises that kInlineTextBytes of room follow the object, and AllocateText and
    // FreeText compute addresses from it. It may be set only on a row of exactly this class made
    // in this store.
    item->m_inItemStore = true;
    ++m_storedItems;
    return item;
}

void KvReportCtrlData::FreeStoredItem(void* memory)
{
    // The size must be the one CreateItem asked for. The row's inline text room is part of the
    // block and goes with it.
    m_itemStore.Free(memory, kStoredItemBytes);
    --m_storedItems;
}

void* KvReportCtrlData::AllocateText(KvReportCtrlItem* item, size_t bytes)
{
    // A stored row's first texts sit right after it, so that deleting it
    // finds them on the lines it reads anyway.
    if (item->m_inItemStore && bytes <= kInlineTextBytes)
    {
        void* room = reinterpret_cast<char*>(item) + sizeof(KvTreeReportCtrlItem);
        // The room counts as taken while m_textStorage points to it, so a caller still holding
        // texts there never gets the same bytes again.
        if (item->m_textStorage != reinterpret_cast<uintptr_t>(room))
            return room;
    }
    void* memory = m_nodePool.Allocate(bytes);
    // Only pool memory is counted; FreeText skips the inline room in the same way, which keeps
    // m_textRecords balanced.
    if (memory)
        ++m_textRecords;
    return memory;
}

// Takes the size that was passed to AllocateText for this memory. For the inline room nothing is
// done, as the row can use it again later.
void KvReportCtrlData::FreeText(KvReportCtrlItem* item, void* memory, size_t bytes)
{
    if (item->m_inItemStore && memory == reinterpret_cast<char*>(item) + sizeof(KvTreeReportCtrlItem))
        return;
    m_nodePool.Free(memory, bytes);
    --m_textRecords;
}

bool KvReportCtrlData::OnItemExpanding(KvReportCtrlItem* item, bool expand)
{
    (void)item;
    (void)expand;
    return true;
}

bool KvReportCtrlData::CanExpandItem(KvReportCtrlItem* item, bool expand)
{
    (void)item;
    (void)expand;
    return true;
}

bool KvReportCtrlData::OnItemExpanded(KvReportCtrlItem* item, bool expand)
{
    (void)item;
    (void)expand;
    return true;
}

bool KvReportCtrlData::CanSelectItem(KvReportCtrlItem* item, bool select, int notifyFlags)
{
    (void)item;
    (void)select;
    (void)notifyFlags;
    return true;
}

bool KvReportCtrlData::OnContextMenu(const KvReportItemArray& items, const KvPoint& screenPoint)
{
    (void)items;
    (void)screenPoint;
    return true;
}

bool KvReportCtrlData::OnFocusItemDeleted()
{
    return true;
}

bool KvReportCtrlData::OnAllItemsDeleted()
{
    return true;
}

bool KvReportCtrlData::IsNavigable(KvReportCtrlItem* item, int mode)
{
    (void)mode;
    // An item without a rectangle is refused, so before a layout has placed any items there is
    // nothing to navigate to.
    return item && !item->HasFlag(KvReportItemFlags::Unselectable | KvReportItemFlags::Hidden) &&
           !item->rect.IsEmpty();
}

bool KvReportCtrlData::CanAutoExpand(KvReportCtrlItem* item)
{
    (void)item;
    return true;
}

bool KvReportCtrlData::OnScrollChanged()
{
    return true;
}

bool KvReportCtrlData::ReservedSlot54()
{
    return true;
}

bool KvReportCtrlData::OnSelectionChanged()
{
    return true;
}

bool KvReportCtrlData::MatchesSearchText(const wchar_t* text, KvReportCtrlItem* item)
{
    if (!item)
        return false;
    KvString own;
    item->GetText(own, 0);
    return Helper()->StartsWithText(own, text);
}

bool KvReportCtrlData::OnChangesConsumed()
{
    return true;
}

// --- deletion notice ------------------------------------------------------------------

void KvReportCtrlData::OnItemDeleted(KvReportCtrlItem* item)
{
    // While everything is deleted at once this notice changes nothing: counters, links and the
    // kept references stay as they are, and the code that set m_deletingAll has to deal with them.
    if (m_deletingAll || !item)
        return;
    // Remove succeeds only for an item that was linked, so deleting one that never joined the tree
    // does not lower the count.
    if (m_liveItems.Remove(item))
    {
        --m_itemCount;
        // Tests whether the item was counted, not its present flags, so the unselectable count
        // falls only by what was added for this item.
        if (item->m_countedUnselectable)
            --m_unselectableCount;
        item->m_countedUnselectable = false;
        MarkChanged(KvReportChangeFlags::ItemsRemoved);
    }
    if (item == m_focusItem)
    {
        // The hook runs before the reference is cleared, so an override can still ask GetFocusItem
        // which item is going.
        OnFocusItemDeleted();
        m_focusItem = nullptr;
    }
    if (item == m_currentItem)
        m_currentItem = nullptr;
    if (item == m_anchorItem)
        m_anchorItem = nullptr;
    if (item == m_rangeEndItem)
        m_rangeEndItem = nullptr;
    // The neighbours are joined to each other: with A, B, C in a row, deleting B leaves A and C
    // linked. The item's own links are cleared only after both have been used.
    if (item->m_prevSibling)
        item->m_prevSibling->m_nextSibling = item->m_nextSibling;
    if (item->m_nextSibling)
        item->m_nextSibling->m_prevSibling = item->m_prevSibling;
    item->m_prevSibling = item->m_nextSibling = nullptr;
    // An item deleted on its own (not through its parent) still sits in
    // the parent's children.
    RemoveFromParentArray(item);
}

void KvReportCtrlData::RemoveFromParentArray(KvReportCtrlItem* item)
{
    KvReportCtrlItem* parent = item->m_parent;
    item->m_parent = nullptr;
    // The search hint is a local one starting at 0, so a single removal leaves m_deleteSlotHint
    // untouched.
    int hint = 0;
    if (parent)
        parent->TakeOutChild(item, &hint);
}

// --- texts ----------------------------------------------------------------------------

bool KvReportCtrlData::GetItemText(KvReportCtrlItem* item, int column, KvString& text) const
{
    // Emptied first, so every path that finds nothing leaves an empty string and not the caller's
    // old text.
    text.Empty();
    if (!item || !item->m_textStorage)
        return false;
    switch (m_textMode)
    {
    case TextMap:
        if (const KvReportTextEntry* found =
                FindEntry(reinterpret_cast<KvReportTextRecord*>(item->m_textStorage), column))
            text = found->text;
        break;
    case TextSingle:
        if (column == 0)
            text = *reinterpret_cast<const KvString*>(item->m_textStorage);
        break;
    case TextPooled:
        // The storage holds the pool index plus one, because 0 means no text: the first pooled
        // text is stored as 1 and read with GetAt(0). Numbers beyond the pool's count are ignored.
        if (column == 0 && item->m_textStorage <= uintptr_t(m_textPool.GetCount()))
            text = m_textPool.GetAt(int(item->m_textStorage - 1));
        break;
    }
    return !text.IsEmpty();
}

// A null or empty text removes the stored one. Paths that break reach MarkChanged at the end;
// those that return, such as a column the mode can't store or memory running out, leave both the
// item and the change flags alone.
void KvReportCtrlData::SetItemText(KvReportCtrlItem* item, int column, const wchar_t* text)
{
    if (!item)
        return;
    const bool empty = !text || !*text;
    switch (m_textMode)
    {
    case TextMap:
    {
        KvReportTextRecord* record = reinterpret_cast<KvReportTextRecord*>(item->m_textStorage);
        KvReportTextEntry* entry = record ? FindEntry(record, column) : nullptr;
        if (empty)
        {
            if (!entry)
                return;
            // The last entry takes the removed one's place.
            KvReportTextEntry* last = Entries(record) + record->count - 1;
            // The removed text is handed over before its place is overwritten. Removing column 0
            // from entries for columns 0, 2, 5 leaves 5, 2, which is why no code may rely on their
            // order.
            ReleaseText(entry->text);
            if (entry != last)
            {
                entry->column = last->column;
                entry->text = std::move(last->text);
            }
            // Entries are built by placement new, so each one needs its destructor called by hand.
            // After the move the last slot is only a spare object.
            last->~KvReportTextEntry();
            // With no entries left FreeItemText destroys none, but it gives the record back and
            // sets the storage to 0, the mark for no text.
            if (--record->count == 0)
                FreeItemText(item);
            break;
        }
        if (entry)
        {
            entry->text = text;
            break;
        }
        if (!record || record->count == record->capacity)
        {
            // Capacity runs 1, 2, 4, 8 and so on. The first record of a stored row fits the room
            // behind it; the second text moves both to the node pool.
            const int capacity = record ? record->capacity * 2 : 1;
            void* memory = AllocateText(item, RecordBytes(capacity));
            // Nothing has been moved yet, so on failure the old record and its texts remain valid.
            if (!memory)
                return;
            KvReportTextRecord* grown = new (memory) KvReportTextRecord{0, capacity};
            if (record)
            {
                for (int i = 0; i < record->count; ++i)
                {
                    KvReportTextEntry& from = Entries(record)[i];
                    // Each entry is moved and then destroyed in the old record, because freeing
                    // that record returns only raw bytes.
                    new (Entries(grown) + i) KvReportTextEntry{from.column, std::move(from.text)};
                    from.~KvReportTextEntry();
                }
                grown->count = record->count;
                // Uses the old record's capacity, since the size must match its allocation. If the
                // old record was the inline room, this call does nothing.
                FreeText(item, record, RecordBytes(record->capacity));
            }
            record = grown;
            // The item must point to the new record before the function ends, because the old one
            // has been freed.
            item->m_textStorage = reinterpret_cast<uintptr_t>(record);
        }
        new (Entries(record) + record->count) KvReportTextEntry{column, KvString(text)};
        ++record->count;
        break;
    }
    case TextSingle:
    {
        if (column != 0)
            return;
        if (empty)
        {
            // Does nothing when there is no text, yet ContentChanged is still raised below.
            FreeItemText(item);
            break;
        }
        KvString* own = reinterpret_cast<KvString*>(item->m_textStorage);
        if (!own)
        {
            void* memory = AllocateText(item, sizeof(KvString));
            if (!memory)
                return;
            // The object is built only for the first text; later calls assign to the same
            // KvString.
            own = new (memory) KvString();
            item->m_textStorage = reinterpret_cast<uintptr_t>(own);
        }
        *own = text;
        break;
    }
    case TextPooled:
        if (column != 0)
            return;
        if (empty)
        {
            item->m_textStorage = 0;
            break;
        }
        {
            // A text is always appended, never replaced: setting an item's text three times adds
            // three pool entries, and the item refers to the last.
            const int index = m_textPool.Add(text);
            if (index < 0)
                return;
            item->m_textStorage = uintptr_t(index) + 1;
        }
        break;
    }
    MarkChanged(KvReportChangeFlags::ContentChanged);
}

// Reads m_textStorage according to the current mode, so it must run before the mode changes. It
// raises no change flag itself.
void KvReportCtrlData::FreeItemText(KvReportCtrlItem* item)
{
    if (!item || !item->m_textStorage)
        return;
    switch (m_textMode)
    {
    case TextMap:
    {
        KvReportTextRecord* record = reinterpret_cast<KvReportTextRecord*>(item->m_textStorage);
        for (int i = 0; i < record->count; ++i)
        {
            // The string is moved into the waiting batch first, so the destructor below has no
            // text block left to free.
            ReleaseText(Entries(record)[i].text);
            Entries(record)[i].~KvReportTextEntry();
        }
        FreeText(item, record, RecordBytes(record->capacity));
        break;
    }
    case TextSingle:
    {
        KvString* own = reinterpret_cast<KvString*>(item->m_textStorage);
        ReleaseText(*own);
        own->~KvString();
        FreeText(item, own, sizeof(KvString));
        break;
    }
    default:
        // Pooled texts stay until everything is deleted.
        break;
    }
    // Marks the item as having no text, so a second call returns at once and cannot free the
    // storage twice.
    item->m_textStorage = 0;
}

void KvReportCtrlData::ReleaseText(KvString& text)
{
    // The text block's header is cold when many rows go one after another:
    // it is fetched now and the block freed with a batch of others, so that
    // the fetches overlap instead of each deletion waiting for its own.
    const char* header = reinterpret_cast<const char*>(text.GetString()) - sizeof(KvStringHeader);
    // A prefetch is only a hint and does not change the text; the 1 announces a coming write.
    __builtin_prefetch(header, 1);
    // The full batch is emptied before the new text is stored: the 65th text frees the first 64
    // and then takes slot 0.
    if (m_releasingCount == kReleaseBatch)
        ReleaseTexts();
    m_releasing[m_releasingCount++] = std::move(text);
}

void KvReportCtrlData::ReleaseTexts()
{
    // The headers were fetched as the texts came; the block ends (where
    // the heap looks at the next block) are fetched for all before any is freed.
    for (int i = 0; i < m_releasingCount; ++i)
    {
        const KvStringHeader* header = reinterpret_cast<const KvStringHeader*>(m_releasing[i].GetString()) - 1;
        __builtin_prefetch(reinterpret_cast<const char*>(header + 1) + (header->capacity + 1) * sizeof(wchar_t) + 8, 1);
    }
    // A separate loop, because freeing inside the first one would begin before the later fetches
    // had been issued.
    for (int i = 0; i < m_releasingCount; ++i)
        m_releasing[i].Empty();
    m_releasingCount = 0;
}

KvString KvReportCtrlData::GetItemTextString(KvReportCtrlItem* item, int column)
{
    KvString text;
    if (item)
        item->GetText(text, column);
    return text;
}

void KvReportCtrlData::SetItemTextString(KvReportCtrlItem* item, int column, const wchar_t* text)
{
    if (item)
        item->SetText(text, column);
}

KvString KvReportCtrlData::GetItemTextByIndex(int index, int column)
{
    // On its own the data has no display indexes, as GetItemByIndex answers null here, and the
    // result is then an empty string.
    return GetItemTextString(GetItemByIndex(index), column);
}

bool KvReportCtrlData::SetItemTextByIndex(int index, int column, const wchar_t* text)
{
    KvReportCtrlItem* item = GetItemByIndex(index);
    if (!item)
        return false;
    item->SetText(text, column);
    return true;
}

KvString KvReportCtrlData::GetSelectedItemText(int column)
{
    return GetItemTextString(GetSelectedItem(false), column);
}

void KvReportCtrlData::SetItemData(KvReportCtrlItem* item, intptr_t value)
{
    // No change flag is raised for the value, unlike for the image below, so setting it does not
    // by itself cause a repaint.
    if (item)
        item->SetItemData(value);
}

void KvReportCtrlData::SetItemImage(KvReportCtrlItem* item, int image)
{
    if (!item)
        return;
    item->SetImage(image);
    MarkChanged(KvReportChangeFlags::ContentChanged);
}

void KvReportCtrlData::SetExpandable(KvReportCtrlItem* item, bool on)
{
    if (!item)
        return;
    item->ModifyFlags(KvReportItemFlags::Expandable, on ? uint32_t(KvReportItemFlags::Expandable) : 0u);
    MarkChanged(KvReportChangeFlags::ExpandableChanged);
}

bool KvReportCtrlData::SetTextMode(int mode)
{
    if (mode < TextMap || mode > TextPooled)
        return false;
    // The items must go while the old mode is still set, because m_textStorage is a record, a
    // string or a pool number depending on it. Switching first would make FreeItemText treat a
    // pool number as an address. Passing the mode already in use empties the report as well.
    DeleteAllItems();
    m_textMode = mode;
    return true;
}
