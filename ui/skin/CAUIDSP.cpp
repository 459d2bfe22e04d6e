/*
 * Recolours skin images in place, and single colours by sending them through a one-pixel image, so
 * both get the same treatment. Loading fills the mode and its numbers, then Update works out
 * whether there is anything to do; while there is not, images and colours pass through untouched.
 * Only a persistent object reads or writes the user settings.
 */
#include "ui/skin/CAUIDSP.h"

#include "settings/KvOptionsKey.h"
#include "ui/skin/KvSkinSupport.h"
#include "web/KvXMLDocument.h"

#include <cmath>

namespace {

const wchar_t* const kSettingsKey = L"Velquist\\DSP";
const int kSettingsVersion = 2;

// Turns 0x00112233 into 0x00332211 and leaves the top byte and green alone; a second call undoes
// the first.
uint32_t SwapRedBlue(uint32_t colour)
{
    return (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
}

double ReadNumber(KvOptionsKey& key, const wchar_t* name)
{
    const KvString text = key.ReadString(name, L"");
    return text.IsEmpty() ? 0.0 : KvString::ParseDouble(text);
}

KvString NumberText(double value)
{
    KvString text;
    text.SetDouble(value);
    return text;
}

} // namespace

CAUIDSP::CAUIDSP(bool persistent) : m_persistent(persistent)
{
    LoadSettings();
}

CAUIDSP::~CAUIDSP()
{
    // For an object that is not persistent, this writes nothing and just clears the flag.
    if (m_changed)
        SaveSettings();
    delete m_pixel;
}

int CAUIDSP::LoadSettings()
{
    if (m_persistent)
    {
        KvOptionsKey key(kSettingsKey);
        // Settings of another layout are dropped whole.
        if (key.ReadInt(L"Version", 1) != kSettingsVersion)
            key.DeleteAllValues();
        // A missing version reads as 1, which also clears the key, so the reads from here on then
        // give their defaults.
        m_mode = key.ReadInt(L"Mode", ModeNone);
        m_red = key.ReadInt(L"Red", 160);
        m_green = key.ReadInt(L"Green", 128);
        m_blue = key.ReadInt(L"Blue", 128);
        m_param1 = key.ReadInt(L"Param 1", 0);
        m_param2 = key.ReadInt(L"Param 2", 0);
        m_contrast = ReadNumber(key, L"Contrast");
        m_brightness = ReadNumber(key, L"Brightness");
    }
    else
    {
        m_mode = ModeNone;
        m_red = m_green = m_blue = 128;
        m_param1 = m_param2 = 0;
    }
    Update();
    // Must follow Update, which sets the flag; otherwise freshly loaded settings would be saved
    // again on destruction.
    m_changed = false;
    return 1;
}

int CAUIDSP::LoadFromElement(const KvXMLDocument& document, uint32_t element)
{
    auto number = [&](const wchar_t* name) { return document.GetAttribute(element, name).ToInt(); };
    m_mode = number(L"Mode");
    // Keeps the low byte, so 300 becomes 44 and the shift later stays within -128 to 127.
    m_red = number(L"Red") & 0xFF;
    m_green = number(L"Green") & 0xFF;
    m_blue = number(L"Blue") & 0xFF;
    m_param2 = number(L"Param2");
    m_param1 = number(L"Param1");
    Update();
    m_changed = false;
    return 1;
}

int CAUIDSP::SaveSettings()
{
    if (m_persistent)
    {
        KvOptionsKey key(kSettingsKey);
        key.WriteInt(L"Version", kSettingsVersion);
        key.WriteInt(L"Mode", m_mode);
        key.WriteInt(L"Red", m_red);
        key.WriteInt(L"Green", m_green);
        key.WriteInt(L"Blue", m_blue);
        key.WriteInt(L"Param 1", m_param1);
        key.WriteInt(L"Param 2", m_param2);
        key.WriteString(L"Contrast", NumberText(m_contrast));
        key.WriteString(L"Brightness", NumberText(m_brightness));
    }
    m_changed = false;
    return 1;
}

uint32_t CAUIDSP::ColorOne(uint32_t colour, bool imageOrder)
{
    if (!m_enabled)
        return colour;
    // If the image cannot be made, the colour comes back unchanged and the next call tries again.
    if (!m_pixel)
    {
        m_pixel = NewSkinImage(1, 1, false);
        if (!m_pixel)
            return colour;
    }
    const uint32_t rgb = imageOrder ? colour : SwapRedBlue(colour);
    m_pixel->SetPixel(0, 0, 0xFF000000u | (rgb & 0xFFFFFFu));
    ApplyToImage(m_pixel);
    uint32_t result = m_pixel->GetPixel(0, 0) & 0xFFFFFFu;
    if (!imageOrder)
        result = SwapRedBlue(result);
    // The pixel was processed as opaque, so the caller's top byte is put back here.
    return (result & 0xFFFFFFu) | (colour & 0xFF000000u);
}

void CAUIDSP::ApplyToImage(IKvImage* image)
{
    if (!m_enabled || !image || !image->IsReady())
        return;
    switch (m_mode)
    {
    case ModeShift:
        // 128 is neutral: a stored 160 moves the channel up by 32.
        image->ShiftChannels(m_red - 128, m_green - 128, m_blue - 128);
        break;
    case ModeShiftContrast:
        image->ShiftChannels(m_red - 128, m_green - 128, m_blue - 128);
        image->AdjustBrightnessContrast(0.0, 0.4);
        break;
    case ModeTintBlue:
        image->Tint(0x406A96);
        break;
    case ModeTintGrey:
        image->Tint(0x808080);
        break;
    default:
        // Mode 6 picks the filter one after KV_IMAGE_FILTER_GREY, so the filter constants must
        // stay consecutive. Other modes, ModeNone included, get only the brightness and contrast
        // step below.
        if (m_mode >= ModeFilterFirst && m_mode <= ModeFilterLast)
            image->ApplyFilter(KV_IMAGE_FILTER_GREY + (m_mode - ModeFilterFirst));
        break;
    }
    image->AdjustBrightnessContrast(m_brightness, m_contrast);
}

void CAUIDSP::Update()
{
    // With ModeNone, a brightness of 0.005 still counts as zero. Any other mode enables the
    // object, even a shift with all channels at 128.
    m_enabled = !(m_mode == ModeNone && std::fabs(m_brightness) < 0.01 && std::fabs(m_contrast) < 0.01);
    m_changed = true;
}
