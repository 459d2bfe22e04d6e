// The WAV/AIFF plug-in's settings dialog: one check box that allows writing
// tags into these files ("DoNotWriteTagsToFiles" under "Plugins\Input\WAV",
// which the header parsers read when they are made).
#pragma once

#include "ui/controls/KvCheckbox.h"
#include "ui/menus/KvOkCancelPopupWnd.h"

class CWaveAiffPluginConfigDlg : public KvFixedSizeOkCancelPopupWnd
{
public:
    static const wchar_t SettingsKey[];
    static const wchar_t SettingName[];

    CWaveAiffPluginConfigDlg();
    ~CWaveAiffPluginConfigDlg() override;

    KvString GetTitle() override;
    // The check box at the top, checked while tags may be written.
    void BuildLayout(KvControlsWndFixedSizeLayout& layout) override;
    // Stores the box's state (while the box exists), then ends with 1.
    void OnOK() override;

    const KvTypedWndPtr<KvCheckbox>& GetWriteTagsBox() const { return m_writeTags; }

private:
    KvTypedWndPtr<KvCheckbox> m_writeTags;
};
