// The list that CMediaAggregate::CleanStringArray rewrites, behind three
// operations so that any list of paths can be cleaned; and the adapter for
// a KvStringArray.
#pragma once

#include "core/KvString.h"

class KvStringArray;

class IKvCleanStringArrayController
{
public:
    virtual int GetCount() = 0;
    // The entry at an index from 0 to GetCount() - 1, which may be assigned.
    virtual KvString& GetAt(int index) = 0;
    // Removes the entry and closes the gap; an index outside the list is ignored.
    virtual void RemoveAt(int index) = 0;

protected:
    // Not deleted through the interface.
    ~IKvCleanStringArrayController() = default;
};

// Works on an array it does not own.
class KvCleanStringArrayController : public IKvCleanStringArrayController
{
public:
    explicit KvCleanStringArrayController(KvStringArray* array) : m_array(array) {}

    int GetCount() override;
    KvString& GetAt(int index) override;
    void RemoveAt(int index) override;

private:
    KvStringArray* m_array;
};
