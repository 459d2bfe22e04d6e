// The hash maps (one shared core) and the node pool they can draw from.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "core/KvString.h"
#include "core/KvStringGlobals.h"
#include "core/KvTypes.h"

// CBlockDataContainer: memory for many small nodes carved from blocks of a
// fixed size; a block with less free space than the retire threshold is not
// used for further carving. Freed nodes are kept per size for reuse.
// RemoveAll releases every block at once.
class CBlockDataContainer
{
public:
    explicit CBlockDataContainer(size_t blockSize = 65536, size_t retireBelow = 136);
    ~CBlockDataContainer();

    // 16-byte aligned memory for `bytes`; null when it cannot be had.
    void* Allocate(size_t bytes);
    // Gives back memory of `bytes` from Allocate for reuse.
    void Free(void* p, size_t bytes);
    // Releases every block; all memory handed out becomes invalid.
    void RemoveAll();

    size_t GetBlockSize() const { return m_nBlockSize; }
    int GetBlockCount() const { return m_nBlocks; }

private:
    CBlockDataContainer(const CBlockDataContainer&) = delete;
    CBlockDataContainer& operator=(const CBlockDataContainer&) = delete;

    struct Block;
    struct FreeList;
    Block* m_pBlocks;      // every block, newest first
    Block* m_pOpen[8];     // blocks still carved from
    int m_nOpen;
    FreeList* m_pFree;     // freed nodes by size
    size_t m_nBlockSize;
    size_t m_nRetireBelow;
    int m_nBlocks;
};

struct KvMapNode
{
    KvMapNode* pNext;
};

// An iteration position: a node of the map, null at the end.
typedef void* KvPosition;

// KvMapBase: the hash table of every map. The bucket count is a power of two
// minus one, at least 7; a key's bucket is its 32-bit hash modulo the
// bucket count. New nodes go to the end of their bucket's chain. Before an
// insert that would make the count exceed twice the bucket count plus 2, the
// table is rebuilt with about twice the buckets (chains keep their relative
// order). Iteration walks buckets in ascending index, each chain from its head.
class KvMapBase
{
public:
    enum
    {
        MinimumBuckets = 7,
        DefaultBuckets = 7
    };

    int GetCount() const { return m_nCount; }
    int GetSize() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    uint32_t GetBucketCount() const { return m_nBuckets; }

    KvPosition GetStartPosition() const;
    KvPosition GetNextPosition(KvPosition position) const;

    // Empties the map, then takes nodes from a pool of blocks of blockSize
    // bytes (on) or from the heap (off).
    void SetNodePool(bool on, int blockSize = 65536);
    void SetNodePool(int blockSize) { SetNodePool(true, blockSize); }
    bool HasNodePool() const { return m_pPool != nullptr; }

    void RemoveAll();

    // The bucket count used for a wanted one: 2^k - 1, at least 7.
    static uint32_t RoundBucketCount(uint32_t wanted);

protected:
    KvMapBase(uint32_t buckets, size_t nodeSize, bool autoGrow);
    virtual ~KvMapBase();

    virtual uint32_t HashOfNode(const KvMapNode* node) const = 0;
    // Ends the node's key and value; the memory is freed by the caller.
    virtual void DestroyNode(KvMapNode* node) = 0;

    KvMapNode* BucketHead(uint32_t hash) const
    {
        return m_ppBuckets ? m_ppBuckets[hash % m_nBuckets] : nullptr;
    }
    KvMapNode** BucketLink(uint32_t hash) const
    {
        return m_ppBuckets ? &m_ppBuckets[hash % m_nBuckets] : nullptr;
    }

    // Makes room for one more node (table, rehash); false when out of memory.
    bool PrepareInsert();
    void* AllocNodeMemory();
    void FreeNodeMemory(KvMapNode* node);
    // Links a constructed node at the end of its chain.
    void AppendNode(KvMapNode* node, uint32_t hash);
    // Unlinks the node that *link points to, destroys and frees it.
    void RemoveNode(KvMapNode** link);

private:
    KvMapBase(const KvMapBase&) = delete;
    KvMapBase& operator=(const KvMapBase&) = delete;
    bool Rehash(uint32_t buckets);

    KvMapNode** m_ppBuckets;
    uint32_t m_nBuckets;
    int m_nCount;
    size_t m_nNodeSize;
    bool m_bAutoGrow;
    CBlockDataContainer* m_pPool;
};

// Hash and equality of a key. Numbers, enums, characters and pointers hash
// to their own value (low 32 bits); other key types supply GetHash() and ==.
template <class KEY, class ARG_KEY>
struct KvMapKeyTraits
{
    static uint32_t Hash(ARG_KEY key)
    {
        typedef typename std::decay<ARG_KEY>::type K;
        if constexpr (std::is_integral<K>::value || std::is_enum<K>::value)
            return uint32_t(uint64_t(key));
        else if constexpr (std::is_pointer<K>::value)
            return uint32_t(reinterpret_cast<uintptr_t>(key));
        else
            return key.GetHash();
    }
    static bool Equal(const KEY& stored, ARG_KEY key) { return stored == key; }
};

