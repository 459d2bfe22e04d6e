// A throw-away HOME for the settings tests, and small file helpers.
#pragma once

#include "core/KvString.h"
#include "system/KvFileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

// Points HOME to a new temporary folder for each test and puts the old value back afterwards, so
// tests never touch the real settings of the user.
class SettingsHomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X characters, so this must be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/kvsettings-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(nullptr, made);
        m_home = made;
        const char* old = getenv("HOME");
        // The value is copied before setenv is called, because changing the variable can
        // invalidate the pointer from getenv.
        m_oldHome = old ? old : "";
        m_hadHome = old != nullptr;
        setenv("HOME", m_home.c_str(), 1);
        // Asked only after HOME has changed, so that the folder lies inside the temporary home.
        m_folder = Utf8(KvFileSystem::GetDirectoryAppdata()) + "Settings/";
        m_file = m_folder + "User Settings.ini";
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
        if (m_hadHome)
            setenv("HOME", m_oldHome.c_str(), 1);
        else
            unsetenv("HOME");
    }

    static std::string Utf8(const KvString& text)
    {
        KvUTF8Text utf8(text);
        return std::string(utf8.GetText(), size_t(utf8.GetLength()));
    }
    static KvString Wide(const std::string& text) { return KvString::FromUTF8(text.c_str()); }

    static std::string ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void WriteBytes(const std::string& path, const std::string& bytes, mode_t mode = 0644)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        {
            // The inner block closes the stream, so the bytes are written out before the mode is
            // changed, even to a read-only one.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), std::streamsize(bytes.size()));
        }
        chmod(path.c_str(), mode);
    }
    static mode_t Mode(const std::string& path)
    {
        struct stat st;
        // A failed stat gives mode_t(-1), which no mode masked to 07777 can equal.
        return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
    }
    // Names in the settings folder other than the settings file.
    int StrayFiles() const
    {
        int count = 0;
        std::error_code ignored;
        // A missing folder sets the error code and yields an empty range, so the count is 0.
        for (const auto& entry : std::filesystem::directory_iterator(m_folder, ignored))
        {
            if (entry.path().filename() != "User Settings.ini")
                ++count;
        }
        return count;
    }

    std::string m_home;
    std::string m_oldHome;
    bool m_hadHome = false;
    std::string m_folder;
    std::string m_file;
};
