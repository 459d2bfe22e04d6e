// The media-data box "mdat". It never loads the media: it records where its
// bytes lie in one or more source streams (spans) and copies them when the
// tree is written. Merging two files joins their spans.
#pragma once

#include "mp4/CAtom.h"

class CMDATAtom : public CAtom
{
public:
    // Records the body as one span of the stream being read and moves past it.
    CMDATAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // The box of a new file: one empty span at the stream's position.
    CMDATAtom(CGeneralReader& stream, CContainerAtom* parent);

    CAtom* Clone(CContainerAtom* parent) const override;
    // 8 plus the length of all spans.
    uint64_t CalculateSize() override;
    // The header, then every span copied from its source in order.
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // Appends the other box's spans after this box's own.
    void Append(CAtom* other) override;
    // The last span, the payload and the size grow by count bytes: a new
    // file's frames were written at the span's end.
    void GrowLastSpan(uint64_t count);

    // Offset of the first payload byte in the file the box belongs to.
    virtual uint64_t GetDataOffset();
    virtual uint64_t GetDataSize();

    void SetDataOffset(uint64_t offset) { m_dataOffset = offset; }
    // The payload's byte range in the file that was read: it starts after
    // the box's real header (8 bytes, or 16 with a 64-bit size) and ends
    // with the box. Always true.
    bool GetPayloadRange(uint64_t& start, uint64_t& end) const;

    int GetSpanCount() const { return m_sources.GetCount(); }
    CGeneralReader* GetSpanSource(int index) const { return m_sources[index]; }
    uint64_t GetSpanStart(int index) const { return m_starts[index]; }
    uint64_t GetSpanEnd(int index) const { return m_ends[index]; }

private:
    CMDATAtom(const CMDATAtom& source, CContainerAtom* parent);
    void AddSpan(CGeneralReader* source, uint64_t start, uint64_t end);
    uint32_t HeaderBytes() const;

    KvPointerArray<CGeneralReader> m_sources;
    KvNumberArray<unsigned long long> m_starts;
    KvNumberArray<unsigned long long> m_ends;
    uint64_t m_payloadLength;
    uint64_t m_dataOffset;
    // The header as read; 0 for a box built in memory.
    uint32_t m_readHeaderBytes;
};
