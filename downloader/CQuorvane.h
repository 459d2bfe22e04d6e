// The client of the store's web service: credentials and account hash, the
// web-service address, the customer's open orders with their tracks, and the
// report of a finished order. Every order request travels through the client
// itself (it is the loader); completion reports use a loader of their own
// without a wait window, so that worker threads never open a window.
#pragma once

#include "core/KvArray.h"
#include "core/KvString.h"
#include "core/KvThread.h"
#include "web/CFileLoader.h"

#include <thread>

class IStorePrompt;
class IStoreAccountOptions;
class KvXMLDocument;

class CQuorvane : public CFileLoader
{
public:
    class COrder;

    // One track file of an order.
    class CDownload
    {
    public:
        CDownload(int id, COrder* order);

        int m_id;
        COrder* m_order;       // not owned
        int m_status;          // 0 while read, 1 supported format, 2 unsupported
        KvString m_path;       // source URL (http or https only; else empty)
        KvString m_fileName;   // base of the final file name, as the store sent it
        int64_t m_size;        // -1 until read
        bool m_done;
        bool m_failed;
        KvString m_genre;
        KvString m_artist;
        KvString m_albumTitle;
        KvString m_trackTitle;
        KvString m_year;
        int m_duration;        // whole seconds
        KvString m_artwork;
        KvString m_samplingFrequency; // empty for unsupported formats
        KvString m_format;     // format of the file on the server
        KvString m_convert;    // format the customer bought
        KvString m_uitsMetadata;
        int m_trackNumber;
        int m_discNumber;
        // The final name a worker took for this download (numbered when
        // another purchase has the plain one); a later run keeps it, and
        // with it its temporary file. Empty until a worker ran.
        KvString m_filePath;
    };

    // One purchase.
    class COrder
    {
    public:
        COrder(CQuorvane* client, int orderId);

        CQuorvane* m_client;   // not owned
        int m_orderId;
        KvOwnedPtrArray<CDownload> m_downloads;
        bool m_complete;
        // A completion report for the order is on its way.
        bool m_reporting;
    };

    enum
    {
        RequestTimeoutMs = 900000,
        WaitWindowDelayMs = 2000,
        // A completion is a short request; a stalled store must not hold a
        // worker (or the check that retries it) for long.
        CompletionTimeoutMs = 60000
    };

    // What the store may send: its XML replies are small, a completion reply
    // is a few bytes, and a track file the size the store gave for it with
    // a small margin. More fails the load.
    static constexpr int64_t OrderReplyLimit = (int64_t)4 << 20;
    static constexpr int64_t CompletionReplyLimit = (int64_t)64 << 10;
    // -1 (no limit) while the store gave no size.
    static int64_t TrackSizeLimit(int64_t announcedSize);
    // Sets that limit as the loader's maximum for a track download.
    static void SetTrackSizeLimit(CFileLoader& loader, int64_t announcedSize);

    CQuorvane();
    ~CQuorvane();

    // The credentials prompt; null (the default) means none can be shown,
    // which counts as a cancelled prompt. Not owned.
    void SetPrompt(IStorePrompt* prompt);

    void SetCredentials(const KvString& userName, const KvString& password);
    static KvString ComputeAccountHash(const KvString& userName, const KvString& password);
    KvString GetUserName() const;
    KvString GetPassword() const;
    KvString GetAccountHash() const;

    // Asks for the credentials when force is set or one of user name,
    // password and account hash is empty. The prompt opens only on the
    // thread that made the client. True when all three are set afterwards.
    bool EnsureCredentials(bool force, bool clearHashOnCancel, const KvString& note);

    // The web-service base URL, settled on first use (default, or the
    // override file of the install folder).
    KvString GetWebServiceURL();
    bool GetCloseOrders();

    // "openOrders.php": adds the new orders with their tracks. False with the
    // store's error text (possibly empty) for a refused log-in, false with
    // the text unchanged when the request failed.
    bool RetrieveOrders(KvString& errorText);
    // "stream_xml.php" for one order (replaces its downloads).
    bool RetrieveOrderTracks(COrder* order);

    // What an "openOrders.php" reply says: the ids of the orders it names
    // (above 0, in order); else whether it says there are none ("noorder");
    // else the store's error text.
    struct COrderList
    {
        KvNumberArray<int> ids;
        bool none = false;
        KvString errorText;
    };
    static void ReadOrderList(const KvXMLDocument& reply, COrderList& list);
    // Adds the tracks of a "stream_xml.php" reply to the order's downloads;
    // false when the reply holds no order detail.
    bool ReadOrderTracks(const KvXMLDocument& reply, COrder* order);
    // "orderComplete.php"; any thread. Fails without credentials (no prompt)
    // and for order id 0; true without a request when reporting is off.
    bool CompleteOrder(int orderId);

    // One check for new downloads: the ids of the downloads to start; with
    // retryFailed also those of known orders that failed before. A store
    // that cannot be reached is no refused log-in: the dialog that follows
    // keeps the password, and its cancel keeps the account.
    bool GetNewDownloads(KvNumberArray<int>& ids, bool retryFailed = true);
    // Why the last order list could not be had from the store ("refused",
    // "TLS", ...); empty when the store answered.
    KvString GetUnreachableReason() const;

    using CFileLoader::Cancel;
    // Stops an order request in progress.
    void Cancel();
    void ClearOrders();

    // Records are addressed by id outside the client; the pointers stay
    // valid until ClearOrders or the client's end (both on the UI thread).
    CDownload* FindDownload(int downloadId);
    COrder* FindOrder(int orderId);
    // A worker's result for one download; reports the order once every
    // download of it is done.
    void MarkDownload(int downloadId, bool failed);

    int GetOrderCount() const;
    // The lock that guards the order records; hold it while reading fields
    // that workers change (done, failed, complete).
    KvMutex& GetRecordLock() const { return m_recordLock; }

    // Download sources must be http or https URLs.
    static bool IsAllowedSourceURL(const wchar_t* url);

private:
    CQuorvane(const CQuorvane&) = delete;
    CQuorvane& operator=(const CQuorvane&) = delete;

    bool ReadCredentials(KvString& userName, KvString& password, KvString& hash) const;
    // The credentials prompt with the note; keepPassword fills in the
    // password held. Its result (1 OK), 0 when no prompt can be shown.
    int AskCredentials(const KvString& note, bool keepPassword);
    CDownload* FindDownloadLocked(int downloadId);
    COrder* FindOrderLocked(int orderId);
    bool AllDownloadsDone(const COrder& order) const;
    // Reports the order when it is open, not being reported and all its
    // downloads are done. Without wait a report already running elsewhere
    // makes it give up (it is retried at the next check).
    void ReportOrderIfDone(int orderId, bool wait);
    bool SendCompletion(int orderId, bool wait);
    void SetOrderRequest();

    KvString m_baseURL;
    bool m_closeOrders;
    KvString m_userName;
    KvString m_password;
    KvString m_accountHash;
    int m_nextDownloadId;
    KvOwnedPtrArray<COrder> m_orders;
    KvString m_unreachable;

    IStorePrompt* m_prompt;
    std::thread::id m_uiThread;
    // Guards the records, the credentials and the base URL.
    mutable KvMutex m_recordLock;
    // One completion at a time through the completion loader.
    KvMutex m_completionLock;
    CFileLoader m_completionLoader;
};

// Copies the client's credentials into the options and saves them when
// either differs (case-sensitively); true when something changed.
bool StoreCredentialsInOptions(IStoreAccountOptions& options, CQuorvane& client);
