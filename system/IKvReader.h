// Byte-stream reader of the outside reader library (libKvReader): every file
// and network transfer goes through it. The slot order is a binary contract
// with that library: never reorder, insert or remove operations.
#pragma once

#include <cstdint>

class IKvReader
{
public:
    // Readers cross the library boundary and are deleted through this.
    virtual ~IKvReader() {}

    // Reserved by the reader library; callers do not use it.
    virtual int GetReaderKind() = 0;

    // Creates the local file empty, ready to be written from its start.
    virtual bool OpenForWrite() = 0;
    // Opens for reading; for a URL this performs the request set up before.
    virtual bool Open() = 0;
    // Ends the transfer; may be called from another thread while Open or Read blocks.
    virtual void Close() = 0;
    // Bytes read; fewer than asked only at the end of the data (or, for a
    // network reader given the property "PARTIAL_READ_MS", once that many
    // milliseconds have passed with some bytes in hand), 0 or less when none.
    virtual int Read(void* buffer, int count) = 0;
    // Bytes written at the current position.
    virtual int Write(const void* buffer, int count) = 0;
    // Negative when the size is unknown.
    virtual int64_t GetSize() = 0;
    // GetSize when it is not negative, else 0.
    virtual int64_t GetSizeOrZero() = 0;
    virtual int64_t Tell() = 0;
    // origin 0 start, 1 current, 2 end; returns the new position.
    virtual int64_t Seek(int64_t offset, int origin) = 0;
    // Ends the stream at the current position.
    virtual bool SetEndOfFile() = 0;
    // True for network readers.
    virtual bool IsRemote() = 0;
    // True when the reader may be closed now.
    virtual bool CanClose() = 0;
    virtual bool IsOpen() = 0;
    // A text block from the tool library's allocator (null when not known);
    // the caller copies it and frees it with SysFreeString.
    virtual wchar_t* GetProperty(const wchar_t* name) = 0;
    virtual void SetTimeout(int milliseconds) = 0;
    // Request body; the caller keeps it alive until the transfer ends.
    virtual void SetPostData(const void* data, int length) = 0;
    // Names and values alternately, joined by "|".
    virtual void SetProperties(const wchar_t* text) = 0;
    virtual void SetProperty(const wchar_t* name, const wchar_t* value) = 0;
    // Asked when a cancel arrives; false makes the loader close the reader.
    virtual bool KeepOpenOnCancel() = 0;

    // Older name of OpenForWrite used by the plug-ins.
    bool OpenForWriting() { return OpenForWrite(); }

protected:
    IKvReader() = default;
    IKvReader(const IKvReader&) = default;
    IKvReader& operator=(const IKvReader&) = default;
};

// The reader library's factory exports, looked up by name.
extern "C" {
typedef IKvReader* (*KvCreateReaderProc)(const wchar_t* path);
typedef IKvReader* (*KvCreateBufferedInternetReaderProc)(const wchar_t* path, int flags);
typedef IKvReader* (*KvCreateBufferedReaderProc)(IKvReader* inner);
}
