#include "ui/menus/KvMessageBoxHelper.h"

#include "core/KvLateLibrary.h"
#include "core/KvTextConvert.h"
#include "settings/KvOptionsKey.h"
#include "system/KvFilename.h"
#include "system/KvSharedTools.h"
#include "system/KvSysLog.h"
#include "system/KvSysUtf8.h"
#include "ui/menus/KvMessageBox.h"
#include "ui/menus/KvWaitMessage.h"
#include "ui/window/KvUI.h"

#include <gtk/gtk.h>

#include <memory>
#include <mutex>
#include <string>

namespace {

// ---- the GTK calls ----

// GTK is opened by the first chooser; g_free comes from GLib, which GTK
// brings along.
struct CGtkApi
{
    gboolean (*gtk_init_check)(int*, char***);
    GtkWidget* (*gtk_file_chooser_dialog_new)(const gchar*, GtkWindow*, GtkFileChooserAction, const gchar*, ...);
    gboolean (*gtk_file_chooser_set_current_folder)(GtkFileChooser*, const gchar*);
    void (*gtk_file_chooser_set_current_name)(GtkFileChooser*, const gchar*);
    void (*gtk_file_chooser_set_select_multiple)(GtkFileChooser*, gboolean);
    void (*gtk_file_chooser_set_create_folders)(GtkFileChooser*, gboolean);
    gint (*gtk_dialog_run)(GtkDialog*);
    gchar* (*gtk_file_chooser_get_filename)(GtkFileChooser*);
    void (*g_free)(gpointer);
    void (*gtk_widget_destroy)(GtkWidget*);
    gboolean (*gtk_events_pending)();
    void (*gtk_main_iteration)();
};

KvLateLibrary g_gtkLibrary(KV_GTK2_SONAME);
CGtkApi g_gtk;

bool LoadGtk()
{
    return g_gtkLibrary.Load([](KvLateLibrary& l) {
        return KV_LATE_RESOLVE(l, g_gtk, gtk_init_check) && KV_LATE_RESOLVE(l, g_gtk, gtk_file_chooser_dialog_new) &&
               KV_LATE_RESOLVE(l, g_gtk, gtk_file_chooser_set_current_folder) &&
               KV_LATE_RESOLVE(l, g_gtk, gtk_file_chooser_set_current_name) &&
               KV_LATE_RESOLVE(l, g_gtk, gtk_file_chooser_set_select_multiple) &&
               KV_LATE_RESOLVE(l, g_gtk, gtk_file_chooser_set_create_folders) &&
               KV_LATE_RESOLVE(l, g_gtk, gtk_dialog_run) && KV_LATE_RESOLVE(l, g_gtk, gtk_file_chooser_get_filename) &&
               KV_LATE_RESOLVE(l, g_gtk, g_free) && KV_LATE_RESOLVE(l, g_gtk, gtk_widget_destroy) &&
               KV_LATE_RESOLVE(l, g_gtk, gtk_events_pending) && KV_LATE_RESOLVE(l, g_gtk, gtk_main_iteration);
    });
}

// The dialogs are made by gtk_file_chooser_dialog_new, so the plain casts
// hold (the checking cast macros would call GTK's type functions).
GtkFileChooser* Chooser(void* dialog)
{
    return static_cast<GtkFileChooser*>(dialog);
}

bool GtkInitCheck()
{
    if (!LoadGtk())
    {
        KvSysLog(L"KvMessageBoxHelper", L"GTK cannot be loaded: %s", g_gtkLibrary.GetError().c_str());
        return false;
    }
    return g_gtk.gtk_init_check(nullptr, nullptr) != FALSE;
}

void* GtkNewDialog(const char* title, int action, const char* acceptButton)
{
    return g_gtk.gtk_file_chooser_dialog_new(title, nullptr, GtkFileChooserAction(action), "gtk-cancel",
                                             GTK_RESPONSE_CANCEL, acceptButton, GTK_RESPONSE_ACCEPT, nullptr);
}

void GtkSetCurrentFolder(void* dialog, const char* folder)
{
    g_gtk.gtk_file_chooser_set_current_folder(Chooser(dialog), folder);
}

void GtkSetCurrentName(void* dialog, const char* name)
{
    g_gtk.gtk_file_chooser_set_current_name(Chooser(dialog), name);
}

void GtkSetSelectMultiple(void* dialog, bool multiple)
{
    g_gtk.gtk_file_chooser_set_select_multiple(Chooser(dialog), multiple ? TRUE : FALSE);
}

void GtkSetCreateFolders(void* dialog, bool create)
{
    g_gtk.gtk_file_chooser_set_create_folders(Chooser(dialog), create ? TRUE : FALSE);
}

int GtkRun(void* dialog)
{
    return g_gtk.gtk_dialog_run(static_cast<GtkDialog*>(dialog));
}

char* GtkGetFilename(void* dialog)
{
    return g_gtk.gtk_file_chooser_get_filename(Chooser(dialog));
}

void GtkFreeText(char* text)
{
    g_gtk.g_free(text);
}

void GtkDestroy(void* dialog)
{
    g_gtk.gtk_widget_destroy(static_cast<GtkWidget*>(dialog));
}

void GtkFlushEvents()
{
    while (g_gtk.gtk_events_pending())
        g_gtk.gtk_main_iteration();
}

const KvFileChooserCalls kGtkCalls = {&GtkInitCheck,        &GtkNewDialog,         &GtkSetCurrentFolder,
                                      &GtkSetCurrentName,   &GtkSetSelectMultiple, &GtkSetCreateFolders,
                                      &GtkRun,              &GtkGetFilename,       &GtkFreeText,
                                      &GtkDestroy,          &GtkFlushEvents};

std::mutex g_callsLock;
KvFileChooserCalls g_calls = kGtkCalls;

enum
{
    ActionOpen = 0,
    ActionSave = 1,
    ActionSelectFolder = 2,
    ResponseAccept = -3,
};

std::string UTF8(const KvString& text)
{
    return KvSysToUtf8(text.GetString());
}

struct ChooserRequest
{
    int action;
    KvString title;        // empty: the action's default
    KvString folder;       // the start folder; empty: GTK's own
    KvString name;         // the proposed name (save)
    bool multiple;
    bool createFolders;
};

wchar_t* RunChooser(const ChooserRequest& request)
{
    KvFileChooserCalls calls;
    {
        std::lock_guard<std::mutex> hold(g_callsLock);
        calls = g_calls;
    }
    const bool ready = calls.initCheck();
    // GTK installs an X error handler of its own: the UI service's, which
    // ignores all X errors, goes back on top.
    if (KvUI* ui = KvGetUI(false))
        ui->InstallErrorHandler();
    if (!ready)
        return SysAllocString(L"");
    KvString title = request.title;
    if (title.IsEmpty())
        title = request.action == ActionSave ? L"Save File" : request.action == ActionOpen ? L"Open File"
                                                                                           : L"Select Folder";
    void* dialog = calls.newDialog(UTF8(title).c_str(), request.action,
                                   request.action == ActionSave ? "gtk-save" : "gtk-open");
    if (!dialog)
        return SysAllocString(L"");
    if (!request.folder.IsEmpty())
        calls.setCurrentFolder(dialog, UTF8(request.folder).c_str());
    if (request.action == ActionSave)
        calls.setCurrentName(dialog, UTF8(request.name).c_str());
    calls.setSelectMultiple(dialog, request.multiple);
    calls.setCreateFolders(dialog, request.createFolders);
    KvString chosen;
    if (calls.run(dialog) == ResponseAccept)
    {
        // With several files chosen, the first.
        if (char* name = calls.getFilename(dialog))
        {
            chosen = KvString::FromUTF8(name);
            calls.freeText(name);
        }
    }
    calls.destroy(dialog);
    calls.flushEvents();
    return SysAllocString(chosen.GetString());
}

KvString Text(const wchar_t* text)
{
    return KvString(KvMessageBoxInfo::Text(text));
}

// Earlier versions captioned OK "Ok": an answer remembered then still counts.
KvString CurrentAnswerText(const KvString& answer)
{
    return answer == L"Ok" ? KvMessageBoxHelper::ButtonText(KvMessageBoxHelper::IdOk) : answer;
}

// The button sets of the Win32 message-box types, in button order.
const int kSets[][3] = {
    {KvMessageBoxHelper::IdOk, 0, 0},
    {KvMessageBoxHelper::IdOk, KvMessageBoxHelper::IdCancel, 0},
    {KvMessageBoxHelper::IdCancel, KvMessageBoxHelper::IdRetry, KvMessageBoxHelper::IdIgnore},
    {KvMessageBoxHelper::IdYes, KvMessageBoxHelper::IdNo, KvMessageBoxHelper::IdCancel},
    {KvMessageBoxHelper::IdYes, KvMessageBoxHelper::IdNo, 0},
    {KvMessageBoxHelper::IdRetry, KvMessageBoxHelper::IdCancel, 0},
};

}  // namespace

