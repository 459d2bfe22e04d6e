#include "downloader/CPasswordPrompt.h"

#include "downloader/KvPasswordPopupWnd.h"

int CPasswordPrompt::AskCredentials(const KvString& title, const KvString& prompt, const KvString& note,
                                    KvString& userName, KvString& password)
{
    KvPasswordPopupWnd dialog;
    dialog.title = title;
    dialog.description = prompt;
    dialog.extraText = note;
    dialog.userName = userName;
    dialog.password = password;
    KvWndPtr noOwner;
    noOwner.AttachHandle(0, true);
    const int result = dialog.DoModal(noOwner, KvSize(0, 0));
    if (result == 1)
    {
        userName = dialog.userName;
        password = dialog.password;
    }
    return result;
}
