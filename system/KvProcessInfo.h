// Per-process information shared by every module of the process (the program,
// the tool library and the plug-ins each carry their own copy of this code):
// a named shared-memory block "Tavrin Process v20 (<pid>)" holding the main
// thread, the attach counter, the main window and the install and data paths.
#pragma once

#include "core/KvString.h"
#include "core/KvThread.h"
#include "system/KvSharedMemory.h"

#include <cstddef>
#include <cstdint>

enum
{
    KV_PROCESS_BLOCK_VERSION = 20,
    KV_PROCESS_BLOCK_SIZE = 6208,
    KV_PROCESS_PATH_CHARS = 256 // longest path the block keeps
};

// Fixed layout: modules built at different times read the same bytes. Texts
// are 32-bit characters, zero-terminated.
struct KvProcessBlock
{
    uint32_t version;        // KV_PROCESS_BLOCK_VERSION
    uint32_t size;           // KV_PROCESS_BLOCK_SIZE
    int32_t processId;       // the creating process
    uint32_t ready;          // 1 once the creator filled the block
    uint64_t processStart;   // the process's start time (clock ticks since boot)
    uint64_t mainThreadId;   // pthread_t of the main thread, 0 while unknown
    int32_t attachSerial;    // last attach serial handed out
    int32_t pathSerial;      // raised whenever a path changes
    uint64_t mainWindow;     // native id of the application's main window
    uint32_t pathLock;       // spin lock over the path texts
    uint32_t reserved0[3];
    uint32_t installPath[KV_PROCESS_PATH_CHARS + 4];
    uint32_t dataPath[KV_PROCESS_PATH_CHARS + 4];
    uint8_t reserved[4064];
};

static_assert(sizeof(KvProcessBlock) == KV_PROCESS_BLOCK_SIZE, "the process block keeps its size");
static_assert(offsetof(KvProcessBlock, mainThreadId) == 24, "process block layout");
static_assert(offsetof(KvProcessBlock, attachSerial) == 32, "process block layout");
static_assert(offsetof(KvProcessBlock, mainWindow) == 40, "process block layout");
static_assert(offsetof(KvProcessBlock, installPath) == 64, "process block layout");
static_assert(offsetof(KvProcessBlock, dataPath) == 1104, "process block layout");
static_assert(offsetof(KvProcessBlock, reserved) == 2144, "process block layout");

class CProcessInfo
{
public:
    // Opens this process's block, creating it when no module did yet. A block
    // left by an earlier process of the same id is replaced; one that belongs
    // to another user is never used (then there is no block).
    CProcessInfo();
    // Unmaps the block; the module that created it also removes its name.
    virtual ~CProcessInfo();

    // This module's object, created under a lock when asked (null otherwise
    // until created). After fork() the child gets its own block.
    static CProcessInfo* GetInstance(bool create);
    // Destroys this module's object now (it is also destroyed at exit).
    static void ReleaseInstance();

    // "Tavrin Process v20 (<pid>)".
    static KvString GetBlockName(int processId);

    bool HasBlock() const { return m_block != nullptr; }
    // Whether this object created the block (the first module of the process).
    bool IsPrimary() const { return m_primary; }
    const KvProcessBlock* GetBlock() const { return m_block; }

    // The main thread's id; 0 without a block.
    KvThreadId GetMainThreadId() const;
    // Raises the attach counter by one (atomically, across modules) and
    // returns the new value; 0 without a block. Serials start at 2, so no
    // library's host id equals the program's own host id 1.
    int NextAttachSerial();

    // Stores the install folder (at most KV_PROCESS_PATH_CHARS characters;
    // longer ones are refused rather than cut). derive also makes it the data
    // path. onlyIfPrimary: only the module that created the block stores.
    // Then refreshes the tool library's option tokens.
    bool SetInstallPath(const wchar_t* folder, bool derive, bool onlyIfPrimary);
    KvString GetInstallPath() const;
    bool SetDataPath(const wchar_t* folder);
    KvString GetDataPath() const;

    void SetMainWindow(uint64_t window);
    // 0 without a block.
    uint64_t GetMainWindow() const;

private:
    CProcessInfo(const CProcessInfo&) = delete;
    CProcessInfo& operator=(const CProcessInfo&) = delete;

    bool StorePath(uint32_t* field, const wchar_t* folder);
    KvString ReadPath(const uint32_t* field) const;

    CSharedMemoryFile m_memory;
    KvProcessBlock* m_block;
    bool m_primary;
    int m_processId;
};

// Whether the calling thread is the process's main thread.
bool IsMainThread();
