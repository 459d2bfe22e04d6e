// One MP4 or M4A file: its stream, the tree of its top-level boxes and the
// boxes validation finds among them. Every public operation catches the
// library's Exception at its own boundary: the message becomes the error
// text and the answer is false (or 0). The calling order is: construct,
// Open or Attach, ReadTopLevelAtoms, Validate, then the questions, then
// Close or destruction. One thread at a time.
#pragma once

#include "core/KvArray.h"
#include "core/KvMap.h"
#include "core/KvString.h"
#include "mp4/CGeneralReader.h"
#include "mp4/MP4Exception.h"
#include "system/KvFilename.h"

#include <cstdint>
#include <cstdio>
#include <memory>

class CAtom;
class CContainerAtom;
class CFTYPAtom;
class CILSTAtom;
class CMDATAtom;
class CMDHDAtom;
class CMOOVAtom;
class CMVHDAtom;
class CChunkOffsetAtomBase;
class CSTSCAtom;
class CSTSDAtom;
class CSTSZAtom;
class CSTTSAtom;
class CTKHDAtom;
class CUUIDAtom;
class IKvReader;
class KvPropertyMap;
struct CALACCookie;

#pragma pack(push, 1)
// The PCM format a new file is made from, laid out like the body of a WAVE
// format chunk; only channels, rate and bits are read.
struct KvPCMFormatRecord
{
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
};
#pragma pack(pop)
static_assert(sizeof(KvPCMFormatRecord) == 16, "the format record is the 16 bytes of a WAVE format body");

class CMP4File
{
public:
    // overlapCheck: validation also has the movie box check that audio
    // and video samples do not overlap in the file.
    explicit CMP4File(bool overlapCheck = false);
    // Close first (which saves a modified file), then the tree and the stream.
    ~CMP4File();

    CMP4File(const CMP4File&) = delete;
    CMP4File& operator=(const CMP4File&) = delete;

    // Closes what is open and opens the file (a path or a file-name text)
    // for reading, or for writing; true when the stream has an open reader.
    bool Open(const wchar_t* fileName, bool forWriting = false);
    // Closes what is open and reads through a reader that is open already
    // (deleted with the stream when owning); true when it is open.
    bool Attach(IKvReader* reader, const wchar_t* fileName, bool owning);
    // Reads every top-level box from the start of the file. A file cut off
    // inside a box scans with true, the boxes before the cut kept and the
    // error text "Read past EOF". A second scan empties the list first.
    bool ReadTopLevelAtoms();
    // One "ftyp", one "moov", at least one "mdat", at most one UITS payload
    // box, and a movie box whose tracks link; false with the reason.
    bool Validate();
    // Saves a modified file (the result is the save's); otherwise releases
    // the stream's reader, finishing its writes, and answers true.
    bool Close();

    // The payload range of the first media-data box; false without one.
    bool GetMediaDataRange(uint64_t& start, uint64_t& end) const;
    const KvString& GetErrorText() const { return m_errorText; }
    // The dump of every top-level box.
    void Print(int detail, int indent, FILE* out);

    // Set by validation (null before, or when the file has none).
    CMOOVAtom* GetMovie() const { return m_movie; }
    CFTYPAtom* GetFileType() const { return m_fileType; }
    CUUIDAtom* GetUITSPayloadAtom() const { return m_uitsAtom; }
    const KvPointerArray<CMDATAtom>& GetMediaData() const { return m_mediaData; }
    int GetTopLevelCount() const { return m_atoms.GetCount(); }
    CAtom* GetTopLevelAtom(int index) const
    {
        return index >= 0 && index < m_atoms.GetCount() ? m_atoms[index] : nullptr;
    }
    const KvFilename& GetFileName() const { return m_fileName; }
    CGeneralReader& GetStream() { return m_stream; }

