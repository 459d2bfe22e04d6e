// The FLAC plug-in's file information: the metadata blocks of one file,
// read through the host's reader into libFLAC's metadata chain, kept for the
// operations that edit them and written back on Close, in place when the
// blocks still fit, else through a new file that replaces the old one only
// when it is complete. Technical fields, the tags as FLAC comments, the front
// cover, the cue sheet beside a file opened for one track, the description
// of the blocks, the UITS payload as a "UITS" APPLICATION block, and the byte
// range of the audio frames that the UITS media hash covers.
#pragma once

#include "plugins/common/KvAudioFileInfoBase.h"
#include "plugins/flac/CConfigDialog.h"
#include "plugins/flac/CDecoderCommon.h"
#include "plugins/flac/CFlacStreamInfo.h"

#include "core/KvArray.h"
#include "core/KvString.h"
#include "core/KvTypes.h"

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
    // "UITS Application Block" (exactly), always answered; "Image File": a
    // new file holding the front cover, which the host deletes; "Date": the
    // host's day number, always answered. Any other name is a tag: the
    // comments of its key, several joined with "; ". 0 when not answered.
    int GetField(const wchar_t* name, IKvDllString& out) override;
    // "UITS Payload" (any letter case) adds the APPLICATION block: 0 when
    // the file has one already. "Image File": a local picture file becomes
    // the front cover (as JPEG), an empty value turns it into padding. Any
    // other name replaces the comments of its key ("Year" is refused); an
    // empty value removes them. Nothing is written before Close.
    int SetField(const wchar_t* name, const wchar_t* value) override;
    // The blocks and their main values, one per line.
    int GetFormatText(IKvDllString& out) override;
    // path: a plain path or an XMLFN text, "<file>.flac;<n>" naming track n
    // (its cue sheet "<file>.cue" is then read in, in memory only).
    // 1 when the file opened and holds a FLAC stream with STREAMINFO.
    int Open(const wchar_t* path) override;
    // Writes the changed blocks: 1, also with nothing to write; 0 when the
    // write failed, the file then as it was.
    int Close() override;
    // 0 removes the Vorbis comments (and with "Remove Image Block" the
    // pictures), written at Close: 0, -1 without a comment block; 1: 0;
    // 2: whether there is a comment block; 3: 1; others -1.
    int Command(int type) override;

    // Reads the bytes of a cue file into block (which has no tracks yet):
    // lead-in, CD flag, catalog number, the tracks with their index points
    // and a last lead-out track at leadOutOffset. With cd the rules of an
    // audio CD hold. text gets the file's lines, each ended by a line feed.
    // False, with text empty, when any line breaks a rule.
    static bool ParseCueSheet(const KvByte* file, size_t size, FLAC::Metadata::CueSheet& block,
                              uint64_t leadOutOffset, bool cd, uint32_t sampleRate, KvString& text);
    // "mm:ss[:ff]" (frames of 1/75 s; seconds 0 to 59, frames 0 to 74) in
    // samples at sampleRate; -1 for any other text.
    static int64_t ParseCueTime(const KvString& text, uint32_t sampleRate);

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

    // The comments whose key is key (any letter case), joined with "; ";
    // name (the host's field) says whether the value is a list. False when
    // there is none.
    bool CollectComments(const KvString& name, const KvString& key, KvString& out);
    // Removes every comment of key, then adds value under the key in upper
    // case (a list field: one comment per ";"-separated piece; an empty
    // value: none). 0 without a comment block or for a key no comment can
    // carry.
    int ReplaceComments(const KvString& name, const KvString& key, const KvString& value);
    int GetTagField(const KvString& name, IKvDllString& out);
    int SetTagField(const KvString& name, const KvString& value);
    int GetDateField(IKvDllString& out);
    int SetDateField(const KvString& name, const KvString& value);
    int ExportCoverArt(IKvDllString& out);
    int ImportCoverArt(const KvString& path);
    // The first front cover becomes padding; 1 also when there is none.
    int RemoveCoverArt();
    // The cue sheet beside a track's file into the chain, in memory only.
    void ImportCueFile();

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
