// The exported entry points of the reader library: the reader factories and
// the calls of the loader that loads and unloads it.
#include "core/KvTypes.h"
#include "platform/reader/KvBufferedReader.h"
#include "platform/reader/KvCurl.h"
#include "platform/reader/KvHttpReader.h"
#include "platform/reader/KvLocalReader.h"

#include <curl/curl.h>

#include <mutex>
#include <new>

namespace {

std::mutex g_curlLock;
bool g_curlReady = false;

bool EnsureCurl()
{
    std::lock_guard<std::mutex> guard(g_curlLock);
    // libcurl is opened here, by the first network reader.
    if (!g_curlReady)
        g_curlReady = KvLoadCurl() && KvCurl().global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return g_curlReady;
}

IKvReader* MakeReader(const wchar_t* path)
{
    if (!path)
        return nullptr;
    try
    {
        if (KvReaderIsHttpUrl(path))
            return EnsureCurl() ? new KvHttpReader(path) : nullptr;
        // Other schemes are not carried; "file://" names are local files.
        const wchar_t* scheme = wcsstr(path, L"://");
        if (scheme && !(scheme - path == 4 && wcsncasecmp(path, L"file", 4) == 0))
            return nullptr;
        return new KvLocalReader(path);
    }
    catch (...)
    {
        return nullptr;
    }
}

} // namespace

extern "C" {

KV_EXPORT IKvReader* CreateGenericReaderDLL(const wchar_t* path)
{
    return MakeReader(path);
}

// The network readers here already stream through their own buffer.
KV_EXPORT IKvReader* CreateBufferedInternetReaderDLL(const wchar_t* path, int /*flags*/)
{
    return MakeReader(path);
}

KV_EXPORT IKvReader* CreateLocalReaderDLL(const wchar_t* path)
{
    if (!path)
        return nullptr;
    try
    {
        return new KvLocalReader(path);
    }
    catch (...)
    {
        return nullptr;
    }
}

// Takes ownership of inner.
KV_EXPORT IKvReader* CreateBufferedReaderDLL(IKvReader* inner)
{
    if (!inner)
        return nullptr;
    try
    {
        return new KvBufferedReader(inner);
    }
    catch (...)
    {
        return nullptr;
    }
}

KV_EXPORT int Attach(int /*host*/)
{
    return 1;
}

KV_EXPORT int Detach()
{
    return 1;
}

// Gives libcurl's global state back once no reader is left.
KV_EXPORT int UninitializeReaderDLL()
{
    std::lock_guard<std::mutex> guard(g_curlLock);
    if (g_curlReady && KvReaderLiveCount() == 0)
    {
        KvCurl().global_cleanup();
        g_curlReady = false;
    }
    return 1;
}

} // extern "C"
