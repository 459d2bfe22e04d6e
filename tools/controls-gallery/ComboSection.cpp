/*
 * Fills the combo box section with an editable box, a drop-down list and a multiple-choice list,
 * and logs what they report. A box gets its logging controller first, then its items and initial
 * selection, and only then joins the gallery's row. Its notification callbacks come last, so
 * setting the initial selection writes no line through them.
 */
#include "Gallery.h"

#include "ui/menus/KvComboBox.h"
#include "ui/menus/KvComboBoxList.h"
#include "ui/menus/KvComboBoxListController.h"
#include "system/KvSysUtf8.h"
#include "ui/window/KvWndFunctions.h"

#include <string>

namespace {

enum
{
    BoxWidth = 100,
};

// The list controller of a gallery box: it also logs where its list first
// shows and the size it asked for.
class LoggingListController : public KvComboBoxListController
{
public:
    LoggingListController(KvComboBox* combo, bool multiple, Gallery& gallery, std::string name)
        : KvComboBoxListController(combo, multiple), m_gallery(gallery), m_name(std::move(name))
    {
    }

    void OnChildShown() override
    {
        // The base class handles the event first, so any move or resize it makes is already in the
        // rectangle read below.
        KvComboBoxListController::OnChildShown();
        const KvRect r = GetWindowRectOf(KvWndPtr(GetList()));
        const KvSize asked = GetChildSize();
        // Four screen edges, then the requested width and height: a list at 40, 300, 140, 380 that
        // asked for 100 x 80 logs "popup 40 300 140 380 100 80".
        m_gallery.Log(m_name, "popup " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                                  std::to_string(r.right) + " " + std::to_string(r.bottom) + " " +
                                  std::to_string(asked.cx) + " " + std::to_string(asked.cy));
    }

private:
    Gallery& m_gallery;
    std::string m_name;
};

}  // namespace

void AddComboSection(Gallery& g)
{
    struct Box
    {
        const char* name;
        KvTypedWndPtr<KvComboBox> combo;
        bool multiple;
    };
    const Box boxes[] = {
        {"combo.edit", g.AddComboBox(0), false},
        {"combo.list", g.AddComboBox(1), false},
        {"combo.multi", g.AddDropDownList(), true},
    };
    for (const Box& box : boxes)
    {
        if (!box.combo.IsValid())
            continue;
        KvComboBox* combo = box.combo.Get();
        combo->SetController(new LoggingListController(combo, box.multiple, g, box.name), true);
        for (const wchar_t* item : {L"Rock", L"Jazz", L"Folk", L"A considerably longer genre name"})
            combo->AddItem(item);
        combo->SetSelectionText(box.multiple ? L"Jazz" : L"Rock");
        // The zero height stands for the ideal one, which Gallery::OnLayout measures at the width
        // of 100.
        g.Add(box.name, box.combo, KvSize(BoxWidth, 0));
        const std::string name = box.name;
        for (int code : {int(KvComboBox::NotifyDropDownOpening), int(KvComboBox::NotifySelectionChanged),
                         int(KvComboBox::NotifyDropDownClosed), int(KvComboBox::NotifyAccepted)})
        {
            KvCallbackHandlers handlers;
            // The callback outlives this loop, so name and code are copied. The gallery and the
            // combo box are held by address and must still exist whenever it runs.
            handlers.plain = [&g, combo, name, code] {
                std::string line = std::to_string(code);
                // The selection is read when the notification arrives: a change to Jazz logs the
                // code followed by "Jazz", while opening and closing log the code alone.
                if (code == KvComboBox::NotifySelectionChanged || code == KvComboBox::NotifyAccepted)
                {
                    line += " " + KvSysToUtf8(combo->GetSelectionText().GetString());
                }
                g.Log(name, line);
            };
            combo->AddNotificationCallback(nullptr, code, handlers);
        }
    }
}
