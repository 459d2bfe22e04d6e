/*
 * Turns a libcurl transfer, which pushes data, into a stream that the caller pulls from. Open
 * builds the request and StartTransfer runs it up to the final headers; after that Read, and Seek
 * through Skip, take bytes from m_buffer and call Pump whenever it is empty. The libcurl callbacks
 * run inside these calls on the caller's thread, so m_opMutex covers the transfer state. Close
 * sets m_cancel, which nothing resets, so a closed reader cannot be opened again. KvLoadCurl must
 * have answered true beforehand, even for a reader that is only destroyed, because StopTransfer
 * calls through the table unconditionally.
 */
#include "platform/reader/KvHttpReader.h"

#include "platform/reader/KvCurl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The body waiting for the caller is kept below this; the transfer pauses
// until the caller has read it.
const size_t kPauseAt = 256 * 1024;
// Read bytes are dropped from the front of the buffer past this.
const size_t kCompactAt = 64 * 1024;
// A forward seek reads and drops up to this many bytes; farther seeks ask
// the server again from the wanted byte.
const int64_t kSkipLimit = 1024 * 1024;
const int kDefaultTimeoutMs = 60000;
const long kMaxRedirects = 10;

// libcurl ends the transfer when this returns another number than size * count; OnHeader and
// OnBody use that by returning 0 once m_cancel is set.
size_t HeaderCallback(char* data, size_t size, size_t count, void* user)
{
    return static_cast<KvHttpReader*>(user)->OnHeader(data, size * count);
}

size_t BodyCallback(char* data, size_t size, size_t count, void* user)
{
    return static_cast<KvHttpReader*>(user)->OnBody(data, size * count);
}

} // namespace

int KvHttpReaderProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
{
    KvHttpReader::ProgressState* state = static_cast<KvHttpReader::ProgressState*>(user);
    // A body going out counts as activity for the stall limit.
    if (ulnow != state->lastUpload)
    {
        state->lastUpload = ulnow;
        // Pump only looks for a change in this count, so one step is enough; m_received is
        // therefore no exact byte total.
        ++*state->received;
    }
    return state->cancel->load() ? 1 : 0;
}

namespace {

std::string Trim(const std::string& text)
{
    size_t start = 0;
    size_t end = text.size();
    while (start < end && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' ||
                           text[end - 1] == '\n'))
        --end;
    return text.substr(start, end - start);
}

bool IsTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also finds the terminating zero of the list, so a zero character has to be ruled out
    // separately.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0;
}

bool HasControl(const std::string& text)
{
    // The unsigned type matters: as signed chars, UTF-8 bytes from 0x80 up would be negative and
    // pass for control characters.
    for (unsigned char c : text)
    {
        if ((c < 0x20 && c != '\t') || c == 0x7f)
            return true;
    }
    return false;
}

