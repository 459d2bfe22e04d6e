/*
 * Puts a version byte and 24 flag bits between the box header and whatever a derived class stores.
 * Derived steps build on these: CESDescriptorAtom, for example, calls Write here first and then
 * appends its bytes.
 */
#include "mp4/CFullAtom.h"

#include "mp4/CGeneralReader.h"

CFullAtom::CFullAtom(uint32_t code, CContainerAtom* parent) : CContainerAtom(code, parent), m_version(0), m_flags(0)
{
    // 8 header bytes plus 4 for version and flags.
    m_size = 12;
}

CFullAtom::CFullAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CContainerAtom(header), m_version(0), m_flags(0)
{
    if (count >= 4)
    {
        m_version = uint8_t(stream.ReadValue(1));
        m_flags = stream.ReadValue(3);
        m_size += 4;
        count -= 4;
    }
    else
    {
        // A 2-byte body is dropped whole: m_size grows by 2 and count ends at 0, so a derived
        // constructor finds nothing left to read.
        stream.Skip(count);
        m_size += count;
        count = 0;
    }
}

CFullAtom::CFullAtom(const CFullAtom& source, CContainerAtom* parent)
    : CContainerAtom(source, parent), m_version(source.m_version), m_flags(source.m_flags)
{
}

uint64_t CFullAtom::CalculateSize()
{
    m_size += 4;
    return CContainerAtom::CalculateSize();
}

void CFullAtom::Write(CGeneralReader& stream)
{
    WriteHeader(stream);
    stream.WriteValue(m_version, 1);
    stream.WriteValue(m_flags, 3);
}

void CFullAtom::Print(int detail, int indent, FILE* out)
{
    CContainerAtom::Print(detail, indent, out);
    if (detail > 0)
    {
        PrintIndent(indent, out);
        std::fprintf(out, "Version: %d, Flags: %x\n", int(m_version), unsigned(m_flags));
    }
}
