// The toolkit's clipboard: text only, shared with other programs. Copying
// makes the UI service's display connection the owner of the CLIPBOARD
// selection (targets TARGETS, TIMESTAMP, UTF8_STRING and STRING; texts above
// 256 KiB go in INCR steps) and also writes the text as UTF-8 into cut buffer
// 0, which older programs read. Pasting asks the CLIPBOARD selection's owner
// first (UTF8_STRING, then STRING) and falls back to cut buffer 0 when there
// is none or it does not answer. Requests of other programs are served by
// the event loop (KvClipboardHandleEvent), so the text stays available while
// the program runs its loop. Without a display every function answers false
// (and an empty text). UI thread.
#pragma once

#include "core/KvString.h"

union _XEvent;
struct _XDisplay;

enum
{
    // Texts whose length in characters times 4 (UTF-8's longest form) is
    // above this are refused.
    KV_CLIPBOARD_MAX_BYTES = 0x1000000,
};

// The clipboard's text (emptied first); an empty clipboard gives an empty
// text and true.
bool GetClipboardText(KvString& text);
// Always false (with the text emptied): no HTML is read, callers fall back
// to text.
bool GetClipboardHTML(KvString& html);
// Stores the text: this program owns the clipboard with it and it is in cut
// buffer 0. keepExisting changes nothing (the new text replaces the old
// either way). False, with the old clipboard left as it was, when the text
// is too long, there is no display or the selection could not be taken.
bool SetClipboardText(const KvString& text, bool keepExisting);
// Builds the HTML clipboard text of the fragment and discards it; unless
// keepExisting the clipboard is cleared. Always false.
bool SetClipboardHTML(const KvString& fragment, bool keepExisting);
// Empties the clipboard: cut buffer 0 empty, and the selection given up
// when this program owned it. Answers false.
bool ClearClipboard();
// The HTML clipboard text of a fragment, with its four offsets filled.
KvString MakeClipboardHTML(const KvString& fragment);

// The event loop hands every event here first; true when it was one of the
// clipboard's (a request for the text, the loss of the selection, a step of
// an INCR transfer) and needs nothing more.
bool KvClipboardHandleEvent(_XEvent* event);
// The display is about to close: the clipboard's window and text go.
void KvClipboardReleaseDisplay(_XDisplay* display);
// Whether this program owns the CLIPBOARD selection now.
bool KvClipboardIsOwner();
