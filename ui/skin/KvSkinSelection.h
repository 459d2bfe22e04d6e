// Which skin folder a view uses. View 0 is the standard view (the one the
// skin manager loads), view 1 the mini view; other views have no skin. The
// choice is kept in the user settings key "Properties" under a value name
// the product definition gives.
#pragma once

#include "core/KvString.h"

enum
{
    KV_SKIN_VIEW_STANDARD = 0,
    KV_SKIN_VIEW_MINI = 1,
};

// The settings value of the view's skin path ("/*/General/MegaSkinKey",
// default "Standard View Skin"; the mini view "/*/General/MiniSkinKey");
// empty for other views.
KvString GetSkinValueName(int view);
// Stores the path with one trailing "/".
void SetSkinPath(int view, const wchar_t* path);
// The root element name of the view's "main.xml" ("ZWMS", "ZWS").
KvString GetSkinRootName(int view);
// The install folder's "Skins/Standard View/" or "Skins/Mini View/".
KvString GetSkinsFolder(int view);
// The skins folder joined with the product's "/*/General/MegaSkin" (the
// mini view: "skin:\Slim\" or "/*/General/MiniSkin"), one trailing "/".
KvString GetDefaultSkinPath(int view);
// The path stored for the view, with one trailing "/", as it is (not
// checked); empty when none is stored.
KvString GetStoredSkinPath(int view);
// The stored path unless ignoreSettings; an invalid one counts as none;
// with useDefault none becomes the default path, which is stored.
KvString GetSkinPath(int view, bool ignoreSettings, bool useDefault);
// "main.xml" in the folder loads with the view's root element; for the
// standard view its "version" is within 0.01 of 3, its "style" one of the
// product's "/*/General/MegaSkinStyles" (";" between), and it has a
// "MAINFRAME" element. Mini view skins are never valid.
bool IsValidSkin(int view, const wchar_t* path);
// The "Name" of the skin's "Skin" element; the folder's last part when the
// file does not load.
KvString GetSkinDisplayName(int view, const wchar_t* path);

// An option text of the product definition; defaultText without one.
KvString GetProductOptionText(const wchar_t* path, const wchar_t* defaultText);
