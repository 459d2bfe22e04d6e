// A cache of text files in one folder, one file per 64-bit key, that expire
// by age. The age is the current clock's time (KvGetClock) minus the file's
// modification time, so a test clock can step a file past its expiry.
#pragma once

#include "core/KvString.h"

#include <cstdint>

class KvFileCache
{
public:
    // maximumAgeSeconds 0 or less: files never expire. The extension is
    // given without the dot.
    KvFileCache(const KvString& folder, int64_t maximumAgeSeconds, const KvString& extension);

    // The folder with exactly one trailing '/'.
    const KvString& GetFolder() const { return m_folder; }
    int64_t GetMaximumAge() const { return m_maximumAge; }
    // The folder, the key as 16 upper-case hexadecimal digits, "." and the
    // extension.
    KvString GetPath(uint64_t key) const;

    // Sets path to the key's file. True, with its text, when the file exists,
    // is not older than the maximum age and reads as a non-empty UTF-8 text;
    // otherwise an existing file is deleted and the result is false.
    bool Lookup(uint64_t key, KvString& path, KvString& text) const;
    // Writes the text as UTF-8 without a byte-order mark in place of the
    // key's file, making the folder when it is missing (private inside the
    // per-user data folder). The old file stays whole until the new one is
    // complete. False when nothing could be written.
    bool Store(uint64_t key, const KvString& text) const;

private:
    KvString m_folder;
    int64_t m_maximumAge;
    KvString m_extension;
};
