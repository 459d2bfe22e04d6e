// Helpers of the MP4 library tests: byte builders for hand-made boxes, the
// top-level scan and the size-and-write pass over streams in memory, a
// throw-away HOME with the built reader library, and ffmpeg.
#pragma once

#include "mp4/CAtom.h"
#include "mp4/CAtomRegistry.h"
#include "mp4/CContainerAtom.h"
#include "mp4/CGeneralReader.h"
#include "mp4/MP4Exception.h"

#include "common/KvMemoryReader.h"
#include "common/KvStringTestSupport.h"
#include "common/KvTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace mp4test {

using kvtest::MemoryReader;
using kvtest::ReadFile;
using kvtest::WriteFile;

inline std::string BE16(unsigned v) { return std::string{char(v >> 8), char(v)}; }
inline std::string BE24(uint32_t v) { return std::string{char(v >> 16), char(v >> 8), char(v)}; }
inline std::string BE32(uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
inline std::string BE64(uint64_t v) { return BE32(uint32_t(v >> 32)) + BE32(uint32_t(v)); }

// A box with a 32-bit size, or with the size given (any value).
inline std::string Box(const std::string& code, const std::string& body)
{
    return BE32(uint32_t(8 + body.size())) + code + body;
}
inline std::string BoxSized(uint32_t size, const std::string& code, const std::string& body)
{
    return BE32(size) + code + body;
}
// A box with the 64-bit size field (its value given, or the true one).
inline std::string Box64(const std::string& code, const std::string& body)
{
    return BE32(1) + code + BE64(16 + body.size()) + body;
}
inline std::string Box64Sized(uint64_t size, const std::string& code, const std::string& body)
{
    return BE32(1) + code + BE64(size) + body;
}
inline std::string FullBox(const std::string& code, unsigned version, uint32_t flags, const std::string& body)
{
    return Box(code, std::string(1, char(version)) + BE24(flags) + body);
}

inline std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes)
    {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The bytes of a buffer as a string.
inline std::string Bytes(const KvBuffer& b)
{
    return std::string(reinterpret_cast<const char*>(b.GetData()), size_t(b.GetLength()));
}

inline std::string MessageOf(Exception* e)
{
    std::unique_ptr<Exception> owned(e);
    return kvtest::Narrow(e->GetMessage());
}

// The message of the Exception that f throws, empty when it throws none.
template <class F>
std::wstring ErrorOf(F&& f)
{
    try
    {
        f();
    }
    catch (Exception* e)
    {
        std::unique_ptr<Exception> owned(e);
        return kvtest::W(e->GetMessage());
    }
    return std::wstring();
}

// The same as narrow text (UTF-8), for comparing with literals.
template <class F>
std::string ErrorText(F&& f)
{
    try
    {
        f();
    }
    catch (Exception* e)
    {
        return MessageOf(e);
    }
    return std::string();
}

// A stream over bytes in memory (the stream owns the reader).
struct MemoryStream
{
    explicit MemoryStream(const std::string& bytes) : reader(new MemoryReader(bytes))
    {
        EXPECT_TRUE(stream.Attach(reader, true));
    }
    MemoryReader* reader;
    CGeneralReader stream;
};

// The result of reading every top-level box: the boxes in file order and the
// message of the exception that ended the scan (empty at a clean end).
struct Tree
{
    explicit Tree(const std::string& bytes) : source(bytes) {}
    MemoryStream source;
    KvOwnedPtrArray<CAtom, false> atoms;
    std::string error;
    CAtom* operator[](int i) const { return atoms[i]; }
    int Count() const { return atoms.GetCount(); }
};

// Reads top-level boxes until the data ends or a header is refused.
inline void ScanTopLevel(CGeneralReader& stream, KvOwnedPtrArray<CAtom, false>& atoms, std::string& error)
{
    try
    {
        while (CAtom* atom = CAtom::Read(stream, nullptr, UINT64_MAX))
            atoms.Add(atom);
    }
    catch (Exception* e)
    {
        error = MessageOf(e);
    }
}

inline std::unique_ptr<Tree> ReadTree(const std::string& bytes)
{
    std::unique_ptr<Tree> tree(new Tree(bytes));
    ScanTopLevel(tree->source.stream, tree->atoms, tree->error);
    return tree;
}

// The size pass and the write pass over the top-level boxes into memory.
inline std::string WriteAtoms(const KvOwnedPtrArray<CAtom, false>& atoms, bool* complete = nullptr)
{
    MemoryReader* sink = new MemoryReader;
    sink->writable = true;
    CGeneralReader out;
    EXPECT_TRUE(out.AttachForWriting(sink, false));
    for (int i = 0; i < atoms.GetCount(); ++i)
        atoms[i]->RecomputeSize();
    std::string error;
    try
    {
        for (int i = 0; i < atoms.GetCount(); ++i)
            atoms[i]->Write(out);
    }
    catch (Exception* e)
    {
        error = MessageOf(e);
    }
    EXPECT_EQ(error, "");
    out.Close(false);
    if (complete)
        *complete = out.GetWriteResult();
    std::string bytes = sink->Bytes();
    delete sink;
    return bytes;
}

// One box written alone (after its size pass).
inline std::string WriteOne(CAtom& atom)
{
    KvOwnedPtrArray<CAtom, false> list(false);
    list.Add(&atom);
    return WriteAtoms(list);
}

// The dump of one box, as text.
inline std::string Printed(CAtom& atom, int detail, int indent = 0)
{
    char* text = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&text, &length);
    atom.Print(detail, indent, out);
    std::fclose(out);
    std::string result(text, length);
    std::free(text);
    return result;
}

