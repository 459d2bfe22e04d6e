// A small input plug-in for the host tests. It records what the host did
// in counters the test reads through exported functions.
#include "app/IKvAudioInput.h"
#include "settings/KvDllString.h"

#include <cstring>
#include <cwchar>

// The C linkage keeps each exported name unmangled, so it can be looked up by its plain name, and
// the default visibility keeps it exported even in a build that hides symbols.
#define KV_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int g_attachCount = 0;
int g_lastHost = 0;
// Both classes below add one in the constructor and take one off in the destructor, so zero means
// the host has deleted every object it was handed.
int g_liveObjects = 0;

void SetText(IKvDllString& out, const wchar_t* text)
{
    out.Set(text, -1);
}

class CTestInput : public IKvAudioInput
{
public:
    explicit CTestInput(IKvAudioInputOwner* owner) : m_owner(owner), m_reader(nullptr) { ++g_liveObjects; }
    ~CTestInput() override
    {
        delete m_reader;
        --g_liveObjects;
    }
    int Open(const wchar_t* path) override
    {
        // The reader comes from the owner but is deleted here, in the destructor; one whose own
        // Open fails is kept until then as well.
        m_reader = m_owner ? m_owner->OpenReader(path) : nullptr;
        return m_reader && m_reader->Open() ? 0 : -1;
    }
    int GetInfo(int type, IKvDllString& out) override
    {
        switch (type)
        {
        case 2:
            SetText(out, L"Test Source");
            return 0;
        case 4:
            SetText(out, L"TST;Test Files");
            return 0;
        case 24:
            SetText(out, L"4");
            return 0;
        // Answered only once Open has obtained a reader, so a host that asks earlier gets -1.
        case 1:
            if (m_reader)
            {
                SetText(out, L"1234");
                return 0;
            }
            return -1;
        case 100:
        {
            // The install folder through the owner, into a buffer of its size.
            wchar_t folder[512];
            if (!m_owner || !m_owner->GetProgramDirectory(folder, 512))
                return -1;
            SetText(out, folder);
            return 0;
        }
        case 101:
        {
            // A buffer far too small: the owner must refuse, not overrun.
            wchar_t tiny[4] = {L'x', L'x', L'x', L'x'};
            // The result is preset to 1 for a missing owner, which then reads as "overrun". A
            // refusal needs both a 0 result and a cleared first character; the x filling tells a
            // cleared buffer from an untouched one. The case returns 0 either way, so the verdict
            // is in the text alone.
            const int ok = m_owner ? m_owner->GetProgramDirectory(tiny, 4) : 1;
            SetText(out, ok == 0 && tiny[0] == 0 ? L"refused" : L"overrun");
            return 0;
        }
        case 102:
        {
            wchar_t name[1024];
            if (!m_owner || !m_owner->GetTemporaryFilename(name, 1024, L"plug", L"tmp", true))
                return -1;
            SetText(out, name);
            return 0;
        }
        default:
            return -1;
        }
    }
    int SetValue(int, const wchar_t*) override { return -1; }
    int Command(int type, int, int) override { return type == 1 ? -1 : -1; }
    int Read(void* buffer, int bytes) override
    {
        if (!m_reader || bytes <= 0)
            return -1;
        const int got = m_reader->Read(buffer, bytes);
        // A reader's negative result becomes 0, so -1 is left for a missing reader or a byte count
        // of zero or less.
        return got > 0 ? got : 0;
    }

private:
    IKvAudioInputOwner* m_owner;
    IKvReader* m_reader;
};

class CTestFileInfo : public IKvAudioFileInfo
{
public:
    CTestFileInfo() { ++g_liveObjects; }
    ~CTestFileInfo() override { --g_liveObjects; }
    // Here 1 means found and 0 not found, unlike GetInfo above, where 0 is success.
    int GetField(const wchar_t* name, IKvDllString& out) override
    {
        if (wcscmp(name, L"Title") == 0)
        {
            SetText(out, L"Test Title");
            return 1;
        }
        return 0;
    }
    int SetField(const wchar_t*, const wchar_t*) override { return 0; }
    int GetFormatText(IKvDllString&) override { return 0; }
    int Open(const wchar_t*) override { return 1; }
    int Close() override { return 1; }
    int Command(int) override { return -1; }
};

} // namespace

KV_PLUGIN_EXPORT int Attach(int host)
{
    ++g_attachCount;
    g_lastHost = host;
    return 1;
}

KV_PLUGIN_EXPORT int Detach()
{
    --g_attachCount;
    return 1;
}

KV_PLUGIN_EXPORT int TestPluginAttachCount()
{
    return g_attachCount;
}

KV_PLUGIN_EXPORT int TestPluginLastHost()
{
    return g_lastHost;
}

KV_PLUGIN_EXPORT int TestPluginLiveObjects()
{
    return g_liveObjects;
}

#if KV_TESTPLUGIN_NATIVE
KV_PLUGIN_EXPORT IKvAudioInput* GetInputSource(IKvAudioInputOwner* owner)
{
    return new CTestInput(owner);
}

KV_PLUGIN_EXPORT int GetFileInfo(IKvAudioInputOwner*, IKvAudioFileInfo** out)
{
    *out = new CTestFileInfo();
    return 1;
}
#endif

#if KV_TESTPLUGIN_WINAMP
static int g_module = 42;
KV_PLUGIN_EXPORT void* winampGetInModule2()
{
    return &g_module;
}
#endif
