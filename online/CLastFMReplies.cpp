// What the Last.fm client takes from the service's replies: the status, the
// token, the session, artist pictures, similar artists, a tuned station and
// a playlist. Every reader starts from the document's root "lfm" and
// ignores whatever else a reply holds.
#include "online/CLastFM.h"

#include "web/KvXMLDocument.h"

namespace {

// Makes the root "lfm" current; false when the document has none.
bool FindRoot(KvXMLDocument& reply)
{
    reply.ResetPosition();
    return reply.FindElement(L"lfm");
}

// The root's status is "ok" and its children are entered.
bool EnterSuccessfulReply(KvXMLDocument& reply)
{
    int code;
    return CLastFM::ReadStatus(reply, code) && code == 0 && reply.EnterElement();
}

// Enters the child element of that name of the root; false when missing.
bool EnterRootChild(KvXMLDocument& reply, const wchar_t* name)
{
    return FindRoot(reply) && reply.EnterElement() && reply.FindElement(name) && reply.EnterElement();
}

// The element has its end tag (or closes itself) and the parser found no
// problem inside it: its markup is the element and nothing of what follows.
bool IsWholeElement(const KvXMLDocument& reply, uint32_t element)
{
    const uint32_t broken = KvXMLNodeFlagNotEnded | KvXMLNodeFlagErrorInside;
    if (reply.Node(element).flags & broken)
        return false;
    // Every element inside, in document order, without recursion.
    uint32_t at = reply.Node(element).firstChild;
    while (at)
    {
        const KvXMLNode& node = reply.Node(at);
        if (node.flags & broken)
            return false;
        if (node.firstChild)
        {
            at = node.firstChild;
            continue;
        }
        while (at != element && !reply.Node(at).next)
            at = reply.Node(at).parent;
        at = at == element ? 0 : reply.Node(at).next;
    }
    return true;
}

// The XML declaration before the root, empty when the reply has none.
KvString ReadDeclaration(KvXMLDocument& reply)
{
    reply.ResetPosition();
    if (reply.FindNextNode(KvXMLNodeProcessingInstruction | KvXMLNodeElement) != KvXMLNodeProcessingInstruction ||
        reply.GetNodeName() != L"xml")
        return KvString();
    return reply.GetDocumentText().Mid(reply.GetNodeOffset(), reply.GetNodeLength());
}

} // namespace

bool CLastFM::ReadStatus(KvXMLDocument& reply, int& errorCode)
{
    errorCode = 0;
    if (!FindRoot(reply))
        return false;
    if (reply.GetAttribute(reply.GetCurrentElement(), L"status").CompareNoCase(L"ok") == 0)
        return true;
    if (reply.EnterElement() && reply.FindElement(L"error"))
        errorCode = reply.GetAttribute(reply.GetCurrentElement(), L"code").ToInt();
    // A failure without a code is still no success.
    if (errorCode == 0)
        errorCode = -1;
    return true;
}

KvString CLastFM::ReadToken(KvXMLDocument& reply)
{
    if (!EnterSuccessfulReply(reply))
        return KvString();
    KvString token = reply.GetTopElementData(L"token");
    token.Trim();
    return token;
}

bool CLastFM::ReadSession(KvXMLDocument& reply, KvString& key, KvString& userName, bool& subscriber)
{
    if (!EnterRootChild(reply, L"session"))
        return false;
    key = reply.GetTopElementData(L"key");
    userName = reply.GetTopElementData(L"name");
    subscriber = reply.GetTopElementData(L"subscriber").ToInt() != 0;
    key.Trim();
    return !key.IsEmpty();
}

void CLastFM::ReadArtistImages(KvXMLDocument& reply, KvStringArray& urls, int32_t minimumArea)
{
    if (!EnterRootChild(reply, L"images"))
        return;
    while (reply.FindElement(L"image"))
    {
        if (!reply.EnterElement())
            continue;
        if (reply.FindElement(L"sizes") && reply.EnterElement())
        {
            while (reply.FindElement(L"size"))
            {
                const uint32_t size = reply.GetCurrentElement();
                if (reply.GetAttribute(size, L"name").CompareNoCase(L"original") != 0)
                    continue;
                // In 64 bits: a huge size must not wrap below the minimum.
                const int64_t area = (int64_t)reply.GetAttribute(size, L"width").ToInt() *
                                     reply.GetAttribute(size, L"height").ToInt();
                if (area >= minimumArea)
                {
                    KvString url = reply.GetData(size);
                    url.Trim();
                    if (!url.IsEmpty())
                        urls.Add(url);
                }
                break;
            }
            reply.LeaveElement();
        }
        reply.LeaveElement();
    }
}

bool CLastFM::ReadSimilarArtists(KvXMLDocument& reply, KvStringArray& names, double minimumMatch)
{
    if (!EnterRootChild(reply, L"similarartists"))
        return false;
    bool found = false;
    while (reply.FindElement(L"artist"))
    {
        const KvString name = reply.GetChildData(L"name");
        if (name.IsEmpty())
            continue;
        const KvString match = reply.GetChildData(L"match");
        if (KvString::ParseDouble(match) >= minimumMatch && names.Add(name) >= 0)
            found = true;
    }
    return found;
}

bool CLastFM::ReadStation(KvXMLDocument& reply, CStationInfo& station)
{
    if (!EnterRootChild(reply, L"station"))
        return false;
    station.type = reply.GetTopElementData(L"type");
    station.name = reply.GetTopElementData(L"name");
    station.url = reply.GetTopElementData(L"url");
    station.supportsDiscovery = reply.GetTopElementData(L"supportsdiscovery").ToInt() != 0;
    station.tuned = true;
    return true;
}

KvString CLastFM::ReadPlaylist(KvXMLDocument& reply)
{
    if (!FindRoot(reply) || !reply.EnterElement() || !reply.FindElement(L"playlist"))
        return KvString();
    const uint32_t playlist = reply.GetCurrentElement();
    if (!IsWholeElement(reply, playlist))
        return KvString();
    const KvXMLNode& node = reply.Node(playlist);
    KvString text = reply.GetDocumentText().Mid(node.offset, node.length);
    // The player reads the playlist as a document of its own: the reply's
    // declaration names its encoding.
    const KvString declaration = ReadDeclaration(reply);
    if (!declaration.IsEmpty())
        text = declaration + L"\n" + text;
    return text;
}
