// Search-as-you-type suggestions for a text field. A driver (KvSuggestion)
// belongs to one anchor window (an edit field or a combo box); each time the
// anchor's text changes it hands the text to its categories, every one a
// worker thread that searches one kind of result and publishes a
// reference-counted array of scored results. The driver lists them in a
// borderless popup under the anchor (KvSuggestionWnd). Keys pressed in the
// anchor are offered to the driver first, so the arrows move in the list
// while typing goes on in the anchor. Everything but a category's search
// runs on the UI thread.
#pragma once

#include "core/KvArray.h"
#include "core/KvMap.h"
#include "core/KvQSort.h"
#include "core/KvRect.h"
#include "core/KvString.h"
#include "core/KvStringArray.h"
#include "core/KvThread.h"
#include "system/CReferenceCountedObject.h"
#include "ui/window/KvWndPtr.h"

class CStringHelper;
class KvSuggestion;
class KvSuggestionWnd;

// One row a category offers.
class KvSuggestionResult
{
public:
    KvSuggestionResult() = default;
    KvSuggestionResult(const KvString& text, float score, const KvString& data) : text(text), score(score), data(data)
    {
    }
    virtual ~KvSuggestionResult() {}
    virtual KvSuggestionResult* Clone() const { return new KvSuggestionResult(text, score, data); }

    KvString text;
    float score = 1.0f;
    KvString data;  // the category's own key of the result
};

class KvSuggestionResultArray : public KvOwnedPtrArray<KvSuggestionResult>,
                                public CReferenceCountedObject,
                                public IKvQSortCompare<KvSuggestionResult*>
{
public:
    // The string service's text comparison of the two texts.
    int Compare(KvSuggestionResult* const* a, KvSuggestionResult* const* b) override;
    void Sort();
    // The indices of the three best scores, best first (-1 for none); ties
    // keep the earlier row, a score of 0 or less never counts.
    void GetTopThree(int indices[3]) const;

    bool truncated = false;  // the search stopped adding rows at its limit
};

typedef CReferenceCountedObjectSmartPtr<KvSuggestionResultArray> KvSuggestionResultsPtr;

// One kind of suggestion, searched on a thread of its own. A subclass
// supplies Search (on the thread) and OnChoose (UI thread); the other
// virtual operations are the policy, with the defaults noted. Its
// destructor calls Stop first: the thread runs the subclass's Search.
class KvSuggestionCategory : public KvThread
{
public:
    enum
    {
        MessageSearched = 1,
        FindWholeWordsOnly = 0x80000,
        FindWordStartsOnly = 0x40000,
    };

    KvSuggestionCategory(KvSuggestion* owner, const KvString& name);
    ~KvSuggestionCategory() override;

    // Stops the thread, then drops the rows a stopped search left.
    KvByte Stop(int timeoutMs = -1) override;

    virtual void StartSearch(const KvString& text);
    // Applies a chosen result: the choosing flag is set meanwhile and a
    // wait message shows when it takes long.
    virtual bool Choose(KvSuggestionResult* result);
    virtual void ClearCache();
    virtual bool Reset() { return true; }
    virtual KvString GetName() { return name; }
    virtual KvString GetHeaderText(bool searching, int count, bool* italic);
    virtual bool ShowWhenEmpty() { return false; }
    virtual bool SearchWhenEmpty() { return false; }
    virtual KvString GetSearchingSuffix() { return KvString(); }
    // True shows this category alone.
    virtual bool IsExpanded() { return false; }
    virtual bool CloseBeforeChoose() { return true; }
    virtual bool UseCache() { return true; }
    // A text that only grew after an empty, complete result is not searched.
    virtual bool SkipNarrowedEmpty() { return true; }
    // Three best rows and a see-all row instead of every row.
    virtual bool ShowTopResults() { return true; }
    // Fills pendingResults on the category thread; false when it saw the
    // stop flag.
    virtual bool Search() = 0;
    // Runs on the UI thread just before the thread starts: the place to
    // copy whatever the search reads from controls.
    virtual bool PrepareSearch() { return true; }
    virtual bool OnChoose(KvSuggestionResult* result) = 0;

