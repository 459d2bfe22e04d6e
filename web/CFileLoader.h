// The one way to load a local file or an Internet resource into memory or
// onto disk: a request (reader options and a body), transfer settings, and
// the loads themselves, cancellable from other threads.
#pragma once

#include "core/KvBuffer.h"
#include "core/KvString.h"
#include "core/KvStringArray.h"
#include "core/KvThread.h"
#include "system/IKvReader.h"
#include "system/KvFilename.h"
#include "web/CZLibHelper.h"

class CHTMLTree;
class CParseJSON;
struct KvContentRange;
class KvXMLDocument;
class CURLParameterMap;
class CFormData;

// Told when the flag of a cancel record is set by a cancel request.
class ICancelHelperCallback
{
public:
    virtual void OnCancelHelper(bool canceled) = 0;

protected:
    ~ICancelHelperCallback() = default;
};

// The Cancel button of a wait window; called from the window's own thread.
class IKvWaitMessageCallback
{
public:
    virtual void OnWaitMessageCancel() = 0;

protected:
    ~IKvWaitMessageCallback() = default;
};

// A wait window that opens after its delay; deleting it closes the window.
// The setters are callable from any thread.
class IKvWaitMessage
{
public:
    virtual ~IKvWaitMessage() {}
    virtual void SetText(const wchar_t* text) = 0;
    virtual void SetDetailText(const wchar_t* text) = 0;
    // The percentage, clamped to 0..100.
    virtual void SetProgress(int percent) = 0;
    // Both texts and the percentage under one lock.
    virtual void SetTextAndProgress(const wchar_t* text, const wchar_t* detailText, int percent) = 0;
    // Disables the owner window while the wait lasts (enabled again at the end).
    virtual void DisableOwner() = 0;
    // Whether Cancel was pressed, while the window is up.
    virtual bool IsCancelled() = 0;
    virtual int ReservedQuery() = 0;
    // The address of a byte that turns 1 when Cancel is pressed.
    virtual uint8_t* GetCancelledFlag() = 0;
};

// The message-box service's wait-window factory. The service lives above
// this folder and installs its factory when it starts; while none is
// installed loads run without a wait window.
typedef IKvWaitMessage* (*KvCreateWaitMessageFn)(const wchar_t* message, int delayMs, const wchar_t* title,
                                                 bool cancellable, bool option1, bool option2,
                                                 IKvWaitMessageCallback* callback, bool option3,
                                                 const wchar_t* secondText);
void KvSetWaitMessageFactory(KvCreateWaitMessageFn factory);
KvCreateWaitMessageFn KvGetWaitMessageFactory();

// Observer of a transfer: asked IsCanceled after every block, told the
// fraction done (0..1).
class IFileLoaderProgressCallback
{
public:
    virtual bool IsCanceled() = 0;
    virtual void OnProgress(float fraction) = 0;

protected:
    ~IFileLoaderProgressCallback() = default;
};

// Content check of a load into memory; false stops the load.
class IFileLoaderDataCallback
{
public:
    virtual bool CheckData(KvBuffer& loaded, int userData) = 0;

protected:
    ~IFileLoaderDataCallback() = default;
};

class CFileLoader : public IKvWaitMessageCallback, public ICancelHelperCallback
{
public:
    enum
    {
        ModePlain = 0,
        ModeUniqueName = 1,
        ModeResume = 2,
        ModeIfModified = 3,
        ModeResumeKeep = 4
    };

    CFileLoader();
    // Virtual: loaders are kept and deleted through owning arrays of this type.
    virtual ~CFileLoader();

    // --- settings (kept across loads) ----------------------------------------
    // Null selects the loader's own record.
    bool SetCancelFlagPointer(CancelHelper* record);
    bool SetProgressCallback(IFileLoaderProgressCallback* callback);
    // 0 or less: no limit. With failWhenLarger a resource known to be larger
    // fails instead of being cut to the limit.
    bool SetMaximumSize(int64_t limit, bool failWhenLarger);
    bool SetDataCallback(int threshold, bool checkWhenComplete, const KvString& marker,
                         IFileLoaderDataCallback* callback, int userData);
    bool SetWaitMessage(bool show, int delayMs, bool cancellable, const KvString& title, bool titleOnly,
                        const KvString& message);
    // Off: a name with "://" fails at once.
    bool SetAllowInternet(bool allow);
    // Off: loads into memory read local files directly.
    bool SetUseReader(bool use);
    bool SetTimeout(int milliseconds);
    int GetTimeout() const { return m_timeout; }
    // What a load into memory without a maximum size may bring from the
    // network or a stream of unknown size: a larger resource (or an endless
    // one) fails there. A local file is read up to its size. 0 or less: no
    // limit.
    static const int64_t DefaultMemoryLimit = (int64_t)16 << 20;
    bool SetMemoryLimit(int64_t limit);
    int64_t GetMemoryLimit() const { return m_memoryLimit; }
    // A network transfer that brings fewer than minimumBytes within a window
    // of windowMs fails as stalled. Either value 0 or less: no such check.
    static const int64_t DefaultMinimumBytes = 1;
    static const int DefaultMinimumWindowMs = 30000;
    bool SetMinimumRate(int64_t minimumBytes, int windowMs);

