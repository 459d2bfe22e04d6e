/*
 * Implements a chained hash table and the block allocator its nodes can come from. An insert calls
 * PrepareInsert, which creates or grows the table, then takes node memory from the pool or the
 * heap and links the node with AppendNode. Removal unlinks a node, has the derived map destroy its
 * contents through DestroyNode, and returns the memory to the same source. Nothing here locks, so
 * callers sharing a map between threads must do so themselves.
 */
#include "core/KvMap.h"

#include <cstdlib>
#include <cstring>

// ---- CBlockDataContainer ----

struct alignas(16) CBlockDataContainer::Block
{
    Block* pNext;
    size_t size;  // usable bytes after the header
    size_t used;
    // The alignment pads the 24 bytes of fields to a 32-byte header, so node memory starts on a
    // 16-byte boundary.
    char* Data() { return reinterpret_cast<char*>(this) + sizeof(Block); }
};

struct CBlockDataContainer::FreeList
{
    FreeList* pNext;
    size_t size;
    void* pHead;  // each free node starts with the next free one
};

static_assert(sizeof(void*) == 8, "64-bit target");

// Sizes go up to multiples of 16, so 1 gives 16 and 24 gives 32. This keeps carved nodes aligned
// and leaves room for the free-list link. Allocate and Free must round alike, or a node would land
// in the wrong list.
static size_t RoundNodeSize(size_t bytes)
{
    if (bytes < sizeof(void*))
        bytes = sizeof(void*);
    return (bytes + 15) & ~size_t(15);
}

// The minimum of 256 keeps the later subtraction of the block header from wrapping below zero.
CBlockDataContainer::CBlockDataContainer(size_t blockSize, size_t retireBelow)
    : m_pBlocks(nullptr), m_nOpen(0), m_pFree(nullptr), m_nBlockSize(blockSize < 256 ? 256 : blockSize),
      m_nRetireBelow(retireBelow), m_nBlocks(0)
{
}

CBlockDataContainer::~CBlockDataContainer()
{
    RemoveAll();
}

void* CBlockDataContainer::Allocate(size_t bytes)
{
    // The upper limit also keeps the rounding and the added header size from overflowing.
    if (bytes == 0 || bytes > (size_t(1) << 40))
        return nullptr;
    bytes = RoundNodeSize(bytes);
    // Freed nodes are reused only for the same rounded size; they are never split or merged.
    for (FreeList* list = m_pFree; list; list = list->pNext)
    {
        if (list->size == bytes && list->pHead)
        {
            void* p = list->pHead;
            list->pHead = *static_cast<void**>(p);
            return p;
        }
    }
    for (int i = 0; i < m_nOpen; ++i)
    {
        Block* b = m_pOpen[i];
        if (b->size - b->used >= bytes)
        {
            void* p = b->Data() + b->used;
            b->used += bytes;
            // A nearly full block leaves the open list, its slot taken by the last entry. It stays
            // in m_pBlocks, so RemoveAll still frees it.
            if (b->size - b->used < m_nRetireBelow)
            {
                m_pOpen[i] = m_pOpen[--m_nOpen];
            }
            return p;
        }
    }
    // A node larger than a block gets a block of its own.
    size_t usable = (m_nBlockSize - sizeof(Block)) & ~size_t(15);
    if (usable < bytes)
        usable = bytes;
    void* raw = std::malloc(sizeof(Block) + usable);
    if (!raw)
        return nullptr;
    Block* b = static_cast<Block*>(raw);
    b->pNext = m_pBlocks;
    b->size = usable;
    b->used = 0;
    m_pBlocks = b;
    ++m_nBlocks;
    void* p = b->Data() + b->used;
    b->used += bytes;
    // A block that its first node nearly fills is never opened. With the default sizes, a node of
    // 65504 bytes uses up the whole block.
    if (b->size - b->used >= m_nRetireBelow)
    {
        if (m_nOpen == int(sizeof(m_pOpen) / sizeof(m_pOpen[0])))
        {
            // Keep the newest blocks open; the oldest is retired.
            std::memmove(m_pOpen, m_pOpen + 1, sizeof(m_pOpen[0]) * size_t(m_nOpen - 1));
            --m_nOpen;
        }
        m_pOpen[m_nOpen++] = b;
    }
    return p;
}

