#include "ui/window/KvClipboard.h"

#include "ui/window/KvUI.h"

#include <X11/Xlib.h>

#include <cwchar>

namespace {

Display* ClipboardDisplay()
{
    KvUI* ui = KvGetUI(true);
    return ui ? ui->GetDisplay(true) : nullptr;
}

}  // namespace

bool GetClipboardText(KvString& text)
{
    text.Empty();
    Display* display = ClipboardDisplay();
    if (!display)
        return false;
    int bytes = 0;
    char* data = XFetchBytes(display, &bytes);
    if (data)
    {
        if (bytes > 0)
            text.SetUTF8(data, bytes);
        XFree(data);
    }
    return true;
}

bool GetClipboardHTML(KvString& html)
{
    html.Empty();
    return false;
}

bool SetClipboardText(const KvString& text, bool keepExisting)
{
    if (int64_t(text.GetLength()) * 4 > KV_CLIPBOARD_MAX_BYTES)
        return false;
    Display* display = ClipboardDisplay();
    if (!display)
        return false;
    if (!keepExisting)
        ClearClipboard();
    KvUTF8Text bytes(text);
    XStoreBytes(display, bytes.GetText(), bytes.GetLength());
    XFlush(display);
    return true;
}

KvString MakeClipboardHTML(const KvString& fragment)
{
    // Every header line has a fixed width, so the offsets follow from the
    // lengths; the fragment's own text can never be taken for a marker.
    static const wchar_t kHeader[] = L"Version:0.9\r\nStartHTML:%08d\r\nEndHTML:%08d\r\nStartFragment:%08d\r\n"
                                     L"EndFragment:%08d\r\n";
    static const wchar_t kBefore[] = L"<html>\r\n<body>\r\n";
    static const wchar_t kStartMark[] = L"<!--StartFragment -->";
    static const wchar_t kEndMark[] = L"<!--EndFragment -->";
    KvString body(kBefore);
    body += kStartMark;
    body += L"\r\n";
    body += fragment;
    body += L"\r\n";
    const int endFragmentInBody = body.GetLength();
    body += kEndMark;
    body += L"\r\n</body>\r\n";
    const int endHtmlInBody = body.GetLength();
    body += L"</html>";
    KvString probe;
    probe.Format(kHeader, 0, 0, 0, 0);
    const int header = probe.GetLength();
    const int startFragment = header + int(wcslen(kBefore));
    KvString html;
    html.Format(kHeader, header, header + endHtmlInBody, startFragment, header + endFragmentInBody);
    html += body;
    return html;
}

bool SetClipboardHTML(const KvString& fragment, bool keepExisting)
{
    if (!keepExisting)
        ClearClipboard();
    // No clipboard target takes HTML here; the text is made and dropped.
    const KvString html = MakeClipboardHTML(fragment);
    KvUTF8Text bytes(html);
    (void)bytes;
    return false;
}

bool ClearClipboard()
{
    if (Display* display = ClipboardDisplay())
    {
        XStoreBytes(display, "", 0);
        XFlush(display);
    }
    return false;
}
