/*
 * Maps a pair of box code and parent code to the factory that reads the box, and holds the
 * registry in use. Lookup goes from the exact parent to any parent to the raw box, so Resolve has
 * an answer for unknown codes too.
 */
#include "mp4/CAtomRegistry.h"

#include <atomic>

namespace {

std::atomic<const CAtomRegistry*> g_installed{nullptr};

} // namespace

CAtomRegistry::CAtomRegistry() {}

CAtomRegistry::CAtomRegistry(const CAtomRow* rows, int count)
{
    Add(rows, count);
}

void CAtomRegistry::Add(const CAtomRow& row)
{
    // Assignment lets the later of two rows for one pair win.
    m_rows[Key(row.code, row.parent)] = row.factory;
}

void CAtomRegistry::Add(const CAtomRow* rows, int count)
{
    for (int i = 0; rows && i < count; ++i)
        Add(rows[i]);
}

CAtomFactory CAtomRegistry::Find(uint32_t code, uint32_t parentCode) const
{
    auto it = m_rows.find(Key(code, parentCode));
    // "moov" has a row for any parent and is found here; "alac" under "mp4a" has neither row and
    // gives null.
    if (it == m_rows.end())
        it = m_rows.find(Key(code, CAtomRow::AnyParent));
    return it == m_rows.end() ? nullptr : it->second;
}

CAtomFactory CAtomRegistry::Resolve(uint32_t code, uint32_t parentCode) const
{
    CAtomFactory factory = Find(code, parentCode);
    return factory ? factory : GetRawFactory();
}

const CAtomRegistry& CAtomRegistry::GetBuiltIn()
{
    // Built at the first call; the language makes that initialisation thread-safe.
    static const CAtomRegistry builtIn = [] {
        int count = 0;
        const CAtomRow* rows = GetBuiltInRows(count);
        return CAtomRegistry(rows, count);
    }();
    return builtIn;
}

const CAtomRegistry& KvGetAtomRegistry()
{
    const CAtomRegistry* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : CAtomRegistry::GetBuiltIn();
}

const CAtomRegistry* KvSetAtomRegistry(const CAtomRegistry* registry)
{
    // The pointer is not owned, so the registry must outlive its use.
    return g_installed.exchange(registry, std::memory_order_acq_rel);
}
