// The byte-buffer adapter through which binary option values cross the tool
// library's boundary: the library sizes and fills the caller's buffer.
#pragma once

#include "core/KvTypes.h"

class KvBuffer;

// Slot order is a binary contract. No virtual destructor on purpose: the
// adapter is never deleted through this interface.
class IKvDllBuffer
{
public:
    // 0 or less empties; a larger size appends zeroed bytes; a smaller one
    // cuts the end.
    virtual void SetSize(int size) = 0;
    virtual KvByte* GetData() = 0;
    virtual int GetSize() = 0;

protected:
    IKvDllBuffer() = default;
    IKvDllBuffer(const IKvDllBuffer&) = default;
    IKvDllBuffer& operator=(const IKvDllBuffer&) = default;
    ~IKvDllBuffer() = default;
};

// Adapter over a KvBuffer that it points to and does not own.
class KvDllBuffer final : public IKvDllBuffer
{
public:
    explicit KvDllBuffer(KvBuffer& buffer) : m_buffer(&buffer) {}

    void SetSize(int size) override;
    KvByte* GetData() override;
    // The length, capped at the int range.
    int GetSize() override;

    KvBuffer& GetBuffer() const { return *m_buffer; }

private:
    KvBuffer* m_buffer;
};
