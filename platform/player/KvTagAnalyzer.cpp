#include "platform/player/KvTagAnalyzer.h"

#include "audioinfo/CUITSPayload.h"
#include "downloader/CPluginUITSFileAccess.h"
#include "settings/KvDllString.h"
#include "system/KvFilename.h"

namespace {

const wchar_t kImageField[] = L"Image File";
const wchar_t kPayloadField[] = L"UITS Payload";
// The FLAC plug-in answers the payload it wrote under this name.
const wchar_t kPayloadBlockField[] = L"UITS Application Block";

} // namespace

KvTagAnalyzer::KvTagAnalyzer() = default;

KvTagAnalyzer::~KvTagAnalyzer() = default;

int KvTagAnalyzer::Open(const wchar_t* file)
{
    m_access.reset();
    m_file = file ? file : L"";
    if (m_file.IsEmpty())
        return 0;
    m_access.reset(KvCreatePluginUITSFileAccess(KvFilename(m_file)));
    return m_access ? 1 : 0;
}

IKvPlayerTag* KvTagAnalyzer::GetTags(int /*flags*/)
{
    return m_access ? static_cast<IKvPlayerTag*>(this) : nullptr;
}

bool KvTagAnalyzer::Save(uint8_t* saved)
{
    if (saved)
        *saved = 0;
    if (!m_access)
        return false;
    const bool written = m_access->Close() != 0;
    // The plug-in's object is done once closed; the file is opened afresh
    // so the tag object stays usable.
    m_access.reset(KvCreatePluginUITSFileAccess(KvFilename(m_file)));
    if (saved)
        *saved = written ? 1 : 0;
    return written;
}

bool KvTagAnalyzer::GetField(const wchar_t* name, IKvDllString& out)
{
    KvString value;
    if (!m_access || !name)
        return false;
    bool answered = m_access->GetField(name, value);
    if (!answered && KvString(name).CompareNoCase(kPayloadField) == 0)
        answered = m_access->GetField(kPayloadBlockField, value) && !value.IsEmpty();
    if (!answered)
        return false;
    out.Set(value.GetString(), value.GetLength());
    return true;
}

bool KvTagAnalyzer::SetField(const wchar_t* name, const wchar_t* value, int /*mode*/, int /*flags*/)
{
    return m_access && name && m_access->SetField(name, value ? value : L"");
}

bool KvTagAnalyzer::SetImage(const wchar_t* path)
{
    return path && *path && SetField(kImageField, path, 1, 0);
}

bool KvTagAnalyzer::GetImage(IKvDllString& path, bool* temporary)
{
    if (temporary)
        *temporary = false;
    KvString value;
    if (!m_access || !m_access->GetField(kImageField, value) || value.IsEmpty())
        return false;
    // The plug-ins export the picture into a file of their own for each
    // request: it is the caller's to delete.
    if (temporary)
        *temporary = true;
    path.Set(value.GetString(), value.GetLength());
    return true;
}
