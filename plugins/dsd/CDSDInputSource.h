// The DSD plug-in's input source: DSF and DSDIFF files (plain or DST)
// opened through the host's reader and read as 64-bit PCM, as the DSD bytes
// themselves or as DSD over PCM, by the output mode set before the open.
#pragma once

#include "plugins/common/KvAudioInputBase.h"

#include "core/KvArray.h"

class CDSDFile;

class CDSDInputSource : public KvAudioInputBase
{
public:
    explicit CDSDInputSource(IKvAudioInputOwner* owner);
    ~CDSDInputSource() override;

    // path: a plain path or an XMLFN text. 0, or -1 when the reader or the
    // container fails; the fields GetInfo answers are then unchanged.
    int Open(const wchar_t* path) override;
    // 2 the name, 4 the file types, 27 "1", 30 the output format record in
    // base64 while a file object exists; the rest as the base answers.
    int GetInfo(int type, IKvDllString& out) override;
    // 3 seeks to a time in milliseconds (0 when it worked); 31 sets the
    // output mode of the next Open (1 DSD bytes, 2 or 4 DSD over PCM, 0
    // PCM) and still answers -1, as every other type does.
    int SetValue(int type, const wchar_t* text) override;
    // 1 shows the settings window modally (0 whichever button ended it, -1
    // without a display); 4: 1; the rest as the base answers.
    int Command(int type, int param1, int param2) override;
    // Up to bytes bytes of the output stream, any count of them; 0 at the
    // end, before an Open and after one that failed.
    int Read(void* buffer, int bytes) override;

    int GetOutputMode() const { return m_outputMode; }
    const CDSDFile* GetFile() const { return m_file.Get(); }

private:
    KvOwnedPtr<CDSDFile> m_file;
    int32_t m_outputMode;
};
