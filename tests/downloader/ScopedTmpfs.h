// A tmpfs of a given size over a folder, for as long as it lives: a disk
// that fills up or turns read-only under the download folder. Only root can
// mount one, so IsMounted tells whether a test can go on.
#pragma once

#include <filesystem>
#include <string>

#include <sys/mount.h>
#include <unistd.h>

namespace kvtest {

class ScopedTmpfs
{
public:
    ScopedTmpfs(const std::string& folder, long long bytes) : m_folder(folder)
    {
        std::filesystem::create_directories(folder);
        m_mounted = geteuid() == 0 && mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                                            ("size=" + std::to_string(bytes)).c_str()) == 0;
    }
    ~ScopedTmpfs()
    {
        if (m_mounted)
            umount2(m_folder.c_str(), MNT_DETACH);
    }
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    bool IsMounted() const { return m_mounted; }
    bool Resize(long long bytes)
    {
        return mount("tmpfs", m_folder.c_str(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV,
                     ("size=" + std::to_string(bytes)).c_str()) == 0;
    }
    bool MakeReadOnly()
    {
        return mount("tmpfs", m_folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }

private:
    std::string m_folder;
    bool m_mounted = false;
};

} // namespace kvtest
