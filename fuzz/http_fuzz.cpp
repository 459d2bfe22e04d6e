// The reader library's HTTP reader over replies of the fuzzer's making: a
// server thread on 127.0.0.1 answers every request with the input's bytes
// as they are (status line, header lines, body), and libcurl hands them to
// the reader as it would a store's. The server is the process's proxy, so a
// redirect to any host comes back to it and nothing leaves the machine.
//
// The first byte chooses the request: bits 0-1 GET, a resumed GET from byte
// 100, HEAD or POST; bits 2-3 the read size (1, 7, 4096 or 65536 bytes);
// bit 4 seeks back to the start after a few bytes (a second request); bit 5
// lets an error reply open; bit 6 seeks from the end; bit 7 asks for
// partial reads. The rest is the reply. The reply's Content-Range then goes through the
// downloader's range parser, whose answers must hold together.
#include "FuzzSupport.h"

#include "platform/reader/KvCurl.h"
#include "platform/reader/KvHttpReader.h"

#include "core/KvTextConvert.h"
#include "web/KvContentRange.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

class CReplyServer
{
public:
    bool Start()
    {
        m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_socket < 0)
            return false;
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_socket, 16) != 0 ||
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        m_port = ntohs(address.sin_port);
        std::thread([this] { Serve(); }).detach();
        return true;
    }
    int GetPort() const { return m_port; }
    void SetReply(const uint8_t* data, size_t size)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_reply.assign(reinterpret_cast<const char*>(data), size);
    }

private:
    void Serve()
    {
        for (;;)
        {
            const int client = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            timeval wait = {1, 0};
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            // The request up to its blank line; a body after it is drained below.
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536)
            {
                const ssize_t n = recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, size_t(n));
            }
            std::string reply;
            {
                std::lock_guard<std::mutex> hold(m_lock);
                reply = m_reply;
            }
            for (size_t sent = 0; sent < reply.size();)
            {
                const ssize_t n = send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
            // The end of the reply, then what the client still sends, so
            // that closing does not reset the connection under the reply.
            shutdown(client, SHUT_WR);
            while (recv(client, buffer, sizeof buffer, 0) > 0)
            {
            }
            close(client);
        }
    }

    int m_socket = -1;
    int m_port = 0;
    std::mutex m_lock;
    std::string m_reply;
};

using fuzzing::Check;

CReplyServer* g_server;

KvString Property(KvHttpReader& reader, const wchar_t* name)
{
    wchar_t* value = reader.GetProperty(name);
    KvString text(value ? value : L"");
    SysFreeString(value);
    return text;
}

void CheckRange(const KvString& text)
{
    KvContentRange range;
    if (!range.Parse(text))
    {
        Check(range.first == -1 && range.last == -1 && range.total == -1);
        return;
    }
    Check((range.first < 0) == (range.last < 0) && range.first <= range.last &&
          (range.total < 0 || range.last < range.total) && (!range.CoversWhole() || range.first == 0));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Check(KvLoadCurl() && KvCurl().global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK);
    g_server = new CReplyServer;
    Check(g_server->Start());
    const std::string proxy = "http://127.0.0.1:" + std::to_string(g_server->GetPort());
    for (const char* name : {"http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"})
        setenv(name, proxy.c_str(), 1);
    unsetenv("NO_PROXY");
    unsetenv("no_proxy");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t choice = data[0];
    g_server->SetReply(data + 1, size - 1);
    static const wchar_t* const kMethods[] = {L"GET", L"GET", L"HEAD", L"POST"};
    static const int kReadSizes[] = {1, 7, 4096, 65536};
    const int readSize = kReadSizes[(choice >> 2) & 3];

    KvHttpReader reader(L"http://store.invalid/files/1001/0");
    reader.SetTimeout(2000);
    reader.SetProperty(L"HTTPREQUEST_TYPE", kMethods[choice & 3]);
    if ((choice & 3) == 1)
        reader.SetProperty(L"RANGE_START", L"100");
    if (choice & 0x20)
        reader.SetProperty(L"SUCCEED_ON_ERROR", L"1");
    if (choice & 0x80)
        reader.SetProperty(L"PARTIAL_READ_MS", L"1");
    static const char kBody[] = "uid=u&hashid=h";
    if ((choice & 3) == 3)
        reader.SetPostData(kBody, int(sizeof kBody - 1));

    const bool opened = reader.Open();
    // What the reply said, asked whether or not it opened.
    for (const wchar_t* name : {L"StatusCode", L"AllHeaders", L"Location", L"ContentEncoding",
                                L"ResponseHeader:Content-Length", L"ResponseHeader:icy-metaint"})
        Property(reader, name);
    CheckRange(Property(reader, L"ResponseHeader:Content-Range"));
    if (!opened)
        return 0;
    const int64_t size64 = reader.GetSize();
    std::vector<char> buffer(static_cast<size_t>(readSize));
    int64_t total = 0;
    bool seeked = false;
    for (int reads = 0; reads < 256; ++reads)
    {
        const int got = reader.Read(buffer.data(), readSize);
        if (got <= 0)
            break;
        Check(got <= readSize && (size64 < 0 || reader.Tell() <= size64));
        total += got;
        if (!seeked && (choice & 0x10) && total >= 8)
        {
            seeked = true;
            if (reader.Seek(0, 0) == 0)
                total = 0;
        }
    }
    if (choice & 0x40)
        reader.Seek(3, 2);
    reader.Close();
    return 0;
}