    // Callers set this before a load; a load that finds the resource shorter
    // lowers it to the resource size.
    int64_t m_startOffset;

    // --- request (reset after every load) ------------------------------------
    // False, changing nothing, when the key or value could break the option
    // list ("|", CR or LF; header lines of "INFO_HEADERS" are checked one by one).
    bool SetOption(const wchar_t* key, const wchar_t* value);
    // Empty when missing.
    KvString GetOption(const wchar_t* key) const;
    const KvStringArray& GetOptions() const { return m_options; }
    // Replaces the whole request; no list and no body resets it. False when
    // the list holds an entry SetOption would refuse (the request is then reset).
    bool SetRequest(const KvStringArray* options, const void* body, int length, bool copy);
    // Without copy the caller keeps the bytes alive until the load has ended.
    bool SetPostData(const void* body, int length, bool copy);
    const void* GetPostData() const { return m_body; }
    int GetPostDataLength() const { return m_bodyLength; }
    // Empty lines and later duplicates (ignoring case) are dropped.
    bool SetHeaders(const KvStringArray& lines, bool addGzip);
    bool AddHeader(const wchar_t* name, const wchar_t* value);
    bool SetPostJSON(const KvString& text);
    bool SetPostXMLText(const KvString& text);
    bool SetPut(const void* body, int length);
    // The buffer must outlive the load.
    bool SetPutBuffer(const KvBuffer& buffer);
    // The map's names and values as request options; still a GET.
    bool SetOptionsFromParameters(const CURLParameterMap& parameters);
    // Without copy the form must outlive the load.
    bool SetPostForm(CFormData& form, bool terminate, bool copy);
    // The map's parameters as a URL-encoded form POST.
    bool SetPostFormParameters(const CURLParameterMap& parameters);
    bool SetPostParameters(const CURLParameterMap& parameters) { return SetPostFormParameters(parameters); }

    // --- after a load --------------------------------------------------------
    // The value of the first header line of the last response that starts
    // with the name and a colon; empty when there is none.
    KvString GetResponseHeader(const wchar_t* name) const;
    const KvString& GetResponseHeaders() const { return m_responseHeaders; }
    const KvString& GetResponseLocation() const { return m_responseLocation; }
    const KvString& GetStatusCode() const { return m_statusCode; }
    // Of the last load to a file: the error number of the write to disk
    // that failed it (ENOSPC, EACCES, EROFS, ...); 0 when the disk was not
    // the problem.
    int GetWriteError() const { return m_writeError; }
    // Why the last load's transfer broke off before the server answered or
    // while it sent ("host not found", "TLS", "refused", "time-out",
    // "network"); empty when it did not, or the server refused with a status.
    const KvString& GetTransferError() const { return m_transferError; }

    // --- loads ---------------------------------------------------------------
    bool LoadToBuffer(const KvFilename& name, KvBuffer& buffer);
    bool LoadToString(const KvFilename& name, KvString& output, int encoding = 0, int flags = 0);
    bool LoadHTML(const KvFilename& name, CHTMLTree& tree, int encoding = 0);
    bool LoadJSON(const KvFilename& name, CParseJSON& tree, int encoding = 0);
    bool LoadXML(const KvFilename& name, KvXMLDocument& document, int encoding = 0);
    // Modes above. A plain load writes a new file beside the destination and
    // puts it in place only when complete, so a failed load leaves an
    // existing destination as it was. With a maximum size, a larger resource
    // fails (a file is never cut). A resume continues only a partial file
    // that is still a part of the resource (its size, and the reply's
    // validator kept with it, asked again) and starts over otherwise; it
    // never writes through a link. Left-over siblings of the destination
    // older than a day are removed. On failure destination becomes empty.
    bool LoadToFile(const KvFilename& name, KvFilename& destination, int mode = ModePlain);
    // Empty on failure.
    KvFilename LoadToTemporaryFile(const KvFilename& name, const wchar_t* extension);

    // The core of every load. writer: the destination's writer (owned by the
    // caller); localName: its file, for the not-modified size test.
    bool Load(const KvFilename& name, KvBuffer* buffer, IKvReader* writer, const KvFilename& localName,
              bool& create, double date);

    // Sets or clears the cancel request; any thread. Closes a reader that is
    // blocked in a transfer. Always true.
    bool Cancel(bool cancel);
    // Whether the cancel record in use is set.
    bool IsCancelled() const;
    bool IsBusy() const { return m_busy; }

