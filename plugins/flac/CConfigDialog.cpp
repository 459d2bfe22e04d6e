/*
 * Carries two on/off settings between the settings store and a pair of check boxes. The
 * constructor loads the flags, BuildLayout makes the boxes from them, and OnOK copies the boxes
 * into the flags and then the flags into the store. Nothing else here changes a loaded flag, so a
 * dialog that ends without OnOK leaves both flags and store as they were.
 */
#include "plugins/flac/CConfigDialog.h"

#include "settings/KvOptionsKey.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvStatic.h"
#include "ui/window/KvControlsWndLayouts.h"

namespace flacsource {

const wchar_t CConfigDialog::SettingsKey[] = L"Plugins\\Input\\FLAC";

CConfigDialog::CConfigDialog()
{
    KvOptionsKey key(SettingsKey);
    // Any stored number but 0 counts as on: a stored 5 reads as true and goes back as 1 on OK.
    m_decodeThroughErrors = key.ReadInt(L"Decode Through Errors", 1) != 0;
    m_removeImageBlock = key.ReadInt(L"Remove Image Block", 0) != 0;
}

CConfigDialog::~CConfigDialog()
{
    m_decodeThroughErrorsBox.Release();
    m_removeImageBlockBox.Release();
}

KvString CConfigDialog::GetTitle()
{
    return Translate(L"FLAC Options");
}

void CConfigDialog::AddHeading(const wchar_t* text, KvControlsWndFixedSizeLayout& layout)
{
    KvTypedWndPtr<KvStatic> heading = AddStatic(Translate(text));
    if (heading.IsValid())
        heading->SetFontBySize(100, 175, false);
    LayoutTop(heading, &layout);
}

KvTypedWndPtr<KvCheckbox> CConfigDialog::AddIndentedBox(const wchar_t* text, bool checked,
                                                        KvControlsWndFixedSizeLayout& layout)
{
    KvTypedWndPtr<KvCheckbox> box = AddCheckbox(Translate(text), checked ? 1 : 0);
    layout.DeflateRect(Indent, 0, 0, 0);
    LayoutTop(box, &layout);
    // The layout is shared by all rows, so the shift is undone: a left edge at 0 goes to 16 for
    // the box and back to 0 for the next heading.
    layout.DeflateRect(-Indent, 0, 0, 0);
    return box;
}

void CConfigDialog::BuildLayout(KvControlsWndFixedSizeLayout& layout)
{
    AddHeading(L"Decoding", layout);
    m_decodeThroughErrorsBox = AddIndentedBox(L"Decode through errors", m_decodeThroughErrors, layout);
    AddHeading(L"Tagging", layout);
    m_removeImageBlockBox = AddIndentedBox(L"Remove all images with tags", m_removeImageBlock, layout);
}

void CConfigDialog::OnOK()
{
    // A box exists only once BuildLayout has made it; without one the flag keeps its loaded value
    // and that is written back.
    if (m_decodeThroughErrorsBox.IsValid())
        m_decodeThroughErrors = m_decodeThroughErrorsBox->GetCheck() != 0;
    if (m_removeImageBlockBox.IsValid())
        m_removeImageBlock = m_removeImageBlockBox->GetCheck() != 0;
    KvOptionsKey key(SettingsKey);
    key.WriteInt(L"Decode Through Errors", m_decodeThroughErrors ? 1 : 0);
    key.WriteInt(L"Remove Image Block", m_removeImageBlock ? 1 : 0);
    KvFixedSizeOkCancelPopupWnd::OnOK();
}

} // namespace flacsource
