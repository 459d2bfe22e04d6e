// Base of the plug-in's reader decorators: answers the reader operations a
// decorator does not need to change and keeps the named properties, and adds
// the position arithmetic of a seek.
#pragma once

#include "system/IKvReader.h"
#include "system/KvReaderProperties.h"

#include <cstdint>
#include <string>

class VBaseReader : public IKvReader
{
public:
    ~VBaseReader() override = default;

    int GetReaderKind() override { return 0; }
    bool OpenForWrite() override { return false; }
    int Write(const void*, int) override { return 0; }
    int64_t GetSizeOrZero() override;
    bool SetEndOfFile() override { return false; }
    bool IsOpen() override { return m_open; }
    void SetTimeout(int milliseconds) override { m_timeout = milliseconds; }
    void SetPostData(const void* data, int length) override
    {
        m_postData = data;
        m_postLength = length;
    }
    // Names and values alternately, joined by "|"; each pair goes through
    // SetProperty, a last name without a value is ignored.
    void SetProperties(const wchar_t* text) override;
    // Replaces an earlier value of the name (names compare ignoring case).
    void SetProperty(const wchar_t* name, const wchar_t* value) override;
    bool KeepOpenOnCancel() override { return false; }

    // The position a seek (offset, origin) asks for from current: origin 0
    // offset, 1 current + offset, 2 the size less |offset|; never below 0.
    virtual int64_t ResolvePosition(int64_t current, int64_t offset, int origin);

protected:
    VBaseReader() = default;
    bool FindProperty(const wchar_t* name, std::wstring& value) const { return m_properties.Find(name, value); }

    bool m_open = false;
    int m_timeout = 0;
    const void* m_postData = nullptr;
    int m_postLength = 0;

private:
    KvReaderProperties m_properties;
};