// A decimal count without sign; false for anything else.
bool ParseCount(const std::string& text, int64_t& value)
{
    // Eighteen digits always fit an int64_t, so the loop needs no overflow check. On false, value
    // is left as it was.
    if (text.empty() || text.size() > 18)
        return false;
    int64_t v = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

// The URL as curl takes it: UTF-8, bytes above 0x7f and blanks percent-encoded;
// empty (refused) when it holds control characters.
std::string PrepareUrl(const wchar_t* url)
{
    static const char kHex[] = "0123456789ABCDEF";
    const std::string utf8 = KvReaderToUtf8(url);
    std::string out;
    for (unsigned char c : utf8)
    {
        if (c < 0x20 || c == 0x7f)
            return std::string();
        // The bytes C3 A9 become "%C3%A9". A percent sign passes through unchanged, so escapes
        // already present in the URL are not encoded twice.
        if (c >= 0x80 || c == ' ')
        {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
        else
            out.push_back(static_cast<char>(c));
    }
    return out;
}

int64_t ElapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

KvHttpReader::KvHttpReader(const wchar_t* url) : m_url(PrepareUrl(url)), m_timeoutMs(kDefaultTimeoutMs)
{
    m_https = KvReaderLower(m_url.substr(0, 8)) == "https://";
}

KvHttpReader::~KvHttpReader()
{
    Close();
}

void KvHttpReader::SetTimeout(int milliseconds)
{
    // Waits for a running Open, Read or Seek to finish. The stall limit then changes for an open
    // transfer too, but the connect limit only for the next one.
    std::lock_guard<std::mutex> guard(m_opMutex);
    m_timeoutMs = milliseconds > 0 ? milliseconds : kDefaultTimeoutMs;
}

void KvHttpReader::SetPostData(const void* data, int length)
{
    // Only the pointer is kept, and libcurl does not copy the body either, so the bytes must stay
    // valid and unchanged while a request may send them.
    std::lock_guard<std::mutex> guard(m_opMutex);
    m_postData = data;
    m_postLength = (data && length > 0) ? length : 0;
}

// Each setting gets its default before its property is looked up, so a second Open after a failed
// one inherits nothing. After a false the members may be only partly filled.
bool KvHttpReader::BuildRequest()
{
    if (m_refusedProperty || m_url.empty())
        return false;
    std::wstring value;

    m_method = "GET";
    if (FindProperty(L"HTTPREQUEST_TYPE", value) && !value.empty())
    {
        const std::string method = KvReaderLower(KvReaderToUtf8(value));
        if (method == "get" || method == "post" || method == "put" || method == "head")
        {
            m_method = method;
            std::transform(m_method.begin(), m_method.end(), m_method.begin(),
                           [](char c) { return static_cast<char>(c - 'a' + 'A'); });
        }
        else
            return false;
    }

    m_rangeStart = 0;
    // Anything but a plain count, such as "100-200", refuses the request instead of quietly
    // starting at byte 0.
    if (FindProperty(L"RANGE_START", value) && !value.empty() && !ParseCount(KvReaderToUtf8(value), m_rangeStart))
        return false;

    m_succeedOnError = PropertyIsOne(L"SUCCEED_ON_ERROR");

    // A caller that reads in a loop of its own may take parts of what it
    // asked for, so that a slow stream still returns to it now and then.
    int64_t partial = 0;
    m_partialReadMs = 0;
    // An unreadable value is ignored here and leaves partial reads off. The cap keeps the number
    // within an int: 5000000 becomes 3600000.
    if (FindProperty(L"PARTIAL_READ_MS", value) && !value.empty() && ParseCount(KvReaderToUtf8(value), partial))
        m_partialReadMs = static_cast<int>(std::min<int64_t>(partial, 3600000));

    m_userAgent = "KvReader/1.0";
    if (FindProperty(L"USER_AGENT", value) && !value.empty())
    {
        m_userAgent = KvReaderToUtf8(value);
        if (HasControl(m_userAgent))
            return false;
    }

    m_headerLines.clear();
    if (FindProperty(L"INFO_HEADERS", value))
    {
        const std::string all = KvReaderToUtf8(value);
        size_t start = 0;
        // Without a further newline, end is all.size() and start moves one past it, which ends the
        // loop. "A: 1\r\nB: 2" has 10 bytes and gives "A: 1", then "B: 2" with start at 11.
        while (start <= all.size())
        {
            size_t end = all.find('\n', start);
            if (end == std::string::npos)
                end = all.size();
            std::string line = all.substr(start, end - start);
            start = end + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty())
                continue;
            // A lone CR or another control character could start a header
            // of its own on the wire.
            if (HasControl(line))
                return false;
            const size_t colon = line.find(':');
            if (colon == std::string::npos || colon == 0)
                return false;
            const std::string name = line.substr(0, colon);
            for (char c : name)
            {
                if (!IsTokenChar(c))
                    return false;
            }
            // The length is the body's own; a stated one could disagree.
            if (KvReaderLower(name) == "content-length")
                continue;
            m_headerLines.push_back(line);
        }
    }
    return true;
}

size_t KvHttpReader::OnHeader(const char* data, size_t size)
{
    if (m_cancel.load())
        return 0;
    m_received += size;
    if (m_headersComplete)
        return size; // trailers of a chunked body
    std::string line(data, size);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.compare(0, 5, "HTTP/") == 0)
    {
        // Each response opens with a status line, so clearing here leaves only the headers of the
        // latest one after interim replies and redirects.
        m_pendingHeaders.clear();
        m_collectingHeaders = true;
        return size;
    }
    if (line.empty())
    {
        long code = 0;
        KvCurl().easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &code);
        // Another status line follows an interim reply such as 100, so the headers must not count
        // as complete yet or StartTransfer would return with the wrong response.
        if (code >= 100 && code < 200)
            return size;
        // A redirect that curl follows is not the final response.
        const bool follows = code >= 300 && code < 400 && code != 304 && m_method != "PUT" &&
                             FindHeader(m_pendingHeaders, "location") != nullptr;
        if (!follows)
            m_headersComplete = true;
        return size;
    }
    // A line that starts with a blank continues the previous value: "X: a" followed by "  b" is
    // stored as "a b".
    if ((line[0] == ' ' || line[0] == '\t') && !m_pendingHeaders.empty())
    {
        m_pendingHeaders.back().second += " " + Trim(line);
        return size;
    }
    const size_t colon = line.find(':');
    if (colon != std::string::npos)
        m_pendingHeaders.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    return size;
}

