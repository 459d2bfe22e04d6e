// The gallery's scrolling controls: a view of a 1000 x 2000 checkerboard with
// both scroll bars, and a horizontal slider under it. Logged lines:
//   layout <name> <left> <top> <right> <bottom>   (window coordinates; names
//          view, content, vertical, horizontal, corner, slider)
//   record <bar> <minimum> <maximum> <page> <position> <line size>
//   scroll <bar> <position>                        (notification 90)
//   slider changed|released <value>                (notifications 50 and 51)
#pragma once

#include "tools/controls-gallery/GallerySection.h"

#include <memory>

class GalleryScrollView;
class KvSlider;

class ScrollingSection : public GallerySection
{
public:
    enum
    {
        ContentWidth = 1000,
        ContentHeight = 2000,
        LineSize = 10,
        ViewWidth = 300,
        ViewHeight = 200,
        SliderWidth = 300,
    };

    void Create(KvControlsWnd* dialog) override;
    void Layout(KvControlsWnd* dialog, CLayoutHelper* layout) override;

private:
    GalleryScrollView* m_view = nullptr;  // owned by the dialog
    KvSlider* m_slider = nullptr;         // owned by the dialog
};
