// Interfaces of the skin service (IKvTools slot 8): the skin manager, its
// items and its colouring. Windows and controls use only these; the skin
// module (ui/skin) implements them inside the tool library. The slot order
// of each class is a binary contract between deliverables: add operations at
// the end only, never reorder or remove them.
//
// Element names are a section, or a section and a name joined by "::"
// ("Frame::Button"); lookups ignore case. Colours are skin colours 0x00BBGGRR
// (red in the low byte). Texts handed out (GetSkinFolder, GetSkinText1,
// GetSkinText2, IKvSkinningItem::GetProperty) are blocks of the tool
// library's allocator (IKvTools::Alloc) that the caller frees with ToolsFree.
#pragma once

#include "core/KvRect.h"
#include "core/KvThread.h"
#include "system/IKvImage.h"

#include <cstdint>

class KvXMLDocument;

// A skin value "Font" is a handle into the skin's own font table, never an
// address: GetValue answers a handle and IKvSkinning::GetFont turns it into
// the font. This handle stands for the image library's default font.
const int KV_SKIN_DEFAULT_FONT = 0;

// One drawable element of a skin: an image of N cells (states) side by side
// with its layout. Owned by the skin manager; pointers stay valid until the
// skin manager is destroyed (a new skin only resets the item).
class IKvSkinningItem
{
public:
    virtual ~IKvSkinningItem() {}                                                     // 0, 1

    // Cell drawn over rect of an X drawable (through a temporary image).
    // Nothing is drawn for an empty rect, one above 8192 pixels a side, an
    // item that did not load or a cell outside 0 to N - 1.
    virtual bool DrawNative(const KvNativeTarget& target, const KvRect& rect, int cell) = 0; // 2
    // DrawNative into (x, y) at the scaled size.
    virtual bool DrawNativeAt(const KvNativeTarget& target, int x, int y, int cell) = 0;    // 3
    // Cell drawn over rect of an image (through the item's draw cache).
    virtual bool Draw(IKvImage* target, const KvRect& rect, int cell) = 0;                  // 4
    virtual bool DrawAt(IKvImage* target, int x, int y, int cell) = 0;                      // 5
    // The loaded image (loaded on first use; owned by the item), or null.
    virtual IKvImage* GetImage() = 0;                                                       // 6
    // The size of one cell; (0, 0) when the image did not load.
    virtual KvSize GetSize() = 0;                                                           // 7
    // GetSize times the UI scale over the item's own scale, rounded half
    // away from zero.
    virtual KvSize GetScaledSize() = 0;                                                     // 8
    virtual int GetNumberImages() = 0;                                                      // 9
    // The scale the image was drawn for.
    virtual double GetScale() = 0;                                                          // 10
    // Loads first; true when the image loaded.
    virtual bool IsLoaded() = 0;                                                            // 11
    virtual bool HasAlpha() = 0;                                                            // 12
    // The skin's placement ("Alignment", "OffsetX", "OffsetY") of this item
    // inside the rectangle, in scaled pixels.
    virtual KvPoint GetPosition(int left, int top, int right, int bottom) = 0;              // 13
    // The raw text of an attribute of the item's entry (empty when absent).
    virtual wchar_t* GetProperty(const wchar_t* name) = 0;                                  // 14

protected:
    IKvSkinningItem() = default;
};

// A recolouring of skin images and colours. No virtual destructor: its owner
// destroys it directly.
class IKvSkinningDSP
{
public:
    // Reads the persistent settings (defaults for a non-persistent object).
    virtual int LoadSettings() = 0;                                                         // 0
    // Reads "Mode", "Red", "Green", "Blue", "Param1", "Param2" of a skin element.
    virtual int LoadFromElement(const KvXMLDocument& document, uint32_t element) = 0;       // 1
    virtual int SaveSettings() = 0;                                                         // 2
    // One colour through the recolouring; imageOrder says it is 0x00RRGGBB
    // (else a skin colour). The top byte is kept.
    virtual uint32_t ColorOne(uint32_t colour, bool imageOrder) = 0;                        // 3
    virtual void ApplyToImage(IKvImage* image) = 0;                                         // 4
    // Recomputes whether the recolouring changes anything; marks it changed.
    virtual void Update() = 0;                                                              // 5

protected:
    IKvSkinningDSP() = default;
    IKvSkinningDSP(const IKvSkinningDSP&) = default;
    IKvSkinningDSP& operator=(const IKvSkinningDSP&) = default;
    ~IKvSkinningDSP() = default;
};

