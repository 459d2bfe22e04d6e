// The client-side handle of one options key: owns the options helper that
// the tool library makes for a key path of the user or machine settings file
// and forwards every call to it. A key without a helper is closed: reads give
// the caller's default, writes do nothing and report false.
#pragma once

#include "core/KvString.h"
#include "core/KvStringArray.h"

class KvBuffer;
class IOptionsHelper;
class CSettingsFileOptionsHelper;

// Where keys get their helpers: the tool library's CreateOptionsHelper. The
// tool library installs its own creator when it starts, so that its keys do
// not go through the loader; other deliverables use the loader's forwarder
// (null: the default). The result is owned by the key.
typedef CSettingsFileOptionsHelper* (*KvOptionsHelperFactoryProc)(const wchar_t* keyPath, bool machine);
void KvSetOptionsHelperFactory(KvOptionsHelperFactoryProc proc);
KvOptionsHelperFactoryProc KvGetOptionsHelperFactory();

// A creator over this process's own "User Settings.ini" and "Machine
// Settings.ini" in the "Settings" folder of the per-user data folder, with
// its own token replacer: what the service locator does, for processes and
// tests that run without the tool library. The files are made on first use.
CSettingsFileOptionsHelper* KvCreateDirectOptionsHelper(const wchar_t* keyPath, bool machine);
// Drops the direct creator's files and replacer (the next use makes new
// ones, e.g. after HOME changed).
void KvResetDirectOptionsHelpers();
// The direct creator's replacer and files (made when missing).
class COptionsHelperTokenReplacer;
class CSettingsFile;
COptionsHelperTokenReplacer* KvGetDirectTokenReplacer();
CSettingsFile* KvGetDirectSettingsFile(bool machine);

class KvOptionsKey
{
public:
    KvOptionsKey(const wchar_t* keyPath, bool machine = false);
    // The reserved creator; it gives nothing, so such a key is always closed.
    KvOptionsKey(int a, int b);
    ~KvOptionsKey();

    bool IsOpen() const { return m_helper != nullptr; }
    IOptionsHelper* GetHelper() const { return m_helper; }

    KvString ReadString(const wchar_t* name, const wchar_t* defaultText = L"", int index = 0,
                        const wchar_t* password = nullptr, int flags = 0);
    int ReadInt(const wchar_t* name, int defaultValue = 0, int index = 0, int flags = 0);
    // Empties the buffer, then fills it; a closed key leaves it alone.
    bool ReadBinary(const wchar_t* name, KvBuffer& buffer, int index = 0, int flags = 0);
    // Into caller memory: *length holds the capacity and receives the size;
    // false (length unchanged) when the value is missing or longer.
    bool ReadBinary(const wchar_t* name, void* destination, int* length, int index = 0, int flags = 0);
    bool ReadBinaryInto(const wchar_t* name, void* destination, int* length, int index = 0, int flags = 0)
    {
        return ReadBinary(name, destination, length, index, flags);
    }
    bool WriteString(const wchar_t* name, const wchar_t* value, int index = 0, const wchar_t* password = nullptr,
                     int flags = 0);
    bool WriteInt(const wchar_t* name, int value, int index = 0, int flags = 0);
    bool WriteBinary(const wchar_t* name, const void* bytes, int length, int index = 0, int flags = 0);

    // Appends the names (emptying the array first when asked, also on a
    // closed key); false when closed.
    bool GetSubKeyNames(KvStringArray& names, bool clearFirst = true);
    bool GetValueNames(KvStringArray& names, bool clearFirst = true);

    bool DeleteValue(const wchar_t* name);
    bool DeleteAllValues();
    bool DeleteSubKey(const wchar_t* name);
    bool DeleteAllSubKeys();

    KvString GetKeyPath();
    bool GetModified();
    // The bare name on a closed key, whatever the index.
    KvString GetIndexedName(const wchar_t* name, int index);
    // -1 missing (or closed), 0 string, 1 integer, 2 binary.
    int GetValueType(const wchar_t* name);
    int ReservedQuery1(const wchar_t* name);
    int ReservedQuery2(const wchar_t* name);

    bool CopyValue(const wchar_t* name, KvOptionsKey& target, bool overwrite, bool move);
    bool CopyAllValues(KvOptionsKey& target, bool overwrite, bool move);

    // A GUID stored as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; false and a
    // zero GUID when the value is empty.
    bool ReadGUID(const wchar_t* name, KvGUID* guid, int index = 0);
    // Null stands for a new random GUID.
    bool WriteGUID(const wchar_t* name, const KvGUID* guid, int index = 0);

    // Whether at least days have passed since the date stored under name;
    // then (or when none is stored, answering resultWhenNew) stores today.
    bool CheckDaysElapsed(const wchar_t* name, double days, bool resultWhenNew);

    // Moves a key of the user settings with its sub-keys and values to
    // another path and removes the source. False when the paths are the
    // same (moving onto itself would delete the values).
    static bool MoveKey(const wchar_t* sourcePath, const wchar_t* targetPath);

private:
    KvOptionsKey(const KvOptionsKey&) = delete;
    KvOptionsKey& operator=(const KvOptionsKey&) = delete;

    void Close();

    IOptionsHelper* m_helper;
    // Bit 0: the key deletes the helper when it closes.
    int m_ownership;
};
