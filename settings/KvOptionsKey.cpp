#include "settings/KvOptionsKey.h"

#include "core/KvBuffer.h"
#include "core/KvTextConvert.h"
#include "runtime/KvDate.h"
#include "settings/COptionsHelperTokenReplacer.h"
#include "settings/CSettingsFile.h"
#include "settings/CSettingsFileOptionsHelper.h"
#include "settings/IOptionsHelper.h"
#include "system/KvFileSystem.h"
#include "system/KvSharedTools.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

std::atomic<KvOptionsHelperFactoryProc> s_factory{nullptr};

KvString TakeBlock(wchar_t* block)
{
    KvString text(block ? block : L"");
    SysFreeString(block);
    return text;
}

void AppendList(wchar_t* block, KvStringArray& names)
{
    KvStringArray pieces;
    pieces.SplitByChar(block ? block : L"", KvOptionsListSeparator[0]);
    SysFreeString(block);
    names.Append(pieces);
}

// --- the direct creator -----------------------------------------------------

struct DirectStore
{
    std::mutex lock;
    std::unique_ptr<COptionsHelperTokenReplacer> replacer;
    std::unique_ptr<CSettingsFile> files[2]; // user, machine
};

DirectStore& GetDirectStore()
{
    static DirectStore* store = new DirectStore(); // kept to the end: keys may close late
    return *store;
}

} // namespace

void KvSetOptionsHelperFactory(KvOptionsHelperFactoryProc proc)
{
    s_factory.store(proc);
}

KvOptionsHelperFactoryProc KvGetOptionsHelperFactory()
{
    return s_factory.load();
}

COptionsHelperTokenReplacer* KvGetDirectTokenReplacer()
{
    DirectStore& store = GetDirectStore();
    std::lock_guard<std::mutex> guard(store.lock);
    if (!store.replacer)
        store.replacer.reset(new COptionsHelperTokenReplacer());
    return store.replacer.get();
}

CSettingsFile* KvGetDirectSettingsFile(bool machine)
{
    DirectStore& store = GetDirectStore();
    std::lock_guard<std::mutex> guard(store.lock);
    std::unique_ptr<CSettingsFile>& file = store.files[machine ? 1 : 0];
    if (!file)
    {
        KvString path = KvFileSystem::GetDirectoryAppdata() + L"Settings/" +
                        (machine ? L"Machine Settings.ini" : L"User Settings.ini");
        file.reset(new CSettingsFile(KvFilename(path)));
    }
    return file.get();
}

CSettingsFileOptionsHelper* KvCreateDirectOptionsHelper(const wchar_t* keyPath, bool machine)
{
    return NewSettingsFileOptionsHelper(KvGetDirectTokenReplacer(), keyPath, KvGetDirectSettingsFile(machine));
}

void KvResetDirectOptionsHelpers()
{
    DirectStore& store = GetDirectStore();
    std::lock_guard<std::mutex> guard(store.lock);
    store.files[0].reset();
    store.files[1].reset();
    store.replacer.reset();
}

// --- the key ------------------------------------------------------------------

KvOptionsKey::KvOptionsKey(const wchar_t* keyPath, bool machine) : m_helper(nullptr), m_ownership(1)
{
    KvOptionsHelperFactoryProc factory = s_factory.load();
    CSettingsFileOptionsHelper* helper = factory ? factory(keyPath ? keyPath : L"", machine)
                                                 : CreateSettingsFileOptionsHelper(keyPath ? keyPath : L"", machine);
    m_helper = helper;
}

KvOptionsKey::KvOptionsKey(int a, int b) : m_helper(nullptr), m_ownership(1)
{
    m_helper = CreateOptionsHelperReserved(a, b);
}

KvOptionsKey::~KvOptionsKey()
{
    Close();
}

void KvOptionsKey::Close()
{
    IOptionsHelper* helper = m_helper;
    m_helper = nullptr;
    if (helper && (m_ownership & 1))
        delete helper;
}

KvString KvOptionsKey::ReadString(const wchar_t* name, const wchar_t* defaultText, int index,
                                  const wchar_t* password, int flags)
{
    if (!m_helper)
        return KvString(defaultText ? defaultText : L"");
    return TakeBlock(m_helper->ReadString(name, defaultText, index, password, flags));
}

int KvOptionsKey::ReadInt(const wchar_t* name, int defaultValue, int index, int flags)
{
    if (!m_helper)
        return defaultValue;
    return m_helper->ReadInt(name, defaultValue, index, flags);
}

bool KvOptionsKey::ReadBinary(const wchar_t* name, KvBuffer& buffer, int index, int flags)
{
    if (!m_helper)
        return false;
    buffer.Empty();
    KvDllBuffer adapter(buffer);
    return m_helper->ReadBinary(name, &adapter, index, flags);
}

bool KvOptionsKey::ReadBinary(const wchar_t* name, void* destination, int* length, int index, int flags)
{
    if (!m_helper || !length)
        return false;
    KvBuffer bytes;
    if (!ReadBinary(name, bytes, index, flags))
        return false;
    if (bytes.GetLength() > *length || (bytes.GetLength() > 0 && !destination))
        return false;
    if (bytes.GetLength() > 0)
        memcpy(destination, bytes.GetData(), (size_t)bytes.GetLength());
    *length = (int)bytes.GetLength();
    return true;
}

bool KvOptionsKey::WriteString(const wchar_t* name, const wchar_t* value, int index, const wchar_t* password,
                               int flags)
{
    return m_helper ? m_helper->WriteString(name, value, index, password, flags) : false;
}

