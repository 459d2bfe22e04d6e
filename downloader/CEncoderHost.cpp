/*
 * Finds plug-ins under the "Plugins" settings keys and drives one encoder through its text
 * properties and its encode calls. Constructing a CEncoderPlugin only reads its registration; Load
 * opens the library, creates the encoder and hands it its settings text. The property getters,
 * IsValid and Configure load on demand, while SetProperty, SetFileNames and the encoding calls
 * need an earlier successful Load. Encoding runs either through EncodeFile, or through
 * BeginBufferEncoding, then Write, then Finish or Abort. The encoder object lives inside the
 * library's code, so teardown goes emulator, encoder, library.
 */
#include "downloader/CEncoderHost.h"

#include "downloader/CEncodingEmulator.h"

#include "core/KvFormatArg.h"
#include "settings/KvOptionsKey.h"
#include "system/KvFileSystem.h"
#include "system/KvFilename.h"
#include "system/KvSharedTools.h"

#include <cstdlib>
#include <memory>

namespace {

const wchar_t kEncodersKind[] = L"Encoders";

// All three hooks stay null until installed, so whoever calls one through the getter's copy has to
// test it first.
KvEncoderHostWindowHooks g_windowHooks = {nullptr, nullptr, nullptr};

// A null name gives the key of the whole kind, such as "Plugins\Encoders". The name is not checked
// here; OpenPluginKey and GetKeyPath do that before they call.
KvString PluginKeyPath(const wchar_t* kind, const wchar_t* name)
{
    KvString path(L"Plugins\\");
    path += kind;
    if (name)
    {
        path += L"\\";
        path += name;
    }
    return path;
}

} // namespace

bool IsValidSettingsKeyPart(const wchar_t* name)
{
    if (!name || !name[0])
        return false;
    for (const wchar_t* p = name; *p; ++p)
    {
        if (*p == L'\\')
            return false;
    }
    return true;
}

KvString MakeSettingsKeyPart(const wchar_t* name)
{
    KvString part(name ? name : L"");
    part.ReplaceChar(L'\\', L'_');
    return part;
}

bool EncoderPropertyIsTrue(const KvString& value)
{
    return WideTextToInt(value) != 0;
}

void FreeEncoderText(wchar_t* text)
{
    if (!text)
        return;
    if (IKvTools* tools = GetTools(true))
        tools->Free(text);
    else
        std::free(text);
}

void KvSetEncoderHostWindowHooks(const KvEncoderHostWindowHooks& hooks)
{
    g_windowHooks = hooks;
}

KvEncoderHostWindowHooks KvGetEncoderHostWindowHooks()
{
    return g_windowHooks;
}

bool GetRegisteredPluginNames(const wchar_t* kind, KvStringArray& names)
{
    names.RemoveAll();
    KvOptionsKey key(PluginKeyPath(kind, nullptr), true);
    if (key.IsOpen())
        key.GetSubKeyNames(names, true);
    return true;
}

KvOptionsKey* OpenPluginKey(const wchar_t* kind, const wchar_t* name, int lowest, int highest)
{
    if (!IsValidSettingsKeyPart(name))
        return nullptr;
    std::unique_ptr<KvOptionsKey> key(new KvOptionsKey(PluginKeyPath(kind, name), true));
    if (!key->IsOpen())
        return nullptr;
    // A missing "IVersion" reads as -1 and so falls below any range that starts at 0 or higher.
    const int version = key->ReadInt(L"IVersion", -1);
    if (version < lowest || version > highest)
        return nullptr;
    return key.release();
}

// ---- CEncoderPlugin -------------------------------------------------------------

CEncoderPlugin::CEncoderPlugin(const wchar_t* name, const wchar_t* settingsVariant)
    : m_name(name ? name : L""), m_index(0), m_settingsVariant(settingsVariant ? settingsVariant : L""),
      m_encoder(nullptr), m_emulator(nullptr), m_owner(nullptr)
{
    // Lowest and highest are the same, so only an exact version match registers. Otherwise the
    // path stays empty, and Load later fails without trying a library.
    std::unique_ptr<KvOptionsKey> key(
        OpenPluginKey(kEncodersKind, m_name, KV_ENCODER_INTERFACE_VERSION, KV_ENCODER_INTERFACE_VERSION));
    if (key)
    {
        m_path = key->ReadString(L"Path", L"");
        m_index = key->ReadInt(L"Index", 0);
    }
}

