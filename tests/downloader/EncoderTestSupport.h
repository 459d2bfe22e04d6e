// Helpers of the encoder host, emulator and installer tests: a throw-away
// HOME with the direct settings files, the built plug-ins and reader
// library, a main-thread message manager pumped by the test, WAV files made
// with sox, programs run with an argument vector, and the built encoder
// plug-in loaded and registered.
#pragma once

#include "core/KvString.h"
#include "downloader/IKvEncoder.h"
#include "runtime/CMainThreadMessageManager.h"
#include "runtime/KvCommandManager.h"
#include "settings/KvOptionsKey.h"
#include "system/KvLibrary.h"

#include "common/KvTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace encodertest {

using kvtest::ReadFile;
using kvtest::RunQuiet;
using kvtest::WriteFile;

// KV_FIXTURE_DIR: the fixture plug-ins' folder (fixtures/CMakeLists.txt).
inline std::string FixturePath(const char* name)
{
    return std::string(KV_FIXTURE_DIR) + name + ".so";
}
inline std::string EncoderMainPath()
{
    return std::string(KV_BUILD_LIB_DIR) + "Plugins/encodermain.so";
}
inline KvString Wide(const std::string& text)
{
    return KvString::FromUTF8(text.c_str());
}
inline std::string Utf8(const KvString& text)
{
    KvUTF8Text utf8(text);
    return std::string(utf8.GetText(), size_t(utf8.GetLength()));
}

// The MD5 of a file as md5sum prints it.
inline std::string Md5(const std::string& path)
{
    const std::string out = path + ".md5";
    if (RunQuiet({"md5sum", "-b", path}, out) != 0)
        return std::string();
    return ReadFile(out).substr(0, 32);
}

// A WAV of sox's synthesised noise (deterministic with a fixed seed);
// 8-bit WAV samples are unsigned.
inline bool MakeWav(const std::string& path, int rate, int bits, int channels, double seconds,
                    const char* encoding = "signed-integer")
{
    if (bits == 8 && std::string(encoding) == "signed-integer")
        encoding = "unsigned-integer";
    return RunQuiet({"sox", "-R", "-n", "-r", std::to_string(rate), "-b", std::to_string(bits), "-c",
                std::to_string(channels), "-e", encoding, path, "synth", std::to_string(seconds), "whitenoise",
                "vol", "0.5"}) == 0;
}

// The bytes of a RIFF WAVE chunk ("data", "fmt "), empty when missing.
inline std::string WavChunk(const std::string& file, const char* id)
{
    size_t pos = 12;
    while (pos + 8 <= file.size())
    {
        const uint32_t size = uint32_t(uint8_t(file[pos + 4])) | uint32_t(uint8_t(file[pos + 5])) << 8 |
                              uint32_t(uint8_t(file[pos + 6])) << 16 | uint32_t(uint8_t(file[pos + 7])) << 24;
        if (file.compare(pos, 4, id) == 0)
            return file.substr(pos + 8, size);
        pos += 8 + size + (size & 1);
    }
    return std::string();
}

// The MD5 of a WAV file's PCM bytes.
inline std::string DataMd5(const std::string& wav)
{
    const std::string raw = wav + ".pcm";
    WriteFile(raw, WavChunk(ReadFile(wav), "data"));
    return Md5(raw);
}

// Records what an encoder tells its owner.
struct RecordingOwner : IKvEncoderCallback
{
    void OnEncodingFinished(IKvEncoder* encoder) override
    {
        events.push_back("finished");
        lastEncoder = encoder;
    }
    void OnEncodingError(IKvEncoder* encoder, int32_t code, const wchar_t* message) override
    {
        events.push_back("error " + std::to_string(code) + " " + Utf8(KvString(message)));
        lastEncoder = encoder;
    }
    void OnEncodingProgress(IKvEncoder*, int percent) override { progress.push_back(percent); }
    bool Ended() const { return !events.empty() && events.back() == "finished"; }

    std::vector<std::string> events;
    std::vector<int> progress;
    IKvEncoder* lastEncoder = nullptr;
};

inline KvCmdManager* g_timers = nullptr;
inline KvCmdManager* TimerSource(bool)
{
    return g_timers;
}

// A fresh HOME with the direct settings files, the built reader library in
// the install folder, and a main-thread message manager owned by the test thread.
class EncoderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kvencoder-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(nullptr, made);
        m_home = made;
        const char* old = getenv("HOME");
        m_hadHome = old != nullptr;
        m_oldHome = old ? old : "";
        setenv("HOME", m_home.c_str(), 1);
        // An install folder with the reader library only: without the tool
        // library the plug-ins use the same direct settings files as the test.
        const std::string install = m_home + "/install/";
        std::filesystem::create_directories(install);
        std::filesystem::create_symlink(std::string(KV_BUILD_LIB_DIR) + "libKvReader.so", install + "libKvReader.so");
        setenv("QUORVANE_INSTALL_DIR", install.c_str(), 1);
        KvResetDirectOptionsHelpers();
        KvSetOptionsHelperFactory(KvCreateDirectOptionsHelper);
        g_timers = &m_timers;
        KvSetCmdManagerSource(TimerSource);
        m_messages.reset(new CMainThreadMessageManager());
        m_work = m_home + "/work/";
        std::filesystem::create_directories(m_work);
    }
    void TearDown() override
    {
        if (m_home.empty())
            return;
        m_messages.reset();
        KvSetCmdManagerSource(nullptr);
        g_timers = nullptr;
        KvSetOptionsHelperFactory(nullptr);
        KvResetDirectOptionsHelpers();
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
        if (m_hadHome)
            setenv("HOME", m_oldHome.c_str(), 1);
        else
            unsetenv("HOME");
    }

    // Delivers main-thread messages until done or 20 s have passed.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > until)
                return false;
            m_messages->FlushMessages(nullptr);
            Sleep(1);
        }
        return true;
    }

    // Writes an encoder registration into the machine settings.
    static void Register(const wchar_t* name, const std::string& path, int index, int version)
    {
        KvOptionsKey key(KvString(L"Plugins\\Encoders\\") + name, true);
        ASSERT_TRUE(key.IsOpen());
        key.WriteString(L"Path", Wide(path));
        key.WriteInt(L"Index", index);
        if (version != -1)
            key.WriteInt(L"IVersion", version);
    }

    std::string m_home;
    std::string m_oldHome;
    bool m_hadHome = false;
    std::string m_work;
    KvCmdManager m_timers;
    std::unique_ptr<CMainThreadMessageManager> m_messages;
};

// The host's test with the built encoder plug-in loaded and registered.
class EncoderMainTest : public EncoderTest
{
protected:
    void SetUp() override
    {
        EncoderTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_library.Load(Wide(EncoderMainPath()), KvLibrary::KV_LOAD_LAZY | KvLibrary::KV_LOAD_EXAMINE));
        auto registerServer = reinterpret_cast<KvDllRegisterServerProc>(m_library.GetProcAddress("DllRegisterServer"));
        ASSERT_NE(nullptr, registerServer);
        ASSERT_EQ(0, registerServer());
    }

    KvLibrary m_library;
};

} // namespace encodertest
