// The body of an HTML form POST: URL-encoded name=value pairs or
// multipart/form-data with text fields and file parts.
#pragma once

#include "core/KvBuffer.h"
#include "core/KvString.h"
#include "system/KvFilename.h"

class CFormData
{
public:
    // Gives the MIME type for a file extension (without the dot); the
    // file-type settings install it. Without one, parts carry no type.
    typedef bool (*MimeTypeResolver)(const wchar_t* extension, KvString& mimeType);
    static void SetMimeTypeResolver(MimeTypeResolver resolver);

    // A multipart form gets a new random boundary.
    explicit CFormData(bool multipart);
    ~CFormData();

    bool IsMultipart() const { return m_multipart; }
    const KvString& GetBoundary() const { return m_boundary; }
    // False, changing nothing, for a text that is no valid boundary or that
    // occurs in the content; delimiter lines already written follow it.
    bool SetBoundary(const KvString& boundary);

    // Field and file names are written with '"', CR and LF escaped.
    void AddField(const KvString& name, const KvString& value);
    // False when the file cannot be read; the body is then unchanged.
    bool AddFilePart(const KvString& fieldName, const KvFilename& file);
    // False, adding nothing, when the disposition or the content type holds CR or LF.
    bool AddDataPart(const KvBuffer& data, const KvString& disposition, const KvString& contentType);
    bool AddPart(const KvString& disposition, const KvString& value);
    void AddBoundaryLine();
    void AddLineBreak();

    // Multipart: appends the closing line once. URL-encoded: nothing.
    void Finish();
    // URL-encoded: appends one zero byte once.
    void Terminate();

    const KvBuffer& GetBody() const { return m_body; }
    const KvByte* GetData() const { return m_body.GetData(); }
    int GetLength() const { return (int)m_body.GetLength(); }

private:
    CFormData(const CFormData&) = delete;
    CFormData& operator=(const CFormData&) = delete;

    void AppendText(const KvString& text, bool utf8);
    void Reopen();
    // Picks a new boundary when the bytes hold the current one.
    void KeepBoundaryOutOf(const void* bytes, int64_t count);
    bool ReplaceBoundary(const KvString& boundary);

    KvBuffer m_body;
    bool m_multipart;
    KvString m_boundary;
    bool m_finished;
    bool m_terminated;
};

// Posts the form (used in place) and returns the reply text; empty when the
// load failed. With succeedOnError an error reply's body is returned.
KvString PostFormData(CFormData& form, const KvString& url, int timeoutMs, bool succeedOnError);
