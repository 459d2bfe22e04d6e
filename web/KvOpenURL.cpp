#include "web/KvOpenURL.h"

#include "system/KvProgram.h"

#include <cstdlib>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsOpenableLink(const KvString& url)
{
    return url.StartsWith(L"http://", true) || url.StartsWith(L"https://", true) || url.StartsWith(L"mailto:", true);
}

// The handler is looked up on the search path before the call returns, so
// that a missing one is reported even though nothing waits for it.
bool HandlerExists(const char* program)
{
    const char* path = getenv("PATH");
    std::string list = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= list.size())
    {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string folder = list.substr(start, end - start);
        if (folder.empty())
            folder = ".";
        std::string candidate = folder + "/" + program;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

bool OpenURLInBrowser(KvString url)
{
    if (url.FindTextNoCase(L"://") < 0 && !url.StartsWith(L"mailto:", true))
        url = L"http://" + url;
    if (!IsOpenableLink(url) || !HandlerExists("xdg-open"))
        return false;
    // The handler may take long (it can start a browser); the UI thread
    // must not wait for it.
    try
    {
        std::thread([url]() { KvOpenURL(url); }).detach();
    }
    catch (...)
    {
        return false;
    }
    return true;
}

bool GetCookie(const KvString&, KvString& cookie)
{
    cookie.Empty();
    return false;
}

bool SetCookie(const KvString&, const KvString&, int)
{
    return false;
}
