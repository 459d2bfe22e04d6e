// Fixture of the product definition tests: a throw-away HOME and install
// folder, a signing key made once per program with the options-sign tool,
// and product documents signed with it and loaded into a CProductInfo.
#pragma once

#include "settings/CProductInfo.h"
#include "settings/KvOptionsKey.h"
#include "settings/KvSignedFile.h"
#include "settings_test_home.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace product_test {

// The tool beside the test programs in the build tree.
inline std::string SignTool()
{
#ifdef KV_OPTIONS_SIGN_TOOL
    return KV_OPTIONS_SIGN_TOOL;
#else
    char exe[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path(exe, n > 0 ? size_t(n) : 0);
    path = path.substr(0, path.rfind('/'));                 // tests/settings
    path = path.substr(0, path.rfind('/'));                 // tests
    path = path.substr(0, path.rfind('/'));                 // build folder
    return path + "/tools/options-sign/options-sign";
#endif
}

// Runs the tool with an argument vector (no shell); its output in out.
inline int RunTool(const std::vector<std::string>& args, std::string* out = nullptr)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0)
    {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::string tool = SignTool();
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(tool.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string text;
    char chunk[4096];
    ssize_t got;
    while ((got = read(fds[0], chunk, sizeof chunk)) > 0)
        text.append(chunk, size_t(got));
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    if (out)
        *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The key pair of this test program, made on first use; its public part is
// installed for the signed file check.
class SigningKey
{
public:
    static SigningKey& Get()
    {
        static SigningKey key;
        return key;
    }
    const std::string& File() const { return m_file; }
    bool Ready() const { return m_ready; }
    void Install() const
    {
        KvSetSignedFilePublicKey(KvString::FromUTF8(m_a.c_str()), KvString::FromUTF8(m_b.c_str()),
                                 KvString::FromUTF8(m_c.c_str()));
    }

private:
    SigningKey()
    {
        char pattern[] = "/tmp/kvproduct-key-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        m_folder = pattern;
        m_file = m_folder + "/key";
        std::string out;
        if (RunTool({"genkey", "--out", m_file, "--bits", "512"}) != 0 ||
            RunTool({"pubkey", "--key", m_file}, &out) != 0)
            return;
        m_a = Field(out, "A=");
        m_b = Field(out, "B=");
        m_c = Field(out, "C=");
        m_ready = !m_a.empty() && !m_b.empty() && !m_c.empty();
    }
    ~SigningKey()
    {
        unlink(m_file.c_str());
        rmdir(m_folder.c_str());
    }
    static std::string Field(const std::string& text, const char* name)
    {
        size_t at = text.find(name);
        if (at == std::string::npos)
            return std::string();
        at += strlen(name);
        return text.substr(at, text.find('\n', at) - at);
    }

    std::string m_folder;
    std::string m_file;
    std::string m_a, m_b, m_c;
    bool m_ready = false;
};

// The top of the source tree (this header lies in tests/settings/).
inline std::string SourceRoot()
{
    std::string path(__FILE__);
    for (int level = 0; level < 3; ++level)
        path = path.substr(0, path.rfind('/'));
    return path;
}

// A text block of the product definition as UTF-8, freed here.
inline std::string Take(wchar_t* block)
{
    KvUTF8Text utf8(block ? block : L"");
    std::string text(utf8.GetText(), size_t(utf8.GetLength()));
    SysFreeString(block);
    return text;
}

} // namespace product_test

class ProductTest : public SettingsHomeTest
{
protected:
    void SetUp() override
    {
        SettingsHomeTest::SetUp();
        const product_test::SigningKey& key = product_test::SigningKey::Get();
        ASSERT_TRUE(key.Ready()) << "cannot make a signing key with " << product_test::SignTool();
        key.Install();
        m_install = m_home + "/install/";
        const char* old = getenv("QUORVANE_INSTALL_DIR");
        m_hadInstall = old != nullptr;
        m_oldInstall = old ? old : "";
        setenv("QUORVANE_INSTALL_DIR", m_install.c_str(), 1);
        KvResetDirectOptionsHelpers();
        KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
    }
    void TearDown() override
    {
        KvSetOptionsHelperFactory(nullptr);
        KvResetDirectOptionsHelpers();
        KvResetSignedFileSettings();
        KvFileSystem::SetAppdataPath(L"");
        if (m_hadInstall)
            setenv("QUORVANE_INSTALL_DIR", m_oldInstall.c_str(), 1);
        else
            unsetenv("QUORVANE_INSTALL_DIR");
        SettingsHomeTest::TearDown();
    }

    // Signs the document into a file of the HOME folder; its path.
    std::string Sign(const std::string& xml, const std::string& name = "Options.xml")
    {
        std::string source = m_home + "/" + name + ".source";
        std::string target = m_home + "/" + name;
        WriteBytes(source, xml);
        EXPECT_EQ(0, product_test::RunTool({"sign", "--key", product_test::SigningKey::Get().File(), "--in", source,
                                            "--out", target}));
        return target;
    }

    // A document with the given children of the root.
    static std::string Document(const std::string& body)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZWCO version=\"2\">\n" + body + "\n</ZWCO>\n";
    }
    static std::string Product(const std::string& more = "")
    {
        return "<Product><InternalName>QuorvaneDownloader</InternalName><Version>1.2.3</Version>" + more +
               "</Product>";
    }

    // Signs and force-loads the document; the load result.
    bool Load(const std::string& xml, const wchar_t* expectedId = nullptr)
    {
        m_path = Sign(xml);
        return LoadPath(m_path, expectedId);
    }
    bool LoadPath(const std::string& path, const wchar_t* expectedId = nullptr)
    {
        wchar_t* error = nullptr;
        bool loaded = m_info.Load(expectedId, &error, true, Wide(path), nullptr);
        m_error = product_test::Take(error);
        return loaded;
    }

    CProductInfo m_info;
    std::string m_path;
    std::string m_error;
    std::string m_install;
    std::string m_oldInstall;
    bool m_hadInstall = false;
};
