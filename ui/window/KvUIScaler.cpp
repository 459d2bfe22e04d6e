#include "ui/window/KvUIScaler.h"

#include "core/KvString.h"
#include "settings/KvOptionsKey.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"

#include <climits>
#include <cmath>

namespace {

const wchar_t kKey[] = L"Properties";
const wchar_t kSizeName[] = L"Standard View - Size";
const wchar_t kSystemScaleName[] = L"Standard View - System Scale";
const double kMinSize = 0.5;
const double kMaxSize = 2.0;

double ReadNumber(KvOptionsKey& key, const wchar_t* name)
{
    const KvString text = key.ReadString(name, L"1.0");
    // A comma counts as the mark too, for files written under such a locale.
    return KvString::ParseDouble(text.GetString(), nullptr, true);
}

void WriteNumber(const wchar_t* name, double value)
{
    KvString text;
    // Always with a point, so that the text reads back under any locale.
    text.SetDouble(value, -1, false, 0, KvString::DoublePointMark);
    KvOptionsKey key(kKey);
    key.WriteString(name, text.GetString());
}

}  // namespace

KvUIScaler::KvUIScaler()
{
    KvOptionsKey key(kKey);
    double size = ReadNumber(key, kSizeName);
    if (size > kMaxSize)
        size = kMaxSize;
    if (!(size >= kMinSize))
        size = kMinSize;
    m_size = size;
    // Taken as stored (a scale this class would refuse to set included),
    // except one that would shrink every window to nothing.
    const double scale = ReadNumber(key, kSystemScaleName);
    m_systemScale = (scale > 0 && std::isfinite(scale)) ? scale : 1.0;
}

bool KvUIScaler::IsScalingEnabledBySkin()
{
    // Asked without making the skin manager.
    IKvSkinning* skin = GetSkinning(false);
    return skin && skin->GetValue(L"Scale", L"Enabled", 0, false, false) != 0;
}

bool KvUIScaler::SetSize(double size)
{
    if (!(size >= kMinSize && size <= kMaxSize) || size == m_size)
        return false;
    m_size = size;
    WriteNumber(kSizeName, size);
    return true;
}

bool KvUIScaler::SetSystemScale(double scale)
{
    if ((scale != 1.0 && scale != 2.0) || scale == m_systemScale)
        return false;
    m_systemScale = scale;
    WriteNumber(kSystemScaleName, scale);
    return true;
}

int KvUIScaler::Round(double value)
{
    const double rounded = value > 0 ? value + 0.5 : value - 0.5;
    if (rounded >= double(INT_MAX))
        return INT_MAX;
    if (rounded <= double(INT_MIN))
        return INT_MIN;
    return int(rounded);
}

int KvUIScaler::ScaleInt(int value)
{
    return Round(value * m_size * m_systemScale);
}

KvRect KvUIScaler::ScaleRect(const KvRect& rect)
{
    const double s = m_systemScale;
    return KvRect(Round(rect.left * s), Round(rect.top * s), Round(rect.right * s), Round(rect.bottom * s));
}

KvPoint KvUIScaler::ScalePoint(const KvPoint& point)
{
    return KvPoint(Round(point.x * m_systemScale), Round(point.y * m_systemScale));
}

KvRect KvUIScaler::UnscaleRect(const KvRect& rect)
{
    const double s = m_systemScale;
    return KvRect(Round(rect.left / s), Round(rect.top / s), Round(rect.right / s), Round(rect.bottom / s));
}

KvPoint KvUIScaler::UnscalePoint(const KvPoint& point)
{
    const double s = m_systemScale;
    return KvPoint(Round(point.x / s), Round(point.y / s));
}
