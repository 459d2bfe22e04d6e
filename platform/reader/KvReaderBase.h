// Shared parts of the reader library's readers: the named-property store and
// the text helpers. Private to libKvReader.
#pragma once

#include "system/IKvReader.h"
#include "system/KvReaderProperties.h"

#include <cstdint>
#include <string>

// Wide text as UTF-8; a null text gives "".
std::string KvReaderToUtf8(const wchar_t* text);
std::string KvReaderToUtf8(const std::wstring& text);
// Bytes from the network as text: UTF-8 when they are well-formed UTF-8,
// else one character per byte (Latin-1).
std::wstring KvReaderFromBytes(const std::string& bytes);
// ASCII lower case.
std::wstring KvReaderLower(const std::wstring& text);
std::string KvReaderLower(const std::string& text);
// A block the caller frees with SysFreeString.
wchar_t* KvReaderAllocText(const std::wstring& text);
// True for "http://" or "https://" at the start, ignoring case.
bool KvReaderIsHttpUrl(const wchar_t* path);
// Live readers, for the library's shutdown.
int KvReaderLiveCount();

// Base of every reader here: named properties (names compare ignoring case)
// and the defaults a reader does not need to change.
class KvReaderBase : public IKvReader
{
public:
    KvReaderBase();
    ~KvReaderBase() override;

    int64_t GetSizeOrZero() override
    {
        int64_t size = GetSize();
        return size < 0 ? 0 : size;
    }
    bool KeepOpenOnCancel() override { return false; }
    void SetProperties(const wchar_t* text) override;
    void SetProperty(const wchar_t* name, const wchar_t* value) override;

protected:
    // A stored property; false when it was never set.
    bool FindProperty(const wchar_t* name, std::wstring& value) const;
    bool PropertyIsOne(const wchar_t* name) const;
    // Set when a refused name or value was given: the next open fails rather
    // than sending a request other than the one asked for.
    bool m_refusedProperty = false;

private:
    KvReaderProperties m_properties;
};
