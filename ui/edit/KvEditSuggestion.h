// The edit field's own suggestions: one category that matches the value
// after the last separator against the candidate texts the field supplies
// (a combo box its items, a file field its paths). A chosen suggestion
// replaces just that last value.
#pragma once

#include "ui/edit/KvSuggestion.h"
#include "ui/edit/KvSuggestionMatch.h"

class KvEditCtrl;
class KvEditSuggestion;

class KvEditSuggestionCategory : public KvSuggestionCategory
{
public:
    enum
    {
        ShortTextLength = 2,   // a text this short lists nothing past ShortTextCap matches
        ShortTextCap = 20,
        ResultCap = 100,
    };

    explicit KvEditSuggestionCategory(KvEditSuggestion* owner);
    ~KvEditSuggestionCategory() override;

    // Works on the copy PrepareSearch took: the thread never reads the
    // field, which the UI thread may change meanwhile.
    bool Search() override;
    // Copies the field's candidates on the UI thread.
    bool PrepareSearch() override;
    bool OnChoose(KvSuggestionResult* result) override;

protected:
    // Searches, then lets the copy of the candidates go.
    int Run() override;

    KvEditSuggestion* editOwner;
    KvStringArray candidates;

private:
    enum class Added
    {
        Next,
        Full,  // a cap was reached: the search ends
    };
    // Adds candidate i with its score unless it scores nothing or was seen.
    Added AddCandidate(int i, float score, KvStringCRCUniqueList& seen);
    bool SearchFolded(KvStringCRCUniqueList& seen, bool* full);

    // The candidates folded for matching, kept while the list stays the same.
    KvFoldedCandidates folded;
};

class KvEditSuggestion : public KvSuggestion
{
public:
    explicit KvEditSuggestion(KvEditCtrl* editCtrl) : editCtrl(editCtrl) {}
    ~KvEditSuggestion() override;

    void CreateCategories() override;
    KvEditCtrl* GetEditCtrl() const { return editCtrl; }

private:
    KvEditCtrl* editCtrl;  // the field owns the driver
};
