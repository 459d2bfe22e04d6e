// libFuzzer target over the Last.fm client's reply readers. The first byte
// chooses the reply (token, session, artist images, similar artists,
// station, playlist, an error reply), the rest, read as UTF-8, is the
// reply. What the readers produce is checked against what they promise.
#include "online/CLastFM.h"
#include "web/KvXMLDocument.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool ok)
{
    if (!ok)
        abort();
}

void Read(int which, const KvString& text)
{
    KvXMLDocument reply;
    reply.SetDocument(text);
    int code = 0;
    const bool isReply = CLastFM::ReadStatus(reply, code);
    switch (which)
    {
    case 0:
    {
        const KvString token = CLastFM::ReadToken(reply);
        // Only a successful reply has a token.
        Check(token.IsEmpty() || (isReply && code == 0));
        break;
    }
    case 1:
    {
        KvString key, user;
        bool subscriber = false;
        if (CLastFM::ReadSession(reply, key, user, subscriber))
            Check(isReply && !key.IsEmpty());
        break;
    }
    case 2:
    {
        KvStringArray urls;
        urls.Add(L"kept");
        const int32_t area = text.GetLength() % 3 == 0 ? 0 : 250000;
        CLastFM::ReadArtistImages(reply, urls, area);
        Check(urls.GetCount() >= 1 && urls[0] == L"kept");
        for (int i = 1; i < urls.GetCount(); ++i)
            Check(!urls[i].IsEmpty());
        Check(isReply || urls.GetCount() == 1);
        break;
    }
    case 3:
    {
        KvStringArray names;
        const bool found = CLastFM::ReadSimilarArtists(reply, names, text.GetLength() % 2 ? 0.0 : 0.5);
        Check(found == (names.GetCount() > 0));
        for (int i = 0; i < names.GetCount(); ++i)
            Check(!names[i].IsEmpty());
        break;
    }
    case 4:
    {
        CLastFM::CStationInfo station;
        const bool tuned = CLastFM::ReadStation(reply, station);
        Check(tuned == station.tuned && (!tuned || isReply));
        break;
    }
    case 5:
    {
        const KvString playlist = CLastFM::ReadPlaylist(reply);
        Check(playlist.IsEmpty() || isReply);
        if (!playlist.IsEmpty())
        {
            // The playlist element and nothing past it: read on its own it
            // is one whole "playlist" that ends where the text ends.
            KvXMLDocument own;
            Check(own.SetDocument(playlist));
            const uint32_t root = own.GetRootElement();
            Check(own.GetTagName(root).CompareNoCase(L"playlist") == 0);
            Check(own.Node(root).offset + own.Node(root).length == playlist.GetLength());
        }
        break;
    }
    default:
    {
        // The status does not depend on where an earlier reader left the
        // document's position.
        KvStringArray names;
        CLastFM::ReadSimilarArtists(reply, names, 0.0);
        int again = 0;
        Check(CLastFM::ReadStatus(reply, again) == isReply && again == code);
        Check(isReply || code == 0);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    KvString text;
    text.SetFromBytes(data + 1, (int64_t)size - 1, 2);
    Read(data[0] % 7, text);
    return 0;
}
