// The pieces the date texts are written with: a writer that collects the
// characters on the stack and hands them to the string in a few large
// appends, and a value split into its fields once, when a token first asks.
#pragma once

#include "core/KvString.h"
#include "runtime/KvDate.h"

#include <cwchar>

class CDateTextWriter
{
public:
    explicit CDateTextWriter(KvString& out) : m_out(out) {}
    ~CDateTextWriter() { Flush(); }

    CDateTextWriter(const CDateTextWriter&) = delete;
    CDateTextWriter& operator=(const CDateTextWriter&) = delete;

    void Char(wchar_t c)
    {
        if (m_length == kSize)
            Flush();
        m_buffer[m_length++] = c;
    }
    void Chars(const wchar_t* text, int length)
    {
        if (length <= 0)
            return;
        if (length > kSize - m_length)
        {
            Flush();
            if (length > kSize)
            {
                m_out.AppendChars(text, length);
                return;
            }
        }
        wmemcpy(m_buffer + m_length, text, size_t(length));
        m_length += length;
    }
    void Text(const wchar_t* text)
    {
        if (text)
            Chars(text, int(wcslen(text)));
    }
    void Text(const KvString& text) { Chars(text.GetString(), text.GetLength()); }
    // As KvString::SetInt writes it: a sign, then at least minDigits digits.
    void Int(int64_t value, int minDigits = 0)
    {
        if (minDigits > kSize - kIntRoom)
        {
            KvString text;
            text.SetInt64(value, minDigits);
            Text(text);
            return;
        }
        if (kSize - m_length < kIntRoom + minDigits)
            Flush();
        if (value >= 0 && value < 100 && minDigits <= 2)
        {
            // Most fields: one or two digits.
            if (value >= 10 || minDigits == 2)
                m_buffer[m_length++] = wchar_t(L'0' + value / 10);
            m_buffer[m_length++] = wchar_t(L'0' + value % 10);
            return;
        }
        m_length += IntText(value, minDigits, m_buffer + m_length);
    }
    // The same into out (room for kIntRoom + minDigits); the length.
    static int IntText(int64_t value, int minDigits, wchar_t* out)
    {
        uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
        int digits = 1;
        for (uint64_t rest = magnitude; rest >= 10; rest /= 10)
            ++digits;
        const int width = digits > minDigits ? digits : minDigits;
        int length = 0;
        if (value < 0)
            out[length++] = L'-';
        // From the last digit back; the zeros of the padding come by themselves.
        wchar_t* digit = out + length + width;
        for (int k = 0; k < width; ++k)
        {
            *--digit = wchar_t(L'0' + magnitude % 10);
            magnitude /= 10;
        }
        return length + width;
    }
    // As printf's "%0*d" writes it: the sign counts toward the width.
    void PaddedInt(int value, int width)
    {
        if (value < 0)
        {
            Char(L'-');
            Int(-int64_t(value), width - 1);
        }
        else
        {
            Int(value, width);
        }
    }
    void Flush()
    {
        if (m_length > 0)
            m_out.AppendChars(m_buffer, m_length);
        m_length = 0;
    }

    // A sign and the digits of any 64-bit number.
    static const int kIntRoom = 24;

private:
    static const int kSize = 128;

    KvString& m_out;
    wchar_t m_buffer[kSize];
    int m_length = 0;
};

// The date and time fields of a value, split on first use; a field read
// from here is the one the same split with only the date or only the time
// would give.
class CDateSplit
{
public:
    explicit CDateSplit(double value) : m_value(value) {}
    const KvDateFields& Get()
    {
        if (!m_done)
        {
            m_fields.SetFromDate(m_value, true, true);
            m_done = true;
        }
        return m_fields;
    }

private:
    double m_value;
    bool m_done = false;
    KvDateFields m_fields;
};
