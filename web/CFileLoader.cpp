// Loader settings, the request and its options, cancellation and the seams
// through which the core types load files.
#include "web/CFileLoader.h"

#include "web/CFormData.h"
#include "web/CURLParameterMap.h"

#include <atomic>

namespace {

std::atomic<KvCreateWaitMessageFn> g_waitFactory{nullptr};

bool HasChar(const wchar_t* text, wchar_t c)
{
    for (; text && *text; ++text)
    {
        if (*text == c)
            return true;
    }
    return false;
}

bool IsBreakFree(const wchar_t* text)
{
    return !HasChar(text, L'|') && !HasChar(text, L'\r') && !HasChar(text, L'\n');
}

bool IsHeadersKey(const wchar_t* key)
{
    return KvString(key ? key : L"").CompareNoCase(L"INFO_HEADERS") == 0;
}

// Header lines joined by LF or CR LF; no line may hold "|" or a lone CR.
bool AreHeaderLinesSafe(const wchar_t* text)
{
    if (HasChar(text, L'|'))
        return false;
    KvStringArray lines;
    lines.Split(text ? text : L"", L"\n");
    for (int i = 0; i < lines.GetCount(); ++i)
    {
        KvString line = lines[i];
        if (line.EndsWith(L"\r"))
            line = KvString(line.GetString(), line.GetLength() - 1);
        if (HasChar(line, L'\r'))
            return false;
    }
    return true;
}

bool IsOptionSafe(const wchar_t* key, const wchar_t* value)
{
    if (!key || !*key || !IsBreakFree(key))
        return false;
    if (IsHeadersKey(key))
        return AreHeaderLinesSafe(value);
    return IsBreakFree(value);
}

void StoreFlag(CancelHelper* record, bool value)
{
    __atomic_store_n(&record->canceled, value, __ATOMIC_RELEASE);
}

bool LoadFlag(const CancelHelper* record)
{
    return __atomic_load_n(&record->canceled, __ATOMIC_ACQUIRE);
}

}  // namespace

void KvSetWaitMessageFactory(KvCreateWaitMessageFn factory)
{
    g_waitFactory.store(factory);
}

KvCreateWaitMessageFn KvGetWaitMessageFactory()
{
    return g_waitFactory.load();
}

CFileLoader::CFileLoader()
    : m_startOffset(0),
      m_cancel(&m_ownCancel),
      m_progress(nullptr),
      m_maximumSize(-1),
      m_failWhenLarger(false),
      m_dataCallback(nullptr),
      m_dataUserData(0),
      m_dataThreshold(0),
      m_checkWhenComplete(true),
      m_waitShow(false),
      m_waitDelay(4000),
      m_waitCancellable(true),
      m_waitTitleOnly(false),
      m_waitMessage(L"Working..."),
      m_allowInternet(true),
      m_useReader(true),
      m_body(nullptr),
      m_bodyLength(0),
      m_timeout(20000),
      m_memoryLimit(DefaultMemoryLimit),
      m_minimumBytes(DefaultMinimumBytes),
      m_minimumWindowMs(DefaultMinimumWindowMs),
      m_knownSize(-1),
      m_restartNeeded(false),
      m_writeError(0),
      m_reader(nullptr),
      m_busy(false)
{
    ResetRequest();
}

CFileLoader::~CFileLoader()
{
    DeleteReader();
}

// --- settings -----------------------------------------------------------------

bool CFileLoader::SetCancelFlagPointer(CancelHelper* record)
{
    KvMutexLock lock(m_lock);
    m_cancel = record ? record : &m_ownCancel;
    return true;
}

bool CFileLoader::SetProgressCallback(IFileLoaderProgressCallback* callback)
{
    m_progress = callback;
    return true;
}

bool CFileLoader::SetMaximumSize(int64_t limit, bool failWhenLarger)
{
    m_maximumSize = limit;
    m_failWhenLarger = failWhenLarger;
    return true;
}

bool CFileLoader::SetDataCallback(int threshold, bool checkWhenComplete, const KvString& marker,
                                  IFileLoaderDataCallback* callback, int userData)
{
    m_dataThreshold = threshold;
    m_checkWhenComplete = checkWhenComplete;
    m_dataMarker = marker;
    m_dataCallback = callback;
    m_dataUserData = userData;
    return true;
}

bool CFileLoader::SetWaitMessage(bool show, int delayMs, bool cancellable, const KvString& title, bool titleOnly,
                                 const KvString& message)
{
    m_waitShow = show;
    m_waitDelay = delayMs;
    m_waitCancellable = cancellable;
    m_waitTitle = title;
    m_waitTitleOnly = titleOnly;
    m_waitMessage = message;
    return true;
}

bool CFileLoader::SetAllowInternet(bool allow)
{
    m_allowInternet = allow;
    return true;
}

bool CFileLoader::SetUseReader(bool use)
{
    m_useReader = use;
    return true;
}

bool CFileLoader::SetTimeout(int milliseconds)
{
    m_timeout = milliseconds;
    return true;
}

