// The store client's replies over the fuzzer's bytes. The first byte picks
// the reply: 0 an order list ("openOrders.php"), 1 an order's tracks
// ("stream_xml.php"), 2 a download's parameter text (the bag a list cell
// carries). A reply is a file that the client, itself the loader, loads as
// it loads the store's (through the built reader library), then reads as it
// reads a store's. Every download it makes may only come from http or
// https; a parameter text written and read again holds the names written
// (characters XML cannot carry are written as '?').
#include "FuzzSupport.h"

#include "core/KvMap.h"
#include "downloader/CQuorvane.h"
#include "downloader/CXMLParameterHelper.h"
#include "web/KvXMLDocument.h"
#include "tests/common/KvStringTestSupport.h"
#include "tests/common/KvTestSupport.h"

namespace {

using fuzzing::Check;

std::string g_replyPath;

void ReadTracks(CQuorvane& client, const KvXMLDocument& reply)
{
    CQuorvane::COrder order(&client, 1001);
    client.ReadOrderTracks(reply, &order);
    for (int i = 0; i < order.m_downloads.GetCount(); ++i)
    {
        const CQuorvane::CDownload* download = order.m_downloads[i];
        Check(download->m_order == &order && (download->m_status == 1 || download->m_status == 2));
        Check(download->m_path.IsEmpty() || CQuorvane::IsAllowedSourceURL(download->m_path));
        Check(download->m_status == 1 || download->m_samplingFrequency.IsEmpty());
    }
}

void ReadParameters(const KvString& text)
{
    CXMLParameterHelper bag;
    const int read = bag.FromXML(text);
    Check((read == 1) == (bag.GetCount() > 0));
    for (const wchar_t* name : {L"Status", L"Progress", L"Size", L""})
    {
        bag.GetInt(name, -1);
        bag.GetInt64(name, -1);
    }
    const KvString written = bag.ToXML();
    Check(CXMLParameterHelper::IsParameterText(written));
    CXMLParameterHelper again;
    again.FromXML(written);
    Check(again.GetCount() <= bag.GetCount());
    // Names that became the same (letter case aside) keep the last value.
    KvNoCaseStringMap<KvString> items;
    KvXMLDocument document;
    document.SetDocumentText(written);
    document.ResetPosition();
    if (document.FindElement(L"XMLPH") && document.EnterElement())
    {
        while (document.FindElement(L"Item"))
        {
            const uint32_t item = document.GetCurrentElement();
            items.SetAt(document.GetAttribute(item, L"Name"), document.GetData(item));
        }
    }
    for (KvPosition at = items.GetStartPosition(); at;)
    {
        KvString name, value;
        items.GetNextAssoc(at, name, value);
        Check(again.Has(name) && again.GetString(name) == value);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_replyPath = fuzzing::StartInThrowAwayHome("kvstorefuzz", false) + "reply.xml";
    // The loader reads local files through the built reader library.
    setenv("QUORVANE_INSTALL_DIR", KV_FUZZ_LIB_DIR, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    const int form = data[0] % 3;
    if (form == 2)
    {
        KvString text;
        text.SetFromBytes(data + 1, int64_t(size) - 1, 2);
        ReadParameters(text);
        return 0;
    }
    kvtest::WriteFile(g_replyPath, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    static CQuorvane* client = new CQuorvane(); // kept: its loaders set up once
    KvXMLDocument reply;
    if (!client->LoadXML(KvFilename(kvtest::FromUTF8(g_replyPath)), reply))
        return 0;
    if (form == 0)
    {
        CQuorvane::COrderList list;
        CQuorvane::ReadOrderList(reply, list);
        for (int i = 0; i < list.ids.GetCount(); ++i)
            Check(list.ids[i] > 0);
    }
    else
    {
        ReadTracks(*client, reply);
    }
    return 0;
}
