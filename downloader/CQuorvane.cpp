#include "downloader/CQuorvane.h"

#include "core/KvHash.h"
#include "downloader/IStorePrompt.h"
#include "downloader/KvStoreSettings.h"
#include "runtime/KvDateSpan.h"
#include "runtime/KvLog.h"
#include "system/KvFileSystem.h"
#include "system/KvSharedTools.h"
#include "web/CURLParameterMap.h"
#include "web/KvXMLDocument.h"

#include <cstdint>

namespace {

const wchar_t s_loginProblem[] = L"There was a problem logging in.  Please try again later.";

bool SameName(const KvXMLDocument& document, uint32_t id, const wchar_t* name)
{
    return document.GetTagName(id).CompareNoCase(name) == 0;
}

// The first child element of that name (parent 0: the document level).
uint32_t ChildNamed(const KvXMLDocument& document, uint32_t parent, const wchar_t* name)
{
    for (uint32_t id = document.Node(parent).firstChild; id; id = document.Node(id).next)
        if (SameName(document, id, name))
            return id;
    return 0;
}

// The text of the first child of that name; empty when there is none.
KvString ChildText(const KvXMLDocument& document, uint32_t parent, const wchar_t* name)
{
    const uint32_t id = ChildNamed(document, parent, name);
    return id ? document.GetData(id) : KvString();
}

// The override file's truth values: a number is true unless it is 0,
// else "true" and "yes" are true.
bool ReadTruth(KvString text)
{
    text.Trim();
    if (text.IsEmpty())
        return true;
    if (text[0] >= L'0' && text[0] <= L'9')
        return text.GetLength() == 1 ? text[0] != L'0' : text.ToInt64() != 0;
    return text.CompareNoCase(L"true") == 0 || text.CompareNoCase(L"yes") == 0;
}

bool IsSupportedFormat(const KvString& format)
{
    static const wchar_t* const formats[] = {L"flac", L"wav", L"aif", L"aiff", L"dsf"};
    for (const wchar_t* known : formats)
        if (format.CompareNoCase(known) == 0)
            return true;
    return false;
}

KvString DecimalText(int value)
{
    KvString text;
    text.SetInt(value);
    return text;
}

} // namespace

// --- records --------------------------------------------------------------------------

CQuorvane::CDownload::CDownload(int id, COrder* order)
    : m_id(id), m_order(order), m_status(0), m_size(-1), m_done(false), m_failed(false), m_duration(0),
      m_trackNumber(0), m_discNumber(0)
{
}

CQuorvane::COrder::COrder(CQuorvane* client, int orderId)
    : m_client(client), m_orderId(orderId), m_complete(false), m_reporting(false)
{
}

// --- client ---------------------------------------------------------------------------

CQuorvane::CQuorvane()
    : m_closeOrders(true), m_nextDownloadId(1), m_prompt(nullptr), m_uiThread(std::this_thread::get_id())
{
    m_completionLoader.SetWaitMessage(false, 0, false, KvString(), false, KvString());
    m_completionLoader.SetTimeout(CompletionTimeoutMs);
    m_completionLoader.SetMemoryLimit(CompletionReplyLimit);
}

int64_t CQuorvane::TrackSizeLimit(int64_t announcedSize)
{
    if (announcedSize <= 0 || announcedSize > INT64_MAX / 2)
        return -1;
    return announcedSize + announcedSize / 64 + 4096;
}

void CQuorvane::SetTrackSizeLimit(CFileLoader& loader, int64_t announcedSize)
{
    loader.SetMaximumSize(TrackSizeLimit(announcedSize), true);
}

CQuorvane::~CQuorvane()
{
    m_completionLoader.Cancel(true);
    CFileLoader::Cancel(true);
    ClearOrders();
}

void CQuorvane::SetPrompt(IStorePrompt* prompt)
{
    m_prompt = prompt;
}

KvString CQuorvane::ComputeAccountHash(const KvString& userName, const KvString& password)
{
    return KvMD5TextDigestLower(userName + password);
}

