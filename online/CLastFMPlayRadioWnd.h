// The Last.fm station picker: a small fixed-size popup with the service's
// logo, a hint, and a combo box that offers the recent stations (newest
// first, at most ten, under "Last.fm - Recent Radio Stations" in
// "Properties") and then the personal ones. "Play" normalises the text,
// keeps it in stationText and puts it first in the recent list; Cancel
// leaves the list alone. A player runs it modally and then tunes
// stationText through the client.
#pragma once

#include "core/KvStringArray.h"
#include "ui/menus/KvComboBox.h"
#include "ui/menus/KvOkCancelPopupWnd.h"

class CLastFM;
class KvImageStatic;

class CLastFMPlayRadioWnd : public KvFixedSizeOkCancelPopupWnd
{
public:
    enum { ContentWidth = 320 };

    // client: not owned; it outlives the popup.
    explicit CLastFMPlayRadioWnd(CLastFM* client);
    ~CLastFMPlayRadioWnd() override;

    KvString GetTitle() override;
    // The normalised selection text becomes stationText and the newest
    // recent station, then the popup ends with 1.
    void OnOK() override;
    // From the top: the logo, the hint, the combo box showing the newest
    // recent station; OK reads "Play" and the combo box has the focus.
    void BuildLayout(KvControlsWndFixedSizeLayout& layout) override;
    int GetFixedWidth() override { return ContentWidth; }

    const KvTypedWndPtr<KvImageStatic>& GetLogo() const { return m_logo; }
    const KvTypedWndPtr<KvStatic>& GetHint() const { return m_hint; }

    // --- fields, in declaration order ------------------------------------------
    KvTypedWndPtr<KvComboBox> comboBox;
    KvString stationText;      // after OK: the normalised text played
    KvStringArray recentStations;
    CLastFM* client = nullptr;

private:
    CLastFMPlayRadioWnd(const CLastFMPlayRadioWnd&) = delete;
    CLastFMPlayRadioWnd& operator=(const CLastFMPlayRadioWnd&) = delete;

    KvTypedWndPtr<KvImageStatic> m_logo;
    KvTypedWndPtr<KvStatic> m_hint;
};
