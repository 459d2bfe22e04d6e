// The typed debug log of the process: one text line per call, written to
// "Log.txt" in the per-user data folder and to any registered custom outputs.
#pragma once

#include "core/KvArray.h"
#include "core/KvBuffer.h"
#include "core/KvFormatArg.h"
#include "core/KvMap.h"
#include "core/KvString.h"
#include "core/KvThread.h"
#include "system/KvFile.h"

#include <atomic>

// Log types, one bit each.
enum
{
    KV_LOG_GENERAL = 1,
    KV_LOG_SKINNING = 2,
    KV_LOG_SDK = 4,
    KV_LOG_READER = 8,
    KV_LOG_STORE = 16,
    KV_LOG_HANDHELD = 32,
    KV_LOG_PLAYBACK = 64,
    KV_LOG_DATABASE = 128,
    KV_LOG_IMPORT = 256,
    KV_LOG_ENCODERS = 512,
    KV_LOG_SHARING_PLUGINS = 1024,
    KV_LOG_TV = 2048,
    KV_LOG_CD = 4096,
    KV_LOG_PODCAST = 8192,
    KV_LOG_ALL_TYPES = 0x7fffffff
};

// Receives every line the manager builds, whatever the type mask.
class ILogManagerCustomOutput
{
public:
    // line: the complete line with its terminator, valid only during the call.
    virtual void OnLogLine(int type, const wchar_t* line, int length) = 0;
    virtual ~ILogManagerCustomOutput() {}
};

// The slot order is shared between deliverables: never reorder.
class ILogManager
{
public:
    virtual ~ILogManager() {}

    // With null records the format is the message, unchanged; otherwise the
    // format is filled from the count records. Ignored for a null function,
    // a zero type or a null format.
    virtual void Log(int type, const wchar_t* function, const wchar_t* format, const KvFormatArg* const* records,
                     int count) = 0;
    // The 8-bit format widened byte for byte, then Log.
    virtual void LogA(int type, const wchar_t* function, const char* format, const KvFormatArg* const* records,
                      int count) = 0;
    // Moves (keepPrevious) or deletes the log and crash files and restarts the clock.
    virtual bool StartLogging(bool keepPrevious) = 0;
    // Opens "Log.txt" (or "Previous Log.txt") with the desktop handler.
    virtual bool ViewLog(bool previous) = 0;
    virtual bool AddCustomOutput(ILogManagerCustomOutput* output) = 0;
    // Removes every registration of the output; false when there was none.
    virtual bool RemoveCustomOutput(ILogManagerCustomOutput* output) = 0;
    // Stores the "Debug" values and reads them back.
    virtual bool SetSettings(int mask, bool debugStrings, bool fileOutput) = 0;
    // SysAllocString blocks; the caller frees them with SysFreeString.
    virtual wchar_t* GetTypeName(int type) = 0;
    virtual int GetTypeMask() = 0;
    virtual bool IsTypeEnabled(int type) = 0;
    virtual bool GetDebugStrings() = 0;
    virtual bool GetFileOutput() = 0;
    virtual wchar_t* GetLogFileName() = 0;
    virtual wchar_t* GetPreviousLogFileName() = 0;
    virtual wchar_t* GetCrashFileName() = 0;
    virtual wchar_t* GetPreviousCrashFileName() = 0;
};

// The "Debug" section of the user settings. The settings subsystem installs
// its store with CLogManager::SetSettingsStore; until then a store in memory
// is used, which always opens and starts empty.
class ILogSettingsStore
{
public:
    virtual ~ILogSettingsStore() {}
    // False when the section cannot be opened.
    virtual bool OpenDebugSection() = 0;
    virtual int ReadInt(const wchar_t* name, int defaultValue) = 0;
    virtual void WriteInt(const wchar_t* name, int value) = 0;
};