// KvMap: KEY -> VALUE. The fifth argument lets the table grow (the rule of
// KvMapBase); the sixth gives the hash and equality of the keys.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE, bool AUTO_GROW = true,
          class TRAITS = KvMapKeyTraits<KEY, ARG_KEY>>
class KvMap : public KvMapBase
{
public:
    struct CNode : KvMapNode
    {
        KEY key;
        VALUE value;
        explicit CNode(ARG_KEY k) : key(k), value() {}
    };

    explicit KvMap(uint32_t buckets = 0) : KvMapBase(buckets, sizeof(CNode), AUTO_GROW) {}
    ~KvMap() override { RemoveAll(); }

    // The stored value of key, or null.
    VALUE* Find(ARG_KEY key)
    {
        CNode* node = FindNode(key);
        return node ? &node->value : nullptr;
    }
    const VALUE* Find(ARG_KEY key) const
    {
        const CNode* node = FindNode(key);
        return node ? &node->value : nullptr;
    }
    bool Lookup(ARG_KEY key, VALUE& value) const
    {
        const CNode* node = FindNode(key);
        if (!node)
            return false;
        value = node->value;
        return true;
    }
    bool Contains(ARG_KEY key) const { return FindNode(key) != nullptr; }

    CNode* FindNode(ARG_KEY key)
    {
        for (KvMapNode* n = BucketHead(TRAITS::Hash(key)); n; n = n->pNext)
        {
            if (TRAITS::Equal(static_cast<CNode*>(n)->key, key))
                return static_cast<CNode*>(n);
        }
        return nullptr;
    }
    const CNode* FindNode(ARG_KEY key) const { return const_cast<KvMap*>(this)->FindNode(key); }

    // The node of key, added with a default value when missing (added tells
    // which); null only when out of memory.
    CNode* FindOrAddNode(ARG_KEY key, bool* added = nullptr)
    {
        if (added)
            *added = false;
        if (CNode* node = FindNode(key))
            return node;
        if (!PrepareInsert())
            return nullptr;
        void* memory = AllocNodeMemory();
        if (!memory)
            return nullptr;
        CNode* node = new (memory) CNode(key);
        AppendNode(node, TRAITS::Hash(key));
        if (added)
            *added = true;
        return node;
    }
    VALUE* FindOrAdd(ARG_KEY key, bool* added = nullptr)
    {
        CNode* node = FindOrAddNode(key, added);
        return node ? &node->value : nullptr;
    }

    // Stores value under key; an existing entry is replaced (its old value
    // released) unless replace is false. True when the value was stored.
    bool SetAt(ARG_KEY key, ARG_VALUE value, bool replace = true)
    {
        bool added = false;
        CNode* node = FindOrAddNode(key, &added);
        if (!node || (!added && !replace))
            return false;
        if (!added)
            ReleaseValue(node->value, value);
        node->value = value;
        return true;
    }

    // Removes key (its value released); false when it was not there.
    bool RemoveKey(ARG_KEY key)
    {
        KvMapNode** link = BucketLink(TRAITS::Hash(key));
        if (!link)
            return false;
        for (; *link; link = &(*link)->pNext)
        {
            if (TRAITS::Equal(static_cast<CNode*>(*link)->key, key))
            {
                RemoveNode(link);
                return true;
            }
        }
        return false;
    }

    // Iteration: the entry at position, then position moves to the next one.
    void GetNextAssoc(KvPosition& position, KEY& key, VALUE& value) const
    {
        const CNode* node = static_cast<const CNode*>(static_cast<KvMapNode*>(position));
        assert(node);
        key = node->key;
        value = node->value;
        position = GetNextPosition(position);
    }
    static const KEY& GetKeyAt(KvPosition position)
    {
        return static_cast<CNode*>(static_cast<KvMapNode*>(position))->key;
    }
    static VALUE& GetValueAt(KvPosition position)
    {
        return static_cast<CNode*>(static_cast<KvMapNode*>(position))->value;
    }

protected:
    // Called with the value an entry is about to lose (replaced by
    // replacement, or removed with the entry when replacement is null).
    virtual void ReleaseValue(VALUE& old, ARG_VALUE replacement)
    {
        (void)old;
        (void)replacement;
    }
    virtual void ReleaseRemovedValue(VALUE& old) { (void)old; }

