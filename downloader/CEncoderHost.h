// The encoder plug-in host: one registered encoder, loaded from its plug-in
// library on demand, with its stored settings text, its properties and its
// file and buffer encoding; and the registration lookups every plug-in kind
// uses.
#pragma once

#include "downloader/IKvEncoder.h"

#include "core/KvString.h"
#include "core/KvStringArray.h"
#include "system/KvLibrary.h"

#include <cstdint>

class KvOptionsKey;
class CEncoderPluginFileBasedEncodingEmulator;

// Fills names (emptied first) with the sub-key names of "Plugins\<kind>" in
// the machine settings. Always true; empty when no settings are reachable.
bool GetRegisteredPluginNames(const wchar_t* kind, KvStringArray& names);

// The machine-settings key "Plugins\<kind>\<name>" when its "IVersion"
// (default -1) lies in [lowest, highest]; null otherwise. A name that is
// empty or holds a "\" is refused: it would reach another key. The caller
// deletes the key.
KvOptionsKey* OpenPluginKey(const wchar_t* kind, const wchar_t* name, int lowest, int highest);

// Whether a name can be one level of a settings key path: not empty and
// without "\".
bool IsValidSettingsKeyPart(const wchar_t* name);
// The name with every "\" replaced by "_", so that it stays one level.
KvString MakeSettingsKeyPart(const wchar_t* name);

// A boolean property text: an integer text (leading white space and a sign
// allowed) that is not 0.
bool EncoderPropertyIsTrue(const KvString& value);

// Frees a text an encoder returned: through the tool library's allocation
// service, or the C heap when the tool library is not there (the plug-in
// allocates in the same way).
void FreeEncoderText(wchar_t* text);

// What the downloader needs of the window system above it; the window system
// installs these. A null member: nothing happens.
struct KvEncoderHostWindowHooks
{
    // Whether the handle names an existing window.
    bool (*windowExists)(uintptr_t window);
    // Posts the application message 33768 with (command, 0) to the window.
    void (*postCommand)(uintptr_t window, int command);
    // The application's main frame window; 0 when there is none.
    uintptr_t (*getMainFrame)();
};
void KvSetEncoderHostWindowHooks(const KvEncoderHostWindowHooks& hooks);
KvEncoderHostWindowHooks KvGetEncoderHostWindowHooks();

// Results of the encoding operations.
enum
{
    KV_ENCODE_OK = 0,
    KV_ENCODE_FAILED = -1,
    KV_ENCODE_NO_ENCODER = 8
};

class CEncoderPlugin
{
public:
    // Reads the registration "Plugins\Encoders\<name>" (version 5 only).
    CEncoderPlugin(const wchar_t* name, const wchar_t* settingsVariant = L"");
    virtual ~CEncoderPlugin();

    // True when this call created an encoder object. Without force an
    // existing object is kept and the result is false.
    bool Load(IKvEncoderCallback* owner, bool force);
    // Deletes the emulator, then the encoder object, then unloads the library.
    void Unload();

    // Loads on demand; empty without an encoder or an answer.
    KvString GetProperty(const wchar_t* name);
    bool SetProperty(const wchar_t* name, const wchar_t* value);
    // Becomes the settings override, and goes to a loaded encoder as "Settings".
    bool SetSettingsText(const wchar_t* text);

    // Hands the file names to the encoder; destination receives the final
    // name. False without an encoder.
    bool SetFileNames(const wchar_t* source, KvString& destination, bool keepDestination, bool addOutputExtension);
    // 0 started or done, -1 failed.
    int EncodeFile(const wchar_t* source, const wchar_t* destination, bool keepDestination);
    // 0 begun, -1 refused, 8 no encoder. A null format is CD audio.
    int BeginBufferEncoding(const wchar_t* destination, bool keepDestination, const KvEncoderWaveFormat* format,
                            int32_t totalBytes, bool addOutputExtension);
    // 0 accepted, -1 refused, 8 no encoder or no bytes.
    int Write(const void* bytes, int32_t count);
    bool Finish();
    // Deletes a running emulator (which ends its encoding), else asks the encoder.
    void Abort();
    bool IsValid();
    // Shows the encoder's configuration and stores changed settings.
    void Configure();

    const KvString& GetName() const { return m_name; }
    const KvString& GetPath() const { return m_path; }
    int GetIndex() const { return m_index; }
    const KvString& GetSettingsVariant() const { return m_settingsVariant; }
    IKvEncoder* GetEncoder() const { return m_encoder; }
    IKvEncoderCallback* GetOwner() const { return m_owner; }
    CEncoderPluginFileBasedEncodingEmulator* GetEmulator() const { return m_emulator; }

    // "Plugins\Encoders\<name>"; empty when the name cannot be a key.
    KvString GetKeyPath() const;
    // "Settings", or "Settings (<variant>)".
    KvString GetSettingsValueName() const;
    // The stored settings text of that value (empty when there is none).
    KvString ReadStoredSettings() const;

private:
    CEncoderPlugin(const CEncoderPlugin&) = delete;
    CEncoderPlugin& operator=(const CEncoderPlugin&) = delete;

    void DeleteEmulator();
    void DeleteEncoder();

    KvString m_name;
    KvString m_path;
    int32_t m_index;
    KvString m_settingsVariant;
    KvString m_settingsOverride;
    KvLibrary m_library;
    IKvEncoder* m_encoder;
    CEncoderPluginFileBasedEncodingEmulator* m_emulator;
    IKvEncoderCallback* m_owner;
};

bool IsEncoderConfigurable(CEncoderPlugin& plugin);
bool EncoderSupportsBufferInput(CEncoderPlugin& plugin);
bool EncoderSupportsAnyFormatFileInput(CEncoderPlugin& plugin);
