// The host's owner object for flacsource's classes driven in the test
// program, with faults on demand for the file a rewrite goes to: a writer
// that fails its Nth write, or no writer at all.
#pragma once

#include "app/CAudioInputPluginOwner.h"

#include <memory>
#include <string>

namespace flactest {

// Forwards everything to the reader it owns; its write call failWrite
// (counted from 0) writes nothing and fails, or with lie set writes nothing
// and reports success. Every write call is counted in *writeCount when given.
class CFailingWriter : public IKvReader
{
public:
    CFailingWriter(IKvReader* inner, int failWrite, bool lie, int* writeCount)
        : m_inner(inner), m_failWrite(failWrite), m_lie(lie), m_writeCount(writeCount)
    {
    }

    int GetReaderKind() override { return m_inner->GetReaderKind(); }
    bool OpenForWrite() override { return m_inner->OpenForWrite(); }
    bool Open() override { return m_inner->Open(); }
    void Close() override { m_inner->Close(); }
    int Read(void* buffer, int count) override { return m_inner->Read(buffer, count); }
    int Write(const void* buffer, int count) override
    {
        if (m_writeCount)
            ++*m_writeCount;
        if (m_writes++ == m_failWrite)
            return m_lie ? count : -1;
        return m_inner->Write(buffer, count);
    }
    int64_t GetSize() override { return m_inner->GetSize(); }
    int64_t GetSizeOrZero() override { return m_inner->GetSizeOrZero(); }
    int64_t Tell() override { return m_inner->Tell(); }
    int64_t Seek(int64_t offset, int origin) override { return m_inner->Seek(offset, origin); }
    bool SetEndOfFile() override { return m_inner->SetEndOfFile(); }
    bool IsRemote() override { return m_inner->IsRemote(); }
    bool CanClose() override { return m_inner->CanClose(); }
    bool IsOpen() override { return m_inner->IsOpen(); }
    wchar_t* GetProperty(const wchar_t* name) override { return m_inner->GetProperty(name); }
    void SetTimeout(int milliseconds) override { m_inner->SetTimeout(milliseconds); }
    void SetPostData(const void* data, int length) override { m_inner->SetPostData(data, length); }
    void SetProperties(const wchar_t* text) override { m_inner->SetProperties(text); }
    void SetProperty(const wchar_t* name, const wchar_t* value) override { m_inner->SetProperty(name, value); }
    bool KeepOpenOnCancel() override { return m_inner->KeepOpenOnCancel(); }

private:
    std::unique_ptr<IKvReader> m_inner;
    int m_failWrite;
    bool m_lie;
    int* m_writeCount;
    int m_writes = 0;
};

// Readers of the file itself are the host's; any other path (the new file
// of a rewrite) gets the fault asked for.
class CFaultyOwner : public CAudioInputPluginOwner
{
public:
    explicit CFaultyOwner(const std::wstring& file) : m_file(file) {}

    int failWrite = -1;
    bool lie = false;
    bool refuseWriter = false;
    int writersMade = 0;
    int* writeCount = nullptr;

    IKvReader* OpenReader(const wchar_t* path) override
    {
        IKvReader* reader = CAudioInputPluginOwner::OpenReader(path);
        if (!reader || !path || m_file == path)
            return reader;
        ++writersMade;
        if (refuseWriter)
        {
            delete reader;
            return nullptr;
        }
        return new CFailingWriter(reader, failWrite, lie, writeCount);
    }

private:
    std::wstring m_file;
};

} // namespace flactest