    // --- file information (CMP4FileInfo.cpp) ---------------------------------
    // The movie header's duration over its time scale; -1.0 without a movie
    // box or for a time scale of 0.
    double GetDurationSeconds() const;
    // Kilobits per second from all media data over the duration.
    uint32_t GetVideoBitrate();
    // The audio's average bit rate in kilobits per second when its decoder
    // configuration has one, else the media-data rate.
    uint32_t GetAudioBitrate();
    // The stream's size when the file was opened.
    uint64_t GetFileSize() const { return m_fileSize; }
    int GetTrackCount() const;
    // The current audio track's values; 0 without a movie box.
    uint32_t GetChannels();
    uint32_t GetBitsPerSample();
    uint32_t GetSampleRate();
    uint32_t GetCodecType();
    int GetAudioTrackCount() const;
    void SelectAudioTrack(int index);
    uint32_t GetAudioTrackCodecType(int index);
    // Writes the stream's description under its read-only property names;
    // false, writing nothing, unless the file has audio or video.
    bool GetFileInfo(KvPropertyMap& map);

    // --- tags (CMP4FileTags.cpp) ----------------------------------------------
    // The item list under moov/udta/meta and the user-data box that holds
    // it (or, without a list, the user-data box a list would go into). With
    // create the missing udta, meta with its "mdir" handler and ilst are
    // made. Null without a movie box.
    CILSTAtom* FindItemList(CContainerAtom** userData, bool create);
    // Every tag under its property name, the copyright of the user-data box
    // and the UITS payload included; false, the map unchanged, when the
    // file has none.
    bool GetTags(KvPropertyMap& map);
    // The value of the first freeform item "com.apple.iTunes" whose name is
    // the name, case counting.
    bool GetFreeformValue(const wchar_t* name, KvString& value);
    // The first cover picture, written to a temporary file for the caller.
    bool GetCoverArtFile(KvString& path);
    // Sets one property by name (compared without case): the item of the
    // name, the copyright, the UITS payload, the freeform items, with the
    // conversions of dates, genres, ratings and media kinds. The file is
    // marked modified when it changed; the disk changes on saving.
    bool SetProperty(const wchar_t* name, const wchar_t* value);
    // The item of the code from the value (removed for an empty value).
    // These three let the box code's exceptions through.
    bool SetItemValue(uint32_t code, const wchar_t* value);
    bool SetFreeformItem(const wchar_t* name, const wchar_t* value, bool markModified, bool create);
    // Drops the item list; meta, its handler and udta stay.
    bool RemoveAllTags();
    bool IsModified() const { return m_modified; }

    // --- saving and the UITS payload (CMP4FileSave.cpp) -------------------------
    // The UITS payload box; with create, a new one is appended after the
    // last top-level box when the file has none.
    CUUIDAtom* GetUITSAtom(bool create);
    // Writes the whole file anew beside it, checks the copy (every byte
    // written, the size laid out, a read-back that validates) and only then
    // lets it take the file's place; the copy is deleted on every failure.
    // A file that did not validate is not saved. Afterwards the object has
    // no reader.
    bool Save();
    // The passes of the save, each stopping at the first box that throws:
    // chunk offsets relative to their media data, the sizes (the file size
    // is their sum), the new places of the media data with the offsets made
    // absolute again, and the write of every box.
    bool MakeOffsetsRelative();
    bool CalculateSizes();
    bool LayOutAtoms();
    bool WriteAtoms(CGeneralReader& stream);

    // --- new Apple Lossless files (CMP4FileCreate.cpp) --------------------------
    // Saves what is open, then builds the tree of a one-track ALAC file in
    // memory and opens the target for writing; the frames go straight to it
    // from its first byte. False, the tree kept, when the target cannot be
    // opened.
    bool CreateALACFile(const wchar_t* fileName, const KvPCMFormatRecord& format);
    // One encoded frame of duration samples, in playing order; chunks of
    // five frames. Nothing for no bytes.
    void AddSample(const void* bytes, uint32_t count, uint32_t duration);
    // Closes the last chunk, sets the durations and the cookie (with the
    // average bit rate of totalBytes over the duration) and saves: the file
    // is written anew beside the target and replaces it. False when a frame
    // did not reach the target or the save failed.
    bool FinishALACFile(const CALACCookie& cookie, uint64_t totalBytes);

