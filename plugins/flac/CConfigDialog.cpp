#include "plugins/flac/CConfigDialog.h"

#include "settings/KvOptionsKey.h"

namespace flacsource {

const wchar_t CConfigDialog::SettingsKey[] = L"Plugins\\Input\\FLAC";

CConfigDialog::CConfigDialog()
{
    KvOptionsKey key(SettingsKey);
    m_decodeThroughErrors = key.ReadInt(L"Decode Through Errors", 1) != 0;
    m_removeImageBlock = key.ReadInt(L"Remove Image Block", 0) != 0;
}

CConfigDialog::~CConfigDialog() {}

} // namespace flacsource
