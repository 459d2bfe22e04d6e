// The built-in file access of the UITS functions for the RIFF/IFF family: it
// answers like the WAV input plug-in's file information does, so that the
// payload can be stored while no plug-in host is installed.
#include "audioinfo/CIFFInfo.h"
#include "audioinfo/CUITSPayload.h"
#include "system/KvFilename.h"

#include <memory>

namespace {

class CIFFFileAccess : public IKvUITSFileAccess
{
public:
    explicit CIFFFileAccess(CIFFInfo* info) : m_info(info) {}
    ~CIFFFileAccess() override {}

    bool GetField(const wchar_t* name, KvString& value) override
    {
        if (KvString(name) == L"UITS Media Hash Byte Range")
        {
            const int64_t offset = m_info->GetDataOffset();
            const int64_t size = m_info->GetDataSize();
            // Not known: a range the media hash refuses. The empty text would
            // stand for the whole file, payload included, so the hash could
            // never verify.
            if (offset < 0 || size < 0)
            {
                value = L"0-0";
                return true;
            }
            const KvString ext = GetIFFInfoExtension(m_info.get());
            // The AIFF range starts with the SSND offset and block-size words.
            const bool aiff = ext.CompareNoCase(L"aif") == 0 || ext.CompareNoCase(L"aiff") == 0;
            value = KvString::MakeFormatted(L"%d-%d", aiff ? offset - 8 : offset, offset + size);
            return true;
        }
        KvString answer;
        if (!m_info->GetFieldValue(name, answer) || answer.IsEmpty())
            return false;
        value = answer;
        return true;
    }

    bool SetField(const wchar_t* name, const wchar_t* value) override
    {
        return m_info->SetFieldValue(name, value);
    }

    int Close() override
    {
        const bool saved = m_info->Save(false);
        m_info->Close();
        return saved ? 1 : 0;
    }

private:
    std::unique_ptr<CIFFInfo> m_info;
};

bool IsIFFFamily(const KvString& ext)
{
    static const wchar_t* const types[] = {L"wav", L"wave", L"aif", L"aiff", L"aifc", L"au",
                                           L"snd", L"w64", L"caf", L"l16"};
    for (const wchar_t* type : types)
        if (ext.CompareNoCase(type) == 0)
            return true;
    return false;
}

} // namespace

IKvUITSFileAccess* KvCreateIFFFileAccess(const KvFilename& file)
{
    if (!IsIFFFamily(file.GetExtension(true)))
        return nullptr;
    std::unique_ptr<CIFFInfo> info(CreateIFFInfo(file));
    if (!info || info->Open(file.GetXMLFNText(), true) != 0)
        return nullptr;
    return new CIFFFileAccess(info.release());
}