void CQuorvane::SetCredentials(const KvString& userName, const KvString& password)
{
    const KvString hash = ComputeAccountHash(userName, password);
    KvMutexLock lock(m_recordLock);
    m_userName = userName;
    m_password = password;
    m_accountHash = hash;
}

KvString CQuorvane::GetUserName() const
{
    KvMutexLock lock(m_recordLock);
    return m_userName;
}

KvString CQuorvane::GetPassword() const
{
    KvMutexLock lock(m_recordLock);
    return m_password;
}

KvString CQuorvane::GetAccountHash() const
{
    KvMutexLock lock(m_recordLock);
    return m_accountHash;
}

bool CQuorvane::ReadCredentials(KvString& userName, KvString& password, KvString& hash) const
{
    KvMutexLock lock(m_recordLock);
    userName = m_userName;
    password = m_password;
    hash = m_accountHash;
    return !userName.IsEmpty() && !password.IsEmpty() && !hash.IsEmpty();
}

int CQuorvane::AskCredentials(const KvString& note, bool keepPassword)
{
    KvString userName, password, hash;
    ReadCredentials(userName, password, hash);
    // The prompt is a UI-thread window: elsewhere it counts as cancelled.
    if (!m_prompt || std::this_thread::get_id() != m_uiThread)
        return 0;
    KvString enteredPassword = keepPassword ? password : KvString();
    const int result = m_prompt->AskCredentials(Translate(L"Quorvane Downloader"),
                                                Translate(L"Please enter your Quorvane username and password."),
                                                note, userName, enteredPassword);
    if (result == 1)
        SetCredentials(userName, enteredPassword);
    return result;
}

bool CQuorvane::EnsureCredentials(bool force, bool clearHashOnCancel, const KvString& note)
{
    KvString userName, password, hash;
    const bool complete = ReadCredentials(userName, password, hash);
    if (!force && complete)
        return true;

    const int result = AskCredentials(note, false);
    if (result != 1 && clearHashOnCancel)
    {
        KvMutexLock lock(m_recordLock);
        m_accountHash.Empty();
    }
    return ReadCredentials(userName, password, hash);
}

KvString CQuorvane::GetWebServiceURL()
{
    KvMutexLock lock(m_recordLock);
    if (!m_baseURL.IsEmpty())
        return m_baseURL;

    m_baseURL = L"https://";
    m_baseURL += KvGetStoreSetting(KvStoreHostName);
    m_baseURL += L"//scripts/";

    KvString path = KvFileSystem::GetDirectoryInstall();
    if (!path.IsEmpty() && !path.EndsWith(L"/"))
        path += L"/";
    path += L"Quorvane.xml";
    KvXMLDocument document;
    if (!KvFileSystem::FileExists(path) || !document.LoadFile(path))
        return m_baseURL;
    const uint32_t root = ChildNamed(document, 0, L"Quorvane");
    if (!root)
        return m_baseURL;
    KvString token = ChildText(document, root, L"Token");
    token.Trim();
    const KvString expected = KvGetStoreSetting(KvStoreOverrideToken);
    if (expected.IsEmpty() || token.CompareNoCase(expected) != 0)
        return m_baseURL;

    KvString url = ChildText(document, root, L"WebServiceURL");
    url.Trim();
    // Plain http would send the password in the clear: only a test may allow it.
    if (url.StartsWith(L"https://", true) || (KvGetStoreAllowPlainHTTP() && url.StartsWith(L"http://", true)))
        m_baseURL = url;

    const KvString closeOrders = ChildText(document, root, L"CloseOrders");
    if (!closeOrders.IsEmpty() && !ReadTruth(closeOrders))
        m_closeOrders = false;
    return m_baseURL;
}

bool CQuorvane::GetCloseOrders()
{
    GetWebServiceURL();
    KvMutexLock lock(m_recordLock);
    return m_closeOrders;
}

void CQuorvane::SetOrderRequest()
{
    SetWaitMessage(true, WaitWindowDelayMs, true, KvString(), false, Translate(L"Retrieving orders..."));
    SetTimeout(RequestTimeoutMs);
    SetMemoryLimit(OrderReplyLimit);
}