size_t KvHttpReader::OnBody(const char* data, size_t size)
{
    if (m_cancel.load())
        return 0;
    // Body bytes prove that the final headers are over, whatever OnHeader made of the reply.
    m_headersComplete = true;
    if (size == 0)
        return 0;
    // The test comes before the append, so the buffer can pass the limit by one block: with 262143
    // bytes waiting, another block is still taken. libcurl keeps a block answered with a pause and
    // delivers it again later, so it must be neither stored nor counted here.
    if (m_buffer.size() - m_bufferPos >= kPauseAt)
    {
        m_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (m_bufferPos == m_buffer.size())
    {
        m_buffer.clear();
        m_bufferPos = 0;
    }
    else if (m_bufferPos >= kCompactAt)
    {
        // Erasing moves the unread rest to the front, so it waits until enough read bytes have
        // gathered to be worth the copy.
        m_buffer.erase(0, m_bufferPos);
        m_bufferPos = 0;
    }
    m_buffer.append(data, size);
    m_received += size;
    return size;
}

// Names match in any case, and the first of several equal headers wins. The pointer leads into the
// given list and lasts only until that list changes.
const std::string* KvHttpReader::FindHeader(const HeaderList& headers, const char* name) const
{
    const std::string lower = KvReaderLower(std::string(name));
    for (const auto& header : headers)
    {
        if (KvReaderLower(header.first) == lower)
            return &header.second;
    }
    return nullptr;
}

void KvHttpReader::CheckDone()
{
    int left = 0;
    // The running count of multi_perform is not used; the end of the transfer and its result come
    // from this queue.
    while (CURLMsg* message = KvCurl().multi_info_read(m_multi, &left))
    {
        if (message->msg == CURLMSG_DONE)
        {
            m_done = true;
            m_result = message->data.result;
        }
    }
    // A reply without a body ends the transfer right after its headers.
    if (m_done && m_result == CURLE_OK && m_collectingHeaders)
        m_headersComplete = true;
}

std::string KvHttpReader::DescribeTransferError() const
{
    // The order counts: a cancel is no transfer error, and a stall is detected by Pump itself,
    // without a libcurl result, so it must be looked at before m_done.
    if (m_cancel.load())
        return std::string();
    if (m_stalled)
        return "time-out";
    if (!m_done || m_result == CURLE_OK)
        return std::string();
    switch (m_result)
    {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "host not found";
    case CURLE_COULDNT_CONNECT:
        return "refused";
    case CURLE_OPERATION_TIMEDOUT:
        return "time-out";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return "TLS";
    default:
        return "network";
    }
}

// Each round resumes a paused transfer, lets libcurl do what it can without blocking, collects the
// result and then waits for activity. It also returns true when the transfer ended before ready()
// held, so callers must check m_done and m_result themselves.
template <class Ready> bool KvHttpReader::Pump(Ready ready)
{
    auto lastActivity = std::chrono::steady_clock::now();
    uint64_t lastReceived = m_received;
    while (!ready() && !m_done)
    {
        if (m_cancel.load())
            return false;
        if (m_paused)
        {
            // Cleared before the call, because easy_pause may deliver the held block at once, and
            // OnBody may then set the flag again or make ready() true.
            m_paused = false;
            KvCurl().easy_pause(m_easy, CURLPAUSE_CONT);
            if (ready())
                break;
        }
        int running = 0;
        if (KvCurl().multi_perform(m_multi, &running) != CURLM_OK)
        {
            // Without a result set by hand, m_result would stay CURLE_OK and ReadLocked would take
            // the break for the end of the body.
            m_done = true;
            m_result = CURLE_RECV_ERROR;
            break;
        }
        CheckDone();
        if (ready() || m_done)
            break;
        if (m_cancel.load())
            return false;
        if (m_received != lastReceived)
        {
            lastReceived = m_received;
            lastActivity = std::chrono::steady_clock::now();
        }
        const int64_t idle = ElapsedMs(lastActivity);
        if (idle >= m_timeoutMs)
        {
            m_stalled = true;
            return false;
        }
        // With a limit of 60000 ms and 59900 ms idle the wait is 100 ms, so a stall is noticed on
        // time. The cap of 250 ms has ready() checked regularly even when no data comes, which
        // partial reads rely on.
        const int wait = static_cast<int>(std::min<int64_t>(m_timeoutMs - idle, 250));
        KvCurl().multi_poll(m_multi, nullptr, 0, wait, nullptr);
    }
    return !m_cancel.load();
}

bool KvHttpReader::StartTransfer(int64_t resourceStart, Response& response)
{
    // Seek comes here with a transfer still running, so the old handles go first and then the
    // state the callbacks write to.
    StopTransfer();
    m_buffer.clear();
    m_bufferPos = 0;
    m_paused = false;
    m_done = false;
    m_result = CURLE_OK;
    m_stalled = false;
    m_headersComplete = false;
    m_collectingHeaders = false;
    m_pendingHeaders.clear();
    m_errorText[0] = 0;

    m_easy = KvCurl().easy_init();
    CURLM* multi = KvCurl().multi_init();
    if (!m_easy || !multi)
    {
        // m_multi is not set yet, so the multi handle has to be freed here; m_easy is a member and
        // is left to the next StopTransfer.
        if (multi)
            KvCurl().multi_cleanup(multi);
        return false;
    }
    CURL* e = m_easy;
    KvCurl().easy_setopt(e, CURLOPT_URL, m_url.c_str());
    KvCurl().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Never from https down to plain http.
    KvCurl().easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, m_https ? "https" : "http,https");
    KvCurl().easy_setopt(e, CURLOPT_FOLLOWLOCATION, m_method == "PUT" ? 0L : 1L);
    KvCurl().easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    KvCurl().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    KvCurl().easy_setopt(e, CURLOPT_ERRORBUFFER, m_errorText);
    KvCurl().easy_setopt(e, CURLOPT_HEADERFUNCTION, HeaderCallback);
    KvCurl().easy_setopt(e, CURLOPT_HEADERDATA, this);
    KvCurl().easy_setopt(e, CURLOPT_WRITEFUNCTION, BodyCallback);
    KvCurl().easy_setopt(e, CURLOPT_WRITEDATA, this);
    m_progress = ProgressState{&m_cancel, &m_received, 0};
    KvCurl().easy_setopt(e, CURLOPT_XFERINFOFUNCTION, KvHttpReaderProgress);
    KvCurl().easy_setopt(e, CURLOPT_XFERINFODATA, &m_progress);
    KvCurl().easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    // This limits connecting only. The transfer as a whole has no limit: Pump measures idle time,
    // so a long body may take as long as bytes keep arriving.
    KvCurl().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_timeoutMs));
    // Certificates and host names are always checked.
    KvCurl().easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    KvCurl().easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const char* bundle = getenv("KV_CA_BUNDLE"))
    {
        if (*bundle)
            KvCurl().easy_setopt(e, CURLOPT_CAINFO, bundle);
    }
    // The body goes to the caller as it came; a gzip body is reported
    // through "ContentEncoding" and decoded by the caller.
    KvCurl().easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    KvCurl().easy_setopt(e, CURLOPT_USERAGENT, m_userAgent.c_str());

    KvCurl().slist_free_all(m_curlHeaders);
    m_curlHeaders = nullptr;
    for (const std::string& line : m_headerLines)
        m_curlHeaders = KvCurl().slist_append(m_curlHeaders, line.c_str());
    // No "Expect: 100-continue" round trip before a body.
    m_curlHeaders = KvCurl().slist_append(m_curlHeaders, "Expect:");
    // libcurl keeps the pointer and does not copy the list, which must therefore outlive the
    // transfer; StopTransfer frees it after the easy handle.
    KvCurl().easy_setopt(e, CURLOPT_HTTPHEADER, m_curlHeaders);

    if (m_method == "HEAD")
        KvCurl().easy_setopt(e, CURLOPT_NOBODY, 1L);
    else if (m_method == "POST" || m_method == "PUT")
    {
        // A PUT takes the POST path too, which sends the body straight from memory; CUSTOMREQUEST
        // then changes only the method name. The explicit size lets the body hold zero bytes, at
        // which libcurl would otherwise stop.
        KvCurl().easy_setopt(e, CURLOPT_POST, 1L);
        KvCurl().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_postLength));
        KvCurl().easy_setopt(e, CURLOPT_POSTFIELDS, m_postLength > 0 ? m_postData : "");
        if (m_method == "PUT")
            KvCurl().easy_setopt(e, CURLOPT_CUSTOMREQUEST, "PUT");
    }
    std::string range;
    if (resourceStart > 0)
    {
        // A start of 1000 gives "1000-", from there to the end. libcurl copies the text, so a
        // local string will do.
        range = std::to_string(resourceStart) + "-";
        KvCurl().easy_setopt(e, CURLOPT_RANGE, range.c_str());
    }

    KvCurl().multi_add_handle(multi, e);
    {
        std::lock_guard<std::mutex> guard(m_wakeMutex);
        m_multi = multi;
    }
    // A Close that came before m_multi was set had nothing to wake, so the flag is checked again.
    // The handles are freed by that Close, which calls StopTransfer once it gets m_opMutex.
    if (m_cancel.load())
        return false;

    // Pump also returns true for a transfer that ended without final headers, hence the second
    // test. StopTransfer leaves m_done, m_result and m_stalled alone, so GetProperty can still
    // tell the reason.
    if (!Pump([this] { return m_headersComplete; }) || !m_headersComplete)
    {
        StopTransfer();
        return false;
    }

    long code = 0;
    KvCurl().easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
    response.status = code;
    response.headers = m_pendingHeaders;
    long redirects = 0;
    KvCurl().easy_getinfo(e, CURLINFO_REDIRECT_COUNT, &redirects);
    response.effectiveUrl.clear();
    if (redirects > 0)
    {
        char* url = nullptr;
        // The text belongs to the easy handle and is copied before that handle is freed.
        if (KvCurl().easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
            response.effectiveUrl = url;
    }

    response.contentLength = -1;
    const std::string* transfer = FindHeader(response.headers, "transfer-encoding");
    const std::string* length = FindHeader(response.headers, "content-length");
    int64_t value = 0;
    // With a transfer encoding the stated length does not give the body's size, so it stays -1, as
    // it does for a length that cannot be parsed.
    if (!transfer && length && ParseCount(*length, value))
        response.contentLength = value;

    response.firstByte = 0;
    response.rangeLength = -1;
    if (code == 206)
    {
        // "bytes first-last/total"
        response.firstByte = -1;
        // "bytes 100-199/500" gives firstByte 100 and rangeLength 100; the total is not parsed, so
        // "*" may stand there. If the range is unreadable, firstByte stays -1, which equals no
        // requested start, and Open and Seek turn the reply down.
        const std::string* contentRange = FindHeader(response.headers, "content-range");
        if (contentRange && KvReaderLower(contentRange->substr(0, 6)) == "bytes ")
        {
            const std::string spec = Trim(contentRange->substr(6));
            const size_t dash = spec.find('-');
            const size_t slash = spec.find('/');
            int64_t first = 0;
            int64_t last = 0;
            if (dash != std::string::npos && slash != std::string::npos && dash < slash &&
                ParseCount(spec.substr(0, dash), first) && ParseCount(spec.substr(dash + 1, slash - dash - 1), last) &&
                last >= first)
            {
                response.firstByte = first;
                response.rangeLength = last - first + 1;
            }
        }
    }
    return true;
}

