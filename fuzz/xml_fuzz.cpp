// libFuzzer target over the XML parser and the reading operations. The
// first byte chooses how the rest becomes text: as UTF-8, or one character
// per byte (which reaches every tokenizer state cheaply); UTF-8 is also
// taken in as bytes and must give the same document. Index invariants are
// checked after every parse; a violation aborts.
#include "web/KvXMLDocument.h"

#include "core/KvBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

static void Check(bool ok)
{
    if (!ok)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    KvString text;
    if (data[0] & 1)
        text.SetFromBytes(data + 1, (int64_t)size - 1, 2);
    else
    {
        std::vector<wchar_t> wide(size - 1);
        for (size_t i = 1; i < size; ++i)
            wide[i - 1] = data[i] ? (wchar_t)data[i] : L' ';
        text.AssignChars(wide.data(), (int)wide.size());
    }
    KvXMLDocument doc;
    bool wellFormed = doc.SetDocument(text);
    Check(wellFormed == doc.IsWellFormed());
    if (data[0] & 1)
    {
        // The same bytes taken as they are give the same document.
        KvBuffer bytes;
        bytes.SetData(data + 1, (int64_t)size - 1);
        KvXMLDocument fromBytes;
        Check(fromBytes.SetDocumentBytes(bytes) == wellFormed);
        Check(fromBytes.GetDocumentText() == text && fromBytes.GetErrorText() == doc.GetErrorText());
        Check(fromBytes.GetNextFreshId() == doc.GetNextFreshId());
        for (uint32_t id = 0; id < doc.GetNextFreshId(); ++id)
            Check(memcmp(&fromBytes.Node(id), &doc.Node(id), sizeof(KvXMLNode)) == 0);
    }
    Check(wellFormed || !doc.GetErrorText().IsEmpty() || text.Find(L"<!") >= 0);
    const int length = text.GetLength();
    Check(doc.Node(0).length == length);

    // Walk every element in document order; check links and ranges.
    uint32_t n = doc.GetRootElement();
    uint32_t visited = 0;
    while (n)
    {
        Check(doc.IsElement(n));
        const KvXMLNode& node = doc.Node(n);
        Check(node.offset >= 0 && node.offset + node.length <= length);
        Check(node.ContentLength() >= 0 && node.depth < KvXMLMaxDepth);
        Check(text[node.offset] == L'<');
        Check(node.parent == 0 || doc.Node(node.parent).depth + 1 == node.depth);
        Check(++visited < doc.GetNextFreshId());
        KvString path = doc.GetElementPath(n);
        // Absolute paths start at the root only: check them with a single top-level element.
        bool plainNames = true;
        for (uint32_t e = n; e; e = doc.Node(e).parent)
        {
            KvString name = doc.GetTagName(e);
            if (name.FindText(L"[") >= 0 || name.FindText(L"]") >= 0)
                plainNames = false;
        }
        if (!doc.Node(doc.GetRootElement()).next && plainNames)
            Check(doc.FindPath(0, 0, path) == n || doc.GetTagName(n).IsEmpty());
        doc.GetData(n);
        doc.GetElementMarkup(n);
        doc.GetAttribute(n, L"a");
        if (node.firstChild)
        {
            Check(doc.Node(node.firstChild).parent == n);
            n = node.firstChild;
            continue;
        }
        while (n && !doc.Node(n).next)
            n = doc.Node(n).parent;
        if (n)
            n = doc.Node(n).next;
    }

    // Every node of every level, with their names, data and attributes.
    for (int pass = 0; pass < 2; ++pass)
    {
        doc.ResetPosition();
        int steps = 0;
        while (steps++ < 4096)
        {
            int kind = doc.FindNextNode(0);
            if (kind == 0)
            {
                if (!doc.LeaveElement())
                    break;
                continue;
            }
            doc.GetNodeName();
            doc.GetData(doc.GetCurrentElement());
            doc.GetAttributeName(0);
            if (kind == KvXMLNodeElement && pass == 1 && doc.Node(doc.GetCurrentElement()).firstChild)
                doc.EnterElement();
        }
    }
    doc.ResetPosition();
    doc.FindElement(L"//a[2]");
    doc.FindChildElement(L"b[@c]");
    doc.SavePosition(L"p");
    doc.GetTopElementData(L"/*/x");
    doc.RestorePosition(L"p");
    KvXMLDocument::DecodeEntities(text.GetString(), length);
    KvXMLDocument copy(doc);
    Check(copy.IsWellFormed() == wellFormed);
    return 0;
}
