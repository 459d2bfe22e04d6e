// Which class reads a box: chosen by the box's code and the code of the box
// it sits in. The library's vocabulary is one table, in CAtomTable.cpp.
//
// To add a box class:
//  1. give it a reading constructor
//         CFooAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
//     that reads the body and lowers count by every byte it takes;
//  2. add one row to the table in CAtomTable.cpp (and include the header):
//         CAtomRow("foo ", &KvReadAtom<CFooAtom>),                // wherever it occurs
//         CAtomRow("alac", "stsd", &KvReadAtom<CSOUNAtomGeneral>), // only under "stsd"
// A row for the parent's code wins over a row for any parent. A code without
// a row reads as a raw CFREEAtom, so a box the library does not know is kept
// and written back byte for byte.
#pragma once

#include "mp4/KvFourCC.h"

#include <cstdint>
#include <unordered_map>

class CAtom;
class CGeneralReader;
struct CAtomHeader;

typedef CAtom* (*CAtomFactory)(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);

// The factory of a class with a reading constructor.
template <class T>
CAtom* KvReadAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
{
    return new T(stream, header, count);
}

// One row of the table.
struct CAtomRow
{
    enum : uint32_t
    {
        // The parent code of a row that applies under every parent.
        AnyParent = 0xFFFFFFFF,
        // The parent code of a top-level box.
        TopLevel = 0
    };

    constexpr CAtomRow(const char (&code_)[5], CAtomFactory factory_)
        : code(KvFourCC(code_)), parent(AnyParent), factory(factory_)
    {
    }
    constexpr CAtomRow(const char (&code_)[5], const char (&parent_)[5], CAtomFactory factory_)
        : code(KvFourCC(code_)), parent(KvFourCC(parent_)), factory(factory_)
    {
    }
    constexpr CAtomRow(uint32_t code_, uint32_t parent_, CAtomFactory factory_)
        : code(code_), parent(parent_), factory(factory_)
    {
    }

    uint32_t code;
    uint32_t parent;
    CAtomFactory factory;
};

class CAtomRegistry
{
public:
    // An empty registry.
    CAtomRegistry();
    CAtomRegistry(const CAtomRow* rows, int count);

    // Adds rows; a row for a pair already present replaces it.
    void Add(const CAtomRow& row);
    void Add(const CAtomRow* rows, int count);

    // The factory of the row for (code, parent), else of the row for (code,
    // any parent); null when there is neither.
    CAtomFactory Find(uint32_t code, uint32_t parentCode) const;
    // Find, with the raw box as the answer for a code without a row.
    CAtomFactory Resolve(uint32_t code, uint32_t parentCode) const;
    int GetCount() const { return int(m_rows.size()); }

    // The library's table.
    static const CAtomRegistry& GetBuiltIn();
    static const CAtomRow* GetBuiltInRows(int& count);
    // The factory of the raw box.
    static CAtomFactory GetRawFactory();

private:
    static uint64_t Key(uint32_t code, uint32_t parent) { return (uint64_t(code) << 32) | parent; }

    std::unordered_map<uint64_t, CAtomFactory> m_rows;
};

// The registry the box reader consults: the one installed, else the built-in.
const CAtomRegistry& KvGetAtomRegistry();
// Installs a registry of one's own (tests extend the table this way); null
// restores the built-in one. Gives the previous one (null for the built-in).
// Install it before reading starts: readers on other threads are not fenced.
const CAtomRegistry* KvSetAtomRegistry(const CAtomRegistry* registry);
