// The UI scaler: the user's view size ("Standard View - Size", 0.5 to 2.0)
// and the system scale ("Standard View - System Scale", 1.0 or 2.0 when set
// here, taken as stored when read) under "Properties" of the user settings.
// Toolkit coordinates are X pixels times the system scale; ScaleInt scales
// by both. Every result rounds half away from zero. UI thread.
#pragma once

#include "ui/window/IKvUI.h"

class KvUIScaler : public IKvUI::CScaler
{
public:
    // Both 1.0, then the two settings.
    KvUIScaler();

    double GetScale() override { return m_size * m_systemScale; }
    double GetSize() override { return m_size; }
    double GetSystemScale() override { return m_systemScale; }
    // False while there is no skin service.
    bool IsScalingEnabledBySkin() override;
    bool SetSize(double size) override;
    bool SetSystemScale(double scale) override;
    int ScaleInt(int value) override;
    KvRect ScaleRect(const KvRect& rect) override;
    KvPoint ScalePoint(const KvPoint& point) override;
    KvRect UnscaleRect(const KvRect& rect) override;
    KvPoint UnscalePoint(const KvPoint& point) override;

    // Half away from zero, held to the int range.
    static int Round(double value);

private:
    double m_size = 1.0;
    double m_systemScale = 1.0;
};
