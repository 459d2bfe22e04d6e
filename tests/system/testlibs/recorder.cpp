// A sibling library that records every call the loader makes. Built once per
// module-table name; KV_TESTLIB_NAME says which.
#include "core/KvTypes.h"
#include "trace.h"

#ifdef KV_TESTLIB_READER
#include "tests/common/KvStubReader.h"
#endif
#ifdef KV_TESTLIB_IMAGE
#include "system/KvSharedTools.h"
#include <cwchar>
#endif

extern "C" {

KV_EXPORT int Attach(int host)
{
    TestTrace("%s:Attach(%d)", KV_TESTLIB_NAME, host);
    return 1;
}

KV_EXPORT int Detach()
{
    TestTrace("%s:Detach()", KV_TESTLIB_NAME);
    return 1;
}

// Every lifecycle export the module table knows, so the trace shows which one
// the loader chose for this module.
KV_EXPORT int InitializeDiscDLL()
{
    TestTrace("%s:InitializeDiscDLL()", KV_TESTLIB_NAME);
    return 1;
}
KV_EXPORT int UninitializeDiscDLL()
{
    TestTrace("%s:UninitializeDiscDLL()", KV_TESTLIB_NAME);
    return 1;
}
KV_EXPORT int UninitializeReaderDLL()
{
    TestTrace("%s:UninitializeReaderDLL()", KV_TESTLIB_NAME);
    return 1;
}
KV_EXPORT int ReleaseKvImageDLL()
{
    TestTrace("%s:ReleaseKvImageDLL()", KV_TESTLIB_NAME);
    return 1;
}
KV_EXPORT int ReleaseKvPlayerDLL()
{
    TestTrace("%s:ReleaseKvPlayerDLL()", KV_TESTLIB_NAME);
    return 1;
}

} // extern "C"

#ifdef KV_TESTLIB_READER
namespace {

// Enough of a reader to show that the object came from this library.
class CTestReader : public kvtest::StubReader
{
public:
    explicit CTestReader(const wchar_t* path) { TestTrace("reader:new(%ls)", path ? path : L"(null)"); }
    ~CTestReader() override { TestTrace("reader:delete()"); }
    int64_t GetSize() override { return 1234; }
    int64_t Seek(int64_t offset, int) override { return offset; }
    bool IsOpen() override { return false; }
};

} // namespace

extern "C" KV_EXPORT IKvReader* CreateGenericReaderDLL(const wchar_t* path)
{
    return new CTestReader(path);
}
#endif

#ifdef KV_TESTLIB_IMAGE
namespace {

class CTestImageApp : public IKvImageApp
{
public:
    int GetInterfaceVersion() override { return KV_IMAGE_INTERFACE_VERSION; }
    IKvImage* CreateImage() override { return nullptr; }
    IKvImage* LoadImageFile(const wchar_t*, uint32_t) override { return nullptr; }
    IKvImage* LoadImageData(const void*, size_t, uint32_t) override { return nullptr; }
    bool GetImageFileSize(const wchar_t*, KvSize*) override { return false; }
    void ReservedSlot5() override {}
    void ReservedSlot6() override {}
    IKvFontManager* GetFontManager() override { return nullptr; }
    void ReservedSlot8() override {}
    bool IsImageFile(const wchar_t* path) override
    {
        size_t n = std::wcslen(path);
        return n >= 4 && std::wcscmp(path + n - 4, L".png") == 0;
    }
};

CTestImageApp g_app;

} // namespace

extern "C" KV_EXPORT IKvImageApp* GetKvImageDLL()
{
    return &g_app;
}
#endif
