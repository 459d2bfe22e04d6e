// A window's font and whether the window owns it: a control's, a drawn
// window's. An owned font is deleted when replaced and with the holder;
// taking the font held already only changes who owns it.
#pragma once

#include "core/KvArray.h"
#include "system/IKvImage.h"

class KvWndFont
{
public:
    KvWndFont() = default;
    ~KvWndFont() { Set(nullptr, false); }
    KvWndFont(const KvWndFont&) = delete;
    KvWndFont& operator=(const KvWndFont&) = delete;

    void Set(IKvFont* font, bool owned)
    {
        if (font != m_font && m_owned)
            delete m_font;
        m_font = font;
        m_owned = owned && font != nullptr;
    }
    // Lends the font to the holder (what the holder owned is deleted first).
    void Lend(KvOwnedPtr<IKvFont>* holder) const
    {
        if (holder)
            holder->Set(m_font, 0);
    }
    IKvFont* Get() const { return m_font; }
    bool IsOwned() const { return m_owned; }

private:
    IKvFont* m_font = nullptr;  // owned when m_owned
    bool m_owned = false;
};
