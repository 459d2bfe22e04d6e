// The DSD plug-in's settings window: the low-pass filter of the DSD-to-PCM
// conversion and the number of DST decoding threads, each a drop-down list
// whose items carry the stored number as their value text (KvDSDSettings.h).
// The input source shows it for Command 1; the values count from the next
// open of a file (low-pass) and the next DST decoder (threads).
#pragma once

#include "ui/menus/KvComboBox.h"
#include "ui/menus/KvOkCancelPopupWnd.h"

class CDSDConfigureWnd : public KvFixedSizeOkCancelPopupWnd
{
public:
    CDSDConfigureWnd();
    // Lets both combo boxes go before the popup's own clean-up.
    ~CDSDConfigureWnd() override;

    KvString GetTitle() override;
    // Stores both selections' value texts as numbers (no selection stores
    // 0), then ends with 1. Cancel stores nothing.
    void OnOK() override;
    // From the top: the low-pass list under its label, the note on the
    // low-pass filter in the small font, the thread list under its label;
    // each list selects the item of the stored value, or none.
    void BuildLayout(KvControlsWndFixedSizeLayout& layout) override;

    const KvTypedWndPtr<KvComboBox>& GetLowPassBox() const { return m_lowPassBox; }
    const KvTypedWndPtr<KvComboBox>& GetThreadsBox() const { return m_threadsBox; }
    const KvTypedWndPtr<KvStatic>& GetNote() const { return m_note; }

private:
    CDSDConfigureWnd(const CDSDConfigureWnd&) = delete;
    CDSDConfigureWnd& operator=(const CDSDConfigureWnd&) = delete;

    struct CItem
    {
        const wchar_t* text;
        const wchar_t* value;
    };
    KvTypedWndPtr<KvComboBox> AddChoice(const wchar_t* label, const CItem* items, int count, int current);

    KvTypedWndPtr<KvComboBox> m_lowPassBox;
    KvTypedWndPtr<KvComboBox> m_threadsBox;
    KvTypedWndPtr<KvStatic> m_note;
};
