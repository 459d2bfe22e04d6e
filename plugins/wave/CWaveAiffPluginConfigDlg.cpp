/*
 * Shows one check box for a stored setting and writes its state back on OK. The setting forbids
 * what the box allows, so BuildLayout and OnOK both invert it.
 */
#include "plugins/wave/CWaveAiffPluginConfigDlg.h"

#include "settings/KvOptionsKey.h"
#include "system/KvSharedTools.h"
#include "ui/window/KvControlsWndLayouts.h"

const wchar_t CWaveAiffPluginConfigDlg::SettingsKey[] = L"Plugins\\Input\\WAV";
const wchar_t CWaveAiffPluginConfigDlg::SettingName[] = L"DoNotWriteTagsToFiles";

CWaveAiffPluginConfigDlg::CWaveAiffPluginConfigDlg() {}

CWaveAiffPluginConfigDlg::~CWaveAiffPluginConfigDlg()
{
    m_writeTags.Release();
}

KvString CWaveAiffPluginConfigDlg::GetTitle()
{
    return Translate(L"WAVE/AIFF plugin configuration");
}

void CWaveAiffPluginConfigDlg::BuildLayout(KvControlsWndFixedSizeLayout& layout)
{
    KvOptionsKey key(SettingsKey);
    // A missing or zero value leaves the box checked; any other value clears it.
    const bool forbidden = key.ReadInt(SettingName, 0) != 0;
    m_writeTags = AddCheckbox(Translate(L"Write tags to WAVE/AIFF files (may not be compatible with all players)"),
                              forbidden ? 0 : 1);
    LayoutTop(m_writeTags, &layout);
}

void CWaveAiffPluginConfigDlg::OnOK()
{
    // Without a box from BuildLayout the stored setting stays as it is.
    if (m_writeTags.IsValid())
    {
        KvOptionsKey key(SettingsKey);
        key.WriteInt(SettingName, m_writeTags->GetCheck() ? 0 : 1);
    }
    KvFixedSizeOkCancelPopupWnd::OnOK();
}
