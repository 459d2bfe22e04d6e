// The values of a list-edit control: texts with check states and a flag that
// says whether their order means anything; their tagged KVLD text (what the
// control hands its user), their plain text (clipboard, text editor), the
// merge of the value lists of several objects edited together, and the
// process-wide list of recently added values. UI thread, except Compare,
// which the sort may call from its worker too.
//
// KVLD text: "(4:KVLD)(1:1)", the ordered token "(1:1)" or "(1:0)", then per
// value its text token and its state token, e.g.
// "(4:KVLD)(1:1)(1:1)(4:Rock)(1:1)(4:Jazz)(1:2)". Lengths count characters,
// so values may hold "(" and ")".
#pragma once

#include "core/KvArray.h"
#include "core/KvMap.h"
#include "core/KvQSort.h"
#include "core/KvString.h"
#include "core/KvStringArray.h"

struct KvListEditDataValue
{
    enum
    {
        Unchecked = 0,
        Checked = 1,
        Grayed = 2,  // held by some of the merged objects only
    };

    KvString text;
    // Values read from text keep whatever integer they carry; anything but 1
    // and 2 shows as unchecked.
    int state = Unchecked;
};

class KvListEditData : public IKvQSortCompare<KvListEditDataValue>
{
public:
    enum
    {
        Version = 1,
        RecentLimit = 10,
    };

    KvListEditData() = default;
    KvListEditData(const KvListEditData& other) : IKvQSortCompare<KvListEditDataValue>() { CopyFrom(other); }
    KvListEditData& operator=(const KvListEditData& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }

    // The texts by the string helper's sort comparison, ascending.
    int Compare(const KvListEditDataValue* a, const KvListEditDataValue* b) override;

    // No values (storage freed), ordered.
    void Clear();
    // The index of the new last value.
    int Append(const KvListEditDataValue& value);
    int Append(const wchar_t* text, int state);
    // The first value whose text equals the text ignoring case; with
    // skipUnchecked only values of a state other than 0 count. -1 when none.
    int Find(const wchar_t* text, bool skipUnchecked = false) const;
    bool IsSorted();
    void Sort();
    // Takes the value at fromIndex out and puts it back at toIndex (clamped
    // to the list); the final index, -1 when fromIndex is outside the list.
    int Move(int toIndex, int fromIndex);
    void CopyFrom(const KvListEditData& other);

    int GetCount() const { return values.GetCount(); }
    const KvListEditDataValue& GetAt(int index) const { return values.GetAt(index); }

    // --- text forms --------------------------------------------------------------------
    KvString ToKvldText() const;
    // Whether the text starts with the "KVLD" token and version 1; the
    // position after them goes to position when given.
    static bool IsKvldText(const wchar_t* text, int* position = nullptr);
    // Replaces the values by those of the text. False (and no values) when
    // it is no KVLD text; a malformed token ends the values, and a last text
    // without its state is dropped.
    bool FromKvldText(const wchar_t* text);
    // The texts of the checked and grayed values in order, each once
    // (ignoring case), empty ones left out; joined with CR LF or "; ".
    KvString ToPlainText(bool multiline) const;
    // Replaces the values by the pieces of the text between ";" and line
    // breaks, trimmed, empty pieces skipped, all checked; ordered.
    void FromPlainText(const wchar_t* text);
    // The pieces of a text typed or pasted as several values: split at ";",
    // trimmed, empty pieces left out.
    static void SplitValues(const wchar_t* text, KvStringArray& pieces);

    // --- one object's values -------------------------------------------------------------
    // Writes the model into one object's value list. Ordered: the list becomes
    // the checked values and the grayed ones it already held (exact text), in
    // the model's order. Unordered: the checked values it lacks (in any
    // letter case) are added (in sorted place when the list is sorted, else
    // at the end), and every
    // element the model does not hold checked or grayed goes.
    void ApplyTo(KvStringArray& list) const;
    // The recent values that the choices hold (exact text), newest first;
    // with skipChecked leaving out those the model holds with a state other
    // than 0.
    void FilterRecent(KvStringArray& out, const KvStringArray& choices, bool skipChecked) const;

    KvArray<KvListEditDataValue> values;
    // False: the order carries no meaning (values merged from objects that
    // list them in different orders); they are kept sorted.
    bool ordered = true;
};

// The text goes to the front of the process-wide recent values, each text
// once, at most RecentLimit of them.
void AddRecentValue(const wchar_t* text);
// The process-wide recent values, newest first.
const KvStringArray& GetRecentValues();

// Builds one model from the value lists of several objects edited together:
// values every object holds come out checked, values some hold grayed. A text
// counts once per object, whatever its letter case. When two objects list
// common values in different orders the model comes out sorted and
// unordered.
class KvListEditDataMerge
{
public:
    KvListEditDataMerge() = default;
    KvListEditDataMerge(const KvListEditDataMerge&) = delete;
    KvListEditDataMerge& operator=(const KvListEditDataMerge&) = delete;

    // Clears the target (not owned) and starts a merge into it.
    void Begin(KvListEditData* target);
    void AddSource(const KvStringArray& values);
    // Sets the states (and the order) and ends the merge.
    void End();

private:
    struct CEntry
    {
        int count = 0;        // sources holding the text
        int index = -1;       // its value in the target
        int lastSource = -1;  // the source that counted it last
    };
    typedef KvStringHashBase<false> CKey;

    CEntry* FindEntry(const wchar_t* text);

    KvListEditData* target = nullptr;  // not owned
    int sourceCount = 0;
    bool sameOrder = true;
    // Case-insensitive text hash -> entry.
    KvMap<CKey, CKey, CEntry, const CEntry&> counts;
};
