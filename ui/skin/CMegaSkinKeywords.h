// The keyword list of a skin description: each keyword text has a
// replacement per variant name, and texts read from the description have
// every keyword replaced by the selected variant's text (else the "Default"
// variant's, else nothing).
#pragma once

#include "core/KvArray.h"
#include "core/KvMap.h"
#include "core/KvString.h"

struct MEGA_SKIN_KEYWORD
{
    KvString keyword;
    KvNoCaseStringMap<KvString> variants; // variant name -> replacement
};

class CMegaSkinKeywords
{
public:
    CMegaSkinKeywords() = default;

    // Appends a keyword; later keywords replace after earlier ones.
    MEGA_SKIN_KEYWORD* Add(const KvString& keyword);
    void SelectVariant(const KvString& variant) { m_selected = variant; }
    const KvString& GetSelectedVariant() const { return m_selected; }
    int GetCount() const { return m_keywords.GetCount(); }
    // Every keyword, in the order the file defines them, replaced
    // (case-sensitive) in text.
    KvString Replace(const KvString& text) const;
    void RemoveAll() { m_keywords.RemoveAll(); }

private:
    CMegaSkinKeywords(const CMegaSkinKeywords&) = delete;
    CMegaSkinKeywords& operator=(const CMegaSkinKeywords&) = delete;

    KvString m_selected;
    KvOwnedPtrArray<MEGA_SKIN_KEYWORD> m_keywords;
};
