#include "mp4/CSTSZAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/KvBoxBody.h"
#include "mp4/MP4Exception.h"

#include <new>

CSTSZAtom::CSTSZAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count), m_defaultSize(0), m_sampleCount(0)
{
    KvNeedBodyBytes(m_code, count, 8);
    m_defaultSize = stream.ReadValue(4);
    m_sampleCount = stream.ReadValue(4);
    m_size += 8;
    count -= 8;
    if (m_defaultSize != 0 || m_sampleCount == 0)
        return;
    KvCheckEntryCount(stream, m_code, count, m_sampleCount, 4);
    KvReserveEntries(m_sizes, m_sampleCount);
    for (uint32_t i = 0; i < m_sampleCount; ++i)
        m_sizes.Add(stream.ReadValue(4));
    m_size += uint64_t(m_sampleCount) * 4;
    count -= uint64_t(m_sampleCount) * 4;
}

CSTSZAtom::CSTSZAtom(CContainerAtom* parent) : CFullAtom(KvFourCC("stsz"), parent), m_defaultSize(0), m_sampleCount(0)
{
    m_size += 8;
}

CSTSZAtom::CSTSZAtom(const CSTSZAtom& source, CContainerAtom* parent)
    : CFullAtom(source, parent), m_defaultSize(source.m_defaultSize), m_sampleCount(source.m_sampleCount)
{
    if (!m_sizes.Copy(source.m_sizes))
        throw std::bad_alloc();
}

CAtom* CSTSZAtom::Clone(CContainerAtom* parent) const
{
    return new CSTSZAtom(*this, parent);
}

uint64_t CSTSZAtom::CalculateSize()
{
    m_size += 8;
    if (m_defaultSize == 0)
        m_size += 4 * uint64_t(m_sizes.GetCount());
    return CFullAtom::CalculateSize();
}

void CSTSZAtom::Write(CGeneralReader& stream)
{
    CFullAtom::Write(stream);
    stream.WriteValue(m_defaultSize, 4);
    stream.WriteValue(m_sampleCount, 4);
    if (m_defaultSize != 0)
        return;
    for (int i = 0; i < m_sizes.GetCount(); ++i)
        stream.WriteValue(m_sizes[i], 4);
}

void CSTSZAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fputs("STSZ\n", out);
    CFullAtom::Print(detail, indent + 1, out);
    PrintIndent(indent + 2, out);
    if (m_defaultSize != 0)
    {
        std::fprintf(out, "%u samples of default size %u\n", unsigned(m_sampleCount), unsigned(m_defaultSize));
        return;
    }
    std::fprintf(out, "%u samples of varying size\n", unsigned(m_sampleCount));
    for (int i = 0; i < m_sizes.GetCount(); ++i)
    {
        PrintIndent(indent + 2, out);
        std::fprintf(out, "%u: size %u\n", unsigned(i), unsigned(m_sizes[i]));
    }
}

void CSTSZAtom::AppendRoot(CAtom* other)
{
    const CSTSZAtom* theirs = dynamic_cast<const CSTSZAtom*>(other);
    if (!theirs || theirs->m_defaultSize != m_defaultSize)
        throw new Exception(L"STSZ Sample Size is different");
    if (m_defaultSize == 0)
    {
        KvReserveEntries(m_sizes, uint64_t(theirs->m_sizes.GetCount()));
        for (int i = 0; i < theirs->m_sizes.GetCount(); ++i)
            m_sizes.Add(theirs->m_sizes[i]);
    }
    m_sampleCount += theirs->m_sampleCount;
}

uint32_t CSTSZAtom::GetSampleSize(uint32_t index) const
{
    if (index >= m_sampleCount)
        return UINT32_MAX;
    if (m_defaultSize != 0)
        return m_defaultSize;
    // Per-sample form: one size for each counted sample.
    return index < uint32_t(m_sizes.GetCount()) ? m_sizes[int(index)] : UINT32_MAX;
}

void CSTSZAtom::AppendSizes(uint32_t size, uint64_t n)
{
    KvReserveEntries(m_sizes, n);
    for (uint64_t i = 0; i < n; ++i)
        m_sizes.Add(size);
}

void CSTSZAtom::AddSamples(uint32_t size, uint32_t n)
{
    if (n == 0)
        return;
    if (m_defaultSize == 0 && m_sampleCount == 0 && size != 0)
    {
        m_defaultSize = size;
    }
    else if (m_defaultSize == 0)
    {
        AppendSizes(size, n);
    }
    else if (size != m_defaultSize)
    {
        // Leaving the default-size form: every earlier sample gets its entry.
        AppendSizes(m_defaultSize, m_sampleCount);
        AppendSizes(size, n);
        m_defaultSize = 0;
    }
    m_sampleCount += n;
}