// Installs the built-in table plus the rows given, for one test.
class ExtraRows
{
public:
    explicit ExtraRows(std::initializer_list<CAtomRow> rows)
    {
        int count = 0;
        const CAtomRow* builtIn = CAtomRegistry::GetBuiltInRows(count);
        m_registry.Add(builtIn, count);
        for (const CAtomRow& row : rows)
            m_registry.Add(row);
        m_previous = KvSetAtomRegistry(&m_registry);
    }
    ~ExtraRows() { KvSetAtomRegistry(m_previous); }

    ExtraRows(const ExtraRows&) = delete;
    ExtraRows& operator=(const ExtraRows&) = delete;

private:
    CAtomRegistry m_registry;
    const CAtomRegistry* m_previous;
};

// Every box of class T in the trees, in file order.
template <class T>
void FindAll(CAtom* atom, std::vector<T*>& found)
{
    if (T* hit = dynamic_cast<T*>(atom))
        found.push_back(hit);
    if (CContainerAtom* box = dynamic_cast<CContainerAtom*>(atom))
    {
        for (int i = 0; i < box->GetChildCount(); ++i)
            FindAll(box->GetChild(i), found);
    }
}
template <class T>
std::vector<T*> FindAll(const KvOwnedPtrArray<CAtom, false>& atoms)
{
    std::vector<T*> found;
    for (int i = 0; i < atoms.GetCount(); ++i)
        FindAll(atoms[i], found);
    return found;
}

// A throw-away HOME and the built reader library.
class MP4Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_home.Path().empty());
        setenv("HOME", m_home.Path().c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", KV_READER_LIB_DIR, 1);
    }
    std::string File(const std::string& name) const { return m_home.File(name); }

    kvtest::TempDir m_home{"kvmp4-test"};
};

inline bool HaveProgram(const char* name)
{
    return kvtest::RunQuiet({"sh", "-c", std::string("command -v ") + name}) == 0;
}

// Runs ffmpeg quietly; true on success.
inline bool FFmpeg(std::vector<std::string> args)
{
    args.insert(args.begin(), {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"});
    return kvtest::RunQuiet(args) == 0;
}

} // namespace mp4test