    // --- joining files (CMP4FileJoin.cpp) -----------------------------------
    // Copies of every top-level box of the other (validated) file are
    // appended, then this file validates. Their media data is still read
    // from the other file, which must stay open until this one is saved.
    void AdoptAtoms(CMP4File& other);
    // Merges the other file's file-type and movie boxes into this one's,
    // box by box; its free space and media data are skipped, any other
    // top-level box ends the merge. A failed merge leaves the tree partly
    // merged, and such a tree is not saved.
    void Append(CMP4File& other);

private:
    // The item code a property name stands for; 0 for none.
    uint32_t GetItemCode(const wchar_t* propertyName) const;
    // FindItemList without the guard.
    CILSTAtom* LocateItemList(CContainerAtom** userData, bool create);
    bool SetCopyright(const wchar_t* value);
    bool SetDate(const wchar_t* value);
    bool SetGenre(const wchar_t* value);
    bool SetMediaSubType(const wchar_t* value);
    // The save after its first checks.
    bool SaveThroughCopy();
    // Puts the tree back over the file on disk after a layout that was not
    // written: the chunk offsets and the media data's old places.
    // offsetsAbsolute: the layout's last step, which made them absolute for
    // the new places, had run.
    void RestoreLayout(const KvNumberArray<unsigned long long>& dataOffsets, bool offsetsAbsolute);
    void FillPropertyNames();
    // Builds the new file's tree and sets the new-file references.
    void BuildALACTree(const KvPCMFormatRecord& format);
    // The open chunk of a new file, closed with its frames.
    void CloseChunk();
    // The movie header and the media header take the media duration.
    void SetNewFileDurations();
    // Forgets the new file's boxes and chunk.
    void ForgetNewFile();
    // Forgets the boxes validation found.
    void ForgetReferences();
    // Runs f; an Exception's message (or "Unknown error") becomes the error
    // text and gives failed.
    template <class T, class F>
    T Guarded(T failed, F&& f);

    KvFilename m_fileName;
    bool m_overlapCheck;
    CGeneralReader m_stream;
    KvOwnedPtrArray<CAtom, false> m_atoms;
    // Not owned: boxes of m_atoms.
    CFTYPAtom* m_fileType;
    CMOOVAtom* m_movie;
    KvPointerArray<CMDATAtom> m_mediaData;
    CUUIDAtom* m_uitsAtom;
    // Not owned: the list of the tags, found or created on demand.
    CILSTAtom* m_itemList;
    KvString m_errorText;
    // Property names to item codes.
    KvNoCaseStringMap<unsigned int, unsigned int> m_propertyNames;
    bool m_modified;
    // True after a validation that succeeded: only such a tree is saved,
    // since its chunk offsets are tied to their media data.
    bool m_validated;
    uint64_t m_fileSize;

    // A new ALAC file being built (not owned: boxes of the tree; null when
    // no new file is open).
    CSTSDAtom* m_newSTSD;
    CSTTSAtom* m_newSTTS;
    CSTSCAtom* m_newSTSC;
    CSTSZAtom* m_newSTSZ;
    CChunkOffsetAtomBase* m_newSTCO;
    CMVHDAtom* m_newMVHD;
    CMDHDAtom* m_newMDHD;
    CTKHDAtom* m_newTKHD;
    CMDATAtom* m_newMDAT;
    // Where the open chunk starts in the target, its frames, and the
    // 1-based number it will have.
    uint64_t m_chunkStart;
    uint32_t m_chunkFrames;
    uint32_t m_nextChunk;
};

template <class T, class F>
T CMP4File::Guarded(T failed, F&& f)
{
    try
    {
        return f();
    }
    catch (Exception* e)
    {
        std::unique_ptr<Exception> owned(e);
        m_errorText = owned->GetMessage();
    }
    catch (...)
    {
        m_errorText = L"Unknown error";
    }
    return failed;
}
