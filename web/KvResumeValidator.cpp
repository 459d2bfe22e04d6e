/*
 * Picks a validator and keeps it as UTF-8 in an extended attribute of the file. Choosing, saving
 * and loading share one check, so a stored value that fails it reads as empty.
 */
#include "web/KvResumeValidator.h"

#include <sys/xattr.h>

namespace {

const char* const AttributeName = "user.quorvane.if-range";
const int MaxLength = 512;

// Fit for a header line and the loader's option list.
bool IsUsable(const KvString& text)
{
    if (text.IsEmpty() || text.GetLength() > MaxLength)
        return false;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const wchar_t c = text[i];
        if (c < 0x20 || c == 0x7f || c == L'|')
            return false;
    }
    return true;
}

}  // namespace

KvString KvResumeValidator::Choose(const KvString& etag, const KvString& lastModified)
{
    // A weak ETag such as W/"abc" fails the opening quote test, and the length test stops a lone
    // quote from counting as both ends.
    if (etag.GetLength() >= 2 && etag[0] == L'"' && etag[etag.GetLength() - 1] == L'"' && IsUsable(etag))
        return etag;
    if (IsUsable(lastModified))
        return lastModified;
    return KvString();
}

void KvResumeValidator::Save(int fd, const KvString& validator)
{
    if (fd < 0)
        return;
    if (!IsUsable(validator))
    {
        fremovexattr(fd, AttributeName);
        return;
    }
    KvUTF8Text bytes(validator);
    fsetxattr(fd, AttributeName, bytes.GetText(), (size_t)bytes.GetLength(), 0);
}

KvString KvResumeValidator::Load(int fd)
{
    // UTF-8 takes at most four bytes per character, so 512 characters fit; a larger attribute
    // makes the read fail and counts as none.
    char bytes[MaxLength * 4];
    const ssize_t n = fd < 0 ? -1 : fgetxattr(fd, AttributeName, bytes, sizeof(bytes));
    if (n <= 0)
        return KvString();
    KvString text;
    text.SetUTF8(bytes, (int)n);
    return IsUsable(text) ? text : KvString();
}

void KvResumeValidator::Remove(const KvString& path)
{
    lremovexattr(KvUTF8Text(path), AttributeName);
}
