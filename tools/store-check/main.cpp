// store-check: logs in to the store the downloader would use (the default
// web service, or the override file of the install folder), lists the open
// orders with their tracks, and reports nothing back to the store.
//
//   store-check --user NAME [--install DIR]
//
// The password is read from QUORVANE_STORE_PASSWORD, else from the first
// line of standard input, so that it never shows in the process list.
#include "downloader/CQuorvane.h"
#include "downloader/IStorePrompt.h"
#include "web/CFileLoader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// No one to ask: the store's note goes to stderr and the prompt counts as
// cancelled, which ends the check.
class CNoPrompt : public IStorePrompt
{
public:
    int AskCredentials(const KvString&, const KvString&, const KvString& note, KvString&, KvString&) override
    {
        if (!note.IsEmpty())
            std::fprintf(stderr, "store-check: %s\n", KvUTF8Text(note).GetText());
        return 2;
    }
};

std::string Utf8(const KvString& text)
{
    return KvUTF8Text(text).GetText();
}

int Usage()
{
    std::fprintf(stderr, "usage: store-check --user NAME [--install DIR]\n"
                         "  the password comes from QUORVANE_STORE_PASSWORD or the first line of stdin\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string user;
    for (int i = 1; i < argc; ++i)
    {
        if (!std::strcmp(argv[i], "--user") && i + 1 < argc)
            user = argv[++i];
        else if (!std::strcmp(argv[i], "--install") && i + 1 < argc)
            setenv("QUORVANE_INSTALL_DIR", argv[++i], 1);
        else
            return Usage();
    }
    if (user.empty())
        return Usage();
    // The override file and the replies load through the loader, as in the program.
    KvInstallFileLoaderSeams();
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

    CNoPrompt prompt;
    CQuorvane client;
    client.SetPrompt(&prompt);
    KvString name, pass;
    name.SetUTF8(user.c_str());
    pass.SetUTF8(password.c_str());
    client.SetCredentials(name, pass);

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
