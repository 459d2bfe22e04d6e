// Named shared memory (POSIX shm_open + mmap): a block of bytes that every
// module of a process, or another process of the same user, finds by name.
#pragma once

#include <cstddef>
#include <cstdint>

class KvFilename;


class CSharedMemoryFile
{
public:
    enum OpenMode
    {
        CreateNew = 0,    // fails when the name exists
        OpenExisting = 1, // fails when the name is missing
        OpenAlways = 2    // creates when missing
    };

    enum Flags
    {
        RemoveOnClose = 1 // the creator removes the name when it closes
    };

    CSharedMemoryFile();
    // create: open always (else open an existing block only); size: bytes (an
    // existing block must hold at least that many; 0 takes its size); flags:
    // the Flags above.
    CSharedMemoryFile(const wchar_t* name, bool create, int size, int flags);
    // The same for the path text of a file name.
    CSharedMemoryFile(const KvFilename& name, bool create, int size, int flags);
    virtual ~CSharedMemoryFile();

    bool Open(const wchar_t* name, OpenMode mode, size_t size, int flags);
    // Unmaps; the creator with RemoveOnClose also removes the name.
    void Close();
    // Removes the name now (the mapping stays valid until Close).
    bool Remove();

    bool IsOpen() const { return m_data != nullptr; }
    void* GetData() const { return m_data; }
    size_t GetSize() const { return m_size; }
    bool IsCreator() const { return m_creator; }
    // errno of the last failed Open (0 after a success).
    int GetLastError() const { return m_error; }

    // The object name shm_open uses for a text name: "/" and the UTF-8 name
    // with every "/" made "_" (a leading "/" is dropped first).
    static bool MakeObjectName(const wchar_t* name, char* out, size_t outSize);
    static bool Exists(const wchar_t* name);
    static bool Unlink(const wchar_t* name);

private:
    CSharedMemoryFile(const CSharedMemoryFile&) = delete;
    CSharedMemoryFile& operator=(const CSharedMemoryFile&) = delete;

    void* m_data;
    size_t m_size;
    bool m_creator;
    int m_flags;
    int m_error;
    char m_objectName[256];
};
