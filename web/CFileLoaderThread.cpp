#include "web/CFileLoaderThread.h"

CFileLoaderThreadBase::CFileLoaderThreadBase(bool startNow, bool useMainThreadMessages)
    : KvThread(false, useMainThreadMessages)
{
    m_loader.SetCancelFlagPointer(&m_stopCancel);
    // Started only now: a body started by the KvThread part would find no loader.
    if (startNow)
        Start();
}

CFileLoaderThreadBase::~CFileLoaderThreadBase()
{
    Stop(-1);
    WaitForExit();
}

void CFileLoaderThreadBase::SetStopFlag(bool stop)
{
    // The flag first: a body whose load the cancel ends must already see
    // that it was stopped, not take the cancel for a failed transfer.
    KvThread::SetStopFlag(stop);
    if (stop)
        m_loader.Cancel(true);
}

bool CFileLoaderThreadBase::Start(int argument, bool force)
{
    if (force && IsRunning())
        Stop(-1);
    if (!IsRunning())
        m_loader.Cancel(false);
    return KvThread::Start(argument, force);
}

CFileLoaderThread::CFileLoaderThread(const KvFilename& url, IFileLoaderThreadOwner* owner, bool startNow)
    : CFileLoaderThreadBase(false, true), m_url(url), m_owner(owner)
{
    if (startNow)
        Start(0, false);
}

CFileLoaderThread::~CFileLoaderThread()
{
    Stop(10000);
    WaitForExit();
}

KvByte CFileLoaderThread::Stop(int timeoutMs)
{
    m_stopRequested.store(true);
    return CFileLoaderThreadBase::Stop(timeoutMs);
}

bool CFileLoaderThread::Start(int argument, bool force)
{
    // Starting stops a previous body first, which is no stop of this one.
    bool started = CFileLoaderThreadBase::Start(argument, force);
    m_stopRequested.store(false);
    return started;
}

KvFilename CFileLoaderThread::GetResult() const
{
    KvMutexLock lock(const_cast<CFileLoaderThread*>(this)->GetLock());
    return m_result;
}

int CFileLoaderThread::Run()
{
    KvFilename result = m_loader.LoadToTemporaryFile(m_url, L"dat");
    {
        KvMutexLock lock(GetLock());
        m_result = result;
    }
    PostToMainThread(1, 0);
    return 1;
}

int CFileLoaderThread::OnMainThreadMessage(KvWParam type, KvLParam)
{
    if (type == 1 && !GetStopFlag() && !m_stopRequested.load() && m_owner)
        m_owner->OnFileLoaderThreadDone(this);
    return 1;
}