// What the manager needs from the world outside the log: the product texts
// of the file header and the viewer's message boxes and desktop opener.
// A null member means the service is not there.
struct KvLogManagerHooks
{
    // The product's internal name and version text; false when the product
    // definition is not available (the header is then left out).
    bool (*getProductTexts)(KvString& internalName, KvString& version);
    // An information message box.
    void (*showMessage)(const wchar_t* text, const wchar_t* caption);
    // A Yes/No question; 6 for Yes.
    int (*askYesNo)(const wchar_t* text, const wchar_t* caption);
    // Opens a data file with its desktop handler.
    bool (*openFile)(const wchar_t* path);
    // The current local date and time as display text.
    KvString (*getDateText)();
};

class CLogManager : public ILogManager
{
public:
    CLogManager();
    ~CLogManager() override;

    CLogManager(const CLogManager&) = delete;
    CLogManager& operator=(const CLogManager&) = delete;

    void Log(int type, const wchar_t* function, const wchar_t* format, const KvFormatArg* const* records,
             int count) override;
    void LogA(int type, const wchar_t* function, const char* format, const KvFormatArg* const* records,
              int count) override;
    bool StartLogging(bool keepPrevious) override;
    bool ViewLog(bool previous) override;
    bool AddCustomOutput(ILogManagerCustomOutput* output) override;
    bool RemoveCustomOutput(ILogManagerCustomOutput* output) override;
    bool SetSettings(int mask, bool debugStrings, bool fileOutput) override;
    wchar_t* GetTypeName(int type) override;
    int GetTypeMask() override { return m_typeMask.load(std::memory_order_relaxed); }
    bool IsTypeEnabled(int type) override { return (type & GetTypeMask()) != 0; }
    bool GetDebugStrings() override { return m_debugStrings.load(std::memory_order_relaxed); }
    bool GetFileOutput() override { return m_fileOutput.load(std::memory_order_relaxed); }
    wchar_t* GetLogFileName() override;
    wchar_t* GetPreviousLogFileName() override;
    wchar_t* GetCrashFileName() override;
    wchar_t* GetPreviousCrashFileName() override;

    // The manager's lock; custom outputs' owners read their lines under it.
    KvMutex& GetLock() { return m_lock; }

    // Process-wide seams (null store: the in-memory one).
    static void SetSettingsStore(ILogSettingsStore* store);
    static ILogSettingsStore* GetSettingsStore();
    static KvLogManagerHooks GetHooks();
    static void SetHooks(const KvLogManagerHooks& hooks);
    // The hooks the manager starts with: no product texts, the tool library's
    // message boxes, xdg-open, the current local date shown with its time.
    static KvLogManagerHooks GetDefaultHooks();

    // The manager constructed first in this module and still alive; the
    // front-end finds it here.
    static CLogManager* GetCurrent();

    // The line exactly as Log builds it (without the type check); for the
    // front-end's string output and tests.
    static KvString BuildLine(int64_t stampMs, KvThreadId thread, const wchar_t* typeName,
                              const wchar_t* function, const KvString& message);

private:
    void ReadSettings();
    // With the manager lock held.
    void WriteToFile(const KvString& line);
    bool WriteText(const KvString& text);
    bool RotateFile(const KvString& from, const KvString& to, bool keepPrevious);
    int64_t ElapsedMs() const;
    KvString TypeNameOf(int type) const;

    KvMutex m_lock;
    std::atomic<int> m_typeMask;
    std::atomic<bool> m_debugStrings;
    std::atomic<bool> m_fileOutput;
    std::atomic<int64_t> m_startMs;
    KvString m_logPath;
    KvFile m_logFile;
    KvPointerArray<ILogManagerCustomOutput> m_outputs;
    std::atomic<int> m_outputCount;
    KvMap<int, int, KvString, const KvString&> m_typeNames;
    KvBuffer m_utf8;
    // Whether this run's first file open has moved the previous run's log aside.
    bool m_rotated;
};
