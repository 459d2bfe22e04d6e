// Handle of one shared library opened with dlopen.
#pragma once

class KvLibrary
{
public:
    enum
    {
        KV_LOAD_DEEPBIND = 0, // lazy binding, the library's own symbols first
        KV_LOAD_LAZY = 1,     // lazy binding only
        // Added to either: the library stays mapped after its last unload,
        // for modules whose objects or threads may outlive the handle.
        KV_LOAD_KEEP = 2,
        // Added by a load only to register or examine a library: nothing, so
        // it is unmapped again, except in sanitizer builds (see CMakeLists).
#ifdef KV_SANITIZER_KEEPS_LIBRARIES
        KV_LOAD_EXAMINE = KV_LOAD_KEEP
#else
        KV_LOAD_EXAMINE = 0
#endif
    };

    KvLibrary();
    // Unloads the library (Detach first).
    ~KvLibrary();

    // Unloads what the handle held, then opens path (with KV_LOAD_LAZY: lazy;
    // else lazy with deep binding, unless the build defines KV_NO_DEEPBIND;
    // with KV_LOAD_KEEP never unmapped again).
    // On failure the loader's error text is logged and the handle stays empty.
    // When loaded, calls the library's "Attach" export (if any) with the next
    // attach serial of the process. Returns whether the handle is set.
    bool Load(const wchar_t* path, int mode = KV_LOAD_DEEPBIND);

    // Calls the "Detach" export (if any), closes the library and empties the
    // handle. Returns the dlclose result, 0 when nothing was loaded.
    int Unload();

    bool IsLoaded() const { return m_handle != nullptr; }
    void* GetHandle() const { return m_handle; }
    // The attach serial passed to "Attach" by the last Load, 0 when none.
    int GetAttachSerial() const { return m_attachSerial; }

    // The entry point of that name; null when not loaded or missing.
    void* GetProcAddress(const wchar_t* name) const;
    void* GetProcAddress(const char* name) const;

private:
    KvLibrary(const KvLibrary&) = delete;
    KvLibrary& operator=(const KvLibrary&) = delete;

    void* m_handle;
    int m_attachSerial;
};
