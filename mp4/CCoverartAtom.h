// The cover-art item "covr": the bytes of a JPEG (type 13) or PNG (type
// 14) picture. Its text is the path of a picture file: reading writes the
// picture to a new file in the private temporary folder, setting reads one.
#pragma once

#include "mp4/CTagAtomBase.h"

class CCoverartAtom : public CTagAtomBase
{
public:
    CCoverartAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    explicit CCoverartAtom(CContainerAtom* parent = nullptr);

    CAtom* Clone(CContainerAtom* parent) const override;
    // Writes the picture to a file created exclusively in the private
    // temporary folder (".png" for type 14, else ".jpg") and gives its path;
    // true when every byte was written. The file is the caller's to delete.
    bool GetText(KvString& path) override;
    // Stores the picture of a local regular file below 4 GiB, opened for
    // reading only; type 14 for a ".png" name, else 13. False, leaving the
    // cover as it was, for any other file or a read that ends early.
    bool SetText(const wchar_t* path) override;

private:
    CCoverartAtom(const CCoverartAtom& source, CContainerAtom* parent);
};
