// The store client's credentials prompt of the program with a window: the
// credentials dialog, modal, without an owner window. Without a display the
// dialog cannot be shown: the answer is -1 and nothing is taken.
#pragma once

#include "downloader/IStorePrompt.h"

class CPasswordPrompt : public IStorePrompt
{
public:
    // The dialog with the title, the prompt as its description, the note as
    // its second line, the user name filled in and an empty password; both
    // entries are copied back on OK (1) only. The dialog's result.
    int AskCredentials(const KvString& title, const KvString& prompt, const KvString& note, KvString& userName,
                       KvString& password) override;
};
