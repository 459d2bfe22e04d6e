// The tool library's message-box service: the one object through which
// every deliverable asks a question, opens a wait window or shows a file
// chooser. It is the tool library's service GetMessageBoxHelper, owned by
// the library's application object and never freed by callers.
//
// Questions first consult the remembered answers under "Properties\\Confirm"
// (layout "Version" 2): a value rememberKey that is not 0 answers with the
// stored rememberKey + " (Last Value)" without asking, while that text is
// still one of the question's answers. Button ids and sets are those of
// Win32 message boxes. Texts leave the service as SysAllocString blocks,
// which the caller frees. UI thread, except the wait windows.
#pragma once

#include "core/KvString.h"
#include "ui/window/KvWndTypes.h"

#include <atomic>

class IKvMessageBox;
class IKvWaitMessage;
class IKvWaitMessageCallback;
struct KvMessageBoxInfo;

// What may stand in for the message boxes (a test, an automation).
class IKvMessageBoxFactory
{
public:
    // A box for the record, or null for the standard one; clearing *show
    // refuses showing anything.
    virtual IKvMessageBox* CreateMessageBox(KvMessageBoxInfo* info, bool* show) = 0;
    // A wait window with the text is about to show; false keeps it hidden.
    virtual bool OnWaitWindowOpen(const wchar_t* /*text*/) { return true; }
    // The wait window that opened ends.
    virtual void OnWaitWindowClose() {}

protected:
    ~IKvMessageBoxFactory() = default;
};

class IKvMessageBoxHelper
{
public:
    virtual ~IKvMessageBoxHelper() {}
    // The remembered answer, else the box; false only for a null record or
    // when the factory refuses.
    virtual bool ShowMessageBox(KvMessageBoxInfo* info, bool allowFactory) = 0;
    // Wait windows (owned by the caller, deleted through their destructor).
    virtual IKvWaitMessage* CreateWaitMessage(const wchar_t* text, int delayMs) = 0;
    virtual IKvWaitMessage* CreateCancellableWaitMessage(const wchar_t* text, int delayMs) = 0;
    virtual IKvWaitMessage* CreateWaitMessageEx(const wchar_t* text, int delayMs, const wchar_t* title,
                                                bool cancellable, bool stayOnTop, bool showOnce,
                                                IKvWaitMessageCallback* callback, bool showProgress,
                                                const wchar_t* detailText) = 0;
    // The GTK 2 choosers; the chosen path, empty when cancelled or when no
    // chooser can be shown. The owner is not used.
    virtual wchar_t* BrowseForFolder(KvNativeId owner, const wchar_t* title, const wchar_t* initialFolder,
                                     bool allowCreateFolders) = 0;
    virtual wchar_t* BrowseForOpenFile(KvNativeId owner, const wchar_t* initialFolder, const wchar_t* title,
                                       bool allowMultiple) = 0;
    virtual wchar_t* BrowseForSaveFile(KvNativeId owner, const wchar_t* initialPath, const wchar_t* title) = 0;
    virtual int ReservedQuery1() = 0;
    virtual int ReservedQuery2() = 0;
    virtual void SetMessageBoxFactory(IKvMessageBoxFactory* factory) = 0;
    // The translated caption of a button id; empty for other ids.
    virtual wchar_t* GetButtonText(int id) = 0;
    // The id whose translated caption is the answer; -1 when none is.
    virtual int GetButtonId(const wchar_t* answer) = 0;
    // Appends a button set's captions to the record's answers; the default
    // and cancel answers from the ids (-1: left alone).
    virtual void SetButtons(KvMessageBoxInfo* info, int type, int defaultId, int cancelId) = 0;
    virtual bool IsShowingMessageBox() = 0;
};

class KvMessageBoxHelper : public IKvMessageBoxHelper
{
public:
    // Button ids.
    enum
    {
        IdOk = 1,
        IdCancel = 2,
        IdRetry = 4,
        IdIgnore = 5,
        IdYes = 6,
        IdNo = 7,
    };
    enum { ConfirmVersion = 2 };

    KvMessageBoxHelper() = default;
    ~KvMessageBoxHelper() override = default;

    bool ShowMessageBox(KvMessageBoxInfo* info, bool allowFactory) override;
    IKvWaitMessage* CreateWaitMessage(const wchar_t* text, int delayMs) override;
    IKvWaitMessage* CreateCancellableWaitMessage(const wchar_t* text, int delayMs) override;
    IKvWaitMessage* CreateWaitMessageEx(const wchar_t* text, int delayMs, const wchar_t* title, bool cancellable,
                                        bool stayOnTop, bool showOnce, IKvWaitMessageCallback* callback,
                                        bool showProgress, const wchar_t* detailText) override;
    wchar_t* BrowseForFolder(KvNativeId owner, const wchar_t* title, const wchar_t* initialFolder,
                             bool allowCreateFolders) override;
    wchar_t* BrowseForOpenFile(KvNativeId owner, const wchar_t* initialFolder, const wchar_t* title,
                               bool allowMultiple) override;
    wchar_t* BrowseForSaveFile(KvNativeId owner, const wchar_t* initialPath, const wchar_t* title) override;
    int ReservedQuery1() override { return 0; }
    int ReservedQuery2() override { return 0; }
    void SetMessageBoxFactory(IKvMessageBoxFactory* factory) override { boxFactory.store(factory); }
    wchar_t* GetButtonText(int id) override;
    int GetButtonId(const wchar_t* answer) override;
    void SetButtons(KvMessageBoxInfo* info, int type, int defaultId, int cancelId) override;
    bool IsShowingMessageBox() override { return showing.load(); }

    IKvMessageBoxFactory* GetMessageBoxFactory() const { return boxFactory.load(); }
    // The translated caption of a button id as a string.
    static KvString ButtonText(int id);

    // --- fields, in declaration order ---------------------------------------------
    std::atomic<IKvMessageBoxFactory*> boxFactory{nullptr};
    std::atomic<bool> showing{false};
};

// The GTK calls behind the file choosers, replaceable so that the choosers'
// arguments can be checked without a dialog. Every member is set; paths and
// titles are UTF-8.
struct KvFileChooserCalls
{
    bool (*initCheck)();
    // gtk_file_chooser_dialog_new with a Cancel (-6) and an accept (-3) button.
    void* (*newDialog)(const char* title, int action, const char* acceptButton);
    void (*setCurrentFolder)(void* dialog, const char* folder);
    void (*setCurrentName)(void* dialog, const char* name);
    void (*setSelectMultiple)(void* dialog, bool multiple);
    void (*setCreateFolders)(void* dialog, bool create);
    int (*run)(void* dialog);
    // The chosen name, freed with freeText; null for none.
    char* (*getFilename)(void* dialog);
    void (*freeText)(char* text);
    void (*destroy)(void* dialog);
    // Runs GTK's pending events until none is left.
    void (*flushEvents)();
};
// The calls in use; Set with a default-constructed record: GTK's again.
KvFileChooserCalls KvGetFileChooserCalls();
void KvSetFileChooserCalls(const KvFileChooserCalls& calls);