void KvHttpReader::StopTransfer()
{
    CURLM* multi;
    {
        // Taking the pointer out under the lock keeps Close from waking a multi handle that is
        // being freed.
        std::lock_guard<std::mutex> guard(m_wakeMutex);
        multi = m_multi;
        m_multi = nullptr;
    }
    if (m_easy)
    {
        // The easy handle has to leave the multi handle before either is cleaned up.
        if (multi)
            KvCurl().multi_remove_handle(multi, m_easy);
        KvCurl().easy_cleanup(m_easy);
        m_easy = nullptr;
    }
    if (multi)
        KvCurl().multi_cleanup(multi);
    KvCurl().slist_free_all(m_curlHeaders);
    m_curlHeaders = nullptr;
    // The swap gives the memory back, which clear() need not do.
    std::string().swap(m_buffer);
    m_bufferPos = 0;
    m_paused = false;
}

bool KvHttpReader::Open()
{
    std::lock_guard<std::mutex> guard(m_opMutex);
    if (m_open)
        return true;
    if (m_closed || m_cancel.load() || !BuildRequest())
        return false;
    Response response;
    if (!StartTransfer(m_rangeStart, response))
        return false;
    // Set before the status is judged, so the status and headers of a refused reply such as 404
    // can still be read through GetProperty.
    m_haveResponse = true;
    m_status = response.status;
    m_headers = response.headers;
    m_effectiveUrl = response.effectiveUrl;

    // A 404 opens only with SUCCEED_ON_ERROR set; a 3xx that was not followed is refused either
    // way.
    bool ok;
    if (m_status == 304)
        ok = false; // nothing to read: the caller's copy is current
    else if (m_status >= 200 && m_status < 300)
        ok = true;
    else
        ok = m_succeedOnError && m_status >= 400;
    // A partial reply must start at the byte asked for, or its bytes would
    // land in the wrong place of the caller's file.
    if (ok && m_status == 206 && response.firstByte != m_rangeStart)
        ok = false;
    if (!ok)
    {
        StopTransfer();
        m_done = true;
        return false;
    }
    // Stream positions count from this resource byte: after a 206 for RANGE_START 1000, position 0
    // is byte 1000. A 200 brings the whole resource, so position 0 is byte 0.
    m_streamStart = m_status == 206 ? response.firstByte : 0;
    m_size = response.contentLength;
    if (m_status == 206 && m_size < 0)
        m_size = response.rangeLength;
    m_position = 0;
    m_failed = false;
    m_open = true;
    return true;
}

