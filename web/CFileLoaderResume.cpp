// The resuming file loads of CFileLoader (modes 2 and 4): a partial file is
// continued only while it is still a part of the resource, and started over
// (beside it, replacing it once complete) when it is not.
#include "web/CFileLoader.h"

#include "system/KvFileSystem.h"
#include "system/KvSharedTools.h"
#include "web/CLoaderFileWriter.h"
#include "web/KvResumeValidator.h"

#include <string>

int64_t CFileLoader::QueryResourceSize(const KvFilename& name)
{
    if (!name.IsURL() || name.GetPath().StartsWith(L"file://", true))
        return KvFileSystem::GetFileSize(name, false);
    if (!m_allowInternet)
        return -1;
    IKvReader* reader = CreateGenericReaderDLL(name.GetPath());
    {
        // The current reader, so that a cancel closes it; a load running on
        // this loader (this call from one of its callbacks) keeps its own.
        KvMutexLock lock(m_lock);
        if (!reader || m_busy)
        {
            delete reader;
            return -1;
        }
        delete m_reader;
        m_reader = reader;
    }
    // The request as the load will make it, as a HEAD without a range and
    // asking for the bytes as stored (the size on disk counts those).
    KvStringArray options;
    for (int i = 0; i + 1 < m_options.GetCount(); i += 2)
    {
        const KvString& key = m_options[i];
        if (key.CompareNoCase(L"HTTPREQUEST_TYPE") == 0 || key.CompareNoCase(L"RANGE_START") == 0 ||
            key.CompareNoCase(L"SUCCEED_ON_ERROR") == 0)
            continue;
        options.Add(key);
        options.Add(m_options[i + 1]);
    }
    options.Add(L"HTTPREQUEST_TYPE");
    options.Add(L"HEAD");
    reader->SetTimeout(m_timeout);
    reader->SetProperties(JoinReaderOptions(options, true));
    const int64_t size = reader->Open() ? reader->GetSize() : -1;
    DeleteReader();
    return size;
}

bool CFileLoader::ResumeToFile(const KvFilename& name, KvFilename& destination, const KvString& path, int mode)
{
    bool create = false;
    CLoaderFileWriter existing(path, CLoaderFileWriter::ExistingFile, false);
    if (existing.Open())
    {
        SavedRequest request;
        SaveRequest(request);
        existing.Seek(0, 2);
        const int64_t have = existing.Tell();
        bool restart = false;
        int64_t size = -1;
        if (have > 0)
        {
            // A cancel that comes during the size check ends the resume; an
            // earlier one is left to the load, as for every load.
            const bool cancelledBefore = IsCancelled();
            size = QueryResourceSize(name);
            if (!cancelledBefore && IsCancelled())
            {
                ResetRequest();
                destination.Set(L"");
                return false;
            }
            if (have == size)
            {
                existing.Close();
                ResetRequest();
                return true;
            }
            // A file longer than the resource cannot be a part of it.
            restart = size >= 0 && have > size;
        }
        bool ok = false;
        if (!restart)
        {
            if (have > 0)
            {
                SetOption(L"RANGE_START", std::to_wstring(have).c_str());
                const KvString validator = existing.GetValidator();
                if (!validator.IsEmpty())
                    AddHeader(L"If-Range", validator);
            }
            m_knownSize = size;
            ok = Load(name, nullptr, &existing, destination, create, 0.0);
            restart = !ok && m_restartNeeded;
        }
        if (restart)
        {
            // The bytes on disk stay until the new copy is complete.
            RestoreRequest(request);
            ok = existing.RestartFromZero() && Load(name, nullptr, &existing, destination, create, 0.0);
        }
        if (ok && existing.NeedsCommit())
            ok = existing.Commit();
        if (ok)
        {
            KvResumeValidator::Remove(path);
            return true;
        }
        m_writeError = existing.GetError();
        existing.Discard();
        destination.Set(L"");
        return false;
    }
    m_writeError = existing.GetError();
    if (existing.IsLink())
    {
        // Never continued, nor replaced: the link's target is not ours to write.
        ResetRequest();
        destination.Set(L"");
        return false;
    }

    CLoaderFileWriter fresh(path, CLoaderFileWriter::CreateInPlace, false);
    create = true;
    bool ok = Load(name, nullptr, &fresh, destination, create, 0.0);
    if (ok && fresh.NeedsCommit())
        ok = fresh.Commit();
    if (ok)
    {
        KvResumeValidator::Remove(path);
        return true;
    }
    if (m_writeError == 0)
        m_writeError = fresh.GetError();
    if (create && fresh.CreatedDestination() && mode != ModeResumeKeep)
        KvFileSystem::DeleteFile(path);
    destination.Set(L"");
    return false;
}
