// The text of a KvXMLDocument, held as UTF-8 bytes. Offsets count the
// characters of the wide text the bytes stand for; a count of characters per
// 64-byte block turns them into byte offsets. Wide text is made only for the
// pieces read (and for the whole text when it is asked for).
#pragma once

#include "core/KvBuffer.h"
#include "core/KvString.h"

#include <cstdint>
#include <vector>

class KvXMLText
{
public:
    KvXMLText();
    KvXMLText(const KvXMLText& other);
    KvXMLText& operator=(const KvXMLText& other);
    ~KvXMLText();

    // The text becomes these characters; every cell is kept as it is, also
    // one that is no Unicode character. False, and empty, when memory runs out.
    bool Assign(const wchar_t* text, int count);
    // The text becomes the characters UTF-8 decoding of the bytes gives (as
    // KvString::SetUTF8: up to a zero byte, an ill-formed part as U+FFFD).
    // Well-formed bytes are taken over, and the buffer is left empty.
    bool AssignBytes(KvBuffer& bytes);
    void Clear();
    // count characters at offset become the first textCount characters of
    // text. False, and no change, when memory runs out.
    bool Replace(int offset, int count, const wchar_t* text, int textCount);

    int Length() const { return m_chars; }
    int ByteLength() const { return m_bytes; }
    // The bytes, followed by zero bytes.
    const unsigned char* Bytes() const;

    // The byte where the character at offset starts (0..Length; beyond that
    // the end).
    int ByteOf(int offset) const;
    // The character a byte offset lies in (0..ByteLength).
    int CharOf(int byteOffset) const;
    // Characters that start in the bytes [byteStart, byteStart + byteCount).
    int CharsIn(int byteStart, int byteCount) const;

    // count characters from offset, clamped to the text; empty when count is
    // not positive or offset lies outside.
    KvString Range(int offset, int count) const;
    // The characters of a byte range that starts and ends on characters.
    KvString DecodeBytes(int byteStart, int byteCount) const;
    // The whole text as wide text, made on the first call and then kept in
    // step with every change until the next Assign.
    const KvString& Wide() const;
    // Writes the text as UTF-8 without mark, as KvString::SaveToFile in kind 2.
    bool Save(const KvString& path) const;

    // The character whose bytes start at p; *length is set to their count.
    static wchar_t DecodeOne(const unsigned char* p, int* length);

private:
    void EnsureBlocks(int blocks) const;
    bool Encode(const wchar_t* text, int count, KvBuffer& out, int reserveAfter, bool* unusual) const;
    KvString DecodeRange(int byteStart, int byteCount) const;

    KvBuffer m_buffer;          // m_bytes bytes and a few zero bytes
    int m_bytes = 0;
    int m_chars = 0;
    // Some cell is no Unicode character (a surrogate, a value above
    // U+10FFFF): its bytes are an extended form that only DecodeOne reads.
    bool m_unusual = false;
    // m_blockChars[k]: characters that start before byte 64 k; the first
    // m_validBlocks entries are up to date. Unused while every character is
    // one byte.
    mutable std::vector<uint32_t> m_blockChars;
    mutable int m_validBlocks = 0;
    mutable KvString m_wide;
    mutable bool m_wideValid = false;
};