bool CFileLoader::SetMemoryLimit(int64_t limit)
{
    m_memoryLimit = limit;
    return true;
}

bool CFileLoader::SetMinimumRate(int64_t minimumBytes, int windowMs)
{
    m_minimumBytes = minimumBytes;
    m_minimumWindowMs = windowMs;
    return true;
}

// --- request --------------------------------------------------------------------

int CFileLoader::FindOptionKey(const wchar_t* key) const
{
    // Keys sit at the even places; a value that spells a key is no key.
    for (int i = 0; i + 1 < m_options.GetCount(); i += 2)
    {
        if (m_options[i].CompareNoCase(key ? key : L"") == 0)
            return i;
    }
    return -1;
}

bool CFileLoader::SetOption(const wchar_t* key, const wchar_t* value)
{
    if (!value)
        value = L"";
    if (!IsOptionSafe(key, value))
        return false;
    int index = FindOptionKey(key);
    if (index >= 0)
    {
        m_options.SetAt(index + 1, KvString(value));
        return true;
    }
    // A list that ends in a lone entry would pair the new key with it.
    if (m_options.GetCount() % 2)
        m_options.RemoveAt(m_options.GetCount() - 1);
    m_options.Add(key);
    m_options.Add(value);
    return true;
}

KvString CFileLoader::GetOption(const wchar_t* key) const
{
    int index = FindOptionKey(key);
    return index >= 0 ? m_options[index + 1] : KvString();
}

void CFileLoader::ResetRequest()
{
    SetRequest(nullptr, nullptr, 0, false);
}

void CFileLoader::SaveRequest(SavedRequest& saved) const
{
    saved.options.Copy(m_options);
    saved.body.SetData(m_body, m_bodyLength);
}

void CFileLoader::RestoreRequest(const SavedRequest& saved)
{
    SetRequest(&saved.options, saved.body.GetData(), (int)saved.body.GetLength(), true);
}

bool CFileLoader::SetRequest(const KvStringArray* options, const void* body, int length, bool copy)
{
    m_options.RemoveAll();
    bool ok = true;
    if (options)
    {
        for (int i = 0; i + 1 < options->GetCount(); i += 2)
        {
            if (!IsOptionSafe((*options)[i], (*options)[i + 1]))
                ok = false;
        }
        if (options->GetCount() % 2)
            ok = false;
        if (ok)
            m_options.Copy(*options);
        else
        {
            body = nullptr;
            length = 0;
        }
    }
    const bool hasBody = length > 0 && body != nullptr;
    if (hasBody && FindOptionKey(L"HTTPREQUEST_TYPE") < 0)
    {
        m_options.Add(L"HTTPREQUEST_TYPE");
        m_options.Add(L"POST");
    }
    if (FindOptionKey(L"INFO_HEADERS") < 0)
    {
        KvStringArray lines;
        if (hasBody)
            lines.Add(L"Content-Type: text/xml");
        SetHeaders(lines, true);
    }
    SetPostData(body, length, copy);
    return ok;
}

bool CFileLoader::SetPostData(const void* body, int length, bool copy)
{
    if (!body || length <= 0)
    {
        m_ownBody.Free();
        m_body = nullptr;
        m_bodyLength = 0;
        return true;
    }
    if (copy)
    {
        KvBuffer bytes;
        bytes.SetData(body, length);
        m_ownBody.Swap(bytes);
        m_body = m_ownBody.GetData();
        m_bodyLength = length;
    }
    else
    {
        m_ownBody.Free();
        m_body = body;
        m_bodyLength = length;
    }
    return true;
}

bool CFileLoader::SetHeaders(const KvStringArray& lines, bool addGzip)
{
    KvStringArray copy(lines);
    if (addGzip)
        copy.Add(L"Accept-Encoding: gzip");
    for (int i = 0; i < copy.GetCount(); ++i)
    {
        if (!IsBreakFree(copy[i]))
            return false;
    }
    copy.RemoveString(L"");
    copy.RemoveDuplicates();
    return SetOption(L"INFO_HEADERS", copy.Join(L"\n"));
}

bool CFileLoader::AddHeader(const wchar_t* name, const wchar_t* value)
{
    if (!name || !*name || HasChar(name, L':') || !IsBreakFree(name) || !IsBreakFree(value))
        return false;
    KvString headers = GetOption(L"INFO_HEADERS");
    if (!headers.IsEmpty())
        headers += L"\n";
    headers.AppendPieces(name, L": ", value ? value : L"");
    return SetOption(L"INFO_HEADERS", headers);
}

static bool PostText(CFileLoader& loader, const KvString& text, const wchar_t* contentType)
{
    KvBuffer body;
    body.SetUTF8Text(text, false);
    KvString headers;
    headers.Format(L"Content-Type: %s\r\nAccept-Encoding: gzip\r\nContent-length: %d", contentType,
                   (int)body.GetLength());
    KvStringArray list;
    list.Add(L"INFO_HEADERS");
    list.Add(headers);
    return loader.SetRequest(&list, body.GetData(), (int)body.GetLength(), true);
}

