// The download window's settings dialog with the keys alone, on a private
// Xvfb with xdotool: Return saves what the dialog shows, Escape leaves the
// settings file as it was.
#include "DialogTestSupport.h"

#include "downloader/QuorvaneDownloadOptions.h"
#include "downloader/QuorvaneDownloadOptionsWnd.h"
#include "ui/controls/KvButton.h"
#include "ui/controls/KvComboBox.h"

#include <filesystem>

using namespace dialogtest;

namespace {

// The user settings file under HOME; empty before there is one.
std::string SettingsFile()
{
    namespace fs = std::filesystem;
    // With the error code passed in, a folder that cannot be read ends the walk instead of
    // throwing, and the result is then an empty string.
    std::error_code error;
    for (fs::recursive_directory_iterator it(getenv("HOME"), error), end; it != end; it.increment(error))
        if (it->path().filename() == "User Settings.ini")
            return it->path().string();
    return std::string();
}

class SettingsKeysTest : public TypedDialogXTest
{
};

TEST_F(SettingsKeysTest, ReturnSavesAndEscapeChangesNothing)
{
    const std::string folder = m_dir.File("downloads") + "/";
    std::filesystem::create_directories(folder);
    struct Case
    {
        const char* key;
        int expected;
        // The file starts at 3 and the combo is set to 5, so Escape must return 2 and leave 3,
        // while Return must return 1 and store 5.
        int maximumAfter;
    } cases[] = {{"Escape", 2, 3}, {"Return", 1, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        QuorvaneDownloadOptions options;
        options.downloadFolder = KvFilename(FromUTF8(folder));
        options.maximumConcurrent = 3;
        // Saved anew on each pass, so both keys start from 3 whatever the pass before stored.
        options.Save();
        const std::string before = kvtest::ReadFile(SettingsFile());
        // Without this, a missing file could make the Escape comparison below match empty text
        // with empty text.
        ASSERT_FALSE(before.empty());
        QuorvaneDownloadOptionsWnd dialog(&options);
        bool okIsDefault = false;
        const int result = RunShown(dialog, [&] {
            okIsDefault = dialog.okButton->HasDefaultLook() && dialog.okButton->GetWindowText() == L"OK";
            // A failure here leaves only the lambda; the checks after RunShown still run.
            ASSERT_TRUE(dialog.maximumCombo.IsValid());
            dialog.maximumCombo->SelectItemByText(L"5");
            // The key is pressed from the combo, not from the OK button.
            dialog.maximumCombo->SetFocus();
            EXPECT_TRUE(FocusedOn(KvWndPtr(dialog.maximumCombo)));
            EXPECT_EQ(0, XdotoolPumping({"key", c.key}));
        }, 3000);
        EXPECT_EQ(c.expected, result);
        EXPECT_TRUE(okIsDefault);
        EXPECT_TRUE(Boxes().empty());
        // A fresh object shows what was stored, not what the dialog left in options.
        QuorvaneDownloadOptions saved;
        saved.Load();
        EXPECT_EQ(c.maximumAfter, saved.maximumConcurrent);
        if (c.expected == 2)
        {
            // Comparing the whole text also catches changes to settings other than the maximum.
            EXPECT_EQ(before, kvtest::ReadFile(SettingsFile())) << "Escape changed the settings file";
        }
    }
}

}  // namespace
