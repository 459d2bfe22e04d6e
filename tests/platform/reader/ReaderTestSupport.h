// Helpers of the reader library tests: the built libKvReader.so reached
// through the real factories, temporary folders, programs run with an
// argument vector and the scripted test server.
#pragma once

#include "core/KvTextConvert.h"
#include "system/KvSharedTools.h"

#include "common/KvTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace readertest {

using kvtest::MakeCertificates;
using kvtest::ReadFile;
using kvtest::RunQuiet;
using kvtest::Spawn;
using kvtest::TempDir;
using kvtest::UnsetProxies;
using kvtest::WaitForPortFile;
using kvtest::Wide;
using kvtest::WriteFile;

typedef std::unique_ptr<IKvReader> ReaderPtr;

// Points the loader at the freshly built library and keeps proxies of the
// machine out of the way of 127.0.0.1.
inline void UseBuiltReaderLibrary()
{
    setenv("QUORVANE_INSTALL_DIR", KV_READER_LIB_DIR, 1);
    UnsetProxies();
}

inline ReaderPtr MakeReader(const std::wstring& path)
{
    return ReaderPtr(CreateGenericReaderDLL(path.c_str()));
}

// A property's text; present tells whether the reader had one.
inline std::wstring Prop(IKvReader& reader, const wchar_t* name, bool* present = nullptr)
{
    wchar_t* block = reader.GetProperty(name);
    if (present)
        *present = block != nullptr;
    std::wstring text = block ? std::wstring(block, static_cast<size_t>(SysStringLen(block))) : std::wstring();
    SysFreeString(block);
    return text;
}

// Reads to the end in pieces of piece bytes; failed is set when a read
// reported an error rather than the end.
inline std::string ReadAll(IKvReader& reader, bool* failed = nullptr, int piece = 65536)
{
    std::string out;
    std::vector<char> buffer(static_cast<size_t>(piece));
    if (failed)
        *failed = false;
    while (true)
    {
        const int got = reader.Read(buffer.data(), piece);
        if (got < 0 && failed)
            *failed = true;
        if (got <= 0)
            break;
        out.append(buffer.data(), static_cast<size_t>(got));
        if (got < piece)
            break;
    }
    return out;
}

// The test server's body pattern: byte i is i % 251.
inline std::string Pattern(size_t count, size_t from = 0)
{
    std::string out(count, '\0');
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<char>((from + i) % 251);
    return out;
}

// The scripted server of tools/testserver on 127.0.0.1.
class TestServer
{
public:
    ~TestServer() { Stop(); }

    bool Start(const std::vector<std::string>& extra = {})
    {
        m_portFile = m_dir.File("port");
        std::vector<std::string> args = {"python3", KV_TESTSERVER, "--port-file", m_portFile};
        args.insert(args.end(), extra.begin(), extra.end());
        m_pid = Spawn(args);
        if (m_pid < 0)
            return false;
        m_port = WaitForPortFile(m_pid, m_portFile);
        return m_port > 0;
    }

    void Stop() { kvtest::Stop(m_pid); }

    int Port() const { return m_port; }
    // scheme://host:port + path
    std::wstring Url(const std::string& path, const std::string& scheme = "http",
                     const std::string& host = "127.0.0.1") const
    {
        return Wide(scheme + "://" + host + ":" + std::to_string(m_port) + path);
    }
    const TempDir& Dir() const { return m_dir; }

private:
    TempDir m_dir;
    std::string m_portFile;
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace readertest