CEncoderPlugin::~CEncoderPlugin()
{
    Unload();
}

KvString CEncoderPlugin::GetKeyPath() const
{
    if (!IsValidSettingsKeyPart(m_name))
        return KvString();
    return PluginKeyPath(kEncodersKind, m_name);
}

KvString CEncoderPlugin::GetSettingsValueName() const
{
    // Variants of one encoder share its key and differ only in the value name, so each keeps its
    // own settings text.
    KvString name(L"Settings");
    if (!m_settingsVariant.IsEmpty())
    {
        name += L" (";
        name += m_settingsVariant;
        name += L")";
    }
    return name;
}

KvString CEncoderPlugin::ReadStoredSettings() const
{
    const KvString path = GetKeyPath();
    if (path.IsEmpty())
        return KvString();
    KvOptionsKey key(path, false);
    return key.ReadString(GetSettingsValueName(), L"");
}

void CEncoderPlugin::DeleteEmulator()
{
    // Its destruction waits for the thread, which still writes to the encoder.
    CEncoderPluginFileBasedEncodingEmulator* emulator = m_emulator;
    // The member is cleared before the delete, so nothing that runs during the wait can reach the
    // dying emulator through it.
    m_emulator = nullptr;
    delete emulator;
}

void CEncoderPlugin::DeleteEncoder()
{
    DeleteEmulator();
    IKvEncoder* encoder = m_encoder;
    m_encoder = nullptr;
    delete encoder;
}

bool CEncoderPlugin::Load(IKvEncoderCallback* owner, bool force)
{
    // False here means "nothing new created", not "no encoder". The new owner is ignored too: an
    // encoder that GetProperty loaded with a null owner keeps it until a Load with force.
    if (!force && m_encoder)
        return false;
    Unload();
    m_owner = owner;
    if (!m_path.IsEmpty() && m_library.Load(m_path, KvLibrary::KV_LOAD_LAZY | KvLibrary::KV_LOAD_KEEP))
    {
        KvCreateEncoderProc create = reinterpret_cast<KvCreateEncoderProc>(m_library.GetProcAddress("CreateEncoder"));
        if (create)
            m_encoder = create(m_index, owner);
    }
    if (!m_encoder)
        return false;
    // The override wins over the stored text. An empty override counts as none, so after
    // SetSettingsText with an empty text the next load reads the stored settings again.
    const KvString text = m_settingsOverride.IsEmpty() ? ReadStoredSettings() : m_settingsOverride;
    m_encoder->SetProperty(L"Settings", text);
    return true;
}

void CEncoderPlugin::Unload()
{
    DeleteEncoder();
    m_library.Unload();
}

KvString CEncoderPlugin::GetProperty(const wchar_t* name)
{
    // While no encoder can be created, each call tries the load again.
    Load(nullptr, false);
    if (!m_encoder)
        return KvString();
    wchar_t* answer = m_encoder->GetProperty(name);
    if (!answer)
        return KvString();
    KvString text(answer);
    FreeEncoderText(answer);
    return text;
}

bool CEncoderPlugin::SetProperty(const wchar_t* name, const wchar_t* value)
{
    return m_encoder ? m_encoder->SetProperty(name, value ? value : L"") : false;
}

bool CEncoderPlugin::SetSettingsText(const wchar_t* text)
{
    m_settingsOverride = text ? text : L"";
    return SetProperty(L"Settings", m_settingsOverride);
}

bool CEncoderPlugin::SetFileNames(const wchar_t* source, KvString& destination, bool keepDestination,
                                  bool addOutputExtension)
{
    if (!m_encoder)
        return false;
    // Set before the destination is asked for, because the name the encoder answers with can
    // depend on it.
    m_encoder->SetProperty(L"Add Output Extension", addOutputExtension ? L"1" : L"0");
    if (!keepDestination)
    {
        // The encoder turns the wanted name into its real output name, and that is the one made
        // unique. For example "Song" may come back as "Song.mp3"; if that is free, it is cut back
        // to "Song", since passing "Song.mp3" would end as "Song.mp3.mp3". With keepDestination
        // the name goes through as given, even if such a file exists.
        m_encoder->SetProperty(L"Destination Filename", destination);
        destination = GetProperty(L"Destination Filename");
        KvFileSystem::GetUniqueFilename(destination);
        // The encoder appends its extension again.
        if (addOutputExtension)
            destination = KvFilename(destination).GetPathWithoutExtension();
    }
    m_encoder->SetProperty(L"Source Filename", source ? source : L"");
    m_encoder->SetProperty(L"Destination Filename", destination);
    return true;
}

