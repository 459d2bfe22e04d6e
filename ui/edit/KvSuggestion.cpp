#include "ui/edit/KvSuggestion.h"

#include "ui/window/KvWnd.h"

KvRect KvSuggestion::GetAnchorRect()
{
    return anchor.IsValid() ? anchor->GetWindowRect() : KvRect();
}

void KvSuggestion::Show(const KvString& text, const KvWndPtr& anchorWindow)
{
    searchText = text;
    anchor = anchorWindow;
}

void KvSuggestion::Close() {}
