/*
 * Defines the defaulted constructors and destructors of two services out of line.
 */
#include "system/KvSystemServices.h"

CComObjectLoader::CComObjectLoader() = default;
CComObjectLoader::~CComObjectLoader() = default;

CFileSystemManager::CFileSystemManager() = default;
CFileSystemManager::~CFileSystemManager() = default;
