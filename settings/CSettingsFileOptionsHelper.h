// The options helper over one key path of a settings file: the key path is
// the section name, sub-keys are sections below it ("Key\Sub"), values are
// the section's named values. Value index i > 0 addresses "Name (i)".
#pragma once

#include "core/KvString.h"
#include "settings/COptionsHelperTokenReplacer.h"

class CSettingsFile;

class CSettingsFileOptionsHelper : public COptionsHelperBase
{
public:
    // Trailing backslashes of the key path are removed. Neither the
    // replacer nor the file is owned; a null file answers every read with
    // its default and every write with false.
    CSettingsFileOptionsHelper(COptionsHelperTokenReplacer* replacer, const wchar_t* keyPath, CSettingsFile* file);
    ~CSettingsFileOptionsHelper() override;

    wchar_t* ReadString(const wchar_t* name, const wchar_t* defaultText, int index, const wchar_t* password,
                        int flags) override;
    int ReadInt(const wchar_t* name, int defaultValue, int index, int flags) override;
    bool ReadBinary(const wchar_t* name, IKvDllBuffer* buffer, int index, int flags) override;
    // A password of at least one character stores the enciphered form;
    // folder paths are put into tokens only in plain values.
    bool WriteString(const wchar_t* name, const wchar_t* value, int index, const wchar_t* password,
                     int flags) override;
    bool WriteInt(const wchar_t* name, int value, int index, int flags) override;
    bool WriteBinary(const wchar_t* name, const void* bytes, int length, int index, int flags) override;
    wchar_t* GetSubKeyNames(const wchar_t* separator) override;
    wchar_t* GetValueNames(const wchar_t* separator) override;
    bool DeleteValue(const wchar_t* name) override;
    bool DeleteAllValues() override;
    // Removes that one section; the sections below it stay.
    bool DeleteSubKey(const wchar_t* name) override;
    bool DeleteAllSubKeys() override;
    wchar_t* GetKeyPath() override;
    // Whether the last write or delete changed the stored data.
    bool GetModified() override;
    wchar_t* GetIndexedName(const wchar_t* name, int index) override;
    int GetValueType(const wchar_t* name) override;
    int ReservedQuery1(const wchar_t* name) override;
    int ReservedQuery2(const wchar_t* name) override;

    // The common read path: stored text (or the default and type -1),
    // deciphered with a password, tokens expanded by the flags.
    KvString ReadValue(const wchar_t* name, const wchar_t* defaultText, int index, const wchar_t* password,
                       int flags, int* type = nullptr);

    const KvString& GetPath() const { return m_keyPath; }
    CSettingsFile* GetSettingsFile() const { return m_file; }

    // "Name" for index 0, else "Name (index)".
    static KvString MakeIndexedName(const wchar_t* name, int index);
    // The stored form of a protected value: base64 of the Twofish-enciphered
    // 32-bit little-endian characters, a zero unit and zero padding.
    static KvString ProtectText(const wchar_t* text, const wchar_t* password);
    // The inverse; the empty text when the stored form is too short.
    static KvString UnprotectText(const wchar_t* stored, const wchar_t* password);

private:
    CSettingsFileOptionsHelper(const CSettingsFileOptionsHelper&) = delete;
    CSettingsFileOptionsHelper& operator=(const CSettingsFileOptionsHelper&) = delete;

    KvString m_keyPath;
    CSettingsFile* m_file;
    bool m_modified;
};

// What the tool library's CreateOptionsHelper does: a new helper over the
// file on the replacer, owned by the caller; null when there is no file.
CSettingsFileOptionsHelper* NewSettingsFileOptionsHelper(COptionsHelperTokenReplacer* replacer,
                                                         const wchar_t* keyPath, CSettingsFile* file);
