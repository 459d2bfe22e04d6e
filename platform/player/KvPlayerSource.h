// One source file decoded through the input plug-in registered for its type,
// described as the encoders take it: the extensible format record, with the
// samples left-justified in their containers.
#pragma once

#include "downloader/IKvEncoder.h"

#include "core/KvString.h"
#include "system/KvLibrary.h"

#include <cstdint>
#include <vector>

class IKvAudioInput;
class KvFilename;

class KvPlayerSource
{
public:
    KvPlayerSource();
    // The input goes while its plug-in is still loaded.
    ~KvPlayerSource();

    // Loads the plug-in of the file's type ("FileType" property first),
    // opens the file by its XMLFN text and reads its format. False with
    // GetError on failure.
    bool Open(const KvFilename& file);

    const KvEncoderWaveFormatExtensible& GetFormat() const { return m_format; }
    // The PCM bytes the source declares; 0 when it does not say.
    int64_t GetTotalBytes() const { return m_totalBytes; }
    // Whether that count is the exact length. MP4 sources count whole
    // packets of the nominal length, which the last packet may not fill;
    // DSD sources count the padding of their last blocks.
    bool IsLengthExact() const { return m_exactLength; }
    // The next PCM bytes into buffer (whole samples, left-justified); the
    // count, 0 at the end, -1 when the plug-in failed.
    int Read(std::vector<uint8_t>& buffer);
    const KvString& GetError() const { return m_error; }

private:
    KvPlayerSource(const KvPlayerSource&) = delete;
    KvPlayerSource& operator=(const KvPlayerSource&) = delete;

    bool Fail(const KvString& text);
    bool ReadFormat();
    // The speakers of a source whose plug-in gives no format record: those
    // its format implies for the channel count, 0 when it implies none.
    uint32_t DefaultSpeakers(int channels);
    // The speakers a FLAC file names in its channel mask comment; 0 for none.
    uint32_t FlacNamedSpeakers();
    void Justify(uint8_t* bytes, size_t count) const;

    KvLibrary m_library;
    // The plug-in type of the file ("flac", "m4a", ...) and the text it was
    // opened by.
    KvString m_type;
    KvString m_text;
    IKvAudioInput* m_input;
    KvEncoderWaveFormatExtensible m_format;
    // Bits a sample is moved up: plug-ins without a format record deliver
    // samples unshifted in the smallest container of whole bytes.
    int m_shift;
    int64_t m_totalBytes;
    bool m_exactLength;
    // Bytes of a sample split between two plug-in reads.
    std::vector<uint8_t> m_carry;
    KvString m_error;
};
