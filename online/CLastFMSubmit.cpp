// The Last.fm client's submission of played tracks: the queue, the
// submission thread and the feature's two settings.
#include "online/CLastFM.h"

#include "online/CLastFMSubmitThread.h"
#include "online/KvOnlineSettings.h"
#include "settings/KvOptionsKey.h"
#include "ui/skin/KvSkinServices.h"
#include "web/CURLParameterMap.h"
#include "web/KvXMLDocument.h"

namespace {

const wchar_t* const PropertiesKey = L"Properties";
const wchar_t* const AutoScrobbleValue = L"Last.fm - Automatically Scrobble";
const wchar_t* const ScrobbleFilterValue = L"Last.fm - Scrobble Filter";
const wchar_t* const DefaultScrobbleFilter = L"[Media Type]=[Audio] -[Artist]=[] -[Name]=[]";

// The age of a never-tried event, in days: 1,000,000 seconds, far past
// the retry interval.
const double NeverTriedAgeDays = 1000000.0 / 86400.0;

// Goes through 64 bits, so timestamps and durations keep their full range in the request text.
KvString Decimal(int64_t value)
{
    KvString text;
    text.Format(L"%I64d", value);
    return text;
}

} // namespace

// --- the queue ------------------------------------------------------------------------

bool CLastFM::Submit(CSubmitInfo* info)
{
    if (!info)
        return false;
    KvMutexLock lock(m_lock);
    if (info->type == CSubmitInfo::NowPlaying)
    {
        // A new now-playing event replaces those still waiting, so at most one of them is in the
        // queue. The loop runs backwards because each removal shifts the later entries down.
        for (int i = m_submitQueue.GetCount() - 1; i >= 0; --i)
        {
            if (m_submitQueue[i]->type == CSubmitInfo::NowPlaying)
                m_submitQueue.RemoveAt(i, 1);
        }
    }
    if (m_submitQueue.Add(info) < 0)
    {
        delete info;
        return true;
    }
    // The constructor starts the thread at once, but its first look at the queue needs m_lock,
    // which is held here until the return. It therefore finds the new event and a fully set
    // m_submitThread.
    if (!m_submitThread)
        m_submitThread.Set(new CLastFMSubmitThread(this));
    return true;
}

// Runs on the main thread, called from the thread object's own message handler. The comparison
// ignores a thread that is no longer the current one.
void CLastFM::OnSubmitThreadFinished(CLastFMSubmitThread* thread)
{
    CLastFMSubmitThread* ended = nullptr;
    {
        KvMutexLock lock(m_lock);
        if (thread && m_submitThread.Get() == thread)
            ended = m_submitThread.Detach();
    }
    // Deleted only after the lock is released: the destructor waits for the thread to exit, and
    // other callers should not be held up at m_lock for that long.
    delete ended;
}

int CLastFM::GetQueuedCount()
{
    KvMutexLock lock(m_lock);
    return m_submitQueue.GetCount();
}

bool CLastFM::HasSubmitThread()
{
    KvMutexLock lock(m_lock);
    return (bool)m_submitThread;
}

// Decides whether a refused scrobble is worth another try; Run drops an event answered with any
// other code.
bool CLastFM::IsTemporaryError(int errorCode)
{
    // Service offline, temporarily unavailable, rate limit exceeded.
    return errorCode == 11 || errorCode == 16 || errorCode == 29;
}

// The caller holds m_lock, as both calls in Run do, because the session key is read here. False
// means that no request may be sent: there is no session key, or signing failed.
bool CLastFM::BuildSubmitRequest(const CSubmitInfo& info, CURLParameterMap& parameters)
{
    if (m_sessionKey.IsEmpty())
        return false;
    const bool nowPlaying = info.type == CSubmitInfo::NowPlaying;
    parameters.Set(L"method", nowPlaying ? L"track.updateNowPlaying" : L"track.scrobble");
    parameters.Set(L"artist", info.artist);
    parameters.Set(L"track", info.name);
    parameters.Set(L"album", info.album);
    parameters.Set(L"albumArtist", info.albumArtist);
    // Only a scrobble carries the time of play; a now-playing update is sent without one.
    if (!nowPlaying)
        parameters.Set(L"timestamp", Decimal(info.playDate.GetTimeT(0, true)));
    parameters.Set(L"duration", Decimal(info.duration));
    parameters.Set(L"api_key", KvGetUsableOnlineSetting(KvOnlineLastFMKey));
    parameters.Set(L"sk", m_sessionKey);
    // Signing comes last because the signature has to cover the parameters set above; one added
    // after this call would not be covered.
    return SignRequest(parameters, KvString());
}

// --- settings -----------------------------------------------------------------------

bool CLastFM::GetAutoScrobble()
{
    KvOptionsKey key(PropertiesKey);
    return key.ReadInt(AutoScrobbleValue, 0) != 0;
}

void CLastFM::SetAutoScrobble(bool on)
{
    KvOptionsKey key(PropertiesKey);
    key.WriteInt(AutoScrobbleValue, on ? 1 : 0);
}

KvString CLastFM::GetScrobbleFilter()
{
    KvOptionsKey key(PropertiesKey);
    return key.ReadString(ScrobbleFilterValue, DefaultScrobbleFilter);
}

