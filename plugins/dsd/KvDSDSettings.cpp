/*
 * Maps both DSD settings to named integers under one key; the getters and setters go through
 * ReadValue and WriteValue, which make their own KvOptionsKey on each call.
 */
#include "plugins/dsd/KvDSDSettings.h"

#include "settings/KvOptionsKey.h"

namespace {

const wchar_t* const kKey = L"Plugins\\Input"
                            L"\\DSD";
const wchar_t* const kLowPassMode = L"Low-pass mode";
const wchar_t* const kDSTThreads = L"DST Decoding Threads";

int ReadValue(const wchar_t* name)
{
    KvOptionsKey key(kKey, false);
    return key.ReadInt(name, 0);
}

// The value is stored as given; no range is applied here.
void WriteValue(const wchar_t* name, int value)
{
    KvOptionsKey key(kKey, false);
    key.WriteInt(name, value);
}

} // namespace

int GetDSDLowPassMode()
{
    return ReadValue(kLowPassMode);
}

void SetDSDLowPassMode(int mode)
{
    WriteValue(kLowPassMode, mode);
}

int GetDSTDecodingThreads()
{
    return ReadValue(kDSTThreads);
}

void SetDSTDecodingThreads(int threads)
{
    WriteValue(kDSTThreads, threads);
}
