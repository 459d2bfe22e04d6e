// The downloader program's application object: the start-up in the program's
// order (the maker's libraries, the product definition, the display, the
// log, the toolkit's modules of this program, the install bookkeeping, the
// skin, a waiting self-update), the download window as the main loop, and
// the shut-down. A start that cannot go on names its step on the standard
// error stream and in the log and ends the program with 1; "/register",
// "/unregister" and an update handed to the package installer end it with 0.
#pragma once

#include "app/KvApp.h"
#include "core/KvString.h"

#include <memory>

class CMainThreadMessageManager;
class KvPopupWnd;

class CQuorvaneDownloader : public KvGraphicalApp
{
public:
    // The product definition's identifier.
    static const wchar_t kProductId[];
    // The log scope of the start-up.
    static const wchar_t kInitFunction[];

    CQuorvaneDownloader();
    ~CQuorvaneDownloader() override;

    bool InitInstance() override;
    // The download window, modal, until it ends.
    void RunMain() override;
    // Ends the download window's modal run when it is there (false);
    // otherwise true.
    bool CanClose() override;
    // The program's own main-thread messages go first, while the libraries
    // their targets live in are still loaded.
    bool ExitInstance() override;

    bool LoadProductDefinition() override;
    bool InitGraphics() override;

    // The step a failed start stopped at; empty otherwise.
    KvString GetFailedStep() const { return m_failedStep; }

    // The plug-in lists of the install folder, in registration order.
    static void GetPluginLists(KvStringArray& encoders, KvStringArray& inputs);

private:
    // Records and reports the step (logged under function); the exit code
    // becomes 1.
    void Fail(const KvString& step, const wchar_t* function = kInitFunction);
    // Names what made the common start-up (display, product definition) fail.
    KvString DescribeStartFailure() const;
    // This program's copy of the toolkit: its modules' start-up functions and
    // the seams that reach its windows.
    void StartToolkit();
    // Destroys and deletes the window when there is one.
    void DestroyDownloadWindow();

    // The download window's own run: creates it into m_window, runs it
    // modally and answers whether there was a window to run.
    bool RunDownloadWindow();
    // Takes the lock of the one running program of this home; false when
    // another holds it (its window is raised first).
    bool TakeInstanceLock();
    // The install bookkeeping with the plug-in registration, when the start
    // found it due and it has not run yet.
    void RunPendingRegistration();

    KvPopupWnd* m_window;
    std::unique_ptr<CMainThreadMessageManager> m_messages;
    KvString m_failedStep;
    bool m_graphicsFailed;
    bool m_instanceLocked = false;
    bool m_registrationDue = false;
};
