#include "ui/edit/KvEditSuggestion.h"

#include "ui/edit/KvEditCtrl.h"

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

bool KvEditSuggestionCategory::Search()
{
    KvStringCRCUniqueList seen;
    for (int i = 0; i < candidates.GetCount(); ++i)
    {
        if (GetStopFlag())
            return false;
        const KvString& candidate = candidates.GetAt(i);
        const float score = searchText.IsEmpty() ? 1.0f : ScoreText(candidate.GetString(), false);
        if (!(score > 0))
            continue;
        if (!seen.Add(candidate.GetString()))
            continue;
        KvString data;
        data.SetInt(i);
        pendingResults->Add(new KvSuggestionResult(candidate, score, data));
        const int n = pendingResults->GetCount();
        if (n > ShortTextCap && searchText.GetLength() <= ShortTextLength)
        {
            pendingResults->RemoveAll(true);
            pendingResults->truncated = true;
            return true;
        }
        if (n >= ResultCap)
        {
            pendingResults->truncated = true;
            return true;
        }
    }
    // What was typed in full is no suggestion.
    if (pendingResults->GetCount() == 1 && pendingResults->GetAt(0)->text.CompareNoCase(searchText.GetString()) == 0)
        pendingResults->RemoveAll(true);
    return true;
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
