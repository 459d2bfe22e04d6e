// What a partial download was taken from: the validator of the reply that
// wrote its first bytes (a strong ETag, else the Last-Modified date). It is
// kept on the partial file as an extended attribute, so that a later resume
// can ask with "If-Range" whether the resource is still the same; where the
// file system keeps no such attributes a resume goes on without one.
#pragma once

#include "core/KvString.h"

class KvResumeValidator
{
public:
    // The text for "If-Range"; empty when the reply gives neither (a weak
    // ETag cannot validate a range) or the value could not travel as a header.
    static KvString Choose(const KvString& etag, const KvString& lastModified);
    // Records the validator on the open file; an empty one removes the record.
    static void Save(int fd, const KvString& validator);
    // The recorded validator; empty when there is none or it is unusable.
    static KvString Load(int fd);
    // Drops the record of a finished file (a link is not followed).
    static void Remove(const KvString& path);
};
