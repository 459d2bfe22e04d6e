#include "web/CFormData.h"

#include "web/CFileLoader.h"

#include <atomic>
#include <cstring>
#include <random>
#include <string>

#include <sys/random.h>

namespace {

std::atomic<CFormData::MimeTypeResolver> g_mimeResolver{nullptr};

const int64_t BodyGrowth = 0x4000;

// 128 random bits as hex; the boundary must not be guessable from outside
// content, and must differ per form.
KvString RandomBoundary()
{
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof(bytes))
    {
        ssize_t n = getrandom(bytes + got, sizeof(bytes) - got, 0);
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    if (got < sizeof(bytes))
    {
        std::random_device device;
        for (unsigned char& b : bytes)
            b = (unsigned char)device();
    }
    static const wchar_t hex[] = L"0123456789abcdef";
    KvString text(L"----------------KvFormBoundary");
    for (unsigned char b : bytes)
    {
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    return text;
}

bool IsBoundaryChar(wchar_t c)
{
    if ((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'))
        return true;
    return c != 0 && std::wcschr(L"'()+_,-./:=? ", c) != nullptr;
}

bool HasLineBreak(const KvString& text)
{
    return text.Find(L'\r') >= 0 || text.Find(L'\n') >= 0;
}

// Names go between double quotes in a header line.
KvString EscapeName(const KvString& name)
{
    KvString out;
    for (int i = 0; i < name.GetLength(); ++i)
    {
        wchar_t c = name[i];
        if (c == L'"')
            out += L"%22";
        else if (c == L'\r')
            out += L"%0D";
        else if (c == L'\n')
            out += L"%0A";
        else
            out += c;
    }
    return out;
}

std::string Utf8(const KvString& text)
{
    KvUTF8Text utf8(text);
    return std::string(utf8.GetText(), (size_t)utf8.GetLength());
}

}  // namespace

void CFormData::SetMimeTypeResolver(MimeTypeResolver resolver)
{
    g_mimeResolver.store(resolver);
}

CFormData::CFormData(bool multipart)
    : m_multipart(multipart), m_boundary(RandomBoundary()), m_finished(false), m_terminated(false)
{
}

CFormData::~CFormData() {}

void CFormData::AppendText(const KvString& text, bool utf8)
{
    if (utf8)
    {
        KvUTF8Text bytes(text);
        m_body.Append(bytes.GetText(), bytes.GetLength(), BodyGrowth);
        return;
    }
    KvCharBuffer bytes;
    int length = text.ToLatin1Buffer(bytes);
    m_body.Append(bytes.Get(), length, BodyGrowth);
}

void CFormData::Reopen()
{
    if (m_finished)
    {
        m_body.RemoveFromEnd(2 + m_boundary.GetLength() + 4);
        m_finished = false;
    }
    if (m_terminated)
    {
        m_body.RemoveFromEnd(1);
        m_terminated = false;
    }
}

bool CFormData::ReplaceBoundary(const KvString& boundary)
{
    const std::string newText = Utf8(boundary);
    if (m_body.Find(newText.data(), (int64_t)newText.size()) >= 0)
        return false;
    const std::string oldText = Utf8(m_boundary);
    // Only delimiter lines hold the old boundary: the content never does.
    KvBuffer rebuilt;
    int64_t pos = 0;
    while (true)
    {
        int64_t hit = m_body.Find(oldText.data(), (int64_t)oldText.size(), pos);
        if (hit < 0)
            break;
        rebuilt.Append(m_body.GetData() + pos, hit - pos, BodyGrowth);
        rebuilt.Append(newText.data(), (int64_t)newText.size(), BodyGrowth);
        pos = hit + (int64_t)oldText.size();
    }
    rebuilt.Append(m_body.GetData() + pos, m_body.GetLength() - pos, BodyGrowth);
    m_body.Swap(rebuilt);
    m_boundary = boundary;
    return true;
}

void CFormData::KeepBoundaryOutOf(const void* bytes, int64_t count)
{
    if (!m_multipart || count <= 0)
        return;
    KvBuffer data;
    data.Append(bytes, count);
    for (int tries = 0; tries < 16; ++tries)
    {
        const std::string current = Utf8(m_boundary);
        if (data.Find(current.data(), (int64_t)current.size()) < 0)
            return;
        KvString candidate = RandomBoundary();
        const std::string text = Utf8(candidate);
        if (data.Find(text.data(), (int64_t)text.size()) < 0)
            ReplaceBoundary(candidate);
    }
}

bool CFormData::SetBoundary(const KvString& boundary)
{
    const int length = boundary.GetLength();
    if (length < 1 || length > 70 || boundary[length - 1] == L' ')
        return false;
    for (int i = 0; i < length; ++i)
    {
        if (!IsBoundaryChar(boundary[i]))
            return false;
    }
    if (boundary == m_boundary)
        return true;
    return ReplaceBoundary(boundary);
}

void CFormData::AddBoundaryLine()
{
    Reopen();
    AppendText(L"--" + m_boundary + L"\r\n", true);
}

void CFormData::AddLineBreak()
{
    Reopen();
    AppendText(L"\r\n", true);
}

bool CFormData::AddPart(const KvString& disposition, const KvString& value)
{
    if (HasLineBreak(disposition))
        return false;
    KvString head;
    head.Format(L"Content-Disposition: form-data; %s\r\n\r\n", disposition);
    const std::string content = Utf8(head) + Utf8(value);
    KeepBoundaryOutOf(content.data(), (int64_t)content.size());
    AddBoundaryLine();
    m_body.Append(content.data(), (int64_t)content.size(), BodyGrowth);
    AppendText(L"\r\n", true);
    return true;
}

void CFormData::AddField(const KvString& name, const KvString& value)
{
    if (m_multipart)
    {
        AddPart(L"name=\"" + EscapeName(name) + L"\"", value);
        return;
    }
    Reopen();
    if (!m_body.IsEmpty())
        AppendText(L"&", false);
    KvString encodedName(name);
    encodedName.EncodeURL(L'%');
    KvString encodedValue(value);
    encodedValue.EncodeURL(L'%');
    AppendText(encodedName + L"=" + encodedValue, false);
}

bool CFormData::AddDataPart(const KvBuffer& data, const KvString& disposition, const KvString& contentType)
{
    if (HasLineBreak(disposition) || HasLineBreak(contentType))
        return false;
    KvString head;
    head.Format(L"Content-Disposition: form-data; %s\r\n", disposition);
    if (!contentType.IsEmpty())
        head.AppendFormat(L"Content-Type: %s\r\n", contentType);
    const std::string headBytes = Utf8(head);
    KeepBoundaryOutOf(headBytes.data(), (int64_t)headBytes.size());
    KeepBoundaryOutOf(data.GetData(), data.GetLength());
    AddBoundaryLine();
    m_body.Append(headBytes.data(), (int64_t)headBytes.size(), BodyGrowth);
    AppendText(L"\r\n", true);
    if (data.GetLength() > 0)
        m_body.Append(data.GetData(), data.GetLength(), BodyGrowth);
    AppendText(L"\r\n", true);
    return true;
}

bool CFormData::AddFilePart(const KvString& fieldName, const KvFilename& file)
{
    KvBuffer bytes;
    if (!bytes.LoadFile(file.GetPath(), 2147483647))
        return false;
    KvString disposition = L"name=\"" + EscapeName(fieldName) + L"\"; filename=\"" + EscapeName(file.GetName()) + L"\"";
    KvString mimeType;
    if (MimeTypeResolver resolver = g_mimeResolver.load())
    {
        if (!resolver(file.GetExtension(false), mimeType))
            mimeType.Empty();
    }
    return AddDataPart(bytes, disposition, mimeType);
}

void CFormData::Finish()
{
    if (!m_multipart || m_finished)
        return;
    AppendText(L"--" + m_boundary + L"--\r\n", true);
    m_finished = true;
}

void CFormData::Terminate()
{
    if (m_multipart || m_terminated)
        return;
    const KvByte zero = 0;
    m_body.Append(&zero, 1, BodyGrowth);
    m_terminated = true;
}

KvString PostFormData(CFormData& form, const KvString& url, int timeoutMs, bool succeedOnError)
{
    CFileLoader loader;
    loader.SetTimeout(timeoutMs);
    loader.SetPostForm(form, true, false);
    if (succeedOnError)
        loader.SetOption(L"SUCCEED_ON_ERROR", L"1");
    KvString reply;
    if (!loader.LoadToString(KvFilename(url), reply, 0, 0))
        reply.Empty();
    return reply;
}
