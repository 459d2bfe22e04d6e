#include "online/CLastFMPlayRadioWnd.h"

#include "online/CLastFM.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvImageStatic.h"
#include "ui/controls/KvStatic.h"
#include "ui/skin/KvSmallIconHelper.h"
#include "ui/window/KvControlsWndLayouts.h"

namespace {

// The service's logo among the skin's icon sets.
const int LogoIconSet = 21;
// An editable combo box: stations are typed as often as chosen.
const int EditableStyle = 0;

} // namespace

CLastFMPlayRadioWnd::CLastFMPlayRadioWnd(CLastFM* owner) : client(owner) {}

CLastFMPlayRadioWnd::~CLastFMPlayRadioWnd()
{
    comboBox.Release();
    m_logo.Release();
    m_hint.Release();
}

KvString CLastFMPlayRadioWnd::GetTitle()
{
    return Translate(L"Last.fm Radio");
}

void CLastFMPlayRadioWnd::BuildLayout(KvControlsWndFixedSizeLayout& layout)
{
    recentStations = CLastFM::LoadRecentStations();
    stationText = recentStations.IsEmpty() ? KvString() : recentStations.GetAt(0);

    // A skin without the logo leaves the image control empty.
    KvSize cell;
    IKvImage* logo = LoadIconSet(LogoIconSet, &cell);
    m_logo = AddImageStatic(logo, true, GetSkinColor(KvImageStatic::FaceColourIndex));
    if (m_logo.IsValid())
        LayoutTop(m_logo, &layout);

    KvString hint = Translate(L"Type an artist name or choose a station and press play.\r\n\r\n");
    hint += Translate(L"To play radio based on a tag, type 'Tag: ' and then the tag.  To play top fans radio, "
                      L"type 'Fan: ' then the artist name.");
    m_hint = AddStatic(hint);
    if (m_hint.IsValid())
        LayoutTop(m_hint, &layout);

    comboBox = AddComboBox(EditableStyle);
    if (comboBox.IsValid())
    {
        comboBox->cueText = Translate(L"Type or choose here");
        // The field has the focus from the start; the hint shows until
        // something is typed.
        comboBox->cueWhileFocused = true;
        const KvStringArray choices = CLastFM::GetStationChoices(recentStations);
        comboBox->SetSelectionText(stationText, &choices);
        LayoutTop(comboBox, &layout);
    }

    SetButtonText(IdOK, Translate(L"Play"));
    if (comboBox.IsValid())
        comboBox->SetFocus();
}

void CLastFMPlayRadioWnd::OnOK()
{
    const KvString text = comboBox.IsValid() ? comboBox->GetSelectionText() : stationText;
    stationText = CLastFM::AddRecentStation(text, recentStations);
    KvFixedSizeOkCancelPopupWnd::OnOK();
}
