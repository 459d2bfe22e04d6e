/*
 * Searches for suggestions on worker threads and shows them in a popup by an anchor window. Show
 * stops running searches, hands the text to the categories and fills the popup; StartSearch
 * answers from the cache or starts the thread, whose Run calls Search, publishes the pending
 * results and posts a message that leads to a refill. Pending results belong to the thread until
 * they are published; the shown results, the done flag and the cache are guarded by the category's
 * lock. A thread must be stopped before its search state is changed, and not while that lock is
 * held.
 */
#include "ui/edit/KvSuggestion.h"

#include "core/CStringHelper.h"
#include "runtime/KvLog.h"
#include "system/KvSharedTools.h"
#include "ui/edit/KvSuggestionWnd.h"
#include "ui/menus/KvMessageBoxHelper.h"
#include "ui/menus/KvWaitMessage.h"
#include "system/IKvSkinning.h"
#include "ui/window/KvMonitor.h"
#include "ui/window/KvWnd.h"
#include "ui/window/KvWndFunctions.h"

#include <cmath>
#include <cwctype>
#include <memory>

namespace {

// One flag for every driver: while a choice is being carried out, Show closes instead of searching
// and CheckAutoClose does nothing.
bool g_choosing = false;

// The tool services' string service, or the built-in one while the tool
// library is not loaded.
CStringHelper* StringService()
{
    CStringHelper* strings = GetStringHelper(true);
    return strings ? strings : CStringHelper::GetCurrent();
}

// Whether the window has the focus itself or through a descendant.
bool HoldsFocus(KvWnd* window)
{
    return window && window->IsWindow() && window->HasFocus(true, false);
}

}  // namespace

// --- results ---------------------------------------------------------------------------------------

int KvSuggestionResultArray::Compare(KvSuggestionResult* const* a, KvSuggestionResult* const* b)
{
    return StringService()->Compare((*a)->text.GetString(), (*b)->text.GetString());
}

void KvSuggestionResultArray::Sort()
{
    // The guard also keeps the last-element pointer below from lying before the array when it is
    // empty.
    if (GetCount() < 2)
        return;
    KvQSort<KvSuggestionResult*> sorter;
    sorter.Sort(this, GetData(), GetData() + GetCount() - 1);
}

void KvSuggestionResultArray::GetTopThree(int indices[3]) const
{
    // Starting from 0 keeps out scores of 0 or less, and the strict comparison lets the earlier
    // result win a tie; unused places stay -1. Scores 0.5, 2, 0.5, 1 give the indices 1, 3, 0.
    float kept[3] = {0, 0, 0};
    indices[0] = indices[1] = indices[2] = -1;
    for (int i = 0; i < GetCount(); ++i)
    {
        const float score = GetAt(i)->score;
        for (int place = 0; place < 3; ++place)
        {
            if (score > kept[place])
            {
                for (int lower = 2; lower > place; --lower)
                {
                    kept[lower] = kept[lower - 1];
                    indices[lower] = indices[lower - 1];
                }
                kept[place] = score;
                indices[place] = i;
                break;
            }
        }
    }
}

// --- category --------------------------------------------------------------------------------------

KvSuggestionCategory::KvSuggestionCategory(KvSuggestion* owner, const KvString& name)
    : KvThread(false, true), owner(owner), name(name)
{
    shownResults = new KvSuggestionResultArray();
    pendingResults = new KvSuggestionResultArray();
}

KvSuggestionCategory::~KvSuggestionCategory()
{
    // The derived part is already gone here, so a class whose Search uses its own members must
    // stop the thread in its own destructor.
    KvThread::Stop(-1);
}

KvByte KvSuggestionCategory::Stop(int timeoutMs)
{
    const KvByte result = KvThread::Stop(timeoutMs);
    KvMutexLock hold(lock);
    // Partial results go only after the thread has been stopped, because Search fills the array
    // without the lock; the next search then starts from nothing.
    if (pendingResults)
    {
        pendingResults->RemoveAll(true);
        pendingResults->truncated = false;
    }
    return result;
}