void CLastFM::SetScrobbleFilter(const KvString& filter)
{
    KvOptionsKey key(PropertiesKey);
    key.WriteString(ScrobbleFilterValue, filter);
}

// --- the thread -----------------------------------------------------------------------

CLastFMSubmitThread::CLastFMSubmitThread(CLastFM* owner) : CFileLoaderThreadBase(false, true), m_owner(owner)
{
    // Messages still pending when the thread is stopped are dropped: the
    // client deletes the thread itself then, and an authorisation must not
    // start during its destruction.
    SetRunMessagesOnStop(false);
    // Started in the constructor's body, when the owner pointer and the event are already
    // initialised, because Run may use them immediately.
    Start(-1, false);
}

// The wait has to happen here and not be left to the base class: Run uses members of this class,
// and they are destroyed before the base destructor runs.
CLastFMSubmitThread::~CLastFMSubmitThread()
{
    Stop(-1);
    WaitForExit();
}

// Each round takes the first event out of the queue and owns it until it is deleted or added
// again. The client's lock is held only for queue and session work, never during the transfer or
// the authorisation, so Submit and GetQueuedCount do not block on the network.
int CLastFMSubmitThread::Run()
{
    AttachSkinningThread();
    while (!GetStopFlag())
    {
        CLastFM::CSubmitInfo* info;
        bool failedRecently;
        {
            KvMutexLock lock(m_owner->m_lock);
            CLastFM::CSubmitQueue& queue = m_owner->m_submitQueue;
            if (queue.GetCount() == 0)
                break;
            // An event never tried reports an age of 1000000 / 86400 days, about 11.57, which the
            // multiplication turns back into 1,000,000 seconds. It is thus not taken for a recent
            // failure and is sent in this round.
            info = queue.Detach(0);
            // Failed recently: to the end of the queue again, so that later
            // events go first. Moved under the lock, the event never seems
            // gone from the queue.
            failedRecently =
                info->lastAttempt.GetAge(NeverTriedAgeDays) * 86400.0 <= CLastFM::RetryIntervalSeconds;
            if (failedRecently && queue.Add(info) < 0)
                delete info;
        }
        if (failedRecently)
        {
            // Without this pause the loop would spin, taking and returning the same events, when
            // all that is left in the queue failed recently.
            Wait(60);
            continue;
        }

        CURLParameterMap parameters;
        bool ready;
        bool session;
        {
            KvMutexLock lock(m_owner->m_lock);
            // The session check and the building of the request share one lock, so the key that
            // was checked is the key that gets signed.
            session = m_owner->EnsureSession(false, true, false);
            ready = session && m_owner->BuildSubmitRequest(*info, parameters);
        }
        if (!session && AuthorizeOnMainThread())
        {
            KvMutexLock lock(m_owner->m_lock);
            session = m_owner->EnsureSession(false, true, false);
            ready = session && m_owner->BuildSubmitRequest(*info, parameters);
        }
        // Without a session the event in hand is dropped and the thread ends; the events behind it
        // stay in the queue.
        if (!session)
        {
            delete info;
            break;
        }

        KvXMLDocument reply;
        // The starting value -1 is not a temporary error, so a reply that leaves the code alone
        // counts as sent.
        int code = -1;
        const bool replied = ready && m_owner->PerformRequest(CLastFM::GetServiceURL(), reply, &parameters, &m_loader, &code);
        if (replied && !CLastFM::IsTemporaryError(code))
        {
            // Sent, or refused for good (a session error has dropped the session).
            delete info;
            continue;
        }
        // Reached when the request could not be built, got no reply or was deferred by the
        // service. The time set here makes the next rounds hold the event back for the retry
        // interval. Only scrobbles are kept for that; a now-playing event gets a single try.
        info->lastAttempt = KvDate::GetCurrentDate();
        if (info->type != CLastFM::CSubmitInfo::Scrobble)
        {
            delete info;
            continue;
        }
        KvMutexLock lock(m_owner->m_lock);
        if (m_owner->m_submitQueue.Add(info) < 0)
            delete info;
    }
    // The main thread may start deleting this object as soon as the message is posted. That is
    // harmless to the line below, because the destructor waits until Run has returned.
    PostToMainThread(MessageFinished, 0);
    DetachSkinningThread();
    return 1;
}

bool CLastFMSubmitThread::AuthorizeOnMainThread()
{
    // Both are cleared before posting: an event left set by an earlier round would end the wait at
    // once, and an old result could be read as the new one.
    m_authorized.Reset();
    m_authorizeResult.store(false);
    if (!PostToMainThread(MessageAuthorize, 0))
        return false;
    return Wait(-1, &m_authorized) && m_authorizeResult.load();
}

int CLastFMSubmitThread::OnMainThreadMessage(KvWParam message, KvLParam)
{
    if (message == MessageAuthorize)
    {
        // When a stop has been asked the authorisation is skipped, but the event is still set. The
        // result is stored before the event, so the waiting thread reads the finished value.
        if (!GetStopFlag())
            m_authorizeResult.store(m_owner->Authorize(false));
        m_authorized.Set();
    }
    else if (message == MessageFinished)
    {
        // This call can delete the object, so no member may be used after it.
        m_owner->OnSubmitThreadFinished(this);
    }
    return 1;
}
