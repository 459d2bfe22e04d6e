#include "ui/controls/ITooltipGetInfo.h"

#include "core/KvTextConvert.h"
#include "system/IKvImage.h"
#include "ui/controls/KvTooltipWnd.h"

ITooltipGetInfo::~ITooltipGetInfo()
{
    DetachFromTooltips();
}

void ITooltipGetInfo::DetachFromTooltips()
{
    // Each window takes itself off the list.
    while (!m_users.empty())
    {
        KvTooltipWnd* window = m_users.back();
        window->OnProviderDestroyed(this);
        if (!m_users.empty() && m_users.back() == window)
            m_users.pop_back();
    }
}

KvTooltipKey ITooltipGetInfo::GetKey(const KvPoint& /*screen*/)
{
    // The low 32 bits of the 64-bit hash are the 32-bit one.
    return KvTooltipKey(0, -1, -1, intptr_t(uint32_t(HashText(text.GetString(), false))));
}

bool ITooltipGetInfo::GetInfo(const KvTooltipKey& /*key*/, KvString* out, std::unique_ptr<IKvImage>* /*image*/,
                              bool* /*fetchLater*/)
{
    if (out)
        *out = text;
    return true;
}

bool ITooltipGetInfo::FetchInfo(const KvTooltipKey& /*key*/, KvString* /*text*/, std::unique_ptr<IKvImage>* /*image*/)
{
    return true;
}

int ITooltipGetInfo::GetDelay(const KvTooltipKey& /*key*/)
{
    return -1;
}

void ITooltipGetInfo::AdjustRect(const KvTooltipKey& /*key*/, KvRect* rect)
{
    if (!rect || (pinX == -1 && pinY == -1))
        return;
    const int width = rect->Width();
    const int height = rect->Height();
    rect->left = pinX - PinOffset;
    rect->top = pinY - PinOffset;
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
}

KvRect ITooltipGetInfo::GetAnchorRect(const KvTooltipKey& /*key*/, const KvPoint& screen)
{
    return KvRect(screen.x - 5, screen.y - 10, screen.x + 5, screen.y + 20);
}

bool ITooltipGetInfo::UsesFrame()
{
    return useFrame;
}