void KvHttpReader::Close()
{
    {
        // A blocked Read holds m_opMutex, so the flag and the wake-up must come before that lock
        // is requested. Holding m_wakeMutex keeps the multi handle alive during the wake-up.
        std::lock_guard<std::mutex> guard(m_wakeMutex);
        m_cancel.store(true);
        if (m_multi)
            KvCurl().multi_wakeup(m_multi);
    }
    std::lock_guard<std::mutex> guard(m_opMutex);
    StopTransfer();
    m_open = false;
    m_closed = true;
}

// The caller must hold m_opMutex. Returns the bytes copied, 0 at the end and -1 on failure; bytes
// copied before a failure are not reported, and m_failed makes later reads fail too.
int KvHttpReader::ReadLocked(char* out, int count, int partialMs)
{
    if (!m_open || m_failed || !out)
        return -1;
    if (count <= 0)
        return 0;
    if (m_method == "HEAD")
        return 0;
    // A partial reply without a length ends where its range says: bytes
    // after it would land past the range in the caller's file.
    if (m_size >= 0)
    {
        if (m_position >= m_size)
            return 0;
        // At position 900 of 1000, a request for 500 becomes 100, so the last read need not wait
        // for the transfer itself to end.
        count = static_cast<int>(std::min<int64_t>(count, m_size - m_position));
    }
    const auto start = std::chrono::steady_clock::now();
    int done = 0;
    while (done < count)
    {
        const size_t avail = m_buffer.size() - m_bufferPos;
        if (avail > 0)
        {
            const size_t n = std::min(avail, static_cast<size_t>(count - done));
            std::memcpy(out + done, m_buffer.data() + m_bufferPos, n);
            m_bufferPos += n;
            done += static_cast<int>(n);
            continue;
        }
        // Checked only once the buffer is empty, since a transfer can end with bytes still waiting
        // in it.
        if (m_done)
            break;
        // At least one byte must have come before an early return, because a count of 0 would mean
        // the end of the data.
        const bool handOver = partialMs > 0 && done > 0;
        if (handOver && ElapsedMs(start) >= partialMs)
            break;
        if (!Pump([this, handOver, start, partialMs] {
                return m_buffer.size() > m_bufferPos || (handOver && ElapsedMs(start) >= partialMs);
            }))
        {
            m_failed = true;
            return -1;
        }
    }
    // A transfer that broke off is no end of the data: the short count
    // would pass for a complete body.
    if (done < count && m_done && m_result != CURLE_OK)
    {
        m_failed = true;
        return -1;
    }
    m_position += done;
    return done;
}

