// Helpers of the XML tests: texts as std::wstring and the elements of a
// document in document order.
#pragma once

#include "web/KvXMLDocument.h"

#include "common/KvStringTestSupport.h"

#include <cstdint>
#include <vector>

namespace xmltest {

using kvtest::W;

// Every live element in document order.
inline std::vector<uint32_t> Elements(const KvXMLDocument& doc)
{
    std::vector<uint32_t> out;
    uint32_t n = doc.GetRootElement();
    while (n)
    {
        out.push_back(n);
        if (doc.Node(n).firstChild)
        {
            n = doc.Node(n).firstChild;
            continue;
        }
        while (n && !doc.Node(n).next)
            n = doc.Node(n).parent;
        if (n)
            n = doc.Node(n).next;
    }
    return out;
}

} // namespace xmltest
