/*
 * Drops one reference; the returned count is a local, valid after deletion.
 */
#include "system/CReferenceCountedObject.h"

int CReferenceCountedObject::Release()
{
    const int left = m_refs.fetch_sub(1) - 1;
    if (left <= 0)
    {
        m_refs.store(1);
        delete this;
    }
    return left;
}