void KvSuggestionCategory::StartSearch(const KvString& text)
{
    {
        KvMutexLock hold(lock);
        // Decided before searchText is replaced. After "ab", typing "abc" can narrow; after "a" it
        // cannot, as a one-letter search looks just at the first character and its misses say
        // nothing about longer texts. A truncated list does not count either.
        narrowing = done && SkipNarrowedEmpty() && searchText.GetLength() > 1 && text.StartsWith(searchText) &&
                    shownResults ? !shownResults->truncated : false;
    }
    // Outside the lock: Run needs it to publish, so waiting for the thread with it held could
    // block both.
    Stop(-1);
    KvMutexLock hold(lock);
    done = false;
    searchText = text;
    words.RemoveAll(false);
    if (!text.IsEmpty())
        words.Split(text.GetString(), L" ");
    singleCharKey = 0;
    // Set for "A" to the code of "a", 97, and left 0 for "ab" or "a b", which are matched as
    // words.
    if (words.GetCount() == 1 && words.GetAt(0).GetLength() == 1)
        singleCharKey = int(towlower(words.GetAt(0).GetAt(0)));
    stringService = StringService();
    findFlags = uint32_t(stringService ? stringService->GetDefaultFlags(CStringHelper::DefaultFindFlags) : 0) | 8;
    if (!text.IsEmpty() || SearchWhenEmpty())
    {
        if (UseCache())
        {
            // A hit shares the cached array and needs no thread, so no message follows; Show fills
            // the popup right after.
            if (KvSuggestionResultsPtr* cached = cache.Lookup(text))
            {
                shownResults = cached->Get();
                done = true;
                return;
            }
        }
        // If "ab" found nothing, "abc" is taken to find nothing either: the empty result is kept
        // and cached under the new text as well.
        if (SkipNarrowedEmpty() && narrowing && shownResults && shownResults->GetCount() == 0)
        {
            done = true;
            CacheResults();
            return;
        }
        // Runs on the caller's thread, the place to copy what Search will read. The lock is still
        // held when the thread starts, so nothing can be published before this method returns.
        PrepareSearch();
        Start(-1, true);
        return;
    }
    // A new array rather than a cleared one, since the old may also be held by the cache.
    shownResults = new KvSuggestionResultArray();
    done = true;
}

bool KvSuggestionCategory::Choose(KvSuggestionResult* result)
{
    bool* choosing = KvSuggestion::GetChoosingFlag();
    // Restoring the saved value instead of false keeps the flag set for an outer choice when
    // choices nest.
    const bool saved = *choosing;
    *choosing = true;
    if (CloseBeforeChoose() && owner)
        owner->Close();
    std::unique_ptr<IKvWaitMessage> wait;
    if (KvMessageBoxHelper* boxes = GetMessageBoxHelper(true))
        wait.reset(boxes->CreateWaitMessage(Translate(L"Loading...").GetString(), 50));
    const bool answer = OnChoose(result);
    wait.reset();
    *choosing = saved;
    return answer;
}

void KvSuggestionCategory::ClearCache()
{
    KvMutexLock hold(lock);
    cache.RemoveAll();
}

KvString KvSuggestionCategory::GetHeaderText(bool searching, int count, bool* italic)
{
    if (italic)
        *italic = false;
    if (searching)
        return GetName() + GetSearchingSuffix();
    if (count != 0)
        return GetName();
    return GetName() + L" (no results)";
}

KvSuggestionResultArray* KvSuggestionCategory::LockResults(bool* searching)
{
    // Stays locked on return: the caller must pair this with UnlockResults and drop the pointer by
    // then, because Run may replace the array.
    lock.Lock();
    if (searching)
        *searching = !done;
    return shownResults.Get();
}

void KvSuggestionCategory::UnlockResults()
{
    lock.Unlock();
}

void KvSuggestionCategory::CacheResults()
{
    // StartSearch and Run call this with the lock already held, so the mutex must let its owner
    // lock it again.
    KvMutexLock hold(lock);
    cache.SetAt(searchText, new KvSuggestionResultsPtr(shownResults));
}

bool KvSuggestionCategory::IsDone()
{
    KvMutexLock hold(lock);
    return done;
}

