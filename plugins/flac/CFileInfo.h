// The FLAC plug-in's file information: the metadata blocks of one file,
// read through the host's reader into libFLAC's metadata chain, kept for the
// operations that edit them and written back on Close, in place when the
// blocks still fit, else through a new file that replaces the old one only
// when it is complete. Technical fields, the UITS payload as a "UITS"
// APPLICATION block, and the byte range of the audio frames that the UITS
// media hash covers.
#pragma once

#include "plugins/common/KvAudioFileInfoBase.h"
#include "plugins/flac/CConfigDialog.h"
#include "plugins/flac/CDecoderCommon.h"
#include "plugins/flac/CFlacStreamInfo.h"

#include "core/KvArray.h"
#include "core/KvString.h"

#include <FLAC++/metadata.h>

#include <cstdint>

namespace flacsource {

class CFileInfo : public KvAudioFileInfoBase, public CDecoderCommon
{
public:
    // The padding a file gets when it has none, or one too small or too
    // large to be worth keeping (1 to 255, or more than 65,536 bytes).
    static const uint32_t DefaultPadding = 4096;

    explicit CFileInfo(IKvAudioInputOwner* owner);
    ~CFileInfo() override;

    // "Bitrate", "Duration", "Channels", "Sample Rate", "Bit Depth" and
    // "Compression" (any letter case); "UITS Media Hash Byte Range" and
    // "UITS Application Block" (exactly), always answered. Other names: 0.
    int GetField(const wchar_t* name, IKvDllString& out) override;
    // "UITS Payload" (any letter case) adds the APPLICATION block: 0 when
    // the file has one already. Other names: 0.
    int SetField(const wchar_t* name, const wchar_t* value) override;
    // path: a plain path or an XMLFN text, "<file>.flac;<n>" naming track n.
    // 1 when the file opened and holds a FLAC stream with STREAMINFO.
    int Open(const wchar_t* path) override;
    // Writes the changed blocks: 1, also with nothing to write; 0 when the
    // write failed, the file then as it was.
    int Close() override;
    // 0 removes the Vorbis comments (and with "Remove Image Block" the
    // pictures), written at Close: 0, -1 without a comment block; 1: 0;
    // 2: whether there is a comment block; 3: 1; others -1.
    int Command(int type) override;

    bool IsTrackMode() const { return m_trackMode; }
    int GetTrackNumber() const { return m_trackNumber; }
    const KvString& GetPath() const { return m_path; }

protected:
    // The reader and the chain go back to nothing.
    void Release();
    // Reads the blocks, sorts the padding to the end and takes what the
    // other operations need; streamInfo tells whether there was STREAMINFO.
    bool ReadChain(bool& streamInfo);
    // The empty comment block and the default padding, in memory only.
    bool AddMissingBlocks();
    // The text of the last "UITS" (or "UITZ") APPLICATION block; empty when
    // there is none or the file is closed.
    KvString GetUITSBlock();
    // "first-end" of the audio frames, "0-0" when closed or not found.
    KvString GetHashByteRange();
    int SetUITSPayload(const wchar_t* value);
    // The chain written to a new file beside the original, which then takes
    // its place; 1, or 0 with the original untouched and no new file left.
    int RewriteThroughNewFile(bool usePadding);
    // The bytes the metadata blocks take in the chain as it is now.
    uint64_t ChainLength();

    FLAC__IOCallbacks m_ioCallbacks;
    FLAC::Metadata::Chain m_chain;
    // Views into the chain's blocks (the chain owns the blocks).
    KvOwnedPtr<FLAC::Metadata::VorbisComment> m_vorbisComment;
    KvOwnedPtr<FLAC::Metadata::CueSheet> m_cueSheet;
    KvOwnedPtr<FLAC::Metadata::SeekTable> m_seekTable;
    KvOwnedPtr<FLAC::Metadata::Picture> m_frontCover;
    CFlacStreamInfo m_stream;
    uint32_t m_durationMs = 0;
    uint32_t m_bitrateKbps = 0;
    int64_t m_fileSize = 0;
    KvOwnedPtr<IKvReader> m_reader;
    bool m_modified = false;
    bool m_trackMode = false;
    bool m_paddingAdded = false;
    int32_t m_pictureCount = 0;
    uint32_t m_paddingLength = 0;
    int m_trackNumber = -1;
    KvString m_path;
    CConfigDialog m_settings;
    bool m_readerOpen = false;
    // The chain holds the file's blocks (nothing of it may be walked before).
    bool m_chainRead = false;
    // Where the metadata blocks of the file on disk start and end.
    uint64_t m_metadataStart = 0;
    uint64_t m_metadataEnd = 0;
};

} // namespace flacsource