KvFileChooserCalls KvGetFileChooserCalls()
{
    std::lock_guard<std::mutex> hold(g_callsLock);
    return g_calls;
}

void KvSetFileChooserCalls(const KvFileChooserCalls& calls)
{
    std::lock_guard<std::mutex> hold(g_callsLock);
    g_calls = calls.initCheck ? calls : kGtkCalls;
}

// ---- buttons ----

KvString KvMessageBoxHelper::ButtonText(int id)
{
    switch (id)
    {
    case IdOk:
        return Translate(L"OK");
    case IdCancel:
        return Translate(L"Cancel");
    case IdRetry:
        return Translate(L"Retry");
    case IdIgnore:
        return Translate(L"Ignore");
    case IdYes:
        return Translate(L"Yes");
    case IdNo:
        return Translate(L"No");
    default:
        return KvString();
    }
}

wchar_t* KvMessageBoxHelper::GetButtonText(int id)
{
    return SysAllocString(ButtonText(id).GetString());
}

int KvMessageBoxHelper::GetButtonId(const wchar_t* answer)
{
    const KvString text = CurrentAnswerText(Text(answer));
    for (int id : {IdYes, IdNo, IdOk, IdRetry, IdIgnore, IdCancel})
    {
        if (ButtonText(id) == text)
            return id;
    }
    return -1;
}

