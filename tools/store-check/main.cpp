// store-check: logs in to the store the downloader would use (the default
// web service, or the override file of the install folder), lists the open
// orders with their tracks, and reports nothing back to the store. With
// --download it is the downloader without a window: it downloads, converts,
// tags and signs every new track into the folder, reports finished orders
// and lists the files. With --save-key it keeps the UITS signing key and its
// id in the machine settings, where the program reads them at every start.
//
//   store-check --user NAME [--install DIR]
//               [--download FOLDER [--uits-key FILE --uits-key-id HEX] [--log]]
//   store-check --uits-key FILE --uits-key-id HEX --save-key [--install DIR]
//
// The download writes its log lines to "Log.txt" of the per-user data folder
// when the "Debug" settings ask for them; --log asks for every type, as the
// program does at start. The log's place is printed at the end.
//
// The password is read from QUORVANE_STORE_PASSWORD, else from the first
// line of standard input, so that it never shows in the process list.
#include "downloader/CConsolePrompt.h"
#include "downloader/CHeadlessDownloader.h"
#include "downloader/CQuorvane.h"
#include "downloader/KvDownloaderServices.h"
#include "runtime/CLogManager.h"
#include "system/KvFileSystem.h"
#include "system/KvSharedTools.h"
#include "web/CFileLoader.h"

#include "common/KvToolLibraries.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

std::string Utf8(const KvString& text)
{
    return KvUTF8Text(text).GetText();
}

int Usage()
{
    std::fprintf(stderr, "usage: store-check --user NAME [--install DIR]\n"
                         "                   [--download FOLDER [--uits-key FILE --uits-key-id HEX] [--log]]\n"
                         "       store-check --uits-key FILE --uits-key-id HEX --save-key [--install DIR]\n"
                         "  the password comes from QUORVANE_STORE_PASSWORD or the first line of stdin\n");
    return 2;
}

int ProgramHostId()
{
    return 1;
}

KvString Wide(const std::string& text)
{
    return KvString::FromUTF8(text.c_str());
}

// An absolute form of a folder given on the command line.
std::string AbsoluteFolder(const std::string& folder)
{
    if (!folder.empty() && folder[0] == '/')
        return folder;
    char cwd[4096];
    if (!getcwd(cwd, sizeof(cwd)))
        return std::string();
    return std::string(cwd) + "/" + folder;
}

// The downloader's job without a window; 0 when every track finished.
// Where the log lines went; empty when the log file is off.
std::string LogFile()
{
    CLogManager* log = GetLogManager(false);
    if (!log || !log->GetFileOutput())
        return std::string();
    wchar_t* name = log->GetLogFileName();
    const std::string path = name ? KvUTF8Text(name).GetText() : "";
    SysFreeString(name);
    return path;
}

// The tool library (settings, the plug-ins' owner object) and the
// downloader's services; 0, else the exit status.
int StartServices(const KvDownloaderServicesOptions& options)
{
    KvSetCurrentHostIdProc(&ProgramHostId);
    if (!kvtool::LoadLibraryOrSay("store-check", KV_MODULE_TOOLS))
        return 1;
    KvString problem;
    if (!KvStartDownloaderServices(options, &problem))
    {
        std::fprintf(stderr, "store-check: %s\n", Utf8(problem).c_str());
        return 2;
    }
    return 0;
}

int Download(CQuorvane& client, const std::string& folder, const std::string& keyFile, const std::string& keyId,
             bool logEverything)
{
    KvDownloaderServicesOptions options;
    options.uitsKeyFile = Wide(keyFile);
    options.uitsKeyId = Wide(keyId);
    options.logEverything = logEverything;
    if (const int status = StartServices(options))
        return status;
    const KvString downloadFolder = Wide(AbsoluteFolder(folder));
    if (!KvFileSystem::CreateDirectory(downloadFolder))
    {
        std::fprintf(stderr, "store-check: cannot make the download folder %s\n", folder.c_str());
        return 1;
    }
    CHeadlessDownloader downloader(client, downloadFolder);
    if (!downloader.Run())
    {
        std::fprintf(stderr, "store-check: the check failed (log-in refused or store not reached)\n");
        return 1;
    }
    std::printf("Download folder: %s\n", Utf8(downloadFolder).c_str());
    bool allFinished = true;
    if (downloader.GetResults().empty())
        std::printf("No new downloads.\n");
    for (const CHeadlessDownloader::Result& result : downloader.GetResults())
    {
        const std::string reason = result.failureReason.IsEmpty() ? "" : " (" + Utf8(result.failureReason) + ")";
        std::printf("  %d. %s%s: %s\n", result.downloadId, Utf8(result.status).c_str(), reason.c_str(),
                    result.finalPath.IsEmpty() ? "(no file name)" : Utf8(result.finalPath).c_str());
        allFinished = allFinished && result.status == Translate(L"Finished");
    }
    const std::string log = LogFile();
    if (!log.empty())
        std::printf("Log: %s\n", log.c_str());
    return allFinished ? 0 : 1;
}