// The skin manager. Lookups never fail: a missing item gives null or the
// default item, a missing value the caller's default.
class IKvSkinning
{
public:
    virtual ~IKvSkinning() {}                                                               // 0, 1

    // The configured skin of the standard view, with the fallback to the
    // default skin; false (after telling the user) when that fails too.
    virtual bool LoadSkin() = 0;                                                            // 2
    // The skin in a folder; false when it has no "main.xml" or does not read.
    virtual bool LoadSkinFolder(const wchar_t* path) = 0;                                   // 3
    virtual void UnloadSkin() = 0;                                                          // 4
    // Every item drops its decoded image and draw cache.
    virtual void FlushImageCaches() = 0;                                                    // 5

    // Window registrations (no further effect on this platform).
    virtual int SkinWindow(unsigned long window) = 0;                                       // 6
    virtual int RedrawWindow(unsigned long window, int flags) = 0;                          // 7
    virtual int SetWindowFlag(unsigned long window, bool flag) = 0;                         // 8
    virtual void AttachThread(KvThreadId thread) = 0;                                       // 9
    virtual int DetachThread(KvThreadId thread) = 0;                                        // 10

    // The item section::name; a missing one gives the default item when
    // useDefault is set, else null.
    virtual IKvSkinningItem* GetItem(const wchar_t* section, const wchar_t* name, bool useDefault) = 0; // 11
    virtual IKvSkinningItem* GetItemByName(const wchar_t* element, bool useDefault) = 0;   // 12
    // The item exists and its image loads.
    virtual bool HasItem(const wchar_t* section, const wchar_t* name) = 0;                 // 13
    // A number, colour or font handle of element::key. A missing colour
    // ("...Color") is taken from "Frame" with frameFallback; found colours
    // (and with colourDefault the default) pass through the colouring.
    virtual int GetValue(const wchar_t* element, const wchar_t* key, int defaultValue, bool frameFallback,
                         bool colourDefault) = 0;                                           // 14
    // "left,top,right,bottom"; a missing key with sideFallback reads
    // key + "Left", "Top", "Right", "Bottom" (one trailing "s" dropped).
    virtual KvRect GetRect(const wchar_t* element, const wchar_t* key, int left, int top, int right, int bottom,
                           bool sideFallback) = 0;                                          // 15
    // Where the skin places an object of that size inside bounds.
    virtual KvPoint GetPosition(const wchar_t* section, const wchar_t* name, const KvRect& bounds,
                                const KvSize& size) = 0;                                    // 16
    virtual wchar_t* GetSkinFolder() = 0;                                                   // 17
    // The skin's name and style.
    virtual wchar_t* GetSkinText1() = 0;                                                    // 18
    virtual wchar_t* GetSkinText2() = 0;                                                    // 19

    // True after construction; the first composite window clears it.
    virtual void SetCreationFlag(bool flag) = 0;                                            // 20
    virtual bool GetCreationFlag() = 0;                                                     // 21
    // Test mode: colours and image draws become random colours.
    virtual void SetRandomColors(bool on) = 0;                                              // 22
    virtual bool GetRandomColors() = 0;                                                     // 23
    virtual bool IsSkinLoaded() = 0;                                                        // 24
    // The global colouring (owned by the manager).
    virtual IKvSkinningDSP* GetColoring() = 0;                                              // 25
    // Named switches.
    virtual bool GetOption(const wchar_t* name, bool defaultValue) = 0;                     // 26
    virtual void SetOption(const wchar_t* name, bool value) = 0;                            // 27
    virtual void Reserved28() = 0;                                                          // 28
    virtual void ReleaseWindow(unsigned long window) = 0;                                   // 29
    virtual int Reserved30() = 0;                                                           // 30
    virtual int Reserved31() = 0;                                                           // 31

    // The font of a handle from GetValue(..., "Font", ...): a font of the
    // skin's own table (owned by the skin, valid until the skin is unloaded)
    // or, for KV_SKIN_DEFAULT_FONT, the image library's default font. Null
    // for any other value.
    virtual IKvFont* GetFont(int handle) = 0;                                               // 32

protected:
    IKvSkinning() = default;
};