bool CQuorvane::RetrieveOrders(KvString& errorText)
{
    KvString userName, password, hash;
    ReadCredentials(userName, password, hash);
    const KvString url = GetWebServiceURL() + L"openOrders.php";

    CURLParameterMap fields;
    fields.Set(L"uid", userName);
    fields.Set(L"hashid", hash);
    fields.Set(L"password", password);
    SetPostParameters(fields);
    SetOrderRequest();

    // The list holds several top-level elements; the loader reads them all.
    KvXMLDocument reply;
    {
        KvMutexLock lock(m_recordLock);
        m_unreachable.Empty();
    }
    if (!LoadXML(KvFilename(url), reply))
    {
        const KvString reason = GetTransferError();
        KvMutexLock lock(m_recordLock);
        m_unreachable = reason;
        return false;
    }

    COrderList list;
    ReadOrderList(reply, list);
    bool good = false;
    for (int i = 0; i < list.ids.GetCount(); ++i)
    {
        const int orderId = list.ids[i];
        {
            KvMutexLock lock(m_recordLock);
            if (FindOrderLocked(orderId))
            {
                good = true;
                continue;
            }
        }
        COrder* order = new COrder(this, orderId);
        if (RetrieveOrderTracks(order))
        {
            KvMutexLock lock(m_recordLock);
            m_orders.Add(order);
            good = true;
        }
        else
        {
            delete order;
        }
    }
    if (good || list.none)
        return true;
    errorText = list.errorText;
    return false;
}

void CQuorvane::ReadOrderList(const KvXMLDocument& reply, COrderList& list)
{
    list.ids.RemoveAll();
    for (uint32_t id = reply.GetRootElement(); id; id = reply.Node(id).next)
    {
        if (!SameName(reply, id, L"order"))
            continue;
        KvString text = reply.GetData(id);
        text.Trim();
        const int orderId = text.ToInt();
        // The store numbers orders from 1; anything else cannot be asked for.
        if (orderId > 0)
            list.ids.Add(orderId);
    }
    list.none = ChildNamed(reply, 0, L"noorder") != 0;
    list.errorText = ChildText(reply, 0, L"error");
}

bool CQuorvane::RetrieveOrderTracks(COrder* order)
{
    if (!order)
        return false;
    {
        KvMutexLock lock(m_recordLock);
        order->m_downloads.RemoveAll();
    }
    KvString userName, password, hash;
    ReadCredentials(userName, password, hash);
    const KvString url = GetWebServiceURL() + L"stream_xml.php";

    CURLParameterMap fields;
    fields.Set(L"oid", DecimalText(order->m_orderId));
    fields.Set(L"hash", hash);
    fields.Set(L"password", password);
    SetPostParameters(fields);
    SetOrderRequest();

    KvXMLDocument reply;
    if (!LoadXML(KvFilename(url), reply))
        return false;
    return ReadOrderTracks(reply, order);
}

