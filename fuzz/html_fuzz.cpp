// Feeds arbitrary bytes (read as UTF-8) to the HTML block tree; a parsed page
// must be written back unchanged.
#include "web/CHTMLTree.h"

#include <cstddef>
#include <cstdint>

// Each input is checked twice against its own text: straight after parsing, and again after the
// queries and the hiding have run and SetHidden has been called on the root.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The 1 MiB cap also keeps the cast to int below in range.
    if (size > (1 << 20))
        return 0;
    KvString text;
    text.SetUTF8(reinterpret_cast<const char*>(data), int(size));
    CHTMLTree tree;
    if (!tree.Parse(text))
    {
        if (tree.GetRoot()->GetChildCount() != 0)
            __builtin_trap();
        return 0;
    }
    if (tree.GetHTML() != text)
        __builtin_trap();
    KvPointerArray<CHTMLTree::CItem> blocks;
    tree.FindBlocks(CHTMLTree::KindDiv, L"a", blocks);
    tree.FindBlocks(CHTMLTree::KindTableCell, L"", blocks);
    for (int i = 0; i < blocks.GetCount(); ++i)
    {
        KvStringArray words;
        tree.CollectIdsAndClasses(blocks[i], CHTMLTree::KindTableCell, words, true);
        blocks[i]->GetText(true, true, true);
    }
    tree.GetDivInnerHTML(L"main");
    tree.HideEmptyDivs();
    // Written while divs may be hidden, so the result is not compared with the input.
    tree.GetHTML();
    tree.SetHidden(tree.GetRoot(), true, true);
    if (tree.GetHTML() != text)
        __builtin_trap();
    return 0;
}
