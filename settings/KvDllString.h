// A string handed to code in another library: the far side reads and
// rewrites the caller's KvString through these slots, so no memory is
// allocated on one side of the boundary and freed on the other.
#pragma once

#include "core/KvString.h"

// The slot order is a binary contract between libraries.
class IKvDllString
{
public:
    // The characters, terminated by 0.
    virtual const wchar_t* Get() = 0;
    // count characters of chars; a negative count takes the text up to its
    // terminating 0. A null pointer gives the empty text.
    virtual void Set(const wchar_t* chars, int count) = 0;
    virtual void Empty() { Set(L"", 0); }
    // A writable buffer of at least minChars characters; with keepText it
    // starts with the current text. Null when memory runs out.
    virtual wchar_t* GetBuffer(int minChars, bool keepText) = 0;
    // Ends the buffer access; a negative length measures up to the 0.
    virtual void ReleaseBuffer(int length) = 0;

protected:
    IKvDllString() = default;
    IKvDllString(const IKvDllString&) = default;
    IKvDllString& operator=(const IKvDllString&) = default;
    ~IKvDllString() = default;
};

// Lives on the caller's stack around one call; does not own the string.
class KvDllString final : public IKvDllString
{
public:
    explicit KvDllString(KvString& text) : m_text(&text) {}

    const wchar_t* Get() override;
    void Set(const wchar_t* chars, int count) override;
    void Empty() override;
    wchar_t* GetBuffer(int minChars, bool keepText) override;
    void ReleaseBuffer(int length) override;

private:
    KvString* m_text;
};