float KvSuggestionCategory::ScoreText(const wchar_t* text, bool wordStarts)
{
    if (!text || !*text)
        return 0;
    if (singleCharKey)
        return int(towlower(text[0])) == singleCharKey ? 1.0f : 0.0f;
    if (searchText.IsEmpty())
        return 1.0f;
    if (!stringService)
        return 0;
    const int flags = int(findFlags | (wordStarts ? FindWordStartsOnly : 0));
    // Holds the earliest place of any word. Without words it stays at 2147483648, which makes the
    // score of a text of ordinary length negative, so AddResult drops it.
    double first = words.GetCount() ? 2147483647.0 : 2147483648.0;
    for (int i = 0; i < words.GetCount(); ++i)
    {
        const int p = stringService->Find(text, words.GetAt(i).GetString(), flags);
        if (p < 0)
            return 0;
        first = std::min(first, double(p));
    }
    int wholeWords = 0;
    for (int i = 0; i < words.GetCount(); ++i)
    {
        if (stringService->Find(text, words.GetAt(i).GetString(), flags | FindWholeWordsOnly) >= 0)
            ++wholeWords;
    }
    return ScoreMatch(first, wcslen(text), searchText.GetLength(), wholeWords);
}

float KvSuggestionCategory::ScoreMatch(double first, size_t textLength, int searchLength, int wholeWords)
{
    // An early match in a text not much longer than what was typed scores
    // best; each word found whole doubles it.
    const float len = float(std::max<size_t>(textLength, 1));
    const float slen = float(std::max(searchLength, 1));
    // For two characters typed and found at 2 in a text of 8: (1 - 2/8) x (2/8) = 0.1875, or 0.375
    // when found as a whole word.
    float score = (1.0f - float(first) / len) * (slen / len);
    for (int i = 0; i < wholeWords; ++i)
        score *= 2;
    return score;
}

void KvSuggestionCategory::AddResult(const wchar_t* text, bool wordStarts, KvStringCRCUniqueList* seen, int index)
{
    const float score = ScoreText(text, wordStarts);
    if (!(score > 0))
        return;
    if (seen && !seen->Add(text))
        return;
    KvString data;
    data.SetInt(index);
    pendingResults->Add(new KvSuggestionResult(text, score, data));
}

int KvSuggestionCategory::Run()
{
    searchCount.fetch_add(1);
    const bool ok = Search();
    {
        KvMutexLock hold(lock);
        // A stopped or failed search leaves the old results shown and done false.
        if (ok && !GetStopFlag())
        {
            shownResults = pendingResults.Get();
            // The published array now belongs to the readers and the cache, so the thread's next
            // one must be new.
            pendingResults = new KvSuggestionResultArray();
            CacheResults();
            done = true;
        }
    }
    PostToMainThread(MessageSearched, ok ? 1 : 0);
    return 1;
}

int KvSuggestionCategory::OnMainThreadMessage(KvWParam wparam, KvLParam /*lparam*/)
{
    if (wparam == MessageSearched && owner)
        owner->RequestRefill();
    return 1;
}

// --- driver ----------------------------------------------------------------------------------------

KvSuggestion::KvSuggestion() = default;

KvSuggestion::~KvSuggestion()
{
    StopCategories(true, true, true);
    DestroyPopup();
}

bool* KvSuggestion::GetChoosingFlag()
{
    return &g_choosing;
}

void KvSuggestion::CreateCategories()
{
    categories.RemoveAll(true);
}

KvRect KvSuggestion::GetAnchorRect()
{
    return anchor.IsValid() ? anchor->GetWindowRect() : KvRect();
}

bool KvSuggestion::Show(const KvString& text, const KvWndPtr& anchorWindow)
{
    // Left until Show because a constructor's virtual call would not reach a derived
    // CreateCategories.
    if (categoriesPending)
    {
        categoriesPending = false;
        CreateCategories();
    }
    // Kept even when nothing is searched: the driver always knows the
    // anchor's last value.
    searchText = text;
    anchor = anchorWindow;
    if (g_choosing)
        return Close();
    // Caches stay, so going back to an earlier text can be answered without a search.
    StopCategories(false, false, false);
    if (!CanShow(text))
        return Close();
    bool searchesEmpty = false;
    for (int i = 0; i < categories.GetCount(); ++i)
        searchesEmpty = searchesEmpty || categories.GetAt(i)->SearchWhenEmpty();
    if ((text.IsEmpty() && !searchesEmpty) || categories.GetCount() == 0)
        return Close();
    if (!popup && !CreatePopup())
        return true;
    const int expanded = GetExpandedCategory();
    for (int i = 0; i < categories.GetCount(); ++i)
    {
        // With a category expanded, only that one searches; the others keep their last results.
        if (expanded == -1 || expanded == i)
            categories.GetAt(i)->StartSearch(text);
    }
    FillAndPositionWindow();
    return true;
}

