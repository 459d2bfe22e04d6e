// The feature table of a loaded product definition: which optional features
// of the product family are on, decided from the row default, the product
// base edition, the product document's "/*/Features/" values and, for
// features the user may switch, the user settings key "Features". Answers are
// cached per feature. Any thread may ask.
#pragma once

#include "core/KvMap.h"
#include "core/KvString.h"
#include "core/KvThread.h"
#include "settings/IProductInfo.h"

class CProductInfo;

// The product base edition named by "/*/Features/Base".
enum ProductBase : int
{
    PRODUCT_BASE_NONE = 0,
    PRODUCT_BASE_PALINDOR = 1,
    PRODUCT_BASE_MUSIVANE = 2,
    PRODUCT_BASE_VORELLIC = 3,
    PRODUCT_BASE_APP = 4,
    PRODUCT_BASE_EMBEDDED = 5
};

class CProductFeatures
{
public:
    // Reads the base from the product definition.
    explicit CProductFeatures(CProductInfo* product);
    ~CProductFeatures();

    bool IsEnabled(int feature);
    // True when the user setting was written (the answer is then decided afresh).
    bool SetEnabled(int feature, bool on);
    // The row with the product's adjustments; false for a number that is no
    // feature (then empty texts, not settable, off).
    bool GetFeatureInfo(int feature, KvString& displayName, KvString& key, bool& userSettable, bool& defaultOn);
    bool IsCommandEnabled(int commandId, int kind);

    ProductBase GetBase() const { return m_base; }

    // The base named by a text (compared without regard to case); 0 for any other.
    static ProductBase BaseFromText(const wchar_t* text);
    // Command answers when there is no feature table: every feature off.
    static bool IsCommandEnabledWithoutTable(int commandId, int kind);

private:
    CProductFeatures(const CProductFeatures&) = delete;
    CProductFeatures& operator=(const CProductFeatures&) = delete;

    // The "/*/Features/<key>" value of the product document.
    KvString GetFeatureOption(const KvString& key);

    CProductInfo* m_product;
    ProductBase m_base;
    KvMap<PD_FEATURES, PD_FEATURES, bool, bool, true> m_cache;
    KvMutex m_lock;
};
