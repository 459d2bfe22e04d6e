// The library's application interface: image factories, the header-only
// size query, the picture test and the font service, made on first use.
#pragma once

#include "system/IKvImage.h"

namespace kvimage {

class KvImageApp : public IKvImageApp
{
public:
    static KvImageApp& Instance();

    int GetInterfaceVersion() override { return KV_IMAGE_INTERFACE_VERSION; }
    IKvImage* CreateImage() override;
    IKvImage* LoadImageFile(const wchar_t* path, uint32_t transparentColour) override;
    IKvImage* LoadImageData(const void* bytes, size_t count, uint32_t transparentColour) override;
    bool GetImageFileSize(const wchar_t* path, KvSize* size) override;
    void ReservedSlot5() override {}
    void ReservedSlot6() override {}
    IKvFontManager* GetFontManager() override;
    void ReservedSlot8() override {}
    bool IsImageFile(const wchar_t* path) override;

private:
    KvImageApp() = default;
};

} // namespace kvimage
