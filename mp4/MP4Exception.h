// The one error carrier of the MP4 library.
//
// Always thrown as a pointer to a new object:
//     throw new Exception(L"Read past EOF");
// Whoever catches it owns it and must delete it at once, before anything
// else can throw:
//     catch (Exception* e) { std::unique_ptr<Exception> owned(e); ... }
#pragma once

#include "core/KvString.h"

class Exception
{
public:
    explicit Exception(const wchar_t* message) : m_message(message) {}
    explicit Exception(const KvString& message) : m_message(message) {}

    Exception(const Exception&) = delete;
    Exception& operator=(const Exception&) = delete;

    const KvString& GetMessage() const { return m_message; }
    // True when the message is the text, compared exactly.
    bool Is(const wchar_t* text) const { return m_message == text; }

private:
    KvString m_message;
};