    void OnWaitMessageCancel() override;
    void OnCancelHelper(bool canceled) override;

protected:
    bool ReadThroughReader(const KvFilename& name, KvBuffer* buffer, IKvReader* writer, const KvFilename& localName,
                           bool& create, IKvWaitMessage* wait, double date);
    bool ReadLocalFile(const KvString& path, KvBuffer& buffer);

private:
    CFileLoader(const CFileLoader&) = delete;
    CFileLoader& operator=(const CFileLoader&) = delete;

    // The request as set, for a second load of the same request.
    struct SavedRequest
    {
        KvStringArray options;
        KvBuffer body;
    };

    void ResetRequest();
    void SaveRequest(SavedRequest& saved) const;
    void RestoreRequest(const SavedRequest& saved);
    int FindOptionKey(const wchar_t* key) const;
    // Options handed to a reader; with identity the headers ask for no gzip.
    static KvString JoinReaderOptions(const KvStringArray& options, bool identity);
    // False for a 206 reply that cannot be used for the range asked.
    bool AcceptPartialReply(const KvContentRange& range, int64_t rangeStart, bool encoded);

    // The steps of ReadThroughReader, in their order, over the state of the
    // one load (CFileLoaderTransfer.cpp). Each false ends the load as failed.
    struct ReaderLoad;
    // Makes the reader, hands it the request and opens it.
    bool OpenReader(const KvFilename& name, ReaderLoad& load);
    // A conditional load whose local copy is as new as the resource: the
    // status becomes "304" and nothing is read.
    bool IsNotModifiedSince(const KvFilename& localName, double date, ReaderLoad& load);
    // True when the reply's status decides the load before any body (a
    // resume with nothing left, or a part that does not fit); result then
    // holds its outcome.
    bool ReplyDecidesLoad(ReaderLoad& load, bool& result);
    // Opens the destination, or starts it over when a resume got the whole
    // resource, and gives it the resume validator.
    bool PrepareDestination(ReaderLoad& load, bool mustCreate, bool& create);
    // The start offset, the block size and how far to read.
    bool PlanReads(const KvFilename& name, ReaderLoad& load);
    // Reads the body into the buffer or the writer; true when it is whole.
    bool ReadBody(ReaderLoad& load, IKvWaitMessage* wait);
    // One block; false when it could not be kept (no memory, a failed write).
    bool ReadBlock(ReaderLoad& load, int64_t wanted, int& got, bool& readFailed);
    void ShowWaitProgress(const ReaderLoad& load, IKvWaitMessage* wait);
    // Tells the progress callback, and takes its cancel request.
    void ReportProgress(ReaderLoad& load);
    // The data callback and marker, once enough has come; true to stop.
    bool DataCheckStops(ReaderLoad& load);
    // Closes the destination and judges the load: a resumed part that ends
    // short, a failed write or a cancel fail it; encoded bytes are decoded.
    bool FinishLoad(ReaderLoad& load, bool ok, const KvFilename& localName);
    // Modes 2 and 4 of LoadToFile.
    bool ResumeToFile(const KvFilename& name, KvFilename& destination, const KvString& path, int mode);
    // The resource's size as a HEAD request with this loader's time-out,
    // headers and options reports it (a local file's size); -1 when unknown.
    int64_t QueryResourceSize(const KvFilename& name);
    void SetCancelFlag(bool value);
    void DeleteReader();
    bool DecodeGzip(KvBuffer* buffer, IKvReader* writer, const KvFilename& localName);

    CancelHelper m_ownCancel;
    CancelHelper* m_cancel;
    IFileLoaderProgressCallback* m_progress;
    int64_t m_maximumSize;
    bool m_failWhenLarger;

    IFileLoaderDataCallback* m_dataCallback;
    int m_dataUserData;
    int m_dataThreshold;
    bool m_checkWhenComplete;
    KvString m_dataMarker;

    bool m_waitShow;
    int m_waitDelay;
    bool m_waitCancellable;
    bool m_waitTitleOnly;
    KvString m_waitTitle;
    KvString m_waitMessage;

    bool m_allowInternet;
    bool m_useReader;

    KvStringArray m_options;
    const void* m_body;
    int m_bodyLength;
    KvBuffer m_ownBody;
    int m_timeout;
    int64_t m_memoryLimit;
    int64_t m_minimumBytes;
    int m_minimumWindowMs;

    // Of the resume in progress: the resource's size from the size check
    // (-1 unknown; reset after every load), and set by a load whose reply
    // cannot continue the file although a load from the start could.
    int64_t m_knownSize;
    bool m_restartNeeded;
    int m_writeError;

    KvString m_responseLocation;
    KvString m_responseHeaders;
    KvString m_statusCode;
    KvString m_transferError;

    mutable KvMutex m_lock;
    IKvReader* m_reader;
    bool m_busy;
};

// Puts the loader behind KvBuffer::LoadFile and KvString::LoadFromFile (and
// so KvXMLDocument::LoadFile). The tool library and the program call it once
// at start.
void KvInstallFileLoaderSeams();
