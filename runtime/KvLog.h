// The front-end of the debug log: trace scopes, formatted log calls by type
// and a custom output that keeps lines in a string array. Every entry does
// nothing while there is no log manager; none creates one.
//
// Never pass a secret (password, account hash, form body, session key) as a
// message or an argument: the log is a plain file any user tool can read.
#pragma once

#include "runtime/CLogManager.h"
#include "runtime/KvDateSpan.h"

#include "core/KvStringArray.h"

#include <type_traits>

// The log manager the front-end writes to: the provider's answer when one is
// set, else the manager alive in this module, else the tool library's
// (without creating it). Null when there is none.
ILogManager* KvGetLogManager();
typedef ILogManager* (*KvLogManagerProvider)();
// Null restores the default lookup; gives the previous provider.
KvLogManagerProvider KvSetLogManagerProvider(KvLogManagerProvider provider);

// Routes the system services' log seam to the front-end. Idempotent; the log
// manager calls it when it is built.
void KvHookSystemLog();

// Entry points behind the templates below: records may be null for count 0.
void KvLogRecords(int type, const wchar_t* function, const wchar_t* format, const KvFormatArg* const* records,
                  int count);
void KvLogRecordsA(int type, const wchar_t* function, const char* format, const KvFormatArg* const* records,
                   int count);

// Calls f(records, count) with one record per argument.
template <class F, class... A>
inline void KvWithRecords(F&& f, const A&... args)
{
    if constexpr (sizeof...(A) == 0)
    {
        static const KvFormatArg* const none[1] = {nullptr};
        f(none, 0);
    }
    else
    {
        const KvFormatArg records[] = {KvFormatArg(args)...};
        const KvFormatArg* pointers[sizeof...(A)];
        for (size_t i = 0; i < sizeof...(A); ++i)
            pointers[i] = &records[i];
        f(pointers, (int)sizeof...(A));
    }
}

// The format filled from the arguments (at most 20).
template <class... A>
inline void LogFormat(int type, const KvString& function, const wchar_t* format, const A&... args)
{
    static_assert(sizeof...(A) <= 20, "at most 20 arguments");
    KvWithRecords([&](const KvFormatArg* const* r, int n) { KvLogRecords(type, function, format, r, n); },
                  args...);
}

template <class... A>
inline void LogFormatIf(bool condition, int type, const KvString& function, const wchar_t* format,
                        const A&... args)
{
    if (condition)
        LogFormat(type, function, format, args...);
}

// A trace scope at the top of a function: "Start" when it begins, "Finish"
// with the elapsed milliseconds (and the result, once set) when it ends.
class CLogScope
{
public:
    // The result mark meaning "no result set".
    static const int32_t NoResult = (int32_t)0x8a33f231;

    CLogScope(int type, const wchar_t* function, bool enabled = true);
    CLogScope(int type, const char* function, bool enabled = true);
    ~CLogScope();

    CLogScope(const CLogScope&) = delete;
    CLogScope& operator=(const CLogScope&) = delete;

    void SetResult(int result) { m_result = result; }
    int GetElapsedMs() const;

    // The message as it stands ("%" included).
    void Log(const wchar_t* message);
    void LogA(const char* message);

    template <class... A>
    void LogFormat4(const wchar_t* format, const A&... args)
    {
        static_assert(sizeof...(A) <= 4, "at most 4 arguments");
        LogFormat(format, args...);
    }
    template <class... A>
    void LogFormat(const wchar_t* format, const A&... args)
    {
        static_assert(sizeof...(A) <= 20, "at most 20 arguments");
        KvWithRecords([&](const KvFormatArg* const* r, int n) { KvLogRecords(m_type, m_function, format, r, n); },
                      args...);
    }
    template <class... A>
    void LogFormatA4(const char* format, const A&... args)
    {
        static_assert(sizeof...(A) <= 4, "at most 4 arguments");
        LogFormatA(format, args...);
    }
    template <class... A>
    void LogFormatA(const char* format, const A&... args)
    {
        static_assert(sizeof...(A) <= 20, "at most 20 arguments");
        KvWithRecords([&](const KvFormatArg* const* r, int n) { KvLogRecordsA(m_type, m_function, format, r, n); },
                      args...);
    }
    template <class... A>
    void LogFormatIf(bool condition, const wchar_t* format, const A&... args)
    {
        if (condition)
            LogFormat(format, args...);
    }

    int GetType() const { return m_type; }
    const KvString& GetFunction() const { return m_function; }
    bool IsEnabled() const { return m_enabled; }

private:
    void Begin();

    int m_type;
    KvString m_function;
    bool m_enabled;
    mutable KvTimer m_start;
    int32_t m_result;
};

// A custom output that keeps the lines of the types in its mask. Lines of
// other threads arrive under the log manager's lock; read them under that
// lock or after the output is gone from the manager.
class CLogToStringItem : public ILogManagerCustomOutput
{
public:
    explicit CLogToStringItem(int mask);
    ~CLogToStringItem() override;

    CLogToStringItem(const CLogToStringItem&) = delete;
    CLogToStringItem& operator=(const CLogToStringItem&) = delete;

    void OnLogLine(int type, const wchar_t* line, int length) override;

    int GetMask() const { return m_mask; }
    KvStringArray& GetLines() { return m_lines; }

private:
    int m_mask;
    KvStringArray m_lines;
};