int KvHttpReader::Read(void* buffer, int count)
{
    std::lock_guard<std::mutex> guard(m_opMutex);
    return ReadLocked(static_cast<char*>(buffer), count, m_partialReadMs);
}

bool KvHttpReader::Skip(int64_t count)
{
    // ReadLocked runs without a partial time here, so a short count means the end of the data and
    // fails the skip, though m_position has moved by what was read. A count of 0 succeeds at once.
    std::vector<char> scratch(static_cast<size_t>(std::min<int64_t>(count, 65536)));
    while (count > 0)
    {
        const int want = static_cast<int>(std::min<int64_t>(count, static_cast<int64_t>(scratch.size())));
        const int got = ReadLocked(scratch.data(), want);
        if (got <= 0)
            return false;
        count -= got;
        if (got < want)
            return false;
    }
    return true;
}

int64_t KvHttpReader::GetSize()
{
    std::lock_guard<std::mutex> guard(m_opMutex);
    // This is the size of the stream, not of the whole resource when a range was asked for; -1
    // also stands for an unknown length.
    return m_haveResponse ? m_size : -1;
}

int64_t KvHttpReader::Tell()
{
    std::lock_guard<std::mutex> guard(m_opMutex);
    return m_position;
}

int64_t KvHttpReader::Seek(int64_t offset, int origin)
{
    std::lock_guard<std::mutex> guard(m_opMutex);
    if (!m_open || m_failed)
        return -1;
    int64_t target;
    if (origin == 0)
        target = offset;
    else if (origin == 1)
        target = m_position + offset;
    else if (origin == 2)
    {
        if (m_size < 0)
            return -1;
        // The sign of the offset does not matter here: with a size of 1000, both 100 and -100 lead
        // to 900, and 5000 stops at 0.
        target = m_size - (offset < 0 ? -offset : offset);
        if (target < 0)
            target = 0;
    }
    else
        return -1;
    if (target < 0 || (m_size >= 0 && target > m_size))
        return -1;
    if (target == m_position)
        return m_position;
    // For a GET, 512 KiB ahead is read and dropped, while 5 MiB ahead starts a new request. Other
    // methods are not sent a second time, so they move forward by reading at any distance and
    // cannot go back.
    if (target > m_position && (target - m_position <= kSkipLimit || m_method != "GET"))
        return Skip(target - m_position) ? m_position : -1;
    if (m_method != "GET")
        return -1;

    // Ask again from the wanted byte; a server that ignores the range
    // sends the whole resource, whose first part is dropped.
    const int64_t wanted = m_streamStart + target;
    // Only the position is taken from this new reply; status, headers and size keep describing the
    // one that Open received.
    Response response;
    if (!StartTransfer(wanted, response) || (response.status != 200 && response.status != 206) ||
        (response.status == 206 && response.firstByte != wanted))
    {
        // The former transfer was dropped when StartTransfer began, so there is no stream to fall
        // back on and later reads fail.
        StopTransfer();
        m_failed = true;
        return -1;
    }
    const int64_t first = response.status == 206 ? response.firstByte : 0;
    // After a 206 this is target itself. After a 200 with m_streamStart 1000 and target 500,
    // wanted is 1500 and first is 0, so the position starts at -1000 and skipping 1500 bytes
    // brings it to 500.
    m_position = target - (wanted - first);
    if (!Skip(wanted - first))
        return -1;
    return m_position;
}

