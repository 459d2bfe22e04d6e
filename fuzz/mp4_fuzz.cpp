// Feeds arbitrary bytes to the MP4 box reader through a reader in memory:
// the top-level scan, then the size pass, the dump and the write of every
// box that was read.
#include "mp4/CAtom.h"
#include "mp4/CGeneralReader.h"
#include "mp4/MP4Exception.h"
#include "system/IKvReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class CFuzzReader : public IKvReader
{
public:
    CFuzzReader(const uint8_t* data, size_t size) : m_data(data), m_size(int64_t(size)) {}
    int GetReaderKind() override { return 0; }
    bool OpenForWrite() override { return false; }
    bool Open() override { return true; }
    void Close() override {}
    int Read(void* buffer, int count) override
    {
        if (count <= 0 || m_position >= m_size)
            return 0;
        const int64_t n = std::min<int64_t>(count, m_size - m_position);
        std::memcpy(buffer, m_data + m_position, size_t(n));
        m_position += n;
        return int(n);
    }
    int Write(const void*, int count) override { return count; }
    int64_t GetSize() override { return m_size; }
    int64_t GetSizeOrZero() override { return m_size; }
    int64_t Tell() override { return m_position; }
    int64_t Seek(int64_t offset, int origin) override
    {
        const int64_t base = origin == 1 ? m_position : origin == 2 ? m_size : 0;
        if (offset > INT64_MAX - base || base + offset < 0)
            return -1;
        m_position = base + offset;
        return m_position;
    }
    bool SetEndOfFile() override { return false; }
    bool IsRemote() override { return false; }
    bool CanClose() override { return true; }
    bool IsOpen() override { return true; }
    wchar_t* GetProperty(const wchar_t*) override { return nullptr; }
    void SetTimeout(int) override {}
    void SetPostData(const void*, int) override {}
    void SetProperties(const wchar_t*) override {}
    void SetProperty(const wchar_t*, const wchar_t*) override {}
    bool KeepOpenOnCancel() override { return false; }

private:
    const uint8_t* m_data;
    int64_t m_size;
    int64_t m_position = 0;
};

// Writes go nowhere but are counted, so the write path runs in full.
class CNullSink : public CFuzzReader
{
public:
    CNullSink() : CFuzzReader(nullptr, 0) {}
    bool OpenForWrite() override { return true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzReader reader(data, size);
    CGeneralReader stream;
    if (!stream.Attach(&reader, false))
        return 0;
    std::vector<std::unique_ptr<CAtom>> atoms;
    try
    {
        while (CAtom* atom = CAtom::Read(stream, nullptr, UINT64_MAX))
            atoms.emplace_back(atom);
    }
    catch (Exception* e)
    {
        delete e;
    }
    if (atoms.empty())
        return 0;
    static FILE* devNull = std::fopen("/dev/null", "w");
    CNullSink sink;
    CGeneralReader out;
    out.AttachForWriting(&sink, false);
    for (std::unique_ptr<CAtom>& atom : atoms)
    {
        atom->RecomputeSize();
        if (devNull)
            atom->Print(1, 0, devNull);
        std::unique_ptr<CAtom> copy(atom->Clone(nullptr));
        try
        {
            // A media-data box copies from the input, which may be shorter
            // than it claims.
            copy->Write(out);
        }
        catch (Exception* e)
        {
            delete e;
        }
    }
    out.Close(false);
    return 0;
}
