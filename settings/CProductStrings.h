// The product string table: named user-interface texts with built-in English
// defaults that the product document may replace under "/*/StringTable/",
// translated on request. One thread uses a table at a time.
#pragma once

#include "core/KvMap.h"
#include "core/KvString.h"
#include "settings/IProductInfo.h"

class CProductInfo;
class CTranslationHelper;
class IKvDllString;

// One string of the table.
class CPDString
{
public:
    KvString m_name;
    KvString m_value;
    KvString m_translated;
    // The translation helper's counter at the last translation; -1 none yet.
    int m_translationCounter = -1;
};

// What the table uses of the translation service, which lives in a higher
// subsystem: the application services fill it when they start. A null
// member means there is no translation.
struct KvProductStringTranslation
{
    // The translation helper (null: none); when this member is null the
    // tool library's helper is asked for.
    CTranslationHelper* (*getHelper)();
    // A number the helper changes whenever it loads another translation.
    int (*getCounter)(CTranslationHelper* helper);
    // Translates the handed-over text in place.
    void (*translateInPlace)(CTranslationHelper* helper, IKvDllString& text);
};
void KvSetProductStringTranslation(const KvProductStringTranslation& translation);
KvProductStringTranslation KvGetProductStringTranslation();

class CProductStrings
{
public:
    // Builds every string from the product definition's document.
    explicit CProductStrings(CProductInfo* product);
    ~CProductStrings();

    // Empty for an id without entry.
    KvString GetString(int id, bool translate);
    // The string whose name matches without regard to case; empty for none.
    KvString GetStringByName(const wchar_t* name, bool translate);

private:
    CProductStrings(const CProductStrings&) = delete;
    CProductStrings& operator=(const CProductStrings&) = delete;

    CProductInfo* m_product;
    KvOwnedPtrMap<PD_STRINGS, PD_STRINGS, CPDString, true> m_entries;
};
