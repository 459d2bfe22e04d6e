/*
 * Builds the list of usable encoders from the registered plug-ins and tracks which one is
 * selected, together with the conversion options kept under a settings key. The constructor does
 * the whole set-up: it probes the plug-ins, filters them and then loads the stored options. The
 * selection is an index into the encoder list, with -1 for none, so code that removes an encoder
 * has to correct it. Getters that describe the current encoder answer with a default when nothing
 * is selected. Changes stay in memory until SaveSettings writes them.
 */
#include "downloader/CEncoderSettings.h"

#include "downloader/CEncoderHost.h"

#include "settings/KvOptionsKey.h"
#include "system/KvSharedTools.h"

#include <memory>

namespace {

const wchar_t kMP3Encoder[] = L"MP3 Encoder";
// The command the window receives after the encoder was configured.
const int kEncoderConfiguredCommand = 34078;

} // namespace

CEncoderSettings::CEncoderSettings(const wchar_t* defaultEncoder, int defaultConvertMode, const wchar_t* settingsKey,
                                   const KvStringArray* names, bool streamingOnly)
    : m_settingsKey(settingsKey ? settingsKey : L""), m_deleteWaveFiles(true), m_normalizationEnabled(false),
      m_encodeOnTheFly(true), m_convertMode(0), m_defaultConvertMode(defaultConvertMode),
      m_fallbackEncoderName(defaultEncoder ? defaultEncoder : L""), m_normalizationLevel(95), m_selection(-1),
      m_window(0)
{
    m_defaultEncoderName = m_fallbackEncoderName.IsEmpty() ? KvString(kMP3Encoder) : m_fallbackEncoderName;
    if (names)
        AddNameFilter(*names);

    KvStringArray registered;
    GetRegisteredPluginNames(L"Encoders", registered);
    for (int i = 0; i < registered.GetCount(); ++i)
    {
        const KvString& name = registered.GetAt(i);
        if (name == L"MP3 Encoder VBR")
            continue;
        // The key is opened only as a test: a plug-in whose key does not open for this interface
        // version stays out of the list. The pointer releases the key at the end of each pass.
        std::unique_ptr<KvOptionsKey> key(
            OpenPluginKey(L"Encoders", name, KV_ENCODER_INTERFACE_VERSION, KV_ENCODER_INTERFACE_VERSION));
        if (!key)
            continue;
        m_encoders.Add(new CEncoderPlugin(name, m_settingsKey));
    }
    // Filtering comes first so that the stored name is looked up in the narrowed list. If the
    // stored encoder was dropped, the selection stays at -1.
    FilterEncoders(streamingOnly);
    LoadSettings();
}

CEncoderSettings::~CEncoderSettings() {}

void CEncoderSettings::LoadSettings()
{
    if (m_settingsKey.IsEmpty())
    {
        m_deleteWaveFiles = true;
        m_normalizationEnabled = false;
        SelectEncoderByName(m_defaultEncoderName);
        m_normalizationLevel = 95;
        m_encodeOnTheFly = true;
        m_convertMode = m_defaultConvertMode;
        return;
    }
    KvOptionsKey key(m_settingsKey, false);
    m_deleteWaveFiles = key.ReadInt(L"Delete Wave Files", 1) != 0;
    m_normalizationEnabled = key.ReadInt(L"Encoder Enable Normalization", 0) != 0;
    // A stored name that is not in the list changes nothing: a first load keeps -1, a later one
    // keeps the encoder selected before.
    SelectEncoderByName(key.ReadString(L"Encoder Name", m_defaultEncoderName));
    m_normalizationLevel = key.ReadInt(L"Encoder Normalization Level", 95);
    m_convertMode = key.ReadInt(L"Convert Mode", m_defaultConvertMode);
    m_encodeOnTheFly = key.ReadInt(L"Encode On The Fly", 1) != 0;
}

void CEncoderSettings::SaveSettings()
{
    if (m_settingsKey.IsEmpty())
        return;
    KvOptionsKey key(m_settingsKey, false);
    // Without a selection the name is not written, so the stored choice survives while its plug-in
    // is unavailable.
    if (CEncoderPlugin* current = GetCurrentEncoder())
        key.WriteString(L"Encoder Name", current->GetName());
    key.WriteInt(L"Delete Wave Files", m_deleteWaveFiles ? 1 : 0);
    key.WriteInt(L"Encoder Normalization Level", m_normalizationLevel);
    key.WriteInt(L"Encoder Enable Normalization", m_normalizationEnabled ? 1 : 0);
    key.WriteInt(L"Convert Mode", m_convertMode);
    key.WriteInt(L"Encode On The Fly", m_encodeOnTheFly ? 1 : 0);
}

void CEncoderSettings::SelectEncoderByName(const wchar_t* name)
{
    const KvString wanted(name ? name : L"");
    for (int i = 0; i < m_encoders.GetCount(); ++i)
    {
        if (m_encoders.GetAt(i)->GetName() == wanted)
        {
            m_selection = i;
            return;
        }
    }
}

void CEncoderSettings::SelectEncoderByIndex(int index)
{
    if (index >= 0 && index < m_encoders.GetCount())
        m_selection = index;
}

CEncoderPlugin* CEncoderSettings::FindEncoderByName(const wchar_t* name) const
{
    const KvString wanted(name ? name : L"");
    for (int i = 0; i < m_encoders.GetCount(); ++i)
    {
        if (m_encoders.GetAt(i)->GetName() == wanted)
            return m_encoders.GetAt(i);
    }
    return nullptr;
}

CEncoderPlugin* CEncoderSettings::GetEncoder(int index) const
{
    // The range check also turns the "none" selection of -1 into null, which GetCurrentEncoder
    // relies on.
    return index >= 0 && index < m_encoders.GetCount() ? m_encoders.GetAt(index) : nullptr;
}

