// The encoder choice and conversion options of one settings key: the
// registered encoders (optionally narrowed by name or to streaming ones),
// the selected one, the convert mode and the options stored beside it.
#pragma once

#include "core/KvArray.h"
#include "core/KvMap.h"
#include "core/KvString.h"
#include "core/KvStringArray.h"

#include <cstdint>

class CEncoderPlugin;

// "Convert Mode" values.
enum
{
    KV_CONVERT_ORIGINAL = 0,
    KV_CONVERT_ALWAYS = 1,
    KV_CONVERT_WHEN_NECESSARY = 2,
    KV_CONVERT_WHEN_NECESSARY_HIGH_BITRATES = 3
};

class CEncoderSettings
{
public:
    // defaultEncoder empty means "MP3 Encoder" (with no fallback name);
    // settingsKey empty means no stored options; names null lists every name.
    CEncoderSettings(const wchar_t* defaultEncoder, int defaultConvertMode, const wchar_t* settingsKey,
                     const KvStringArray* names, bool streamingOnly);
    ~CEncoderSettings();

    void LoadSettings();
    void SaveSettings();

    int GetConvertMode() const { return m_convertMode; }
    void SetConvertMode(int mode) { m_convertMode = mode; }
    bool GetDeleteWaveFiles() const { return m_deleteWaveFiles; }
    bool GetNormalizationEnabled() const { return m_normalizationEnabled; }
    int GetNormalizationLevel() const { return m_normalizationLevel; }
    bool GetEncodeOnTheFly() const { return m_encodeOnTheFly; }
    const KvString& GetDefaultEncoderName() const { return m_defaultEncoderName; }
    const KvString& GetFallbackEncoderName() const { return m_fallbackEncoderName; }

    void SelectEncoderByName(const wchar_t* name);
    void SelectEncoderByIndex(int index);
    CEncoderPlugin* FindEncoderByName(const wchar_t* name) const;
    CEncoderPlugin* GetCurrentEncoder() const;
    int GetSelection() const { return m_selection; }
    int GetEncoderCount() const { return m_encoders.GetCount(); }
    CEncoderPlugin* GetEncoder(int index) const;

    KvString GetCurrentEncoderName() const;
    KvString GetCurrentEncoderSettings() const;
    KvString GetCurrentEncoderExtension() const;
    // Whether a file of that extension is left in its own format.
    bool IsOriginalKept(const wchar_t* extension) const;
    bool CurrentEncoderSupportsBufferInput() const;
    bool CanEncodeOnTheFly() const;
    bool CurrentEncoderWritesUncompressedWAV() const;
    bool EnsureValidEncoder(bool fallbackAllowed);
    void ConfigureCurrentEncoder();

    void AddNameFilter(const KvStringArray& names);
    void FilterEncoders(bool streamingOnly);

    // The window told after a configuration (0: none).
    void SetWindow(uintptr_t window) { m_window = window; }
    uintptr_t GetWindow() const { return m_window; }

private:
    CEncoderSettings(const CEncoderSettings&) = delete;
    CEncoderSettings& operator=(const CEncoderSettings&) = delete;

    KvString m_settingsKey;
    bool m_deleteWaveFiles;
    bool m_normalizationEnabled;
    bool m_encodeOnTheFly;
    int32_t m_convertMode;
    int32_t m_defaultConvertMode;
    KvString m_defaultEncoderName;
    KvString m_fallbackEncoderName;
    int32_t m_normalizationLevel;
    KvOwnedPtrArray<CEncoderPlugin> m_encoders;
    KvStringMap<KvString, true, int, int> m_nameFilter;
    int32_t m_selection;
    uintptr_t m_window;
};

// Appends the translated names of the convert modes 0, 1, 2 and, when
// asked, 3.
void GetConvertModeNames(KvStringArray& names, bool includeHighBitrates);
