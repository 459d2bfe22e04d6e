// A system library opened the first time a caller needs it, with the
// functions the caller takes from it by name.
//
// The codecs and the network transport are loaded this way: linked, they
// (and all that they pull in: libavcodec alone brings some sixty libraries)
// would be mapped at every start of every deliverable that carries them,
// though most starts never decode, encode or go online.
//
// A caller keeps one static KvLateLibrary per library and a table of
// function pointers that its resolve step fills:
//
//   static KvLateLibrary faad(KV_FAAD_SONAME);
//   static CFaadApi api;
//   if (!faad.Load([](KvLateLibrary& l) { return KV_LATE_RESOLVE(l, api, NeAACDecOpen) && ...; }))
//       ... report faad.GetError() ...
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

class KvLateLibrary
{
public:
    // soname: the name the dynamic loader looks for ("libfaad.so.2").
    explicit KvLateLibrary(const char* soname);

    KvLateLibrary(const KvLateLibrary&) = delete;
    KvLateLibrary& operator=(const KvLateLibrary&) = delete;

    // The first call opens the library and runs resolve, once, under a
    // lock; every later call answers what that one did. resolve answers
    // false when a function it needs is missing. A failure is final: a
    // library that is not installed does not appear while the process runs.
    // The library stays loaded until the process ends: codecs and the
    // transport keep state of their own.
    bool Load(const std::function<bool(KvLateLibrary&)>& resolve);

    // Inside resolve: points function at the library's export of that name;
    // false (with the reason kept for GetError) when there is none.
    template <class F>
    bool Resolve(F*& function, const char* name)
    {
        void* address = Find(name);
        function = reinterpret_cast<F*>(address);
        return address != nullptr;
    }

    // Why Load failed (the loader's own text); empty while it has not.
    std::string GetError() const;
    const char* GetName() const { return m_soname; }

private:
    void* Find(const char* name);

    enum State
    {
        NotTried,
        Loaded,
        Failed,
    };

    const char* const m_soname;
    mutable std::mutex m_lock;
    std::atomic<int> m_state{NotTried};
    void* m_handle = nullptr;
    std::string m_error;
};

// Resolves the member of api named after the library's function.
#define KV_LATE_RESOLVE(library, api, name) (library).Resolve((api).name, #name)
