// A reader over an internet radio stream in ICY form: after every metadata
// interval of audio bytes the stream carries one length byte L and L x 16
// bytes of text such as StreamTitle='...';. It delivers only the audio bytes,
// reads the station name, artist and current title, remembers which title
// started where, and keeps its count of audio bytes right across seeks and
// damaged blocks. Raw stream offsets are 64-bit: a radio stream passes
// 4 GiB within days.
#pragma once

#include "plugins/mp4/VBaseReader.h"

#include "core/KvArray.h"
#include "core/KvString.h"
#include "core/KvStringArray.h"

#include <cstdint>

class CIcyReader : public VBaseReader
{
public:
    // Longest title kept, in bytes.
    static const int MaxTitleBytes = 255;
    // Bytes at the start of a stream searched for an in-stream header.
    static const int HeaderProbeBytes = 2048;

    // The metadata interval comes from inner's response header
    // "icy-metaint" or from a text header at the start of the stream; without
    // either every byte passes through. Deletes inner at the end when owns.
    CIcyReader(IKvReader* inner, bool owns);
    ~CIcyReader() override;
    CIcyReader(const CIcyReader&) = delete;
    CIcyReader& operator=(const CIcyReader&) = delete;

    bool Open() override;
    void Close() override;
    int Read(void* buffer, int count) override;
    int64_t GetSize() override;
    // The raw position, metadata included.
    int64_t Tell() override;
    // A raw position; the count of audio bytes to the next block and the
    // title follow it.
    int64_t Seek(int64_t offset, int origin) override;
    bool IsRemote() override;
    bool CanClose() override;
    bool IsOpen() override;
    wchar_t* GetProperty(const wchar_t* name) override;
    void SetProperties(const wchar_t* text) override;
    void SetProperty(const wchar_t* name, const wchar_t* value) override;

    // The station name at first, then the latest StreamTitle.
    const KvString& GetTitle() const { return m_title; }
    const KvString& GetArtist() const { return m_artist; }
    // Every title read, in order.
    const KvStringArray& GetTitleHistory() const { return m_titleHistory; }
    int GetMetaInterval() const { return m_metaInterval; }
    int64_t GetHeaderLength() const { return m_headerLength; }

private:
    enum class BlockKind
    {
        Valid,
        Invalid,
        End // the stream ended inside the block
    };

    void ReadInStreamHeader();
    // Reads the block at the inner reader's position p; size is its length
    // in bytes, length byte included.
    BlockKind ReadBlock(int64_t p, int64_t& size);
    void ApplyTitle(const char* text, int64_t p);
    // Rebuilds the recorded block grid after the block at e read as invalid;
    // ends with a seek to e.
    void Recover(int64_t e);
    // Sets the audio bytes to the next block for raw position pos; may move
    // the inner reader back to the last known block, whose position it then
    // answers.
    int64_t Recount(int64_t pos);
    void TitleAt(int64_t pos);
    bool SeekInner(int64_t pos);
    // Reads count bytes unless the stream ends first; the bytes read.
    int ReadInner(uint8_t* buffer, int count);

    IKvReader* m_inner;
    bool m_owns;
    int32_t m_metaInterval = 0;
    // Raw offsets where metadata length bytes were found or are expected,
    // ascending.
    KvNumberArray<int64_t> m_blockPositions;
    // The third entry is the first block, the fourth the guess that it is
    // empty until it has been read.
    bool m_secondGuessed = true;
    int64_t m_headerLength = 0;
    int64_t m_bytesToBlock = 0;
    // The inner reader's raw position as this reader moved it.
    int64_t m_raw = 0;
    KvString m_title;
    KvString m_artist;
    KvStringArray m_titleHistory;
    // Raw offset of the block that carried each title.
    KvNumberArray<int64_t> m_titlePositions;
};
