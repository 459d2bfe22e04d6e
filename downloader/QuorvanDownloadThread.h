// The worker of one track of a store order: downloads it on its own thread
// (resuming what is on disk), converts it to the purchased format, gives it
// its tags and the signed UITS payload, moves it into the download folder
// and marks the download done, which may report the order complete. Its
// reports reach the owner on the UI thread as main-thread messages, handled
// there by the same object.
#pragma once

#include "downloader/CQuorvane.h"
#include "downloader/QuorvanDownloadPaths.h"

#include "core/KvString.h"
#include "web/CFileLoaderThread.h"

class IDownloadThreadOwner;
class IKvPlayerTag;
class QuorvanDownloadClaim;
class KvFilename;
class CLogScope;

class QuorvanDownloadThread : public CFileLoaderThreadBase, public IFileLoaderProgressCallback
{
public:
    enum
    {
        TransferTimeoutMs = 900000,
        // Main-thread messages: (StateChanged, 0); (Ended, 1 success or 0 failure).
        MessageEnded = 1,
        MessageStateChanged = 2
    };

    // On the UI thread; not started. Learns the extension of the conversion
    // encoder from the encoder plug-in host.
    QuorvanDownloadThread(IDownloadThreadOwner* owner, CQuorvane* client, int downloadId);
    // Cancels the transfer, sets the stop flag (a conversion ends at its next
    // progress report) and waits for the body however long it takes.
    ~QuorvanDownloadThread() override;

    int GetDownloadId() const { return m_downloadId; }
    // Copies taken under the thread's lock; the worker changes them.
    KvString GetStatusText();
    float GetDownloadFraction();
    float GetConversionFraction();
    KvString GetOutputExtension();
    KvString GetEncoderName();
    // The final name once the body has built it; empty before.
    KvString GetFinalPath();
    // Why the last run failed, in the words a row shows beside "Failed"
    // ("disk full", "folder not writable", ...); empty unless it failed.
    KvString GetFailureReason();

    // The encoder name of a "convert" text ("flac", "alac", "aiff", "wav",
    // any case); empty for anything else.
    static KvString EncoderNameForConvert(const KvString& convert);

    // The loader's observer.
    bool IsCanceled() override;
    void OnProgress(float fraction) override;

    // The encoder's progress report: a non-null message answers 0 and
    // changes nothing; otherwise the conversion fraction becomes percent/100
    // and the answer is whether the conversion may go on.
    static bool OnConvertProgress(const wchar_t* message, int percent, void* context);

    // The tag copy of a conversion: the copied fields the source answers
    // with a value, the payload when there is one, the cover (its exported
    // file deleted when the source called it temporary), then the save of
    // the output's tags; whether everything asked for was written (true
    // when there was nothing to write).
    static bool CopyTags(IKvPlayerTag& from, IKvPlayerTag& to, const KvString& payload);

protected:
    int Run() override;
    int OnMainThreadMessage(KvWParam type, KvLParam argument) override;

    // The conversion step: produced receives the file to move into place.
    bool Convert(const CQuorvane::CDownload& record, bool convert, const KvString& temporaryDownload,
                 const KvString& conversionOutput, KvString& produced);
    // The signed payload for the file, empty without metadata, a key or the
    // file's media hash.
    KvString BuildUITSPayload(const KvFilename& file, const CQuorvane::CDownload& record);
    // Whether the file the conversion step produced may count as the
    // purchase: a regular file (never a link) inside the download folder
    // that, for a supported format or a conversion, opens with the input
    // plug-in of its type. False with the reason otherwise.
    bool IsPurchase(const CQuorvane::CDownload& record, bool converted, const KvString& produced,
                    const KvString& folder, KvString& problem);
    // Whether a file already at a final name is this purchase: the file
    // this download itself filed there, or one whose UITS payload is the
    // one this track would get now (its metadata, the hash of the audio
    // the file holds, this program's signature). Anything else is somebody
    // else's file, whatever its name.
    bool IsDeliveredPurchase(const CQuorvane::CDownload& record, const KvString& path);

private:
    enum NameChoice
    {
        NamesClaimed,   // free names, held by the claim
        NamesDelivered, // the purchase is already at these names
        NamesFailed
    };
    // The names this download writes: the ones it took in an earlier run,
    // else the plain names or the first numbered ones that no other
    // purchase's file has and no other worker holds; names held by a
    // worker of the same purchase (holder: what this one's claim says) are
    // waited for.
    NameChoice ChooseNames(const CQuorvane::CDownload& record, const KvString& holder, QuorvanDownloadPaths& paths,
                           QuorvanDownloadClaim& claim, CLogScope& scope);
    // Transfer, conversion and the move into place under claimed names.
    bool Deliver(const CQuorvane::CDownload& record, const QuorvanDownloadPaths& paths, CLogScope& scope);
    // Logs a file-system error of a step with its text; a full disk or an
    // unwritable folder becomes the run's failure reason.
    void FailForDisk(int error, const wchar_t* step, const KvString& path, CLogScope& scope);
    // A save of tags or payload into file failed: the reason is the disk's
    // state when it explains it, else the given one.
    void FailForSave(const wchar_t* reason, const KvString& file, CLogScope& scope);
    bool Transfer(const CQuorvane::CDownload& record, const KvString& temporaryDownload, CLogScope& scope);
    // Logs why the loader failed and keeps the reason a row shows: the
    // network, the store's refusal, or a file larger than the store said.
    void NoteLoadFailure(CLogScope& scope, int64_t expected);
    bool ConvertWithPlayer(const CQuorvane::CDownload& record, const KvString& temporaryDownload,
                           const KvString& conversionOutput, KvString& produced, CLogScope& scope);
    void SetStatus(const wchar_t* text);
    // Keeps the first reason of a run: a later step's failure is a consequence.
    void SetFailureReason(const wchar_t* reason);

    IDownloadThreadOwner* m_owner; // not owned
    CQuorvane* m_client;           // not owned
    const int m_downloadId;
    float m_downloadFraction;
    float m_conversionFraction;
    KvString m_statusText;
    KvString m_encoderName;
    KvString m_outputExtension;
    KvString m_finalPath;
    KvString m_failureReason;
};
