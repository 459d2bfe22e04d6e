// What the plug-in fuzz targets share: a host owner whose readers all read
// the same bytes in memory, and a start-up with default settings and a
// throw-away HOME, so nothing the plug-in code reaches touches real files.
#pragma once

#include "FuzzReader.h"

#include "app/IKvAudioInput.h"
#include "settings/KvOptionsKey.h"

#include <cstdlib>

namespace fuzzing {

class CFuzzOwner : public IKvAudioInputOwner
{
public:
    CFuzzOwner(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    IKvReader* OpenReader(const wchar_t*) override { return new CFuzzReader(m_data, m_size); }
    int GetProgramDirectory(wchar_t*, int) override { return 0; }
    int GetTemporaryFilename(wchar_t*, int, const wchar_t*, const wchar_t*, bool) override { return 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
};

inline CSettingsFileOptionsHelper* NoSettings(const wchar_t*, bool)
{
    return nullptr;
}

// homeTemplate: a writable "/tmp/...-XXXXXX" that lives as long as the process.
inline void StartPluginFuzzing(char* homeTemplate)
{
    KvSetOptionsHelperFactory(&NoSettings);
    if (mkdtemp(homeTemplate))
        setenv("HOME", homeTemplate, 1);
}

} // namespace fuzzing
