/*
 * Holds the configurable package name and checks a downloaded file against it. The check goes from
 * cheap to costly: path form, then file type, then one dpkg-deb run whose captured output is
 * searched for both fields. The first failed step ends it through the shared refusal helper, so a
 * caller gets one reason. The name is read at each check, so a changed setting counts from the
 * next one.
 */
#include "downloader/KvUpdatePackage.h"

#include "core/KvTextConvert.h"
#include "settings/KvDefaultedValues.h"
#include "system/KvProgram.h"
#include "system/KvVersionNumber.h"

#include <sys/stat.h>

#ifndef KV_DEBIAN_PACKAGE_NAME
#define KV_DEBIAN_PACKAGE_NAME "quorvane-downloader"
#endif

namespace {

// Two steps are needed: the outer macro expands its argument before the inner one pastes the L,
// which would otherwise join onto the macro's name.
#define KV_WIDEN2(text) L##text
#define KV_WIDEN(text) KV_WIDEN2(text)
const wchar_t* const s_defaults[1] = {KV_WIDEN(KV_DEBIAN_PACKAGE_NAME)};
KvDefaultedValues<1> s_packageName(s_defaults);

// Control fields are short; anything longer is not a package of ours.
const int kMaxFieldOutput = 4096;

// The value of "Name: value" among dpkg-deb's lines; empty when missing.
KvString FieldValue(const KvString& output, const wchar_t* name)
{
    KvString prefix(name);
    // The colon keeps "Package" from matching a longer field name such as "Package-Type".
    prefix += L":";
    int position = 0;
    while (position >= 0)
    {
        KvString line = output.Tokenize(L"\r\n", position);
        if (line.StartsWith(prefix))
        {
            KvString value = line.MidFrom(prefix.GetLength());
            value.Trim();
            return value;
        }
    }
    return KvString();
}

bool Refuse(KvString* problem, const KvString& why)
{
    if (problem)
        *problem = why;
    return false;
}

} // namespace

KvString KvGetUpdatePackageName()
{
    return s_packageName.Get(0);
}

KvString KvGetDefaultUpdatePackageName()
{
    return s_packageName.GetDefault(0);
}

void KvSetUpdatePackageName(const wchar_t* name)
{
    s_packageName.Set(0, name);
}

bool KvIsSymbolicLink(const wchar_t* path)
{
    struct stat st;
    return path && *path && lstat(KvUTF8Text(path), &st) == 0 && S_ISLNK(st.st_mode);
}

bool KvIsUpdatePackage(const wchar_t* path, const wchar_t* versionText, KvString* problem)
{
    // An absolute path can never read as an option of dpkg-deb.
    if (!path || path[0] != L'/')
        return Refuse(problem, L"not an absolute path");
    struct stat st;
    // lstat does not follow a link, so a link to a good package fails the regular-file test below.
    if (lstat(KvUTF8Text(path), &st) != 0)
        return Refuse(problem, L"missing");
    if (!S_ISREG(st.st_mode))
        return Refuse(problem, L"not a regular file");
    // With two fields asked for, dpkg-deb prints "Name: value" lines; for a single field it prints
    // the bare value, which FieldValue would not find.
    const wchar_t* argv[] = {L"dpkg-deb", L"-f", path, L"Package", L"Version", nullptr};
    KvString output;
    int status = -1;
    if (!RunProgramArgsWithOutput(argv, output, &status, kMaxFieldOutput))
        return Refuse(problem, KvString::MakeFormatted(L"dpkg-deb cannot read it (status %d)", status));
    const KvString package = FieldValue(output, L"Package");
    if (package.IsEmpty() || package != KvGetUpdatePackageName())
        return Refuse(problem, KvString::MakeFormatted(L"another package: %s", package));
    const KvString version = FieldValue(output, L"Version");
    const uint64_t wanted = ParseVersionNumber(versionText);
    // Zero is refused first, or two texts that both parse to 0 would count as equal.
    if (wanted == 0 || ParseVersionNumber(version) != wanted)
        return Refuse(problem, KvString::MakeFormatted(L"another version: %s", version));
    return true;
}
