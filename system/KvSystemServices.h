// Two services of the tool library that have no work on this platform: the
// object loader and the file-system manager. The library creates them on
// request and destroys them at shutdown; nothing else is asked of them.
#pragma once

class CComObjectLoader
{
public:
    CComObjectLoader();
    virtual ~CComObjectLoader();

private:
    CComObjectLoader(const CComObjectLoader&) = delete;
    CComObjectLoader& operator=(const CComObjectLoader&) = delete;
};

class CFileSystemManager
{
public:
    CFileSystemManager();
    virtual ~CFileSystemManager();

private:
    CFileSystemManager(const CFileSystemManager&) = delete;
    CFileSystemManager& operator=(const CFileSystemManager&) = delete;
};
