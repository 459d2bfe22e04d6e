// The settings store over a settings file of the fuzzer's making: read with
// every key, value and type; then a value of the first key changed (written
// in place when it fits), a value set in a new key (appended), and, with bit
// 0 of the first byte, the last key deleted (the whole file written). A
// fresh reader of the file must then find every change and every value that
// was not changed exactly as it was read: a write never damages what it did
// not mean to change.
#include "FuzzSupport.h"

#include "settings/CSettingsFile.h"
#include "tests/common/KvStringTestSupport.h"
#include "tests/common/KvTestSupport.h"

#include <map>
#include <utility>

namespace {

using fuzzing::Check;

typedef std::map<std::wstring, std::pair<std::wstring, int>> Values;
typedef std::map<std::wstring, Values> Model;

// Names compare ignoring case; the model keeps the spelling the file had.
std::wstring Key(const KvString& name)
{
    KvString lower(name);
    lower.MakeLower();
    return lower.GetString();
}

Model Read(CSettingsFile& file)
{
    Model model;
    KvStringArray keys;
    if (!file.GetSectionNames(keys))
        return model;
    for (int k = 0; k < keys.GetCount(); ++k)
    {
        KvStringArray names;
        file.GetValueNames(keys[k], names);
        Values& values = model[Key(keys[k])];
        for (int v = 0; v < names.GetCount(); ++v)
        {
            int type = CSettingsFile::TypeMissing;
            const KvString text = file.GetValue(keys[k], names[v], L"", &type);
            values[Key(names[v])] = {text.GetString(), type};
        }
    }
    return model;
}

std::string g_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_path = fuzzing::StartInThrowAwayHome("kvsettingsfuzz", false) + "Settings.ini";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    kvtest::WriteFile(g_path, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    const KvFilename name(kvtest::FromUTF8(g_path));
    Model expected;
    {
        CSettingsFile file(name);
        if (!file.Load(true))
            return 0;
        expected = Read(file);
        KvStringArray keys;
        file.GetSectionNames(keys);
        if (keys.GetCount() > 0)
        {
            KvStringArray names;
            file.GetValueNames(keys[0], names);
            const KvString value = names.GetCount() > 0 ? names[0] : KvString(L"Added");
            Check(file.SetValue(keys[0], value, L"x", CSettingsFile::TypeString));
            expected[Key(keys[0])][Key(value)] = {L"x", CSettingsFile::TypeString};
        }
        Check(file.SetValue(L"Fuzz\\New [Key]", L";Name=\"q\"", L"line\\n\"quoted\" \x00E9\x1D11E",
                            CSettingsFile::TypeBinary));
        expected[Key(L"Fuzz\\New [Key]")][Key(L";Name=\"q\"")] = {L"line\\n\"quoted\" \x00E9\x1D11E",
                                                                   CSettingsFile::TypeBinary};
        if ((data[0] & 1) && keys.GetCount() > 0)
        {
            const KvString last = keys[keys.GetCount() - 1];
            Check(file.DeleteSection(last));
            expected.erase(Key(last));
        }
    }
    CSettingsFile again(name);
    Check(again.Load(true));
    const Model found = Read(again);
    // Keys left without values may be written or not.
    for (const auto& key : expected)
    {
        if (key.second.empty())
            continue;
        const auto at = found.find(key.first);
        Check(at != found.end() && at->second == key.second);
    }
    for (const auto& key : found)
        Check(key.second.empty() || expected.count(key.first) == 1);
    return 0;
}
