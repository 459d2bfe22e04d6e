// What the plug-in fuzz targets share: a host owner whose readers all read
// the same bytes in memory, a start-up with default settings and a
// throw-away HOME, so nothing the plug-in code reaches touches real files,
// and the questions every file information is asked.
#pragma once

#include "FuzzReader.h"
#include "FuzzSupport.h"

#include "app/IKvAudioInput.h"
#include "settings/KvDllString.h"

#include <initializer_list>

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

// Starts a plug-in target in a throw-away HOME with default settings.
inline void StartPluginFuzzing(const char* prefix)
{
    StartInThrowAwayHome(prefix, false);
}

// The file information's every named field and format text, tags set, then
// the write given up: the owner's reader refuses it.
inline void AskFileInfo(IKvAudioFileInfo& info, std::initializer_list<const wchar_t*> names)
{
    KvString text;
    KvDllString out(text);
    for (const wchar_t* name : names)
        info.GetField(name, out);
    info.GetFormatText(out);
    info.SetField(L"Name", L"fuzz");
    info.SetField(L"UITS Payload", L"<uits/>");
    info.Command(0);
    info.Close();
}

} // namespace fuzzing