// Keeps the key and its id for the program's later starts.
int SaveKey(const std::string& keyFile, const std::string& keyId)
{
    kvtool::UseBuildLibraries();
    KvDownloaderServicesOptions options;
    options.uitsKeyFile = Wide(keyFile);
    options.uitsKeyId = Wide(keyId);
    options.registerPlugins = false;
    options.saveKey = true;
    if (const int status = StartServices(options))
        return status;
    std::printf("UITS signing key and key id saved in the machine settings\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string user, download, keyFile, keyId;
    bool logEverything = false;
    bool saveKey = false;
    for (int i = 1; i < argc; ++i)
    {
        if (!std::strcmp(argv[i], "--user") && i + 1 < argc)
            user = argv[++i];
        else if (!std::strcmp(argv[i], "--download") && i + 1 < argc)
            download = argv[++i];
        else if (!std::strcmp(argv[i], "--uits-key") && i + 1 < argc)
            keyFile = argv[++i];
        else if (!std::strcmp(argv[i], "--uits-key-id") && i + 1 < argc)
            keyId = argv[++i];
        else if (!std::strcmp(argv[i], "--log"))
            logEverything = true;
        else if (!std::strcmp(argv[i], "--save-key"))
            saveKey = true;
        else if (!std::strcmp(argv[i], "--install") && i + 1 < argc)
            setenv("QUORVANE_INSTALL_DIR", argv[++i], 1);
        else
            return Usage();
    }
    if (saveKey)
    {
        // Both halves at once: a key without its id signs what no one can check.
        if (keyFile.empty() || keyId.empty() || !user.empty() || !download.empty() || logEverything)
            return Usage();
        return SaveKey(keyFile, keyId);
    }
    if (user.empty() || (download.empty() && !(keyFile.empty() && keyId.empty() && !logEverything)))
        return Usage();
    // The override file and the replies load through the loader, as in the
    // program; the store is reached through the reader library.
    kvtool::UseBuildLibraries();
    KvInstallFileLoaderSeams();
    if (!kvtool::LoadLibraryOrSay("store-check", KV_MODULE_READER))
        return 1;
    std::string password;
    if (const char* env = std::getenv("QUORVANE_STORE_PASSWORD"))
        password = env;
    else
        std::getline(std::cin, password);
    if (password.empty())
    {
        std::fprintf(stderr, "store-check: no password given\n");
        return 2;
    }

    CConsolePrompt prompt("store-check");
    CQuorvane client;
    client.SetPrompt(&prompt);
    KvString name, pass;
    name.SetUTF8(user.c_str());
    pass.SetUTF8(password.c_str());
    client.SetCredentials(name, pass);

    if (!download.empty())
        return Download(client, download, keyFile, keyId, logEverything);

    std::printf("Web service: %s\n", Utf8(client.GetWebServiceURL()).c_str());
    std::printf("Orders reported complete: %s\n", client.GetCloseOrders() ? "yes" : "no");
    KvNumberArray<int> ids;
    if (!client.GetNewDownloads(ids))
    {
        std::fprintf(stderr, "store-check: the check failed (log-in refused or store not reached)\n");
        return 1;
    }
    int lastOrder = 0;
    if (ids.GetCount() == 0)
        std::printf("No open orders.\n");
    for (int i = 0; i < ids.GetCount(); ++i)
    {
        const CQuorvane::CDownload* d = client.FindDownload(ids[i]);
        if (!d || !d->m_order)
            continue;
        if (d->m_order->m_orderId != lastOrder)
        {
            lastOrder = d->m_order->m_orderId;
            std::printf("Order %d\n", lastOrder);
        }
        std::printf("  %d. disc %d track %d: %s - %s - %s\n", d->m_id, d->m_discNumber, d->m_trackNumber,
                    Utf8(d->m_artist).c_str(), Utf8(d->m_albumTitle).c_str(), Utf8(d->m_trackTitle).c_str());
        std::printf("     %s -> %s (%s), %lld bytes, %d s, %s\n", Utf8(d->m_format).c_str(),
                    Utf8(d->m_convert).c_str(), d->m_status == 1 ? "supported" : "unsupported",
                    (long long)d->m_size, d->m_duration,
                    d->m_path.IsEmpty() ? "(source refused)" : Utf8(d->m_path).c_str());
    }
    return 0;
}
