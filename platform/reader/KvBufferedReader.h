// A reader that reads another one ahead in blocks, so that small reads and
// short seeks back stay in memory. It owns the reader it wraps.
#pragma once

#include "platform/reader/KvReaderBase.h"

#include <string>

class KvBufferedReader : public KvReaderBase
{
public:
    explicit KvBufferedReader(IKvReader* inner);
    ~KvBufferedReader() override;

    int GetReaderKind() override { return 3; }
    bool OpenForWrite() override;
    bool Open() override;
    // Forwarded as it is: the inner reader ends a blocked read.
    void Close() override { m_inner->Close(); }
    int Read(void* buffer, int count) override;
    int Write(const void* buffer, int count) override;
    int64_t GetSize() override { return m_inner->GetSize(); }
    int64_t Tell() override { return m_position; }
    int64_t Seek(int64_t offset, int origin) override;
    bool SetEndOfFile() override;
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
    // Moves the inner reader to the logical position; false when it cannot.
    bool SyncInner();
    void Drop();

    IKvReader* m_inner;
    std::string m_block;       // bytes of the inner stream from m_blockStart
    int64_t m_blockStart = 0;
    int64_t m_position = 0;    // the caller's position
    int64_t m_innerPosition = 0;
};
