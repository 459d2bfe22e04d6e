/*
 * Matches a kind by name, the text token trying its own name before its base class's.
 */
#include "ui/edit/KvEditCtrlToken.h"

#include "ui/window/KvWnd.h"

bool KvEditCtrlToken::IsKindOf(const char* name) const
{
    return KvIsClassName(name, "KvEditCtrlToken");
}

bool KvEditCtrlTextToken::IsKindOf(const char* name) const
{
    return KvIsClassName(name, "KvEditCtrlTextToken") || KvEditCtrlToken::IsKindOf(name);
}
