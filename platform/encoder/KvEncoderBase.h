// The common part of the encoders of this plug-in: the property texts, the
// destination name, and an output file written beside its target under a
// private name and moved into place only once it is complete.
#pragma once

#include "downloader/IKvEncoder.h"

#include <cstdio>
#include <string>
#include <vector>

// A text for the host, allocated as the host frees it (FreeEncoderText).
wchar_t* KvEncoderAllocText(const std::wstring& text);

class CKvEncoderBase : public IKvEncoder
{
public:
    CKvEncoderBase(const wchar_t* name, const wchar_t* extension, IKvEncoderCallback* owner);
    ~CKvEncoderBase() override;

    bool EncodeFile() override;
    bool Abort() override;
    bool Begin(const KvEncoderWaveFormat* format, int64_t totalBytes) override;
    bool Write(const void* bytes, int32_t count) override;
    bool Finish() override;
    bool Configure() override { return false; }
    bool IsValid() override { return true; }
    wchar_t* GetProperty(const wchar_t* name) override;
    bool SetProperty(const wchar_t* name, const wchar_t* value) override;

protected:
    // Why the format cannot be written; empty when it can. m_validBits is
    // already set.
    virtual std::wstring CheckFormat(const KvEncoderWaveFormat& format) = 0;
    // Starts the output on the open file; false with SetError on failure.
    virtual bool OpenOutput() = 0;
    // Whole frames only.
    virtual bool WriteFrames(const uint8_t* bytes, int64_t frames) = 0;
    // Completes the output; the file stays open for the base to close
    // unless the writer took it (TakeFile).
    virtual bool FinishOutput() = 0;
    // Drops what the writer holds after a failure or an abort.
    virtual void DiscardOutput() {}
    // Extra property answers of an encoder; false when not known.
    virtual bool GetOwnProperty(const std::wstring& name, std::wstring& value);

    void SetError(const std::wstring& text) { m_lastError = text; }
    bool WriteBytes(const void* bytes, size_t count);
    // Chunk data of an odd length gets one zero byte.
    bool PadToEvenLength(uint64_t dataBytes);
    // Writes the finished header over the placeholder at the start.
    bool RewriteHeader(const uint8_t* header, size_t count);
    // The writer closes the file itself from now on.
    FILE* TakeFile();
    // The private output file (UTF-8) while an output is open: a writer
    // that opens the file itself writes here, never under the target name.
    const std::string& GetOutputPath() const { return m_temporary; }

    FILE* m_file;
    // Always tag 1 or 3 without extra bytes: an extensible record given to
    // Begin is unpacked into it and the two members below.
    KvEncoderWaveFormat m_format;
    // Bits that count in each sample (left-justified in bitsPerSample).
    int m_validBits;
    uint32_t m_channelMask;
    int64_t m_totalBytes;
    std::wstring m_settings;
    std::wstring m_streaming;
    std::wstring m_uncompressedOutput;

private:
    std::wstring RealDestination() const;
    void DropTemporary();

    std::wstring m_name;
    std::wstring m_extension;
    std::wstring m_source;
    std::wstring m_destination;
    bool m_addExtension;
    std::wstring m_lastError;
    [[maybe_unused]] IKvEncoderCallback* m_owner;  // the host; the encoders report through their return values

    std::string m_temporary;
    std::string m_target;
    bool m_open;
    std::vector<uint8_t> m_carry;
};

// Factories of the encoders, by the index of the registration.
IKvEncoder* KvNewWaveEncoder(IKvEncoderCallback* owner);
IKvEncoder* KvNewAiffEncoder(IKvEncoderCallback* owner);
IKvEncoder* KvNewFlacEncoder(IKvEncoderCallback* owner);
IKvEncoder* KvNewAlacEncoder(IKvEncoderCallback* owner);

// The encoders of this folder; an entry's index is its registered "Index".
struct KvEncoderEntry
{
    const wchar_t* name;
    IKvEncoder* (*create)(IKvEncoderCallback* owner);
};
int KvGetEncoderCount();
// Null for an index out of range.
const KvEncoderEntry* KvGetEncoderEntry(int index);
// A new encoder of that name (compared exactly), null for an unknown name.
IKvEncoder* KvCreateEncoderByName(const wchar_t* name, IKvEncoderCallback* owner);
