// The toolkit's start: what every program and library that compiles the
// toolkit in puts into the layers below it before its first window.
#pragma once

// In order: the window core's hooks into X (KvInstallUIHooks), the skin
// lookups of the control sizes, the makers of the composite window's
// controls, edit fields and lists, and the menu services (the control
// tooltips' window, the message-box hooks, the wait window, the options
// tree, the translation popups). Once at start, on the UI thread; a second
// call sets the same entries again. The skin manager and the small icons
// are the tool library's alone: it adds KvInstallSkinServices.
void KvStartToolkit();
