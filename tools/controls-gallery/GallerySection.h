// One group of controls in the gallery window: made once in the dialog,
// placed at each layout pass from the top of what remains. Every section
// reports what its controls do with GalleryLog, one line each.
#pragma once

class CLayoutHelper;
class KvControlsWnd;

class GallerySection
{
public:
    virtual ~GallerySection() = default;
    // Makes the section's controls as owned children of the dialog.
    virtual void Create(KvControlsWnd* dialog) = 0;
    // Takes its room from the top of the layout's remaining rectangle.
    virtual void Layout(KvControlsWnd* dialog, CLayoutHelper* layout) = 0;
};

// printf to the standard output, one line, flushed at once (the tests read
// the log while the gallery runs).
void GalleryLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