bool KvSuggestion::CreatePopup()
{
    std::unique_ptr<KvSuggestionWnd> made(new KvSuggestionWnd(this));
    IKvSkinning* skin = GetSkinning(false);
    const bool flag = skin ? skin->GetCreationFlag() : false;
    if (skin)
        skin->SetCreationFlag(false);
    SystemWindowParams params;
    params.window = made.get();
    params.exStyle = KvSuggestionWnd::ExStyle;
    params.className = KvSuggestionWnd::ClassName;
    params.style = KvSuggestionWnd::Style;
    const bool created = CreateSystemWindow(params);
    if (skin)
        skin->SetCreationFlag(flag);
    // The local pointer still owns the window object, so a failure deletes it and popup stays
    // null.
    if (!created)
        return false;
    popup = made.release();
    return true;
}

void KvSuggestion::DestroyPopup()
{
    KvSuggestionWnd* gone = popup;
    // Cleared before the window goes, so code reached from DestroyWindow finds no popup.
    popup = nullptr;
    if (!gone)
        return;
    if (gone->IsWindow())
        gone->DestroyWindow();
    delete gone;
}

bool KvSuggestion::Close()
{
    // Stops a second Close that arrives while threads or the popup are being torn down.
    if (closing)
        return true;
    closing = true;
    StopCategories(false, true, true);
    DestroyPopup();
    keepOpenRect = KvRect();
    lastCursor = KvPoint();
    closing = false;
    return true;
}

void KvSuggestion::StopCategories(bool deleteCategories, bool clearCaches, bool reset)
{
    CLogScope scope(KV_LOG_GENERAL, L"KvSuggestion::StopCategories");
    // Every flag first, so that the threads wind down side by side.
    for (int i = 0; i < categories.GetCount(); ++i)
        categories.GetAt(i)->SetStopFlag(true);
    for (int i = 0; i < categories.GetCount(); ++i)
        categories.GetAt(i)->Stop(-1);
    // After the threads have stopped, since a finishing Run adds to the cache.
    for (int i = 0; clearCaches && i < categories.GetCount(); ++i)
        categories.GetAt(i)->ClearCache();
    for (int i = 0; reset && i < categories.GetCount(); ++i)
        categories.GetAt(i)->Reset();
    if (deleteCategories)
        categories.RemoveAll(true);
}

void KvSuggestion::FillAndPositionWindow()
{
    CLogScope scope(KV_LOG_GENERAL, L"KvSuggestion::FillAndPositionWindow");
    if (!popup || !popup->IsWindow())
        return;
    bool hasContent = true;
    popup->FillList(&hasContent);
    if (!hasContent)
    {
        // Hidden, not destroyed: a later refill may bring content.
        popup->ShowWindow(KV_SW_HIDE);
        return;
    }
    KvSuggestionReportCtrl* list = popup->GetList();
    const int ideal = list ? list->GetIdealSize(nullptr).cy : 0;
    const int h = std::max<int>(MinHeight, std::min<int>(MaxHeight, ideal + 16));
    const KvRect anchorRect = GetAnchorRect();
    const int w = anchorRect.Width() + ExtraWidth;
    KvMonitor monitor;
    monitor.SelectMonitorFromRect(anchorRect, KV_MONITOR_DEFAULTTONEAREST);
    const KvRect fitted = monitor.FitRect(anchorRect, KvSize(w, h));
    // Override-redirect windows are stacked by us alone: raised at every
    // show and refill so that the popup stays above its field.
    KvWndPtr self(popup);
    popup->SetWindowPos(fitted.left, fitted.top, fitted.right, fitted.bottom,
                        KV_SWP_NOACTIVATE | KV_SWP_SHOWWINDOW | KvBasicWnd::PosAbove, &self);
    KvRect keep;
    keep.Union(anchorRect, fitted);
    // CheckAutoClose measures against this area and the cursor position of this moment, so each
    // refill starts the measuring afresh.
    keep.Inflate(KeepOpenMargin, KeepOpenMargin);
    keepOpenRect = keep;
    lastCursor = ::GetCursorPos();
}

bool KvSuggestion::IsVisible() const
{
    return popup && popup->IsWindow() && popup->IsWindowVisible(false, false);
}

bool KvSuggestion::PopupHasFocus() const
{
    return popup && HoldsFocus(popup);
}

