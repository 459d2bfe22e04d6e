// A box that holds other boxes: the owning child list in file order, the
// child reader, the lookups other boxes use and the merge protocol.
#pragma once

#include "core/KvString.h"
#include "mp4/CAtom.h"

class CContainerAtom : public CAtom
{
public:
    // A container built in memory: position 0, size 8, no children.
    explicit CContainerAtom(uint32_t code, CContainerAtom* parent = nullptr);
    // Deletes every child.
    ~CContainerAtom() override;

    // 8, then each child's recomputed size (Part of the size pass).
    uint64_t CalculateSize() override;
    // The header alone; concrete containers add their fields and children.
    void Write(CGeneralReader& stream) override;
    // The box line, then every child one level deeper.
    void Print(int detail, int indent, FILE* out) override;
    void MakeOffsetsRelative() override;
    void MakeOffsetsAbsolute() override;
    // The container merge: own fields first (AppendRoot), then child by
    // child, pairing children whose code occurs once on each side.
    void Append(CAtom* other) override;
    // A child of the other box whose code occurs here, but not once on each side.
    virtual void AppendMultiple(CAtom* otherChild);
    // The own fields of the other box, not its children.
    virtual void AppendRoot(CAtom* other);
    // A child of the other box whose code this box lacks.
    virtual void AppendMissing(CAtom* otherChild);

    // Reads children into the list until the body is used up, or number of
    // them when number > 0. remaining is the caller's body count, lowered by
    // every byte read or skipped; gives those bytes. A header that does not
    // fit skips the rest of the body.
    uint64_t ReadChildren(CGeneralReader& stream, uint64_t& remaining, int number);
    // CAtom::Write of every child in order.
    void WriteChildren(CGeneralReader& stream);

    int GetChildCount() const { return m_children.GetCount(); }
    CAtom* GetChild(int index) const
    {
        return index >= 0 && index < m_children.GetCount() ? m_children[index] : nullptr;
    }
    // occurrence on entry: which child with the code is wanted (0 = first);
    // on return: how many children have the code. Null when there is no
    // such occurrence.
    CAtom* FindChild(uint32_t code, int& occurrence) const;
    // The one child with the code; throws naming ownerCode otherwise.
    CAtom* GetSingleChild(uint32_t code, uint32_t ownerCode) const;
    // The same, as the class that reads the code; a child of another class
    // (a box read raw) counts as missing, with the same message.
    template <class T>
    T* GetSingleChildOf(uint32_t code, uint32_t ownerCode) const
    {
        T* child = dynamic_cast<T*>(GetSingleChild(code, ownerCode));
        if (!child)
            ThrowWrongNumber(code, ownerCode);
        return child;
    }
    // "<owner> atom has wrong number of <code> atoms".
    [[noreturn]] static void ThrowWrongNumber(uint32_t code, uint32_t ownerCode);
    // Appends the child (now owned) and makes this its parent.
    void AddChild(CAtom* child);
    // Inserts the child at index (clamped) and makes this its parent.
    void InsertChild(int index, CAtom* child);
    // Delete a child, closing the gap; false when there is none.
    bool RemoveChildByCode(uint32_t code);
    bool RemoveChildAt(int index);

    // --- child texts of a freeform item (CContainerAtomTexts.cpp) -------------
    // The UTF-8 text after the first 4 body bytes of the first "mean" or
    // "name" child, or after the locale word of the first "data" child, up
    // to a zero byte. False without the child or for an empty text.
    bool GetMeanText(KvString& text) const;
    bool GetNameText(KvString& text) const;
    bool GetDataText(KvString& text) const;
    // The "data" child's value becomes the text (at most 255 UTF-8 bytes,
    // cut after a whole character); a child with flags 1 is appended when
    // missing. False, changing nothing, when the text equals the current
    // one without regard to case.
    bool SetDataText(const wchar_t* text);
    // The "name" or "mean" child's body becomes 4 zero bytes and the text
    // (as cut for the data); a child is appended when missing. Always true.
    bool SetNameText(const wchar_t* text);
    bool SetMeanText(const wchar_t* text);

protected:
    explicit CContainerAtom(const CAtomHeader& header);
    // Appends the child (now owned) and adds its current size to this box's:
    // the AddChild of boxes that a new file is built from.
    void AddSizedChild(CAtom* child);
    // Copies the source's fields and clones its children under this box.
    CContainerAtom(const CContainerAtom& source, CContainerAtom* parent);

    KvOwnedPtrArray<CAtom, false> m_children;
};