bool KvHttpReader::IsOpen()
{
    std::lock_guard<std::mutex> guard(m_opMutex);
    return m_open;
}

wchar_t* KvHttpReader::GetProperty(const wchar_t* name)
{
    if (!name)
        return nullptr;
    // Lookup goes from the transfer error through the response fields and headers to the stored
    // properties, so a response header hides a stored property of the same name.
    std::lock_guard<std::mutex> guard(m_opMutex);
    const std::wstring key = KvReaderLower(std::wstring(name));
    if (key == L"transfererror")
    {
        const std::string reason = DescribeTransferError();
        return reason.empty() ? nullptr : KvReaderAllocText(KvReaderFromBytes(reason));
    }
    if (m_haveResponse)
    {
        if (key == L"statuscode")
            return KvReaderAllocText(std::to_wstring(m_status));
        if (key == L"allheaders")
        {
            std::string all;
            for (const auto& header : m_headers)
                all += header.first + ": " + header.second + "\r\n";
            return KvReaderAllocText(KvReaderFromBytes(all));
        }
        if (key == L"location")
        {
            // After followed redirects this is the address finally reached; otherwise the reply's
            // own Location header is given, as for a PUT whose redirect was not followed.
            if (!m_effectiveUrl.empty())
                return KvReaderAllocText(KvReaderFromBytes(m_effectiveUrl));
            const std::string* location = FindHeader(m_headers, "location");
            return location ? KvReaderAllocText(KvReaderFromBytes(*location)) : nullptr;
        }
        if (key == L"contentencoding")
        {
            const std::string* encoding = FindHeader(m_headers, "content-encoding");
            if (!encoding || encoding->empty() || KvReaderLower(*encoding) == "identity")
                return nullptr;
            return KvReaderAllocText(KvReaderFromBytes(*encoding));
        }
        // "Content-Type" and "ResponseHeader:Content-Type" find the same header; key is already in
        // lower case, so the prefix matches however it was written.
        std::string header = KvReaderToUtf8(key);
        if (header.compare(0, 15, "responseheader:") == 0)
            header.erase(0, 15);
        if (const std::string* value = FindHeader(m_headers, header.c_str()))
            return KvReaderAllocText(KvReaderFromBytes(*value));
    }
    std::wstring value;
    if (FindProperty(name, value))
        return KvReaderAllocText(value);
    return nullptr;
}