bool CQuorvane::ReadOrderTracks(const KvXMLDocument& reply, COrder* order)
{
    if (!order)
        return false;
    const uint32_t master = ChildNamed(reply, 0, L"order_master");
    const uint32_t detail = master ? ChildNamed(reply, master, L"order_detail") : 0;
    if (!detail)
        return false;

    const uint32_t albums = ChildNamed(reply, detail, L"albums");
    for (uint32_t album = albums ? reply.Node(albums).firstChild : 0; album; album = reply.Node(album).next)
    {
        if (!SameName(reply, album, L"album"))
            continue;
        const KvString genre = ChildText(reply, album, L"genre");
        const KvString artist = ChildText(reply, album, L"artist_name");
        const KvString year = ChildText(reply, album, L"year");
        const KvString artwork = ChildText(reply, album, L"artwork");
        const KvString samplingFrequency = ChildText(reply, album, L"sampling_frequency");

        const uint32_t tracks = ChildNamed(reply, album, L"tracks");
        for (uint32_t track = tracks ? reply.Node(tracks).firstChild : 0; track; track = reply.Node(track).next)
        {
            if (!SameName(reply, track, L"track"))
                continue;
            CDownload* download = new CDownload(m_nextDownloadId++, order);
            {
                KvMutexLock lock(m_recordLock);
                order->m_downloads.Add(download);
            }
            download->m_path = ChildText(reply, track, L"path");
            if (!IsAllowedSourceURL(download->m_path))
                download->m_path.Empty();
            download->m_fileName = ChildText(reply, track, L"file_name");
            download->m_size = ChildText(reply, track, L"size").ToInt64();
            download->m_genre = genre;
            download->m_artist = artist;
            download->m_albumTitle = ChildText(reply, track, L"valbum_title");
            download->m_trackTitle = ChildText(reply, track, L"vsong_title");
            download->m_year = year;
            download->m_duration = ParseClockSeconds(ChildText(reply, track, L"duration"));
            download->m_artwork = artwork;
            download->m_format = ChildText(reply, track, L"format");
            download->m_convert = ChildText(reply, track, L"convert");
            download->m_trackNumber = ChildText(reply, track, L"track_number").ToInt();
            download->m_discNumber = ChildText(reply, track, L"disc_number").ToInt();
            download->m_uitsMetadata = ChildText(reply, track, L"uits_metadata");
            KvMutexLock lock(m_recordLock);
            if (IsSupportedFormat(download->m_format))
            {
                download->m_status = 1;
                download->m_samplingFrequency = samplingFrequency;
            }
            else
            {
                download->m_status = 2;
            }
        }
    }
    return true;
}

bool CQuorvane::CompleteOrder(int orderId)
{
    return SendCompletion(orderId, true);
}

bool CQuorvane::SendCompletion(int orderId, bool wait)
{
    if (orderId <= 0)
        return false;
    KvString userName, password, hash;
    // No prompt here: this runs on worker threads, and without credentials
    // the order simply stays open.
    if (!ReadCredentials(userName, password, hash))
        return false;
    KvString url = GetWebServiceURL() + L"orderComplete.php";
    const KvString orderText = DecimalText(orderId);
    const KvString digest =
        KvMD5TextDigestLower(KvGetStoreSetting(KvStoreServiceSecret) + userName + hash + orderText);
    if (!GetCloseOrders())
        return true;
    SetURLQueryParameter(url, L"uid", digest);

    CURLParameterMap fields;
    fields.Set(L"orderid", orderText);
    fields.Set(L"uid", digest);
    fields.Set(L"password", password);

    if (wait)
        m_completionLock.Lock();
    else if (!m_completionLock.TryLock())
        return false;
    m_completionLoader.SetPostParameters(fields);
    KvString reply;
    const bool loaded = m_completionLoader.LoadToString(KvFilename(url), reply);
    m_completionLock.Unlock();
    return loaded && reply.CompareNoCase(L"..1..\n") == 0;
}

KvString CQuorvane::GetUnreachableReason() const
{
    KvMutexLock lock(m_recordLock);
    return m_unreachable;
}

bool CQuorvane::GetNewDownloads(KvNumberArray<int>& ids, bool retryFailed)
{
    ids.RemoveAll();
    CFileLoader::Cancel(false);
    KvString errorText;
    bool force = false;
    bool unreachable = false;
    while (!IsCancelled())
    {
        if (unreachable)
        {
            // The store did not answer, so it refused nothing: the dialog
            // keeps the password, and a cancel keeps the account for the
            // next check.
            if (AskCredentials(errorText, true) != 1)
                return false;
        }
        else if (!EnsureCredentials(force, true, errorText))
        {
            return false;
        }
        const int known = GetOrderCount();
        if (RetrieveOrders(errorText))
        {
            KvNumberArray<int> retry;
            {
                KvMutexLock lock(m_recordLock);
                for (int i = 0; i < m_orders.GetCount(); ++i)
                {
                    COrder* order = m_orders[i];
                    for (int j = 0; j < order->m_downloads.GetCount(); ++j)
                    {
                        CDownload* download = order->m_downloads[j];
                        if (i >= known)
                        {
                            ids.Add(download->m_id);
                        }
                        else if (retryFailed && download->m_failed && !download->m_done)
                        {
                            download->m_failed = false;
                            ids.Add(download->m_id);
                        }
                    }
                    if (i < known && !order->m_complete && !order->m_reporting && AllDownloadsDone(*order))
                        retry.Add(order->m_orderId);
                }
            }
            // A report that was refused or failed earlier is sent again now.
            for (int i = 0; i < retry.GetCount(); ++i)
                ReportOrderIfDone(retry[i], false);
            return true;
        }
        const KvString reason = GetUnreachableReason();
        unreachable = !reason.IsEmpty();
        if (unreachable)
            LogFormat(KV_LOG_GENERAL, L"CQuorvane::GetNewDownloads", L"the store could not be reached: %s", reason);
        if (errorText.IsEmpty())
            errorText = Translate(s_loginProblem);
        force = true;
    }
    return false;
}

