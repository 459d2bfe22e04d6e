// The writer of the loader's file loads. A fresh file goes to an exclusive
// sibling ".<name>.<random>.part" beside the destination, which takes the
// destination's place only when complete; a resumed file is continued where
// it is. Nothing here follows a link where it creates or appends.
#pragma once

#include "core/KvString.h"
#include "system/IKvReader.h"

#include <cstdint>

class CLoaderFileWriter : public IKvReader
{
public:
    enum Kind
    {
        FreshBeside,   // a new sibling file, renamed over the destination by Commit
        CreateInPlace, // the destination itself, created exclusively
        ExistingFile   // the destination as it is, opened by Open
    };

    // Siblings older than this are left-overs of loads that never ended.
    static const int64_t StaleSiblingSeconds = 24 * 3600;

    CLoaderFileWriter(const KvString& destination, Kind kind, bool noReplace);
    ~CLoaderFileWriter() override;

    // Removes the destination's stale siblings (not the destination itself).
    static void RemoveStaleSiblings(const KvString& destination);

    int GetReaderKind() override { return 1; }
    bool OpenForWrite() override;
    // Opens an existing destination for appending; a link fails.
    bool Open() override;
    void Close() override;
    int Read(void*, int) override { return -1; }
    int Write(const void* buffer, int count) override;
    int64_t GetSize() override;
    int64_t GetSizeOrZero() override;
    int64_t Tell() override;
    int64_t Seek(int64_t offset, int origin) override;
    bool SetEndOfFile() override;
    bool IsRemote() override { return false; }
    bool CanClose() override { return true; }
    bool IsOpen() override { return m_fd >= 0; }
    wchar_t* GetProperty(const wchar_t*) override { return nullptr; }
    void SetTimeout(int) override {}
    void SetPostData(const void*, int) override {}
    void SetProperties(const wchar_t*) override {}
    void SetProperty(const wchar_t*, const wchar_t*) override {}
    bool KeepOpenOnCancel() override { return false; }

    // A reply that starts over: the new bytes go to a sibling file, so the
    // bytes on disk stay until the new copy is complete.
    bool RestartFromZero();
    // Before OpenForWrite: write to a sibling instead of the destination
    // (bytes that must never be continued by a later resume).
    void UseSibling();
    // For a file that a later resume may continue: records the validator of
    // the reply its bytes start with. Siblings need none.
    void SetValidator(const KvString& validator);
    // The validator recorded on the open destination.
    KvString GetValidator() const;

    // Made for a resume: its requests ask for the bytes as they are stored.
    bool IsForResume() const { return m_forResume; }
    // The last Open failed because the destination is a link.
    bool IsLink() const { return m_isLink; }
    // The file the bytes went to.
    KvString GetCurrentPath() const { return m_kind == FreshBeside ? m_temporary : m_destination; }
    bool NeedsCommit() const { return m_kind == FreshBeside; }
    bool HasFailed() const { return m_failed; }
    // The error number of the first create, write, close or commit that
    // failed (ENOSPC, EACCES, EROFS, ...); 0 when none did.
    int GetError() const { return m_error; }
    bool CreatedDestination() const { return m_created; }
    const KvString& GetDestination() const { return m_destination; }

    // Puts a complete sibling file in the destination's place. With
    // noReplace an existing destination is never replaced: the destination
    // name then moves on to a free "(n)" name.
    bool Commit();
    // Removes a sibling file that did not take the place.
    void Discard();

private:
    CLoaderFileWriter(const CLoaderFileWriter&) = delete;
    CLoaderFileWriter& operator=(const CLoaderFileWriter&) = delete;

    void MakeFolder();
    bool CreateSibling();
    // Keeps errno as the writer's error unless an earlier one is kept.
    void NoteError();

    KvString m_destination;
    KvString m_temporary;
    Kind m_kind;
    bool m_noReplace;
    bool m_forResume;
    int m_fd = -1;
    bool m_failed = false;
    int m_error = 0;
    bool m_created = false;
    bool m_isLink = false;
};