int CEncoderPlugin::EncodeFile(const wchar_t* source, const wchar_t* destination, bool keepDestination)
{
    if (!m_encoder)
        return KV_ENCODE_FAILED;
    KvString target(destination ? destination : L"");
    SetFileNames(source, target, keepDestination, true);
    // File input is preferred when an encoder offers both ways. Its result is that of the encoding
    // call itself, while success on the buffer path only means that the emulator has started.
    if (EncoderPropertyIsTrue(GetProperty(L"WAV File Input")))
        return m_encoder->EncodeFile() ? KV_ENCODE_OK : KV_ENCODE_FAILED;
    if (EncoderPropertyIsTrue(GetProperty(L"Buffer Input")))
    {
        // An earlier emulator has to end first, since its thread writes to the same encoder.
        DeleteEmulator();
        m_emulator = new CEncoderPluginFileBasedEncodingEmulator(this, m_owner);
        if (m_emulator->Start(source))
            return KV_ENCODE_OK;
        DeleteEmulator();
        return KV_ENCODE_FAILED;
    }
    return KV_ENCODE_FAILED;
}

int CEncoderPlugin::BeginBufferEncoding(const wchar_t* destination, bool keepDestination,
                                        const KvEncoderWaveFormat* format, int32_t totalBytes,
                                        bool addOutputExtension)
{
    if (!m_encoder)
        return KV_ENCODE_NO_ENCODER;
    KvString target(destination ? destination : L"");
    // The source name is empty because the audio arrives through Write.
    SetFileNames(L"", target, keepDestination, addOutputExtension);
    const KvEncoderWaveFormat cd = KvCDAudioWaveFormat();
    return m_encoder->Begin(format ? format : &cd, int64_t(totalBytes)) ? KV_ENCODE_OK : KV_ENCODE_FAILED;
}

int CEncoderPlugin::Write(const void* bytes, int32_t count)
{
    if (!m_encoder || !bytes)
        return KV_ENCODE_NO_ENCODER;
    return m_encoder->Write(bytes, count) ? KV_ENCODE_OK : KV_ENCODE_FAILED;
}

bool CEncoderPlugin::Finish()
{
    return m_encoder ? m_encoder->Finish() : false;
}

void CEncoderPlugin::Abort()
{
    if (m_emulator)
        DeleteEmulator();
    else if (m_encoder)
        m_encoder->Abort();
}

bool CEncoderPlugin::IsValid()
{
    Load(nullptr, false);
    return m_encoder ? m_encoder->IsValid() : false;
}

void CEncoderPlugin::Configure()
{
    Load(nullptr, false);
    if (!m_encoder || !m_encoder->Configure())
        return;
    // Read back only after the encoder reports a change, so a declined configuration leaves the
    // stored text alone.
    const KvString text = GetProperty(L"Settings");
    const KvString path = GetKeyPath();
    if (path.IsEmpty())
        return;
    // Opened the same way as in ReadStoredSettings, so the next Load finds this text, unless an
    // override is set.
    KvOptionsKey key(path, false);
    key.WriteString(GetSettingsValueName(), text);
}

bool IsEncoderConfigurable(CEncoderPlugin& plugin)
{
    // Asking may load the library. A plug-in that cannot be loaded gives an empty text, which
    // counts as false; the two queries below work alike.
    return EncoderPropertyIsTrue(plugin.GetProperty(L"Configurable"));
}

bool EncoderSupportsBufferInput(CEncoderPlugin& plugin)
{
    return EncoderPropertyIsTrue(plugin.GetProperty(L"Buffer Input"));
}

bool EncoderSupportsAnyFormatFileInput(CEncoderPlugin& plugin)
{
    return EncoderPropertyIsTrue(plugin.GetProperty(L"Any Format File Input"));
}
