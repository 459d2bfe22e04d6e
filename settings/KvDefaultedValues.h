// A fixed table of texts with built-in defaults that the program's
// configuration may replace when it starts. Thread-safe; an id outside the
// table answers the empty text.
#pragma once

#include "core/KvString.h"

#include <mutex>
#include <string>

template <int N>
class KvDefaultedValues
{
public:
    explicit KvDefaultedValues(const wchar_t* const (&defaults)[N]) : m_defaults(defaults) {}

    static bool Known(int id) { return id >= 0 && id < N; }

    KvString GetDefault(int id) const { return Known(id) ? KvString(m_defaults[id]) : KvString(); }

    // The configured value, else the default.
    KvString Get(int id) const
    {
        if (!Known(id))
            return KvString();
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_configured[id].empty())
            return KvString(m_configured[id].c_str());
        return KvString(m_defaults[id]);
    }

    // Null or empty goes back to the default. False for an unknown id.
    bool Set(int id, const wchar_t* value)
    {
        if (!Known(id))
            return false;
        std::lock_guard<std::mutex> guard(m_lock);
        m_configured[id] = value ? value : L"";
        return true;
    }

private:
    const wchar_t* const (&m_defaults)[N];
    mutable std::mutex m_lock;
    std::wstring m_configured[N];
};
