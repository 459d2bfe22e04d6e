#include "Gallery.h"

#include "ui/edit/KvEditCtrl.h"
#include "ui/edit/KvEditCtrlLayout.h"

#include <string>

namespace {

enum
{
    FieldWidth = 112,
    SearchPieces = 5,  // "a b c"
};

// A rectangle of the field in the dialog's client coordinates.
KvRect OnDialog(const KvTypedWndPtr<KvEditCtrl>& field, KvRect r)
{
    if (!field.IsValid())
        return KvRect();
    field->ClientToParent(&r);
    return r;
}

}  // namespace

void AddEditSection(Gallery& g)
{
    struct Field
    {
        const char* name;
        const wchar_t* text;
        void (*options)(KvEditCtrl& field);
    };
    const Field fields[] = {
        {"edit.single", L"One line", [](KvEditCtrl&) {}},
        {"edit.password", L"secret", [](KvEditCtrl& f) { f.password = true; }},
        {"edit.search", L"a b c",
         [](KvEditCtrl& f) {
             f.look = KvEditCtrl::LookSearchBox;
             f.searchBox = true;
             f.clearButtonAllowed = true;
             f.cueText = L"Search";
         }},
        {"edit.design", L"<b>Bold</b> and <a href=\"example.com\" title=\"A link\">link</a>",
         [](KvEditCtrl& f) { f.designView = true; }},
        {"edit.multi", L"Several words that wrap onto the lines below", [](KvEditCtrl& f) { f.multiLine = true; }},
    };
    for (const Field& field : fields)
    {
        KvTypedWndPtr<KvEditCtrl> edit = g.AddEditCtrl(KvString());
        if (!edit.IsValid())
            continue;
        field.options(*edit.Get());
        // Markup is stored as written; plain text enters as typed text does.
        edit->SetText(field.text, KvEditCtrlData::ChangeQuiet, edit->designView);
        g.Add(field.name, edit, KvSize(FieldWidth, 0));
        for (int code : {int(KvEditCtrl::NotifyChangeDelayed), int(KvEditCtrl::NotifyEditEnd),
                         int(KvEditCtrl::NotifyFocusOutside)})
        {
            const std::string name = field.name;
            KvCallbackHandlers handlers;
            handlers.plain = [&g, name, code] { g.Log(name, std::to_string(code)); };
            edit->AddNotificationCallback(nullptr, code, handlers);
        }
        if (edit->look != KvEditCtrl::LookSearchBox)
            continue;
        // Where the search box's characters stand and where its caret shows
        // at the end of the text, for captures of the whole text selected.
        for (int i = 0; i < SearchPieces; ++i)
            g.AddPart("edit.search.piece" + std::to_string(i),
                      [edit, i] { return OnDialog(edit, edit.IsValid() ? edit->layout.GetPieceRect(i, true).Translated(-edit->scrollX, 0) : KvRect()); });
        g.AddPart("edit.search.caret", [edit] {
            return OnDialog(edit, edit.IsValid() ? edit->GetCaretRectAt(edit->GetEndOfText()) : KvRect());
        });
    }
}