    uint32_t HashOfNode(const KvMapNode* node) const override
    {
        return TRAITS::Hash(static_cast<const CNode*>(node)->key);
    }
    void DestroyNode(KvMapNode* node) override
    {
        CNode* n = static_cast<CNode*>(node);
        ReleaseRemovedValue(n->value);
        n->~CNode();
    }
};

// KvOwnedPtrMap: KEY -> owned VALUE*. Storing under an existing key deletes
// the old object (unless it is the same one); removing an entry, emptying or
// destroying the map deletes the objects.
template <class KEY, class ARG_KEY, class VALUE, bool AUTO_GROW = true, class TRAITS = KvMapKeyTraits<KEY, ARG_KEY>>
class KvOwnedPtrMap : public KvMap<KEY, ARG_KEY, VALUE*, VALUE*, AUTO_GROW, TRAITS>
{
    typedef KvMap<KEY, ARG_KEY, VALUE*, VALUE*, AUTO_GROW, TRAITS> Base;

public:
    explicit KvOwnedPtrMap(uint32_t buckets = 0) : Base(buckets) {}
    ~KvOwnedPtrMap() override { this->RemoveAll(); }

    // The object stored under key, or null.
    VALUE* Lookup(ARG_KEY key) const
    {
        VALUE* const* p = Base::Find(key);
        return p ? *p : nullptr;
    }
    using Base::Lookup;

    // Takes the object out of the map without deleting it.
    VALUE* Detach(ARG_KEY key)
    {
        VALUE** p = Base::Find(key);
        if (!p)
            return nullptr;
        VALUE* object = *p;
        *p = nullptr;
        Base::RemoveKey(key);
        return object;
    }

protected:
    void ReleaseValue(VALUE*& old, VALUE* replacement) override
    {
        if (old != replacement)
            Delete(old);
    }
    void ReleaseRemovedValue(VALUE*& old) override
    {
        Delete(old);
    }

private:
    static void Delete(VALUE*& p)
    {
        static_assert(sizeof(VALUE) > 0, "deleting an incomplete type");
        VALUE* object = p;
        p = nullptr;
        delete object;
    }
};

// KvUniqueList: a set of keys over KvMap.
template <class KEY, class ARG_KEY, class TRAITS = KvMapKeyTraits<KEY, ARG_KEY>>
class KvUniqueList
{
public:
    explicit KvUniqueList(uint32_t buckets = 0) : m_map(buckets) {}

    // True when key was added, false when it was there (or out of memory).
    bool Add(ARG_KEY key)
    {
        bool added = false;
        m_map.FindOrAddNode(key, &added);
        return added;
    }
    bool Contains(ARG_KEY key) const { return m_map.Contains(key); }
    bool Find(ARG_KEY key) const { return m_map.Contains(key); }
    bool Remove(ARG_KEY key) { return m_map.RemoveKey(key); }
    int GetCount() const { return m_map.GetCount(); }
    bool IsEmpty() const { return m_map.IsEmpty(); }
    void RemoveAll() { m_map.RemoveAll(); }
    void SetNodePool(bool on, int blockSize = 65536) { m_map.SetNodePool(on, blockSize); }

    KvPosition GetStartPosition() const { return m_map.GetStartPosition(); }
    // The key at position; position moves to the next one.
    const KEY& GetNext(KvPosition& position) const
    {
        const KEY& key = Map::GetKeyAt(position);
        position = m_map.GetNextPosition(position);
        return key;
    }

private:
    typedef KvMap<KEY, ARG_KEY, char, char, true, TRAITS> Map;
    Map m_map;
};

// Keys of the string maps: KvString stored, looked up by wide text (null
// counts as empty). Hash h = h * 65599 + c from 0 in 32 bits; without EXACT
// over characters folded as the strings fold them (the manager's table below
// 256, the wide lower-case map above) and compared the same way.
template <bool EXACT>
struct KvStringKeyTraits
{
    static uint32_t Hash(const wchar_t* text)
    {
        uint32_t h = 0;
        if (!text)
            return 0;
        if constexpr (EXACT)
        {
            for (; *text; ++text)
                h = h * 65599u + uint32_t(*text);
        }
        else
        {
            const KvStringGlobals* g = KvStringGlobals::GetInstance();
            for (; *text; ++text)
                h = h * 65599u + uint32_t(g->LowerOf(*text));
        }
        return h;
    }
    static bool Equal(const KvString& stored, const wchar_t* text)
    {
        if constexpr (EXACT)
            return WideStringEqual(stored.GetString(), text);
        else
            return KvStringGlobals::CompareNoCase(stored.GetString(), text) == 0;
    }
};

// A plain KvMap keyed by KvString compares exactly.
template <>
struct KvMapKeyTraits<KvString, const wchar_t*> : KvStringKeyTraits<true>
{
};
template <>
struct KvMapKeyTraits<KvString, const KvString&>
{
    static uint32_t Hash(const KvString& key) { return KvStringKeyTraits<true>::Hash(key.GetString()); }
    static bool Equal(const KvString& stored, const KvString& key) { return stored == key; }
};

