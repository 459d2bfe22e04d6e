// The application object base of every deliverable: a program runs through
// Run, a library or plug-in is driven by its exported Attach and Detach,
// which count attachments and run InitInstance on the first and
// ExitInstance on the last.
#pragma once

#include "core/KvMap.h"
#include "core/KvStringArray.h"
#include "core/KvThread.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

class KvApp
{
public:
    enum
    {
        AttachModeDetach = 0,
        AttachModeAttach = 1
    };

    // Becomes the module's current application.
    KvApp();
    virtual ~KvApp();

    // Mode 1 attaches one module (the first runs InitInstance with host as
    // the host id), mode 0 detaches one (the last runs ExitInstance).
    // Returns 1, or 0 when the first attach's InitInstance failed; then the
    // count stays 0 and the next attach tries again. A detach without an
    // attach changes nothing. Attaches and detaches are serialised, so a
    // second attach returns only once the first one's start-up is done.
    virtual int AttachCount(int host, int mode, int reserved = 0);
    // Stores host and show, then InitInstance, RunMain when that succeeded,
    // and ExitInstance in every case. Returns the exit code.
    virtual int Run(int host, int reserved, int show);
    // The same sequence without storing anything.
    virtual int RunAgain();
    virtual bool InitInstance();
    virtual bool ExitInstance();
    virtual void RunMain();
    virtual bool CanClose();
    virtual bool Reserved9();

    void SetExitCode(int code) { m_exitCode = code; }
    int GetExitCode() const { return m_exitCode; }
    int GetHostId() const { return m_hostId.load(); }
    int GetShow() const { return m_show; }
    int GetAttachCount() const { return m_attachCount.load(); }
    KvStringArray& GetArguments() { return m_arguments; }
    KvStringUniqueList<false>& GetUniqueList() { return m_uniqueList; }
    KvStringArray& GetSecondArray() { return m_secondArray; }

    // This module's application object; null when none was constructed.
    static KvApp* GetCurrentApp();

protected:
    void SetHostId(int host) { m_hostId.store(host); }

private:
    KvApp(const KvApp&) = delete;
    KvApp& operator=(const KvApp&) = delete;

    int RunSequence();

    std::atomic<int> m_hostId;
    int m_show;
    KvStringArray m_arguments;
    int m_exitCode;
    KvStringUniqueList<false> m_uniqueList;
    std::atomic<int> m_attachCount;
    KvStringArray m_secondArray;
    // Serialises the start and exit runs: an attach or detach from another
    // thread waits while one runs; one from inside it (a library attaching
    // or detaching itself) only counts. No lock is held during the runs, so
    // they may take other locks freely.
    std::mutex m_attachMutex;
    std::condition_variable m_attachDone;
    bool m_attachBusy;
    KvThreadId m_attachOwner;
};

// What the executable bases need of the window system, which lives above
// this folder: it installs these when it starts. Null members: no display.
struct KvGraphicsHooks
{
    // Opens the X display through the UI service; the display, null on failure.
    void* (*openDisplay)();
    void (*closeDisplay)(void* display);
    // Runs the UI loop until the modal window (a native window id) has
    // ended; at once for id 0 or without a display.
    void (*runModalLoop)(uint64_t window);
};
void KvSetGraphicsHooks(const KvGraphicsHooks& hooks);
KvGraphicsHooks KvGetGraphicsHooks();

// Base of programs.
class KvExecutableApp : public KvApp
{
public:
    KvExecutableApp();
    ~KvExecutableApp() override;

    // KvApp's, the C locale from the environment, the character tables, the
    // random seed, SetCurrentApp, InitGraphics, then LoadProductDefinition.
    bool InitInstance() override;
    // Unloads the sibling libraries (shutting the tool library down for this
    // host), ShutdownGraphics, then KvApp's.
    bool ExitInstance() override;

    // LoadProductInfo with an empty identifier; true when loaded.
    virtual bool LoadProductDefinition();
    // Ignores SIGABRT; true.
    virtual bool InitGraphics();
    virtual void ShutdownGraphics();
    virtual void SetCurrentApp();
};

// Base of programs with windows: keeps the display the UI service opened.
class KvGraphicalApp : public KvExecutableApp
{
public:
    KvGraphicalApp();
    ~KvGraphicalApp() override;

    // Also opens the display; false when there is no UI service or display.
    bool InitGraphics() override;
    void ShutdownGraphics() override;
    void SetCurrentApp() override;
    // The UI loop, for as long as the main window recorded in the process
    // information lives (nothing when none is recorded).
    void RunMain() override;

    void* GetDisplay() const { return m_display; }

private:
    void* m_display;
};

// Base of plug-ins and other libraries driven by Attach and Detach.
class KvDllApp : public KvApp
{
public:
    KvDllApp();
    ~KvDllApp() override;

    // KvApp's, the locale and character tables, the random seed, then
    // LoadProductDefinition.
    bool InitInstance() override;
    // Unloads every sibling library (telling the tool library this host
    // shuts down first), then KvApp's.
    bool ExitInstance() override;

    // Through the tool library (loaded when needed); false on failure, and
    // the process goes on.
    virtual bool LoadProductDefinition();
    // Ignores SIGABRT; true.
    virtual bool InitGraphics();
    virtual void ExitGraphics();
};

// Fills the sibling loader's service seams (translation, product
// definition, resource language) with this library's implementations, makes
// the core types' file loads go through the file loader and gives the
// product strings their translation. The application base does it when it
// is constructed; a client without an application object calls it itself.
void KvInstallToolsServiceHooks();
