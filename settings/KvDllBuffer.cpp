/*
 * Passes sizing and access on to the KvBuffer behind the adapter, narrowing its 64-bit length to
 * the interface's int.
 */
#include "settings/KvDllBuffer.h"

#include "core/KvBuffer.h"

#include <climits>

void KvDllBuffer::SetSize(int size)
{
    if (size <= 0)
        m_buffer->Empty();
    else
        m_buffer->SetSize(size, 0);
}

KvByte* KvDllBuffer::GetData()
{
    return m_buffer->GetData();
}

int KvDllBuffer::GetSize()
{
    int64_t length = m_buffer->GetLength();
    return length > INT_MAX ? INT_MAX : (int)length;
}
