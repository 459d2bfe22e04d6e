// One MP4 or M4A file: its stream, the tree of its top-level boxes and the
// boxes validation finds among them. Every public operation catches the
// library's Exception at its own boundary: the message becomes the error
// text and the answer is false (or 0). The calling order is: construct,
// Open or Attach, ReadTopLevelAtoms, Validate, then the questions, then
// Close or destruction. One thread at a time.
#pragma once

#include "core/KvArray.h"
#include "core/KvString.h"
#include "mp4/CGeneralReader.h"
#include "mp4/MP4Exception.h"
#include "system/KvFilename.h"

#include <cstdint>
#include <cstdio>
#include <memory>

class CAtom;
class CFTYPAtom;
class CMDATAtom;
class CMOOVAtom;
class CUUIDAtom;
class IKvReader;
class KvPropertyMap;

class CMP4File
{
public:
    // overlapCheck: validation also has the movie box check that audio
    // and video samples do not overlap in the file.
    explicit CMP4File(bool overlapCheck = false);
    // Close first, then the tree and the stream.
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
    // Releases the stream's reader (finishing its writes). Always true.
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

private:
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
    KvString m_errorText;
    uint64_t m_fileSize;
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