void CQuorvane::Cancel()
{
    CFileLoader::Cancel(true);
}

void CQuorvane::ClearOrders()
{
    KvMutexLock lock(m_recordLock);
    m_orders.RemoveAll();
}

int CQuorvane::GetOrderCount() const
{
    KvMutexLock lock(m_recordLock);
    return m_orders.GetCount();
}

CQuorvane::CDownload* CQuorvane::FindDownloadLocked(int downloadId)
{
    for (int i = 0; i < m_orders.GetCount(); ++i)
    {
        COrder* order = m_orders[i];
        for (int j = 0; j < order->m_downloads.GetCount(); ++j)
            if (order->m_downloads[j]->m_id == downloadId)
                return order->m_downloads[j];
    }
    return nullptr;
}

CQuorvane::COrder* CQuorvane::FindOrderLocked(int orderId)
{
    for (int i = 0; i < m_orders.GetCount(); ++i)
        if (m_orders[i]->m_orderId == orderId)
            return m_orders[i];
    return nullptr;
}

CQuorvane::CDownload* CQuorvane::FindDownload(int downloadId)
{
    KvMutexLock lock(m_recordLock);
    return FindDownloadLocked(downloadId);
}

CQuorvane::COrder* CQuorvane::FindOrder(int orderId)
{
    KvMutexLock lock(m_recordLock);
    return FindOrderLocked(orderId);
}

bool CQuorvane::AllDownloadsDone(const COrder& order) const
{
    if (order.m_downloads.GetCount() == 0)
        return false;
    for (int i = 0; i < order.m_downloads.GetCount(); ++i)
        if (!order.m_downloads[i]->m_done)
            return false;
    return true;
}

void CQuorvane::MarkDownload(int downloadId, bool failed)
{
    int orderId = 0;
    {
        KvMutexLock lock(m_recordLock);
        CDownload* download = FindDownloadLocked(downloadId);
        if (!download)
            return;
        if (failed)
            download->m_failed = true;
        else
            download->m_done = true;
        if (!download->m_order)
            return;
        orderId = download->m_order->m_orderId;
    }
    ReportOrderIfDone(orderId, true);
}

void CQuorvane::ReportOrderIfDone(int orderId, bool wait)
{
    {
        KvMutexLock lock(m_recordLock);
        COrder* order = FindOrderLocked(orderId);
        // Whoever sets the reporting flag sends the one report.
        if (!order || order->m_complete || order->m_reporting || !AllDownloadsDone(*order))
            return;
        order->m_reporting = true;
    }
    const bool reported = SendCompletion(orderId, wait);
    KvMutexLock lock(m_recordLock);
    if (COrder* order = FindOrderLocked(orderId))
    {
        order->m_reporting = false;
        if (reported)
            order->m_complete = true;
    }
}

bool CQuorvane::IsAllowedSourceURL(const wchar_t* url)
{
    if (!url)
        return false;
    const KvString text(url);
    return (text.StartsWith(L"https://", true) && text.GetLength() > 8) ||
           (text.StartsWith(L"http://", true) && text.GetLength() > 7);
}

bool StoreCredentialsInOptions(IStoreAccountOptions& options, CQuorvane& client)
{
    const KvString userName = client.GetUserName();
    const KvString password = client.GetPassword();
    if (userName == options.GetUsername() && password == options.GetPassword())
        return false;
    options.SetUsername(userName);
    options.SetPassword(password);
    options.Save();
    return true;
}