CEncoderPlugin* CEncoderSettings::GetCurrentEncoder() const
{
    return GetEncoder(m_selection);
}

KvString CEncoderSettings::GetCurrentEncoderName() const
{
    CEncoderPlugin* current = GetCurrentEncoder();
    // This can name an encoder that is not in the list, so a caller that needs the object must
    // still test GetCurrentEncoder for null.
    return current ? current->GetName() : m_defaultEncoderName;
}

KvString CEncoderSettings::GetCurrentEncoderSettings() const
{
    CEncoderPlugin* current = GetCurrentEncoder();
    return current ? current->GetProperty(L"Settings") : KvString();
}

KvString CEncoderSettings::GetCurrentEncoderExtension() const
{
    CEncoderPlugin* current = GetCurrentEncoder();
    return current ? current->GetProperty(L"Extension") : KvString();
}

bool CEncoderSettings::IsOriginalKept(const wchar_t* extension) const
{
    if (m_settingsKey.IsEmpty())
        return false;
    // With mode 2 and an encoder whose extension is "mp3", an "mp3" file is kept and a "flac" file
    // is converted. Mode 3 gives the same answer here, since no bitrate is looked at. Mode 0 and
    // unknown stored numbers fall to the default and keep the file.
    switch (m_convertMode)
    {
    case KV_CONVERT_WHEN_NECESSARY:
    case KV_CONVERT_WHEN_NECESSARY_HIGH_BITRATES:
        return GetCurrentEncoderExtension() == (extension ? extension : L"");
    case KV_CONVERT_ALWAYS:
        return false;
    default:
        return true;
    }
}

bool CEncoderSettings::CurrentEncoderSupportsBufferInput() const
{
    CEncoderPlugin* current = GetCurrentEncoder();
    // With no encoder selected the answer is true, so CanEncodeOnTheFly then depends on the stored
    // option alone.
    return current ? EncoderSupportsBufferInput(*current) : true;
}

bool CEncoderSettings::CanEncodeOnTheFly() const
{
    return m_encodeOnTheFly && CurrentEncoderSupportsBufferInput();
}

bool CEncoderSettings::CurrentEncoderWritesUncompressedWAV() const
{
    CEncoderPlugin* current = GetCurrentEncoder();
    return current ? EncoderPropertyIsTrue(current->GetProperty(L"Uncompressed WAV Output")) : false;
}

bool CEncoderSettings::EnsureValidEncoder(bool fallbackAllowed)
{
    CEncoderPlugin* current = GetCurrentEncoder();
    if (current && current->IsValid())
        return true;
    if (!fallbackAllowed)
        return false;
    SelectEncoderByName(m_fallbackEncoderName.IsEmpty() ? KvString(kMP3Encoder) : m_fallbackEncoderName);
    return true;
}

void CEncoderSettings::ConfigureCurrentEncoder()
{
    CEncoderPlugin* current = GetCurrentEncoder();
    if (!current)
        return;
    if (IsEncoderConfigurable(*current))
    {
        current->Configure();
        // The window is looked up after Configure returns, because it may have closed in the
        // meantime. A missing windowExists hook counts as "exists"; a missing postCommand hook
        // means nobody is told.
        const KvEncoderHostWindowHooks hooks = KvGetEncoderHostWindowHooks();
        if (m_window && hooks.postCommand && (!hooks.windowExists || hooks.windowExists(m_window)))
            hooks.postCommand(m_window, kEncoderConfiguredCommand);
        return;
    }
    ShowMessageBox(Translate(L"The current encoder is not configurable."), Translate(L"Information"), L"", 0, 0);
}

void CEncoderSettings::AddNameFilter(const KvStringArray& names)
{
    // Names are the keys, and FilterEncoders only asks whether a key is present. Adding names
    // removes nothing by itself; FilterEncoders has to run afterwards, and it cannot bring back
    // encoders dropped earlier.
    for (int i = 0; i < names.GetCount(); ++i)
        m_nameFilter.SetAt(names.GetAt(i), i, true);
}

void CEncoderSettings::FilterEncoders(bool streamingOnly)
{
    if (m_nameFilter.IsEmpty() && !streamingOnly)
        return;
    // Walks from the end so that a removal does not shift positions still to be visited. With
    // three encoders and selection 2, dropping position 1 moves the selection to 1, still the same
    // encoder.
    for (int i = m_encoders.GetCount() - 1; i >= 0; --i)
    {
        CEncoderPlugin* encoder = m_encoders.GetAt(i);
        bool drop;
        // An empty name filter lets every name through. An encoder must pass both tests, and its
        // "Streaming" property is read only once its name has passed.
        if (!m_nameFilter.IsEmpty() && !m_nameFilter.Contains(encoder->GetName()))
            drop = true;
        else
            drop = streamingOnly && !EncoderPropertyIsTrue(encoder->GetProperty(L"Streaming"));
        if (drop)
        {
            m_encoders.RemoveAt(i, 1);
            // Positions after the removed one move down with it.
            if (m_selection == i)
                m_selection = -1;
            else if (m_selection > i)
                --m_selection;
        }
    }
}

// The order must follow the KV_CONVERT_ values, so that in a list that was empty before, the
// position of a name equals its mode.
void GetConvertModeNames(KvStringArray& names, bool includeHighBitrates)
{
    names.Add(Translate(L"Original"));
    names.Add(Translate(L"Specified output format"));
    names.Add(Translate(L"Specified output format only when necessary"));
    if (includeHighBitrates)
        names.Add(Translate(L"Specified output format only when necessary (including high bitrates)"));
}
