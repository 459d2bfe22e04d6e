// The downloader's user settings: the store account, the download folder,
// how many tracks download at once and whether the folder opens when all
// are done. All five live under "Properties" of the user settings; the
// password is stored only enciphered.
#pragma once

#include "downloader/IStorePrompt.h"

#include "core/KvString.h"
#include "system/KvFilename.h"

class QuorvaneDownloadOptions : public IStoreAccountOptions
{
public:
    enum
    {
        DefaultMaximumConcurrent = 3,
        // The choices the settings dialog offers.
        MaximumConcurrentChoices = 7
    };

    // Loads the record.
    QuorvaneDownloadOptions();
    ~QuorvaneDownloadOptions() override;

    void Load();
    bool Save() override;

    KvString GetUsername() const override { return userName; }
    KvString GetPassword() const override { return password; }
    void SetUsername(const KvString& name) override { userName = name; }
    void SetPassword(const KvString& text) override { password = text; }

    // The folder a stored text stands for: the default for an empty text or
    // one that begins with the product word (a bare relative name), else the
    // text itself.
    static KvFilename FolderFromSetting(const KvString& text);
    // The user's music folder + "Quorvane/".
    static KvString GetDefaultDownloadFolder();
    // How many downloads may run at once: a stored value below 1 would stop
    // every download, so it counts as 1.
    int GetEffectiveMaximumConcurrent() const { return maximumConcurrent > 0 ? maximumConcurrent : 1; }

    KvString userName;
    KvString password;
    KvFilename downloadFolder;
    int maximumConcurrent = DefaultMaximumConcurrent;
    bool openFolderWhenComplete = true;
};
