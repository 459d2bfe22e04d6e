/*
 * Fills one table of libcurl function pointers by name at run time, so callers reach libcurl
 * through the table instead of calling it directly. KvLoadCurl passes ResolveCurl to the late
 * library, and KvCurl hands out the same static table afterwards. Its pointers start out null, so
 * a call through the table before a successful load would crash.
 */
#include "platform/reader/KvCurl.h"

#include "core/KvLateLibrary.h"

#include <cstdio>

namespace {

KvLateLibrary g_library(KV_CURL_SONAME);
KvCurlApi g_api;

// The && chain stops at the first name that cannot be resolved, so a libcurl without
// curl_multi_poll, for example, is turned down as a whole and later pointers stay unset.
bool ResolveCurl(KvLateLibrary& l)
{
    return l.Resolve(g_api.global_init, "curl_global_init") &&
           l.Resolve(g_api.global_cleanup, "curl_global_cleanup") && l.Resolve(g_api.easy_init, "curl_easy_init") &&
           l.Resolve(g_api.easy_cleanup, "curl_easy_cleanup") && l.Resolve(g_api.easy_setopt, "curl_easy_setopt") &&
           l.Resolve(g_api.easy_getinfo, "curl_easy_getinfo") && l.Resolve(g_api.easy_pause, "curl_easy_pause") &&
           l.Resolve(g_api.multi_init, "curl_multi_init") && l.Resolve(g_api.multi_cleanup, "curl_multi_cleanup") &&
           l.Resolve(g_api.multi_add_handle, "curl_multi_add_handle") &&
           l.Resolve(g_api.multi_remove_handle, "curl_multi_remove_handle") &&
           l.Resolve(g_api.multi_info_read, "curl_multi_info_read") &&
           l.Resolve(g_api.multi_perform, "curl_multi_perform") && l.Resolve(g_api.multi_poll, "curl_multi_poll") &&
           l.Resolve(g_api.multi_wakeup, "curl_multi_wakeup") && l.Resolve(g_api.slist_append, "curl_slist_append") &&
           l.Resolve(g_api.slist_free_all, "curl_slist_free_all");
}

} // namespace

bool KvLoadCurl()
{
    static bool told = false;
    if (g_library.Load(&ResolveCurl))
        return true;
    // Callers hold the reader's curl lock, so this is said once.
    if (!told)
    {
        told = true;
        std::fprintf(stderr, "libKvReader: no http or https: %s\n", g_library.GetError().c_str());
    }
    return false;
}

const KvCurlApi& KvCurl()
{
    return g_api;
}
