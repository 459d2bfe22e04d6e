// The options interface: one object bound to one key path of one settings
// store. Reads take their default at the call site; texts come back as
// SysAllocString blocks that the caller frees with SysFreeString.
#pragma once

#include "settings/KvDllBuffer.h"

// Flags of ReadString and WriteString.
enum
{
    // A bracketed name that is no folder token (any name with
    // KvOptionsNoFolderTokens) reads as the value of that name in the same key.
    KvOptionsExpandValues = 1,
    // Folder tokens are neither expanded on reading nor put in on writing.
    KvOptionsNoFolderTokens = 2
};

// Value types as GetValueType reports them.
enum
{
    KvOptionsTypeMissing = -1,
    KvOptionsTypeString = 0,
    KvOptionsTypeInteger = 1,
    KvOptionsTypeBinary = 2
};

// The separator of the name lists that helpers hand each other (U+0001).
extern const wchar_t KvOptionsListSeparator[2];

// Slot order is a binary contract between deliverables: never reorder,
// insert or remove operations.
class IOptionsHelper
{
public:
    virtual ~IOptionsHelper() {}

    virtual wchar_t* ReadString(const wchar_t* name, const wchar_t* defaultText, int index,
                                const wchar_t* password, int flags) = 0;                          // 2
    virtual int ReadInt(const wchar_t* name, int defaultValue, int index, int flags) = 0;         // 3
    virtual bool ReadBinary(const wchar_t* name, IKvDllBuffer* buffer, int index, int flags) = 0; // 4
    virtual bool WriteString(const wchar_t* name, const wchar_t* value, int index, const wchar_t* password,
                             int flags) = 0;                                                      // 5
    virtual bool WriteInt(const wchar_t* name, int value, int index, int flags) = 0;              // 6
    virtual bool WriteBinary(const wchar_t* name, const void* bytes, int length, int index,
                             int flags) = 0;                                                      // 7
    virtual wchar_t* GetSubKeyNames(const wchar_t* separator) = 0;                                // 8
    virtual wchar_t* GetValueNames(const wchar_t* separator) = 0;                                 // 9
    virtual bool DeleteValue(const wchar_t* name) = 0;                                            // 10
    virtual bool DeleteAllValues() = 0;                                                           // 11
    virtual bool DeleteSubKey(const wchar_t* name) = 0;                                           // 12
    virtual bool DeleteAllSubKeys() = 0;                                                          // 13
    virtual wchar_t* GetKeyPath() = 0;                                                            // 14
    virtual bool GetModified() = 0;                                                               // 15
    virtual wchar_t* GetIndexedName(const wchar_t* name, int index) = 0;                          // 16
    virtual int GetValueType(const wchar_t* name) = 0;                                            // 17
    virtual int ReservedQuery1(const wchar_t* name) = 0;                                          // 18
    virtual int ReservedQuery2(const wchar_t* name) = 0;                                          // 19
    virtual bool CopyValue(const wchar_t* name, IOptionsHelper* destination, bool overwrite, bool move) = 0; // 20
    virtual bool CopyAllValues(IOptionsHelper* destination, bool overwrite, bool move) = 0;       // 21
    virtual bool ReplaceInValues(const wchar_t* const* finds, const wchar_t* const* replacements, int count,
                                 bool caseSensitive) = 0;                                         // 22

protected:
    IOptionsHelper() = default;
    IOptionsHelper(const IOptionsHelper&) = default;
    IOptionsHelper& operator=(const IOptionsHelper&) = default;
};