    // Takes the lock and gives the shown array; searching: not yet done.
    KvSuggestionResultArray* LockResults(bool* searching);
    void UnlockResults();
    void CacheResults();
    // The match score of the text (0 or less: no match).
    float ScoreText(const wchar_t* text, bool wordStarts);
    // The score of a text whose earliest match of the words is at first,
    // with wholeWords of the words found as whole words.
    static float ScoreMatch(double first, size_t textLength, int searchLength, int wholeWords);
    void AddResult(const wchar_t* text, bool wordStarts, KvStringCRCUniqueList* seen, int index);

    bool IsDone();
    KvSuggestion* GetOwner() const { return owner; }
    // How many searches ran on the thread (for the narrowing and cache paths).
    int GetSearchCount() const { return searchCount.load(); }

protected:
    int Run() override;
    int OnMainThreadMessage(KvWParam wparam, KvLParam lparam) override;

    KvMutex lock;
    KvSuggestion* owner;
    KvString name;
    KvString searchText;
    KvStringArray words;
    int singleCharKey = 0;
    CStringHelper* stringService = nullptr;
    uint32_t findFlags = 0;
    KvSuggestionResultsPtr shownResults;
    KvSuggestionResultsPtr pendingResults;
    KvStringToOwnedPtrMap<KvString, true, KvSuggestionResultsPtr> cache;
    bool done = false;
    bool narrowing = false;
    std::atomic<int> searchCount{0};
};

class KvSuggestion
{
public:
    enum
    {
        TimerAutoClose = 1,
        TimerRefill = 2,
        AutoCloseMs = 250,
        RefillMs = 50,
        ExtraWidth = 150,
        MinHeight = 16,
        MaxHeight = 320,
        KeepOpenMargin = 100,
    };

    KvSuggestion();
    // The slot order is the class's contract: the destructors, the category
    // factory, the first-row rule, the anchor rectangle and the show rule.
    virtual ~KvSuggestion();
    KvSuggestion(const KvSuggestion&) = delete;
    KvSuggestion& operator=(const KvSuggestion&) = delete;

    // Builds the categories; the base deletes them all.
    virtual void CreateCategories();
    virtual bool AutoSelectFirst() { return false; }
    // The anchor's screen rectangle; zero without an anchor.
    virtual KvRect GetAnchorRect();
    virtual bool CanShow(const KvString& /*searchText*/) { return true; }

    // Searches for the text and shows the results under the anchor. True.
    bool Show(const KvString& text, const KvWndPtr& anchorWindow);
    // Stops the searches, clears the caches and destroys the popup. True.
    bool Close();
    void StopCategories(bool deleteCategories, bool clearCaches, bool reset);
    void FillAndPositionWindow();
    bool IsVisible() const;
    bool PopupHasFocus() const;
    // Whether the popup takes the key before the field's dialog does.
    bool WantsKey(int virtualKey) const;
    // A key pressed in the anchor; true when the popup took it (moving in
    // its list, choosing, closing).
    bool HandleKey(int virtualKey);
    // Closes the popup when the pointer went far away or the focus left
    // both the popup and the anchor; true when it closed.
    bool CheckAutoClose();
    bool ActivateSelection(bool closeWhenNothingSelected);
    int GetExpandedCategory();
    void RequestRefill();
    // The process-wide flag set while a category applies a chosen result.
    static bool* GetChoosingFlag();

    // The last text given to Show.
    const KvString& GetSearchText() const { return searchText; }
    const KvWndPtr& GetAnchor() const { return anchor; }
    KvSuggestionWnd* GetPopup() const { return popup; }
    int GetCategoryCount() const { return categories.GetCount(); }
    KvSuggestionCategory* GetCategory(int index) const
    {
        return index >= 0 && index < categories.GetCount() ? categories.GetAt(index) : nullptr;
    }
    const KvRect& GetKeepOpenRect() const { return keepOpenRect; }
    const KvPoint& GetLastCursor() const { return lastCursor; }

protected:
    KvSuggestionWnd* popup = nullptr;
    KvOwnedPtrArray<KvSuggestionCategory> categories;
    KvWndPtr anchor;  // weak
    KvString searchText;
    bool categoriesPending = true;
    KvRect keepOpenRect;
    KvPoint lastCursor;
    bool closing = false;

private:
    bool CreatePopup();
    void DestroyPopup();
};
