// The FLAC plug-in's two settings, in the user settings under
// "Plugins\Input\FLAC", read once when the object is made: every input
// source and file-information object owns one. This class becomes the
// settings dialog once the toolkit's dialogs exist (its popup base, contents
// and OK are what it lacks); until then Command 1 shows nothing.
#pragma once

namespace flacsource {

class CConfigDialog
{
public:
    // The settings key, for tests and the dialog to come.
    static const wchar_t SettingsKey[];

    // Reads "Decode Through Errors" (default 1) and "Remove Image Block"
    // (default 0); the defaults hold while the tool library is not loaded.
    CConfigDialog();
    ~CConfigDialog();

    // When false, the first decoding error stops decoding for good.
    bool DecodeThroughErrors() const { return m_decodeThroughErrors; }
    // When true, removing all tags also turns every picture into padding.
    bool RemoveImageBlock() const { return m_removeImageBlock; }

private:
    CConfigDialog(const CConfigDialog&) = delete;
    CConfigDialog& operator=(const CConfigDialog&) = delete;

    bool m_decodeThroughErrors = true;
    bool m_removeImageBlock = false;
};

} // namespace flacsource
