// Helpers of the loader tests: where the built reader library and the
// scripted test server are, and small conversions of texts, buffers and
// names.
#pragma once

#include "core/KvBuffer.h"
#include "core/KvString.h"
#include "system/KvFilename.h"

#include "common/KvStringTestSupport.h"
#include "common/KvTestSupport.h"

#include <climits>
#include <string>
#include <unistd.h>

// The built reader library sits in <build>/lib; the test program in <build>/tests/web.
inline std::string LoaderTestLibDir()
{
    char self[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string path(self, n > 0 ? (size_t)n : 0);
    for (int i = 0; i < 3; ++i)
        path = path.substr(0, path.rfind('/'));
    return path + "/lib/";
}

// The scripted test server in the source tree.
inline std::string LoaderTestServerScript()
{
    std::string source = __FILE__;
    return source.substr(0, source.rfind("/tests/web/")) + "/tools/testserver/testserver.py";
}

#ifndef KV_READER_LIB_DIR
#define KV_READER_LIB_DIR LoaderTestLibDir().c_str()
#endif
#ifndef KV_TESTSERVER
#define KV_TESTSERVER LoaderTestServerScript()
#endif
#include "platform/reader/ReaderTestSupport.h"

namespace loadertest {

using kvtest::ListFolder;
using kvtest::Narrow;

inline std::string Bytes(const KvBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), (size_t)buffer.GetLength());
}

inline KvFilename Name(const std::string& path)
{
    return KvFilename(KvString::FromUTF8(path.c_str()));
}

} // namespace loadertest
