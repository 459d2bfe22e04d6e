// Reader and writer of one local file over POSIX descriptors.
#pragma once

#include "platform/reader/KvReaderBase.h"

#include <mutex>
#include <string>

class KvLocalReader : public KvReaderBase
{
public:
    explicit KvLocalReader(const wchar_t* path);
    ~KvLocalReader() override;

    int GetReaderKind() override { return 1; }
    bool OpenForWrite() override;
    bool Open() override;
    void Close() override;
    int Read(void* buffer, int count) override;
    int Write(const void* buffer, int count) override;
    int64_t GetSize() override;
    int64_t Tell() override;
    int64_t Seek(int64_t offset, int origin) override;
    bool SetEndOfFile() override;
    bool IsRemote() override { return false; }
    bool CanClose() override { return true; }
    bool IsOpen() override;
    wchar_t* GetProperty(const wchar_t* name) override;
    void SetTimeout(int) override {}
    void SetPostData(const void*, int) override {}

private:
    void CloseLocked();

    std::string m_path; // UTF-8, as the file system takes it
    // Close may come from another thread while a read runs.
    std::mutex m_mutex;
    int m_fd = -1;
};