bool KvSuggestion::WantsKey(int virtualKey) const
{
    if (!IsVisible())
        return false;
    switch (virtualKey)
    {
    case 37:
    case 38:
    case 39:
    case 40:
    case 13:
        return true;
    case 9:
        return popup->GetList() && popup->GetList()->GetSelectedItem(false) != nullptr;
    default:
        return false;
    }
}

bool KvSuggestion::HandleKey(int virtualKey)
{
    if (!IsVisible())
        return false;
    KvSuggestionReportCtrl* list = popup->GetList();
    if (!list)
        return false;
    const bool shift = IsKeyDown(16);
    const bool ctrl = IsKeyDown(17);
    auto navigate = [list](int key) {
        // Moving the selection must not open categories, so auto-expansion is off during the key
        // and its earlier setting is put back.
        const bool expand = list->GetAutoExpandOnSelect();
        list->SetAutoExpandOnSelect(false);
        list->HandleKey(key, false);
        list->SetAutoExpandOnSelect(expand);
    };
    switch (virtualKey)
    {
    case 33:
    case 34:
    case 38:
    case 40:
    {
        if (shift || ctrl)
            return false;
        KvReportCtrlItem* sel = list->GetSelectedItem(false);
        if (sel)
        {
            KvReportCtrlItem* first = list->GetNextItem(nullptr, false, false, 0);
            while (first && first->HasFlag(KvReportItemFlags::Unselectable))
                first = list->GetNextItem(first, false, false, 0);
            KvReportCtrlItem* last = list->GetLastItem(false);
            if (virtualKey == 38 && sel == first)
            {
                Close();
                return true;
            }
            if (virtualKey == 40 && sel == last)
            {
                // On the last row, children that are still folded in are opened first. Otherwise
                // the popup closes, but only when the list is not scrolled; the key is consumed
                // either way.
                if (!sel->IsExpandedFlag() && sel->GetChildCount() > 0)
                    list->ExpandItem(sel, 1, false);
                else if (list->GetScrollY() <= 0)
                    Close();
                return true;
            }
        }
        navigate(virtualKey);
        return true;
    }
    case 9:
        // With no selection, key 40 is sent to pick one; if that fails, ActivateSelection closes
        // the popup.
        if (!list->GetSelectedItem(false))
            navigate(40);
        return ActivateSelection(true);
    case 13:
        if (shift)
            list->SelectTopItem(true);
        return ActivateSelection(true);
    case 27:
        if (popup->IsWindow() && GetExpandedCategory() != -1)
        {
            StopCategories(false, false, true);
            // Copies, because Show assigns to searchText and anchor while reading its arguments.
            const KvString text = searchText;
            const KvWndPtr to = anchor;
            Show(text, to);
        }
        else
        {
            Close();
        }
        return !shift;
    default:
        return false;
    }
}

bool KvSuggestion::CheckAutoClose()
{
    if (!popup || g_choosing)
        return false;
    const KvPoint p = ::GetCursorPos();
    const bool inside = p.x >= keepOpenRect.left && p.y >= keepOpenRect.top && p.x < keepOpenRect.right &&
                        p.y < keepOpenRect.bottom;
    const double dx = double(p.x) - lastCursor.x;
    const double dy = double(p.y) - lastCursor.y;
    // A cursor outside closes the popup only after it has also travelled more than KeepOpenMargin
    // since the last fill, so a resting mouse does not interfere with typing.
    if (!inside && std::sqrt(dx * dx + dy * dy) > KeepOpenMargin)
    {
        Close();
        return true;
    }
    if (HoldsFocus(popup) || HoldsFocus(anchor.Get()))
        return false;
    Close();
    return true;
}

bool KvSuggestion::ActivateSelection(bool closeWhenNothingSelected)
{
    KvSuggestionReportCtrl* list = popup ? popup->GetList() : nullptr;
    KvReportCtrlItem* sel = list ? list->GetSelectedItem(false) : nullptr;
    if (!sel)
    {
        if (closeWhenNothingSelected)
            Close();
        return false;
    }
    if (sel->GetChildCount() > 0)
        list->ToggleExpand(sel, false);
    else
        list->ChooseItem(sel);
    return true;
}

int KvSuggestion::GetExpandedCategory()
{
    for (int i = 0; i < categories.GetCount(); ++i)
    {
        if (categories.GetAt(i)->IsExpanded())
            return i;
    }
    return -1;
}

void KvSuggestion::RequestRefill()
{
    if (popup && popup->IsWindow())
        popup->SetTimer(TimerRefill, RefillMs);
}
