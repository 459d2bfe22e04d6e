// settings-dump FILE: prints every key of a settings file in path order as
// "[key]", then each of its values in name order as
//   "name" (type) = "text"
// with backslash, double quote and control characters escaped in C style.
// Exit status: 0 done, 1 the file cannot be read, 2 wrong arguments.
#include "settings/CSettingsFile.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace
{
std::string Utf8(const KvString& text)
{
    KvUTF8Text utf8(text);
    return std::string(utf8.GetText(), size_t(utf8.GetLength()));
}

// Control characters would make the listing ambiguous or move the terminal.
std::string Escaped(const KvString& text, bool quoted)
{
    std::string out;
    const int n = text.GetLength();
    for (int i = 0; i < n; ++i)
    {
        const wchar_t c = text[i];
        switch (c)
        {
        case L'\r': out += "\\r"; break;
        case L'\n': out += "\\n"; break;
        case L'\t': out += "\\t"; break;
        case L'\\': out += quoted ? "\\\\" : "\\"; break;
        case L'"': out += quoted ? "\\\"" : "\""; break;
        default:
            if (c < 0x20 || c == 0x7F)
            {
                char hex[8];
                snprintf(hex, sizeof(hex), "\\x%02X", unsigned(c));
                out += hex;
            }
            else
            {
                wchar_t one[2] = {c, 0};
                out += Utf8(KvString(one));
            }
        }
    }
    return quoted ? "\"" + out + "\"" : out;
}

const char* TypeName(int type)
{
    switch (type)
    {
    case CSettingsFile::TypeInteger: return "integer";
    case CSettingsFile::TypeBinary: return "binary";
    default: return "string";
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: settings-dump <settings file>\n");
        return 2;
    }
    struct stat st;
    if (stat(argv[1], &st) != 0 || !S_ISREG(st.st_mode))
    {
        fprintf(stderr, "settings-dump: cannot read %s\n", argv[1]);
        return 1;
    }
    KvFilename name;
    name.Set(KvString::FromUTF8(argv[1]), 0, KvFilename::ParsePlain);
    CSettingsFile file(name);
    KvStringArray keys;
    if (!file.GetSectionNames(keys))
    {
        fprintf(stderr, "settings-dump: cannot read %s\n", argv[1]);
        return 1;
    }
    keys.Sort(4);
    std::string out;
    for (int k = 0; k < keys.GetCount(); ++k)
    {
        out += "[" + Escaped(keys[k], false) + "]\n";
        KvStringArray values;
        file.GetValueNames(keys[k], values);
        values.Sort(1);
        for (int v = 0; v < values.GetCount(); ++v)
        {
            int type = CSettingsFile::TypeMissing;
            const KvString text = file.GetValue(keys[k], values[v], L"", &type);
            out += "  " + Escaped(values[v], true) + " (" + TypeName(type) + ") = " + Escaped(text, true) + "\n";
        }
    }
    if (fwrite(out.data(), 1, out.size(), stdout) != out.size() || fflush(stdout) != 0)
        return 1;
    return 0;
}
