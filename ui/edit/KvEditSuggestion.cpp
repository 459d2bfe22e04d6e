#include "ui/edit/KvEditSuggestion.h"

#include "ui/edit/KvEditCtrl.h"

#include "core/CStringHelper.h"

#include <algorithm>
#include <vector>

KvEditSuggestionCategory::KvEditSuggestionCategory(KvEditSuggestion* owner)
    : KvSuggestionCategory(owner, KvString()), editOwner(owner)
{
}

KvEditSuggestionCategory::~KvEditSuggestionCategory()
{
    Stop(-1);
}

bool KvEditSuggestionCategory::PrepareSearch()
{
    candidates.RemoveAll(false);
    if (KvEditCtrl* edit = editOwner ? editOwner->GetEditCtrl() : nullptr)
        edit->GetSuggestionCandidates(candidates);
    return true;
}

// The find flags the folded candidates answer for: the comparison bits and
// skipped punctuation, without the position and word rules.
static bool FoldedSearchFits(uint32_t findFlags)
{
    return (findFlags & (CStringHelper::FindAtStart | CStringHelper::FindToEnd | CStringHelper::FindWordStart |
                         CStringHelper::FindWordEnd | CStringHelper::FindEmptyMatchesEmpty)) == 0;
}

KvEditSuggestionCategory::Added KvEditSuggestionCategory::AddCandidate(int i, float score, KvStringCRCUniqueList& seen)
{
    if (!(score > 0))
        return Added::Next;
    const KvString& candidate = candidates.GetAt(i);
    if (!seen.Add(candidate.GetString()))
        return Added::Next;
    KvString data;
    data.SetInt(i);
    pendingResults->Add(new KvSuggestionResult(candidate, score, data));
    const int n = pendingResults->GetCount();
    if (n > ShortTextCap && searchText.GetLength() <= ShortTextLength)
    {
        pendingResults->RemoveAll(true);
        pendingResults->truncated = true;
        return Added::Full;
    }
    if (n >= ResultCap)
    {
        pendingResults->truncated = true;
        return Added::Full;
    }
    return Added::Next;
}

// The words matched over the candidates folded once: the same scores as
// ScoreText gives each candidate, in candidate order, for a fraction of
// the work per keystroke. False when it saw the stop flag; full when a cap
// ended the search.
bool KvEditSuggestionCategory::SearchFolded(KvStringCRCUniqueList& seen, bool* full)
{
    folded.Prepare(candidates, int(findFlags));
    const bool skip = (findFlags & CStringHelper::CompareSkipPunctuation) != 0;
    std::vector<std::vector<wchar_t>> patterns;
    for (int w = 0; w < words.GetCount(); ++w)
        patterns.push_back(folded.FoldPattern(words.GetAt(w).GetString(), skip));
    bool stopped = false;
    folded.ForEachFirstMatch(patterns[0], skip, [&](int i, int position) {
        if (GetStopFlag())
        {
            stopped = true;
            return false;
        }
        double first = position;
        for (size_t w = 1; w < patterns.size(); ++w)
        {
            const int p = folded.Find(i, patterns[w], skip, false);
            if (p < 0)
                return true;
            first = std::min(first, double(p));
        }
        int wholeWords = 0;
        for (const std::vector<wchar_t>& pattern : patterns)
        {
            if (folded.Find(i, pattern, skip, true) >= 0)
                ++wholeWords;
        }
        const float score = ScoreMatch(first, size_t(folded.GetLength(i)), searchText.GetLength(), wholeWords);
        *full = AddCandidate(i, score, seen) == Added::Full;
        return !*full;
    });
    return !stopped && !GetStopFlag();
}

bool KvEditSuggestionCategory::Search()
{
    KvStringCRCUniqueList seen;
    // A single letter, no text, or find rules the fold does not know go
    // candidate by candidate.
    if (!searchText.IsEmpty() && !singleCharKey && stringService && words.GetCount() > 0 &&
        FoldedSearchFits(findFlags))
    {
        bool full = false;
        if (!SearchFolded(seen, &full))
            return false;
        if (full)
            return true;
    }
    else
    {
        for (int i = 0; i < candidates.GetCount(); ++i)
        {
            if (GetStopFlag())
                return false;
            const KvString& candidate = candidates.GetAt(i);
            const float score = searchText.IsEmpty() ? 1.0f : ScoreText(candidate.GetString(), false);
            if (AddCandidate(i, score, seen) == Added::Full)
                return true;
        }
    }
    // What was typed in full is no suggestion.
    if (pendingResults->GetCount() == 1 && pendingResults->GetAt(0)->text.CompareNoCase(searchText.GetString()) == 0)
        pendingResults->RemoveAll(true);
    return true;
}

int KvEditSuggestionCategory::Run()
{
    const int result = KvSuggestionCategory::Run();
    // The copy is let go once the rows are out, here rather than on the UI
    // thread at the next keystroke: for a long list that is most of the
    // keystroke's work.
    candidates.RemoveAll(false);
    return result;
}

bool KvEditSuggestionCategory::OnChoose(KvSuggestionResult* result)
{
    KvEditCtrl* edit = editOwner ? editOwner->GetEditCtrl() : nullptr;
    if (!edit || !result)
        return true;
    const KvString text = edit->GetText(false, KvEditCtrlData::TextPlain);
    const KvString value = text.GetAfterLastOneOf(edit->GetSuggestionSeparators(), true, false);
    const KvString kept = text.Left(text.GetLength() - value.GetLength());
    KvWndDeleteProbe probe(edit);
    edit->SetText(kept + result->text, KvEditCtrlData::ChangeNotify, false);
    if (probe.IsDeleted())
        return true;
    edit->MoveToEnd();
    edit->selection.Validate();
    edit->InvalidateRect(false, nullptr, 0);
    edit->SetCaret(nullptr, 0);
    if (probe.IsDeleted())
        return true;
    editOwner->Close();
    edit->FireNotification(KvEditCtrl::NotifySuggestionChosen, false, 0);
    return true;
}

KvEditSuggestion::~KvEditSuggestion()
{
    StopCategories(true, true, true);
}

void KvEditSuggestion::CreateCategories()
{
    categories.RemoveAll(true);
    categories.Add(new KvEditSuggestionCategory(this));
}
