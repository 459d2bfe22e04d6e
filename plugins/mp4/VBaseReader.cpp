/*
 * Supplies the shared parts of a reader decorator: a size that is never negative, named properties
 * stored through SetProperty, and the clamped target of a seek.
 */
#include "plugins/mp4/VBaseReader.h"

#include <limits>

int64_t VBaseReader::GetSizeOrZero()
{
    const int64_t size = GetSize();
    return size < 0 ? 0 : size;
}

void VBaseReader::SetProperties(const wchar_t* text)
{
    KvReaderProperties::SetPairs(*this, text);
}

void VBaseReader::SetProperty(const wchar_t* name, const wchar_t* value)
{
    m_properties.Set(name, value);
}

int64_t VBaseReader::ResolvePosition(int64_t current, int64_t offset, int origin)
{
    const int64_t most = std::numeric_limits<int64_t>::max();
    int64_t position = offset;
    if (origin == 1)
    {
        // Sums that do not fit end at the far end rather than wrapping.
        if (offset > 0 && current > most - offset)
            position = most;
        else if (offset < 0 && current < std::numeric_limits<int64_t>::min() - offset)
            position = 0;
        else
            position = current + offset;
    }
    else if (origin == 2)
    {
        // The lowest int64_t has no positive counterpart, so it counts as the largest distance.
        // Offsets 100 and -100 both lead to 900 in a size of 1000.
        const int64_t distance = offset == std::numeric_limits<int64_t>::min() ? most : offset < 0 ? -offset : offset;
        const int64_t size = GetSize();
        position = size < 0 ? 0 : size - distance;
    }
    return position < 0 ? 0 : position;
}