// bytes must be the size given to Allocate, since nothing stored with the node records it. The
// first word of the node is overwritten by the link, so its contents must be finished with.
void CBlockDataContainer::Free(void* p, size_t bytes)
{
    if (!p || bytes == 0)
        return;
    bytes = RoundNodeSize(bytes);
    FreeList* list = m_pFree;
    while (list && list->size != bytes)
        list = list->pNext;
    if (!list)
    {
        list = static_cast<FreeList*>(std::malloc(sizeof(FreeList)));
        if (!list)
            return;  // the memory stays with its block until RemoveAll
        list->pNext = m_pFree;
        list->size = bytes;
        list->pHead = nullptr;
        m_pFree = list;
    }
    *static_cast<void**>(p) = list->pHead;
    list->pHead = p;
}

void CBlockDataContainer::RemoveAll()
{
    while (m_pBlocks)
    {
        Block* next = m_pBlocks->pNext;
        std::free(m_pBlocks);
        m_pBlocks = next;
    }
    // The size lists were allocated apart from the blocks, and their heads now point into freed
    // memory, so they go too.
    while (m_pFree)
    {
        FreeList* next = m_pFree->pNext;
        std::free(m_pFree);
        m_pFree = next;
    }
    m_nOpen = 0;
    m_nBlocks = 0;
}

// ---- KvMapBase ----

uint32_t KvMapBase::RoundBucketCount(uint32_t wanted)
{
    // Doubling plus one walks 7, 15, 31, 63, 127, so a wish for 100 gives 127.
    uint32_t n = MinimumBuckets;
    while (n < wanted && n < 0x7fffffffu)
        n = n * 2 + 1;
    return n;
}

KvMapBase::KvMapBase(uint32_t buckets, size_t nodeSize, bool autoGrow)
    : m_ppBuckets(nullptr), m_nBuckets(RoundBucketCount(buckets ? buckets : uint32_t(DefaultBuckets))), m_nCount(0),
      m_nNodeSize(nodeSize), m_bAutoGrow(autoGrow), m_pPool(nullptr)
{
}

// RemoveAll cannot be called here, because DestroyNode is pure virtual once the derived part is
// gone. Each derived destructor has to empty the map itself.
KvMapBase::~KvMapBase()
{
    // The derived map has destroyed its nodes; only the table and pool remain.
    std::free(m_ppBuckets);
    delete m_pPool;
}

KvPosition KvMapBase::GetStartPosition() const
{
    if (!m_ppBuckets || m_nCount == 0)
        return nullptr;
    for (uint32_t b = 0; b < m_nBuckets; ++b)
    {
        if (m_ppBuckets[b])
            return m_ppBuckets[b];
    }
    return nullptr;
}

// The bucket is found by hashing the node again, so the node must still be alive: step on before
// removing it. An insert that rehashes during a walk changes the order, and entries may be skipped
// or seen twice.
KvPosition KvMapBase::GetNextPosition(KvPosition position) const
{
    KvMapNode* node = static_cast<KvMapNode*>(position);
    if (!node)
        return nullptr;
    if (node->pNext)
        return node->pNext;
    for (uint32_t b = HashOfNode(node) % m_nBuckets + 1; b < m_nBuckets; ++b)
    {
        if (m_ppBuckets[b])
            return m_ppBuckets[b];
    }
    return nullptr;
}

// Emptying comes first because nodes must go back to the source they came from. If the pool cannot
// be created, the map goes on with the heap.
void KvMapBase::SetNodePool(bool on, int blockSize)
{
    RemoveAll();
    delete m_pPool;
    m_pPool = nullptr;
    if (on)
        m_pPool = new (std::nothrow) CBlockDataContainer(blockSize > 0 ? size_t(blockSize) : 65536);
}

