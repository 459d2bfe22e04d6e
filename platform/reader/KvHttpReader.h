// Reader of one http or https resource over libcurl. The body streams in as
// the caller reads (a bounded buffer, the transfer paused while it is full);
// Close from another thread ends a blocked Open or Read at once.
#pragma once

#include "platform/reader/KvReaderBase.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class KvHttpReader : public KvReaderBase
{
public:
    explicit KvHttpReader(const wchar_t* url);
    ~KvHttpReader() override;

    int GetReaderKind() override { return 2; }
    bool OpenForWrite() override { return false; }
    bool Open() override;
    void Close() override;
    int Read(void* buffer, int count) override;
    int Write(const void*, int) override { return -1; }
    int64_t GetSize() override;
    int64_t Tell() override;
    int64_t Seek(int64_t offset, int origin) override;
    bool SetEndOfFile() override { return false; }
    bool IsRemote() override { return true; }
    bool CanClose() override { return true; }
    bool IsOpen() override;
    wchar_t* GetProperty(const wchar_t* name) override;
    void SetTimeout(int milliseconds) override;
    void SetPostData(const void* data, int length) override;

    // libcurl callbacks.
    size_t OnHeader(const char* data, size_t size);
    size_t OnBody(const char* data, size_t size);
    // What the transfer-progress callback sees.
    struct ProgressState
    {
        std::atomic<bool>* cancel;
        uint64_t* received;
        curl_off_t lastUpload;
    };

private:
    typedef std::vector<std::pair<std::string, std::string>> HeaderList;

    struct Response
    {
        long status = 0;
        HeaderList headers;
        std::string effectiveUrl; // empty without redirects
        int64_t contentLength = -1;
        int64_t firstByte = 0;    // of a 206 reply, -1 when its range is unreadable
        int64_t rangeLength = -1;
    };

    // The request as built from the properties; false when it is refused.
    bool BuildRequest();
    // Starts the transfer asking for the resource from byte resourceStart
    // and waits for the final response's headers; false on failure.
    bool StartTransfer(int64_t resourceStart, Response& response);
    // partialMs > 0: once that long has passed, hand over what has come
    // (at least one byte) instead of waiting for count.
    int ReadLocked(char* out, int count, int partialMs = 0);
    // Drives the transfer until ready() holds or it ends; false on a cancel
    // or a stall (nothing arrived within the time-out).
    template <class Ready> bool Pump(Ready ready);
    void CheckDone();
    // Why the transfer broke off, in a few words ("host not found", "TLS",
    // "refused", "time-out", "network"); empty while nothing went wrong.
    std::string DescribeTransferError() const;
    // Ends the transfer and frees its handles; the response stays readable.
    void StopTransfer();
    // Reads and drops count bytes of the stream; false when they are not there.
    bool Skip(int64_t count);
    const std::string* FindHeader(const HeaderList& headers, const char* name) const;

    std::string m_url;
    bool m_https = false;
    int m_timeoutMs = 60000;
    const void* m_postData = nullptr;
    int m_postLength = 0;

    // Built request.
    std::string m_method; // GET, POST, PUT or HEAD
    std::vector<std::string> m_headerLines;
    std::string m_userAgent;
    int64_t m_rangeStart = 0;
    bool m_succeedOnError = false;
    int m_partialReadMs = 0;

    // Serialises Open, Read and Seek against Close from another thread.
    std::mutex m_opMutex;
    // Guards the multi handle pointer for the waking Close.
    std::mutex m_wakeMutex;
    std::atomic<bool> m_cancel{false};
    bool m_closed = false;
    bool m_open = false;
    bool m_failed = false;

    CURLM* m_multi = nullptr;
    CURL* m_easy = nullptr;
    curl_slist* m_curlHeaders = nullptr;
    char m_errorText[CURL_ERROR_SIZE] = {};

    // Transfer state, touched by the callbacks on the calling thread.
    std::string m_buffer;
    size_t m_bufferPos = 0;
    bool m_paused = false;
    bool m_done = false;
    CURLcode m_result = CURLE_OK;
    // Nothing arrived within the time-out.
    bool m_stalled = false;
    bool m_headersComplete = false;
    bool m_collectingHeaders = false;
    uint64_t m_received = 0;
    ProgressState m_progress = {nullptr, nullptr, 0};
    HeaderList m_pendingHeaders; // of the response being received

    // The final response.
    bool m_haveResponse = false;
    long m_status = 0;
    HeaderList m_headers;
    std::string m_effectiveUrl;
    int64_t m_size = -1;      // bytes this stream delivers from its start
    int64_t m_position = 0;   // bytes delivered so far
    int64_t m_streamStart = 0; // resource byte at stream position 0
};
