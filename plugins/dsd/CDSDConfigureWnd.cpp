/*
 * Builds two drop-down lists from fixed tables and carries their selections from and to the stored
 * settings. BuildLayout creates the controls through AddChoice, which selects the item of the
 * current setting, and then stacks them; OnOK reads the same boxes back. Both ways the number
 * travels as an item's value text, so the value texts in the tables must be plain decimal numbers.
 */
#include "plugins/dsd/CDSDConfigureWnd.h"

#include "plugins/dsd/KvDSDSettings.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvStatic.h"
#include "ui/window/KvControlsWndLayouts.h"

namespace {

// Drop-down list style: the field shows the chosen item and takes no typing.
const int DropDownListStyle = 1;

} // namespace

CDSDConfigureWnd::CDSDConfigureWnd() {}

CDSDConfigureWnd::~CDSDConfigureWnd()
{
    m_lowPassBox.Release();
    m_threadsBox.Release();
    m_note.Release();
}

KvString CDSDConfigureWnd::GetTitle()
{
    return Translate(L"DSD Configuration");
}

KvTypedWndPtr<KvComboBox> CDSDConfigureWnd::AddChoice(const wchar_t* label, const CItem* items, int count,
                                                      int current)
{
    KvTypedWndPtr<KvComboBox> box = AddComboBox(DropDownListStyle);
    // An invalid box goes back as it is; BuildLayout and OnOK test for that before they use it.
    if (!box.IsValid())
        return box;
    // Above the list: both labels are longer than a list beside them could
    // leave room for in the dialog's width.
    AddAttachedLabel(box, Translate(label), KV_LABEL_ABOVE);
    for (int i = 0; i < count; ++i)
        box->AddItem(Translate(items[i].text), items[i].value);
    // A stored value no item carries selects nothing.
    box->SelectItemByText(KvStringFromInt(current));
    return box;
}

void CDSDConfigureWnd::BuildLayout(KvControlsWndFixedSizeLayout& layout)
{
    // The value texts are the DSD_LOWPASS_ numbers, and the shown texts repeat those of
    // g_DSDLowPassModes, so the two tables must change together.
    static const CItem lowPass[] = {
        {L"Safe (24kHz @ 48dB/octave)", L"0"},
        {L"Medium (30kHz @ 24dB/octave)", L"1"},
        {L"Permissive (50kHz @ 24dB/octave)", L"2"},
        {L"Off (external low-pass strongly recommended)", L"3"},
    };
    static const CItem threads[] = {
        {L"Auto", L"0"}, {L"1 Thread", L"1"}, {L"2 Threads", L"2"}, {L"3 Threads", L"3"}, {L"4 Threads", L"4"},
    };
    m_lowPassBox = AddChoice(L"Low-pass filter used for DSD-to-PCM conversion:", lowPass,
                             int(sizeof lowPass / sizeof lowPass[0]), GetDSDLowPassMode());
    m_note = AddSmallStatic(Translate(
        L"DSD requires a low-pass filter to remove high frequency noise present in the 1-bit DSD format.  "
        L"If you leave this noise, it can cause audible distortion or damage to your equipment.  "
        L"You can use Tonalworks > Analyzer to view frequency information during playback."));
    m_threadsBox = AddChoice(L"Number of threads for SACD/DFF DST decompression:", threads,
                             int(sizeof threads / sizeof threads[0]), GetDSTDecodingThreads());
    // The order of this list is the order of the controls from top to bottom.
    for (const KvWndPtr* control : {static_cast<const KvWndPtr*>(&m_lowPassBox), static_cast<const KvWndPtr*>(&m_note),
                                    static_cast<const KvWndPtr*>(&m_threadsBox)})
    {
        if (control->IsValid())
            LayoutTop(*control, &layout);
    }
}

void CDSDConfigureWnd::OnOK()
{
    // An empty value text (no item chosen) stores 0.
    if (m_lowPassBox.IsValid())
        SetDSDLowPassMode(m_lowPassBox->GetCurSelText().ToInt());
    // A list that could not be created leaves its stored setting alone.
    if (m_threadsBox.IsValid())
        SetDSTDecodingThreads(m_threadsBox->GetCurSelText().ToInt());
    // Called last, so that both settings are stored before the window ends.
    KvFixedSizeOkCancelPopupWnd::OnOK();
}