void KvMapBase::RemoveAll()
{
    if (m_ppBuckets)
    {
        for (uint32_t b = 0; b < m_nBuckets; ++b)
        {
            KvMapNode* node = m_ppBuckets[b];
            m_ppBuckets[b] = nullptr;
            while (node)
            {
                KvMapNode* next = node->pNext;
                DestroyNode(node);
                FreeNodeMemory(node);
                node = next;
            }
        }
    }
    m_nCount = 0;
    // Only after every node has been destroyed, as this frees the blocks they live in. The pool
    // itself stays for later inserts.
    if (m_pPool)
        m_pPool->RemoveAll();
}

bool KvMapBase::PrepareInsert()
{
    if (!m_ppBuckets)
    {
        m_ppBuckets = static_cast<KvMapNode**>(std::calloc(m_nBuckets, sizeof(KvMapNode*)));
        if (!m_ppBuckets)
            return false;
    }
    // With 7 buckets the limit is 16 nodes; the 17th insert moves the table to 15 buckets, which
    // hold up to 32.
    if (m_bAutoGrow && int64_t(m_nCount) + 1 > 2 * int64_t(m_nBuckets) + 2)
    {
        uint32_t n = m_nBuckets;
        while (int64_t(m_nCount) + 1 > 2 * int64_t(n) + 2 && n < 0x7fffffffu)
            n = n * 2 + 1;
        // A failed rehash leaves a working, only more crowded, table.
        Rehash(n);
    }
    return m_nCount < INT32_MAX;
}

bool KvMapBase::Rehash(uint32_t buckets)
{
    KvMapNode** table = static_cast<KvMapNode**>(std::calloc(buckets, sizeof(KvMapNode*)));
    if (!table)
        return false;
    // The tail of each new chain lets nodes be appended without walking it, which keeps their
    // relative order. Both arrays are obtained before a node is touched, so a failure leaves the
    // old table intact.
    KvMapNode** tails = static_cast<KvMapNode**>(std::calloc(buckets, sizeof(KvMapNode*)));
    if (!tails)
    {
        std::free(table);
        return false;
    }
    if (m_ppBuckets)
    {
        for (uint32_t b = 0; b < m_nBuckets; ++b)
        {
            KvMapNode* node = m_ppBuckets[b];
            while (node)
            {
                KvMapNode* next = node->pNext;
                uint32_t nb = HashOfNode(node) % buckets;
                node->pNext = nullptr;
                if (tails[nb])
                    tails[nb]->pNext = node;
                else
                    table[nb] = node;
                tails[nb] = node;
                node = next;
            }
        }
    }
    std::free(tails);
    std::free(m_ppBuckets);
    m_ppBuckets = table;
    m_nBuckets = buckets;
    return true;
}

void* KvMapBase::AllocNodeMemory()
{
    if (m_pPool)
        return m_pPool->Allocate(m_nNodeSize);
    return std::malloc(m_nNodeSize);
}

void KvMapBase::FreeNodeMemory(KvMapNode* node)
{
    if (m_pPool)
        m_pPool->Free(node, m_nNodeSize);
    else
        std::free(node);
}

// Needs a table from PrepareInsert and does not look for an equal key; the caller has already
// searched. The bucket is computed here, after any rehash, so the new bucket count applies.
void KvMapBase::AppendNode(KvMapNode* node, uint32_t hash)
{
    KvMapNode** link = &m_ppBuckets[hash % m_nBuckets];
    while (*link)
        link = &(*link)->pNext;
    node->pNext = nullptr;
    *link = node;
    ++m_nCount;
}

// link is the bucket slot or the pNext field that points to the node, so the head of a chain needs
// no special case. The node is unlinked and uncounted before DestroyNode runs.
void KvMapBase::RemoveNode(KvMapNode** link)
{
    KvMapNode* node = *link;
    *link = node->pNext;
    --m_nCount;
    DestroyNode(node);
    FreeNodeMemory(node);
}
