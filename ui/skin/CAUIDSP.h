// A recolouring of skin images and skin colours: a channel shift, a tint or
// one of the image library's filters, then brightness and contrast. The skin
// manager's one persistent object keeps its settings under the user settings
// key "Velquist\DSP"; a skin can define further named ones in its "DSP"
// element, which never touch the settings.
#pragma once

#include "system/IKvSkinning.h"

class CAUIDSP final : public IKvSkinningDSP
{
public:
    // Sets the defaults and reads the settings (LoadSettings).
    explicit CAUIDSP(bool persistent);
    // Saves the settings first when they changed.
    ~CAUIDSP();

    int LoadSettings() override;
    int LoadFromElement(const KvXMLDocument& document, uint32_t element) override;
    int SaveSettings() override;
    uint32_t ColorOne(uint32_t colour, bool imageOrder) override;
    void ApplyToImage(IKvImage* image) override;
    void Update() override;

    enum
    {
        ModeNone = 0,
        ModeShift = 1,         // channels moved by red, green, blue - 128
        ModeShiftContrast = 2, // the same, then contrast 0.4
        ModeTintBlue = 3,      // tint toward 0x406A96
        ModeTintGrey = 4,      // tint toward 0x808080
        ModeFilterFirst = 5,   // 5 to 8: the image library's four filters
        ModeFilterLast = 8,
    };

    int GetMode() const { return m_mode; }
    int GetRed() const { return m_red; }
    int GetGreen() const { return m_green; }
    int GetBlue() const { return m_blue; }
    int GetParam1() const { return m_param1; }
    int GetParam2() const { return m_param2; }
    double GetBrightness() const { return m_brightness; }
    double GetContrast() const { return m_contrast; }
    bool IsEnabled() const { return m_enabled; }
    bool IsChanged() const { return m_changed; }

private:
    CAUIDSP(const CAUIDSP&) = delete;
    CAUIDSP& operator=(const CAUIDSP&) = delete;

    int m_mode = ModeNone;
    int m_red = 128;
    int m_green = 128;
    int m_blue = 128;
    int m_param1 = 0;
    int m_param2 = 0;
    double m_brightness = 0;
    double m_contrast = 0;
    bool m_persistent;
    bool m_enabled = false;
    bool m_changed = false;
    IKvImage* m_pixel = nullptr; // owned; the 1 x 1 image of ColorOne, made on first use
};
