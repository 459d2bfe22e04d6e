// The toolkit's clipboard: text only, kept in cut buffer 0 of the UI
// service's display as UTF-8 bytes. Without a display every function
// answers false (and an empty text).
#pragma once

#include "core/KvString.h"

enum
{
    // Texts whose length in characters times 4 (UTF-8's longest form) is
    // above this are refused.
    KV_CLIPBOARD_MAX_BYTES = 0x1000000,
};

// The clipboard's text (emptied first); an empty cut buffer gives an empty
// text and true.
bool GetClipboardText(KvString& text);
// Always false (with the text emptied): no HTML is read, callers fall back
// to text.
bool GetClipboardHTML(KvString& html);
// Stores the text (keepExisting only skips the clearing: there is one cut
// buffer, so the new text replaces the old either way); false, changing
// nothing, when it is too long.
bool SetClipboardText(const KvString& text, bool keepExisting);
// Builds the HTML clipboard text of the fragment and discards it; unless
// keepExisting the clipboard is cleared. Always false.
bool SetClipboardHTML(const KvString& fragment, bool keepExisting);
// Empties cut buffer 0; answers false.
bool ClearClipboard();
// The HTML clipboard text of a fragment, with its four offsets filled.
KvString MakeClipboardHTML(const KvString& fragment);
