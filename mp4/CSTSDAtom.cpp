#include "mp4/CSTSDAtom.h"

#include "mp4/CALACDesc.h"
#include "mp4/CGeneralReader.h"
#include "mp4/CSOUNAtom.h"
#include "mp4/CVIDEAtom.h"
#include "mp4/KvBoxBody.h"
#include "mp4/MP4Exception.h"

namespace {

bool IsAudioCode(uint32_t code)
{
    switch (code)
    {
    case KvFourCC("QDM2"):
    case KvFourCC("alac"):
    case KvFourCC("mp4a"):
    case KvFourCC("raw "):
    case KvFourCC("soun"):
    case KvFourCC("sowt"):
    case KvFourCC("twos"):
    case KvFourCC("ulaw"):
        return true;
    default:
        return false;
    }
}

bool IsVideoCode(uint32_t code)
{
    switch (code)
    {
    case KvFourCC("SVQ1"):
    case KvFourCC("SVQ3"):
    case KvFourCC("avc1"):
    case KvFourCC("civd"):
    case KvFourCC("cvid"):
    case KvFourCC("jpeg"):
    case KvFourCC("mp4v"):
    case KvFourCC("rle "):
    case KvFourCC("vide"):
        return true;
    default:
        return false;
    }
}

} // namespace

CSTSDAtom::CSTSDAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count), m_entryCount(0), m_mediaKind('o'), m_content(nullptr)
{
    KvNeedBodyBytes(m_code, count, 4);
    m_entryCount = stream.ReadValue(4);
    m_size += 4;
    count -= 4;
    m_size += ReadChildren(stream, count, 0);
}

CSTSDAtom::CSTSDAtom(CContainerAtom* parent, uint8_t version)
    : CFullAtom(KvFourCC("stsd"), parent), m_entryCount(0), m_mediaKind('o'), m_content(nullptr)
{
    m_version = version;
    m_size += 4;
}

CSTSDAtom::CSTSDAtom(const CSTSDAtom& source, CContainerAtom* parent)
    : CFullAtom(source, parent), m_entryCount(source.m_entryCount), m_mediaKind(source.m_mediaKind),
      m_content(nullptr)
{
}

CAtom* CSTSDAtom::Clone(CContainerAtom* parent) const
{
    return new CSTSDAtom(*this, parent);
}

uint64_t CSTSDAtom::CalculateSize()
{
    m_size += 4;
    return CFullAtom::CalculateSize();
}

void CSTSDAtom::Write(CGeneralReader& stream)
{
    CFullAtom::Write(stream);
    stream.WriteValue(m_entryCount, 4);
    WriteChildren(stream);
}

void CSTSDAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fprintf(out, "STSD Type %c, # Children: %u\n", m_mediaKind, unsigned(m_entryCount));
    CFullAtom::Print(detail, indent + 1, out);
}

void CSTSDAtom::Verify(KvPointerArray<CMDATAtom>* /*mediaData*/, int /*overlapCheck*/)
{
    m_mediaKind = 'o';
    for (int i = 0; i < m_children.GetCount(); ++i)
    {
        CAtom* child = m_children[i];
        char kind;
        if (IsAudioCode(child->GetCode()) && dynamic_cast<CSOUNAtom*>(child))
            kind = 'a';
        else if (IsVideoCode(child->GetCode()) && dynamic_cast<CVIDEAtom*>(child))
            kind = 'v';
        else
            continue;
        if (m_mediaKind == 'o')
        {
            m_mediaKind = kind;
            m_content = static_cast<CSampleEntryAtom*>(child);
        }
        else if (m_mediaKind != kind)
        {
            throw new Exception(L"STSD atom has too many content children of conflicting types");
        }
    }
}

void CSTSDAtom::AppendRoot(CAtom* other)
{
    const CSTSDAtom* theirs = dynamic_cast<const CSTSDAtom*>(other);
    if (!theirs || theirs->m_entryCount != m_entryCount)
        throw new Exception(L"STSD: Mismatched number of children");
}

void CSTSDAtom::AddEntry(CSampleEntryAtom* entry)
{
    if (!entry)
        return;
    CContainerAtom::AddChild(entry);
    ++m_entryCount;
    m_size += entry->GetSize();
}

CSOUNAtom* CSTSDAtom::GetAudioEntry() const
{
    return m_mediaKind == 'a' ? static_cast<CSOUNAtom*>(m_content) : nullptr;
}

CVIDEAtom* CSTSDAtom::GetVideoEntry() const
{
    return m_mediaKind == 'v' ? static_cast<CVIDEAtom*>(m_content) : nullptr;
}

uint32_t CSTSDAtom::AskSound(uint32_t (CSOUNAtom::*question)())
{
    CSOUNAtom* sound = GetAudioEntry();
    return sound ? (sound->*question)() : 0;
}

uint32_t CSTSDAtom::GetChannels()
{
    return AskSound(&CSOUNAtom::GetChannels);
}

uint32_t CSTSDAtom::GetBitsPerSample()
{
    return AskSound(&CSOUNAtom::GetBitsPerSample);
}

uint32_t CSTSDAtom::GetSampleRate()
{
    return AskSound(&CSOUNAtom::GetSampleRate);
}

uint32_t CSTSDAtom::GetCodecType()
{
    return AskSound(&CSOUNAtom::GetCodecType);
}

uint32_t CSTSDAtom::GetAverageBitrate()
{
    return AskSound(&CSOUNAtom::GetAverageBitrate);
}

uint32_t CSTSDAtom::GetMaxBitrate()
{
    return AskSound(&CSOUNAtom::GetMaxBitrate);
}

bool CSTSDAtom::GetDecoderConfig(KvBuffer& config)
{
    CSOUNAtom* sound = GetAudioEntry();
    if (!sound)
    {
        config.Empty();
        return false;
    }
    return sound->GetDecoderConfig(config);
}

uint32_t CSTSDAtom::GetEntryCodecType()
{
    if (CSOUNAtom* sound = GetAudioEntry())
        return sound->GetCodecType();
    if (CVIDEAtom* video = GetVideoEntry())
        return video->GetCodecType();
    return 0;
}

uint32_t CSTSDAtom::GetVideoWidth()
{
    CVIDEAtom* video = GetVideoEntry();
    return video ? video->GetWidth() : 0;
}

uint32_t CSTSDAtom::GetVideoHeight()
{
    CVIDEAtom* video = GetVideoEntry();
    return video ? video->GetHeight() : 0;
}

void CSTSDAtom::SetALACCookie(const CALACCookie& cookie)
{
    int count = 0;
    CContainerAtom* entry = dynamic_cast<CContainerAtom*>(FindChild(KvFourCC("alac"), count));
    if (!entry)
        return;
    count = 0;
    CALACDesc* box = dynamic_cast<CALACDesc*>(entry->FindChild(KvFourCC("alac"), count));
    if (box)
        box->SetCookie(cookie);
}
