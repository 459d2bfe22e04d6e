// The WAV/AIFF plug-in's input source: WAVE, AIFF and AIFF-C, AU and SND,
// Wave64, CAF and headerless L16, opened through the host's reader. The
// header parsers of audioinfo/ find the format and the sample data; the
// frames come out in WAVE byte order and sign through the base's buffer.
#pragma once

#include "plugins/common/KvAudioInputBase.h"

#include "audioinfo/CIFFInfo.h"
#include "core/KvArray.h"

class CZWWAVInputSource : public KvAudioInputBase
{
public:
    explicit CZWWAVInputSource(IKvAudioInputOwner* owner);
    ~CZWWAVInputSource() override;

    // path: a plain path or URL, or an XMLFN text whose properties describe
    // an L16 file ("BitDepth", "SampleRate", "Channels"). 0, -1 when the
    // reader or buffer fails, the parser's result when the header is bad.
    int Open(const wchar_t* path) override;
    // 2 the name, 4 the file types, 27 "1", 30 the format record in base64
    // (only while a file is open); the rest as the base answers.
    int GetInfo(int type, IKvDllString& out) override;
    // 3 seeks to a time in milliseconds (a fraction allowed); a time before
    // the start continues at the first frame. -1 while no file is open.
    int SetValue(int type, const wchar_t* text) override;
    // 1 shows the settings dialog modally: 0 after OK or Cancel, -1 when
    // there is no display; 3: -1; 4: 1; the rest as the base answers.
    int Command(int type, int param1, int param2) override;
    // Whole frames from the current frame on; the end of the data (or a
    // failed read) sets endOfStream.
    int FillBuffer() override;

    int64_t GetFramePosition() const { return m_framePosition; }

private:
    bool IsFileOpen() const { return m_fileInfo && m_fileInfo->IsOpen(); }

    KvOwnedPtr<CIFFInfo> m_fileInfo;
    int64_t m_framePosition;
};