void KvMessageBoxHelper::SetButtons(KvMessageBoxInfo* info, int type, int defaultId, int cancelId)
{
    if (!info)
        return;
    if (type >= 0 && type < int(sizeof(kSets) / sizeof(kSets[0])))
    {
        for (int id : kSets[type])
        {
            if (id != 0)
                info->AddAnswer(ButtonText(id).GetString());
        }
    }
    if (defaultId != -1)
        KvMessageBoxInfo::SetText(info->defaultAnswer, ButtonText(defaultId).GetString());
    if (cancelId != -1)
        KvMessageBoxInfo::SetText(info->cancelAnswer, ButtonText(cancelId).GetString());
}

// ---- questions ----

bool KvMessageBoxHelper::ShowMessageBox(KvMessageBoxInfo* info, bool allowFactory)
{
    if (!info)
        return false;
    KvMessageBoxInfo::SetText(info->result, info->cancelAnswer);
    const KvString key = Text(info->rememberKey);
    if (!key.IsEmpty())
    {
        KvOptionsKey confirm(KvMessageBox::ConfirmKey);
        if (confirm.ReadInt(L"Version", 0) != ConfirmVersion)
        {
            confirm.DeleteAllValues();
            confirm.WriteInt(L"Version", ConfirmVersion);
        }
        const int remembered = confirm.ReadInt(key.GetString(), 0);
        const KvString last = CurrentAnswerText(
            confirm.ReadString((key + L" (Last Value)").GetString(), KvMessageBoxInfo::Text(info->cancelAnswer)));
        if (remembered != 0)
        {
            for (int i = 0; i < info->GetAnswerCount(); ++i)
            {
                if (Text(info->answers[i]) == last)
                {
                    KvMessageBoxInfo::SetText(info->result, last.GetString());
                    return true;
                }
            }
        }
    }
    IKvMessageBox* box = nullptr;
    IKvMessageBoxFactory* factory = allowFactory ? boxFactory.load() : nullptr;
    if (factory)
    {
        bool show = true;
        box = factory->CreateMessageBox(info, &show);
        if (!show)
        {
            delete box;
            return false;
        }
    }
    if (!box)
        box = new KvMessageBox(info);
    const bool wasShowing = showing.exchange(true);
    box->Run();
    showing.store(wasShowing);
    delete box;
    return true;
}

// ---- wait windows ----

IKvWaitMessage* KvMessageBoxHelper::CreateWaitMessage(const wchar_t* text, int delayMs)
{
    return CreateWaitMessageEx(text, delayMs, nullptr, false, false, false, nullptr, false, nullptr);
}

IKvWaitMessage* KvMessageBoxHelper::CreateCancellableWaitMessage(const wchar_t* text, int delayMs)
{
    return CreateWaitMessageEx(text, delayMs, nullptr, true, false, false, nullptr, false, nullptr);
}

IKvWaitMessage* KvMessageBoxHelper::CreateWaitMessageEx(const wchar_t* text, int delayMs, const wchar_t* title,
                                                        bool cancellable, bool stayOnTop, bool showOnce,
                                                        IKvWaitMessageCallback* callback, bool showProgress,
                                                        const wchar_t* detailText)
{
    KvWaitMessage::Options options;
    options.text = Text(text);
    options.delayMs = delayMs;
    options.title = Text(title);
    options.cancellable = cancellable;
    options.stayOnTop = stayOnTop;
    options.showOnce = showOnce;
    options.callback = callback;
    options.showProgress = showProgress;
    options.detailText = Text(detailText);
    return new KvWaitMessage(this, options);
}

// ---- file choosers ----

wchar_t* KvMessageBoxHelper::BrowseForFolder(KvNativeId /*owner*/, const wchar_t* title,
                                             const wchar_t* initialFolder, bool allowCreateFolders)
{
    return RunChooser({ActionSelectFolder, Text(title), Text(initialFolder), KvString(), false, allowCreateFolders});
}

wchar_t* KvMessageBoxHelper::BrowseForOpenFile(KvNativeId /*owner*/, const wchar_t* initialFolder,
                                               const wchar_t* title, bool allowMultiple)
{
    return RunChooser({ActionOpen, Text(title), Text(initialFolder), KvString(), allowMultiple, false});
}

wchar_t* KvMessageBoxHelper::BrowseForSaveFile(KvNativeId /*owner*/, const wchar_t* initialPath, const wchar_t* title)
{
    const KvFilename path(Text(initialPath));
    return RunChooser({ActionSave, Text(title), path.GetFolder(), path.GetName(), false, true});
}
