// The copyright box "cprt" directly under the user-data box: version and
// flags, the packed language code, then the notice (UTF-8 text with one
// terminating zero byte when this library writes it).
#pragma once

#include "core/KvBuffer.h"
#include "core/KvString.h"
#include "mp4/CFullAtom.h"

class CCopyrightAtom : public CFullAtom
{
public:
    // A body of one byte after the flags has no language: it is the notice.
    CCopyrightAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // An empty box: language 0, no notice, size 12.
    explicit CCopyrightAtom(CContainerAtom* parent = nullptr);

    CAtom* Clone(CContainerAtom* parent) const override;
    // 14 plus the notice.
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;

    // The notice up to its first zero byte; true when it is not empty.
    virtual bool GetText(KvString& text);
    // The notice becomes the UTF-8 text and one zero byte, without a length
    // limit; the language stays. False, changing nothing, when the text
    // equals the current one without regard to case.
    virtual bool SetText(const wchar_t* text);

    uint16_t GetLanguage() const { return m_language; }
    const KvBuffer& GetNotice() const { return m_notice; }

private:
    CCopyrightAtom(const CCopyrightAtom& source, CContainerAtom* parent);

    uint16_t m_language;
    KvBuffer m_notice;
};

// Inserts a new empty copyright box as the first child of the user-data box
// and adds its 12 bytes to that box's size.
CCopyrightAtom* CreateCopyrightAtom(CContainerAtom* userData);