// The traits the string maps use: the exact form is the plain KvString key,
// so that exact string maps share the plain map type.
template <bool EXACT>
using KvStringMapTraits =
    typename std::conditional<EXACT, KvMapKeyTraits<KvString, const wchar_t*>, KvStringKeyTraits<false>>::type;

// KvStringMap: KvString -> VALUE; EXACT false matches keys ignoring case.
// A key keeps the letter case it was first stored with.
template <class KEY = KvString, bool EXACT = false, class VALUE = KvString, class ARG_VALUE = const KvString&,
          bool AUTO_GROW = true>
class KvStringMap : public KvMap<KvString, const wchar_t*, VALUE, ARG_VALUE, AUTO_GROW, KvStringMapTraits<EXACT>>
{
    static_assert(std::is_same<KEY, KvString>::value, "string maps are keyed by KvString");

public:
    explicit KvStringMap(uint32_t buckets = 0)
        : KvMap<KvString, const wchar_t*, VALUE, ARG_VALUE, AUTO_GROW, KvStringMapTraits<EXACT>>(buckets)
    {
    }
};

// The case-insensitive string map.
template <class VALUE, class ARG_VALUE = const VALUE&>
class KvNoCaseStringMap : public KvStringMap<KvString, false, VALUE, ARG_VALUE, true>
{
public:
    explicit KvNoCaseStringMap(uint32_t buckets = 0) : KvStringMap<KvString, false, VALUE, ARG_VALUE, true>(buckets) {}
};

// KvStringToOwnedPtrMap: KvString -> owned VALUE*.
template <class KEY, bool EXACT, class VALUE>
class KvStringToOwnedPtrMap : public KvOwnedPtrMap<KvString, const wchar_t*, VALUE, true, KvStringMapTraits<EXACT>>
{
    static_assert(std::is_same<KEY, KvString>::value, "string maps are keyed by KvString");

public:
    explicit KvStringToOwnedPtrMap(uint32_t buckets = 0)
        : KvOwnedPtrMap<KvString, const wchar_t*, VALUE, true, KvStringMapTraits<EXACT>>(buckets)
    {
    }
};

// KvStringUniqueList: a set of texts; EXACT false ignores case.
template <bool EXACT = false>
class KvStringUniqueList : public KvUniqueList<KvString, const wchar_t*, KvStringMapTraits<EXACT>>
{
public:
    explicit KvStringUniqueList(uint32_t buckets = 0)
        : KvUniqueList<KvString, const wchar_t*, KvStringMapTraits<EXACT>>(buckets)
    {
    }
};

// KvStringHashBase: a key that stands for a text by its 64-bit hash
// (KvString::GetHash64, folded unless EXACT). Its bucket is the low 32-bit
// word; two keys are equal when all 64 bits are. No text is compared.
template <bool EXACT = false>
class KvStringHashBase
{
public:
    KvStringHashBase() : m_nHash(0) {}
    explicit KvStringHashBase(uint64_t hash) : m_nHash(hash) {}
    explicit KvStringHashBase(const wchar_t* text) : m_nHash(KvString::GetHash64(text, !EXACT)) {}

    uint64_t GetHash64() const { return m_nHash; }
    uint32_t GetHash() const { return uint32_t(m_nHash); }
    bool operator==(const KvStringHashBase& other) const { return m_nHash == other.m_nHash; }
    bool operator!=(const KvStringHashBase& other) const { return m_nHash != other.m_nHash; }

private:
    uint64_t m_nHash;
};

// KvStringCRCUniqueList: a set of texts kept only as their 64-bit hashes
// (folded unless built exact), with nodes from a pool of 0x10000-byte blocks.
class KvStringCRCUniqueList
{
public:
    explicit KvStringCRCUniqueList(bool foldCase = true) : m_bFold(foldCase) { m_set.SetNodePool(true, 0x10000); }

    bool Add(const wchar_t* text) { return m_set.Add(KvString::GetHash64(text, m_bFold)); }
    bool Contains(const wchar_t* text) const { return m_set.Contains(KvString::GetHash64(text, m_bFold)); }
    bool Remove(const wchar_t* text) { return m_set.Remove(KvString::GetHash64(text, m_bFold)); }
    bool AddHash(uint64_t hash) { return m_set.Add(hash); }
    bool ContainsHash(uint64_t hash) const { return m_set.Contains(hash); }
    int GetCount() const { return m_set.GetCount(); }
    void RemoveAll() { m_set.RemoveAll(); }

private:
    KvUniqueList<uint64_t, uint64_t> m_set;
    bool m_bFold;
};
