// The FLAC plug-in's two settings and their dialog, in the user settings
// under "Plugins\Input\FLAC", read once when the object is made: every input
// source and file-information object owns one, and the input source shows
// its own (Command 1), so that its decoder follows the new values at once.
#pragma once

#include "ui/controls/KvCheckbox.h"
#include "ui/menus/KvOkCancelPopupWnd.h"

namespace flacsource {

class CConfigDialog : public KvFixedSizeOkCancelPopupWnd
{
public:
    static const wchar_t SettingsKey[];

    // Reads "Decode Through Errors" (default 1) and "Remove Image Block"
    // (default 0); the defaults hold while the tool library is not loaded.
    CConfigDialog();
    // Lets both check boxes go before the popup's own clean-up.
    ~CConfigDialog() override;

    // When false, the first decoding error stops decoding for good.
    bool DecodeThroughErrors() const { return m_decodeThroughErrors; }
    // When true, removing all tags also turns every picture into padding.
    bool RemoveImageBlock() const { return m_removeImageBlock; }

    KvString GetTitle() override;
    // Stores both boxes' states and takes them as this object's flags, then
    // ends with 1.
    void OnOK() override;
    // The headings "Decoding" and "Tagging", each over its check box
    // indented by 16 pixels.
    void BuildLayout(KvControlsWndFixedSizeLayout& layout) override;

    const KvTypedWndPtr<KvCheckbox>& GetDecodeThroughErrorsBox() const { return m_decodeThroughErrorsBox; }
    const KvTypedWndPtr<KvCheckbox>& GetRemoveImageBlockBox() const { return m_removeImageBlockBox; }

    enum { Indent = 16 };

private:
    CConfigDialog(const CConfigDialog&) = delete;
    CConfigDialog& operator=(const CConfigDialog&) = delete;

    void AddHeading(const wchar_t* text, KvControlsWndFixedSizeLayout& layout);
    KvTypedWndPtr<KvCheckbox> AddIndentedBox(const wchar_t* text, bool checked, KvControlsWndFixedSizeLayout& layout);

    KvTypedWndPtr<KvCheckbox> m_decodeThroughErrorsBox;
    KvTypedWndPtr<KvCheckbox> m_removeImageBlockBox;
    bool m_decodeThroughErrors = true;
    bool m_removeImageBlock = false;
};

} // namespace flacsource