bool CFileLoader::SetPostJSON(const KvString& text)
{
    return PostText(*this, text, L"application/json; charset=UTF-8");
}

bool CFileLoader::SetPostXMLText(const KvString& text)
{
    return PostText(*this, text, L"text/xml; charset=UTF-8");
}

bool CFileLoader::SetPut(const void* body, int length)
{
    KvStringArray list;
    list.Add(L"HTTPREQUEST_TYPE");
    list.Add(L"PUT");
    return SetRequest(&list, body, length, false);
}

bool CFileLoader::SetPutBuffer(const KvBuffer& buffer)
{
    return SetPut(buffer.GetData(), (int)buffer.GetLength());
}

bool CFileLoader::SetOptionsFromParameters(const CURLParameterMap& parameters)
{
    KvStringArray list;
    for (int i = 0; i < parameters.GetCount(); ++i)
    {
        list.Add(parameters.GetName(i));
        list.Add(parameters.GetValue(i));
    }
    return SetRequest(&list, nullptr, 0, false);
}

bool CFileLoader::SetPostForm(CFormData& form, bool terminate, bool copy)
{
    KvString headers;
    if (form.IsMultipart())
    {
        form.Finish();
        headers.Format(L"Content-Type: multipart/form-data; boundary=%s\r\nAccept-Encoding: gzip\r\nContent-length: %d",
                       form.GetBoundary(), form.GetLength());
    }
    else
    {
        if (terminate)
            form.Terminate();
        headers.Format(L"Content-Type: application/x-www-form-urlencoded\r\nAccept-Encoding: gzip\r\nContent-length: %d",
                       form.GetLength());
    }
    KvStringArray list;
    list.Add(L"INFO_HEADERS");
    list.Add(headers);
    return SetRequest(&list, form.GetData(), form.GetLength(), copy);
}

bool CFileLoader::SetPostFormParameters(const CURLParameterMap& parameters)
{
    CFormData form(false);
    for (int i = 0; i < parameters.GetCount(); ++i)
        form.AddField(parameters.GetName(i), parameters.GetValue(i));
    return SetPostForm(form, false, true);
}

KvString CFileLoader::GetResponseHeader(const wchar_t* name) const
{
    KvString key(name ? name : L"");
    if (key.IsEmpty())
        return KvString();
    KvStringArray lines;
    lines.Split(m_responseHeaders, L"\n");
    for (int i = 0; i < lines.GetCount(); ++i)
    {
        const KvString& line = lines[i];
        if (!line.StartsWith(key, true))
            continue;
        int pos = key.GetLength();
        while (line[pos] == L' ' || line[pos] == L'\t')
            ++pos;
        if (line[pos] != L':')
            continue;
        KvString value(line.GetString() + pos + 1);
        value.Trim();
        return value;
    }
    return KvString();
}

// --- cancellation -------------------------------------------------------------------

void CFileLoader::SetCancelFlag(bool value)
{
    if (LoadFlag(m_cancel) != value)
        StoreFlag(m_cancel, value);
}

bool CFileLoader::Cancel(bool cancel)
{
    KvMutexLock lock(m_lock);
    SetCancelFlag(cancel);
    if (cancel && m_reader && !m_reader->KeepOpenOnCancel())
        m_reader->Close();
    return true;
}

bool CFileLoader::IsCancelled() const
{
    KvMutexLock lock(m_lock);
    return LoadFlag(m_cancel);
}

void CFileLoader::OnWaitMessageCancel()
{
    Cancel(true);
}

void CFileLoader::OnCancelHelper(bool canceled)
{
    Cancel(canceled);
}

void CFileLoader::DeleteReader()
{
    IKvReader* reader;
    {
        KvMutexLock lock(m_lock);
        reader = m_reader;
        m_reader = nullptr;
    }
    delete reader;
}

// --- seams of the core types ------------------------------------------------------------

namespace {

bool LoadThroughLoader(KvBuffer& buffer, const KvString& name, int64_t limit)
{
    CFileLoader loader;
    KvFilename file(name);
    // Local files are read directly, so they load also where the reader
    // library is not installed.
    if (!file.IsURL())
        loader.SetUseReader(false);
    if (limit > 0)
        loader.SetMaximumSize(limit, false);
    KvBuffer bytes;
    if (!loader.LoadToBuffer(file, bytes))
        return false;
    buffer.Swap(bytes);
    return true;
}

bool BufferLoadFile(KvBuffer& buffer, const KvString& name, int64_t limit, int)
{
    return LoadThroughLoader(buffer, name, limit);
}

bool TextLoadFile(const KvString& path, KvBuffer& bytes)
{
    return LoadThroughLoader(bytes, path, -1);
}

}  // namespace

void KvInstallFileLoaderSeams()
{
    KvBuffer::SetLoadFileHandler(BufferLoadFile);
    g_pfnKvLoadTextResource = TextLoadFile;
}