bool KvOptionsKey::WriteInt(const wchar_t* name, int value, int index, int flags)
{
    return m_helper ? m_helper->WriteInt(name, value, index, flags) : false;
}

bool KvOptionsKey::WriteBinary(const wchar_t* name, const void* bytes, int length, int index, int flags)
{
    return m_helper ? m_helper->WriteBinary(name, bytes, length, index, flags) : false;
}

bool KvOptionsKey::GetSubKeyNames(KvStringArray& names, bool clearFirst)
{
    if (clearFirst)
        names.RemoveAll();
    if (!m_helper)
        return false;
    AppendList(m_helper->GetSubKeyNames(KvOptionsListSeparator), names);
    return true;
}

bool KvOptionsKey::GetValueNames(KvStringArray& names, bool clearFirst)
{
    if (clearFirst)
        names.RemoveAll();
    if (!m_helper)
        return false;
    AppendList(m_helper->GetValueNames(KvOptionsListSeparator), names);
    return true;
}

bool KvOptionsKey::DeleteValue(const wchar_t* name)
{
    return m_helper ? m_helper->DeleteValue(name) : false;
}

bool KvOptionsKey::DeleteAllValues()
{
    return m_helper ? m_helper->DeleteAllValues() : false;
}

bool KvOptionsKey::DeleteSubKey(const wchar_t* name)
{
    return m_helper ? m_helper->DeleteSubKey(name) : false;
}

bool KvOptionsKey::DeleteAllSubKeys()
{
    return m_helper ? m_helper->DeleteAllSubKeys() : false;
}

KvString KvOptionsKey::GetKeyPath()
{
    return m_helper ? TakeBlock(m_helper->GetKeyPath()) : KvString();
}

bool KvOptionsKey::GetModified()
{
    return m_helper ? m_helper->GetModified() : false;
}

KvString KvOptionsKey::GetIndexedName(const wchar_t* name, int index)
{
    if (!m_helper)
        return KvString(name ? name : L"");
    return TakeBlock(m_helper->GetIndexedName(name, index));
}

int KvOptionsKey::GetValueType(const wchar_t* name)
{
    return m_helper ? m_helper->GetValueType(name) : KvOptionsTypeMissing;
}

int KvOptionsKey::ReservedQuery1(const wchar_t* name)
{
    return m_helper ? m_helper->ReservedQuery1(name) : 0;
}

int KvOptionsKey::ReservedQuery2(const wchar_t* name)
{
    return m_helper ? m_helper->ReservedQuery2(name) : 0;
}

bool KvOptionsKey::CopyValue(const wchar_t* name, KvOptionsKey& target, bool overwrite, bool move)
{
    return m_helper ? m_helper->CopyValue(name, target.m_helper, overwrite, move) : false;
}

bool KvOptionsKey::CopyAllValues(KvOptionsKey& target, bool overwrite, bool move)
{
    return m_helper ? m_helper->CopyAllValues(target.m_helper, overwrite, move) : false;
}

bool KvOptionsKey::ReadGUID(const wchar_t* name, KvGUID* guid, int index)
{
    if (!guid)
        return false;
    memset(guid, 0, sizeof(*guid));
    KvString text = ReadString(name, L"", index, nullptr, 0);
    if (text.IsEmpty())
        return false;
    text.ToGUID(guid);
    return true;
}

bool KvOptionsKey::WriteGUID(const wchar_t* name, const KvGUID* guid, int index)
{
    KvString text;
    text.SetGUID(guid);
    return WriteString(name, text, index, nullptr, 0);
}

bool KvOptionsKey::CheckDaysElapsed(const wchar_t* name, double days, bool resultWhenNew)
{
    KvDate stored;
    stored.SetFromNumberText(ReadString(name, L"", 0, nullptr, 0));
    KvDate now = KvDate::GetCurrentDate();
    if (stored.IsEmpty())
    {
        WriteString(name, now.GetNumberText(), 0, nullptr, 0);
        return resultWhenNew;
    }
    double age = stored.GetAge(0.0);
    if (!(age >= days))
        return false;
    WriteString(name, now.GetNumberText(), 0, nullptr, 0);
    return true;
}

namespace {

KvString TrimKeyPath(const wchar_t* path)
{
    KvString text(path ? path : L"");
    text.TrimRightChar(L'\\');
    return text;
}

KvString JoinKeyPath(const KvString& path, const KvString& name)
{
    if (path.IsEmpty())
        return name;
    return path + L"\\" + name;
}

} // namespace

bool KvOptionsKey::MoveKey(const wchar_t* sourcePath, const wchar_t* targetPath)
{
    KvString source = TrimKeyPath(sourcePath);
    KvString target = TrimKeyPath(targetPath);
    if (source.CompareNoCase(target) == 0)
        return false;
    KvOptionsKey sourceKey(source, false);
    if (!sourceKey.IsOpen())
        return false;
    KvStringArray subKeys;
    sourceKey.GetSubKeyNames(subKeys, true);
    for (int i = 0; i < subKeys.GetCount(); ++i)
        MoveKey(JoinKeyPath(source, subKeys[i]), JoinKeyPath(target, subKeys[i]));
    {
        KvOptionsKey targetKey(target, false);
        sourceKey.CopyAllValues(targetKey, true, true);
    }
    KvStringArray parts;
    parts.SplitByChar(source, L'\\');
    if (parts.IsEmpty())
        return true;
    KvString last = parts[parts.GetCount() - 1];
    parts.RemoveAt(parts.GetCount() - 1);
    KvOptionsKey parent(parts.Join(L"\\"), false);
    parent.DeleteSubKey(last);
    return true;
}
