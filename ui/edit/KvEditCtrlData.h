// The text model of the edit control: the text as tokens (plain text, or
// markup in design view), the selection, the undo history, the behaviour
// options of the field and the strings it keeps between edits. It has no
// window of its own: the edit control derives from a windowless control and
// from this model, and answers the model's window questions by overriding
// its virtual operations. Without a window (GetWindow null) the model runs
// alone: layout passes, timers, focus and repaints are skipped, the field
// counts as enabled, and the notification hooks do nothing.
//
// Callers set the options directly after creation, before the first layout.
// Every changing operation refuses silently (false, or nothing) when the
// field is not editable or not enabled.
#pragma once

#include "app/CSpellChecker.h"
#include "core/KvArray.h"
#include "core/KvMap.h"
#include "core/KvRect.h"
#include "core/KvString.h"
#include "core/KvStringArray.h"
#include "ui/edit/KvEditCtrlLayout.h"
#include "ui/edit/KvEditCtrlPosition.h"
#include "ui/edit/KvEditCtrlSelection.h"
#include "ui/edit/KvEditCtrlToken.h"
#include "ui/edit/KvEditCtrlUndoHistory.h"
#include "ui/edit/KvEditCtrlUnitIndex.h"
#include "ui/window/KvWndFont.h"
#include "ui/window/KvWndPtr.h"

class CLayoutHelper;
class KvButton;
class KvControlWnd;
class KvEditCtrlMarkupReader;
class KvEditCtrlTag;
class KvMenu;
class KvMenuInfoEx;
class KvMenuManager;
class KvSuggestion;

class KvEditCtrlData : public ISpellCheckerCallback
{
public:
    // How a text change is recorded by UpdateAfterEdit.
    enum ChangeMode
    {
        ChangeQuiet = 0,   // recorded, nothing notified
        ChangeNotify = 1,  // recorded and notified when the text changed
        ChangeForce = 2,   // recorded and notified even when it did not
    };
    // The forms of GetText.
    enum TextFormat
    {
        TextPlain = 0,   // plain text with CR LF breaks; in design view the visible characters
        TextModel = 1,   // the stored text (LF breaks); in design view the markup source
        TextMarkup = 2,  // as TextModel, but a selection gives balanced markup in design view
    };
    // What NormalizeInput takes.
    enum MarkupMode
    {
        PlainInput = 0,
        MarkupInput = 1,
    };
    enum EditMode
    {
        Editable = 0,
        DisplayOnly = 1,
        ReadOnly = 2,
    };
    // Timers the model asks of its window.
    enum Timer
    {
        TimerChangeDelay = 1,
        TimerCaretBlink = 2,
    };
    // Context menu commands.
    enum MenuCommand
    {
        MenuCut = 10000,
        MenuCopy = 10001,
        MenuPaste = 10002,
        MenuDelete = 10003,
        MenuUndo = 10004,
        MenuRedo = 10005,
        MenuSelectAll = 10006,
        MenuSpellingSuggestion = 10100,
        MenuAddToDictionary = 10101,
        MenuBold = 10200,
        MenuItalic = 10201,
        MenuUnderline = 10202,
        MenuSmall = 10300,
        MenuMedium = 10301,
        MenuLarge = 10302,
        MenuColor = 10303,
        MenuView = 10400,
    };
    enum
    {
        CaretBlinkMs = 530,
        NotifyEnterWanted = 23,
        NotifyEnter = 1000,
        NotifyEscapePressed = 1001,
    };

    KvEditCtrlData();

    // --- the virtual surface (its order is the class's binary contract) ------------
    // Slot 0, from ISpellCheckerCallback: the spell checker's results are
    // ready; the window lays out again.
    void OnSpellCheckerLoaded(ISpellChecker* checker, bool loaded) override;
    // Releases the suggestion driver and spell checker, the strings, the undo
    // states, the button handles, the character sizes, the bold font, the
    // layout and the tokens.
    virtual ~KvEditCtrlData();
    // The text of the tokens (of the selection only when asked and there is
    // one) in a TextFormat.
    virtual KvString GetText(bool selectionOnly, int format);
    // Replaces the text (model text: stored as given; otherwise normalised
    // as plain input) and records the change; nothing when it equals the
    // current text, unless ChangeForce. True.
    virtual bool SetText(const KvString& text, int changeMode, bool modelText);
    virtual KvString GetCueText();
    // The edit control itself; none for the model alone.
    virtual KvControlWnd* GetWindow();
    // The window's font holder; none for the model alone.
    virtual KvWndFont* GetFontHolder();
    virtual bool IsCueTextBold(const KvString& text);
    // Asks the window; true without one.
    virtual bool IsEnabled();
    virtual bool IsCentred();
    virtual bool HasGoButton();
    virtual bool HasClearButton();
    virtual bool HasArrowButton();
    // True makes activation put an empty token at the caret.
    virtual bool StartsNewTokenOnActivate();
    // Builds the context menu for the position under the screen point, runs
    // it and carries out the chosen item. Nothing while disabled.
    virtual void ShowContextMenu(const KvPoint& screenPoint);
    // Fires NotifyEnter through the window; true.
    virtual bool OnEnterPressed();
    // Opens the "href" of the innermost "a" open in the reader (read up to
    // the clicked character); false without one.
    virtual bool OnLinkClicked(KvEditCtrlMarkupReader* reader);
    // The key table of the field: moves, the clipboard, undo, formatting,
    // Enter and Escape. True when the key was used up; Enter and Escape act
    // and still answer false, so that the dialog sees them too. A
    // notification handler may delete the window on the way: nothing of the
    // model is touched after that.
    virtual bool HandleKey(int virtualKey, bool ctrlHeld, bool shiftHeld);
    virtual bool OnGoButton();
    virtual bool OnArrowButton();
    // Editing starts (the field takes the focus).
    virtual void OnBeginEdit();
    virtual void NotifyTextChanged();
    virtual void NotifyTextChangedDelayed();
    virtual void NotifyEditEnded();
    virtual int GetChangeDelay();
    // Called at the end of each layout pass.
    virtual bool AfterLayout();
    // Fills the values an inline completion or the suggestion popup may
    // offer; false (the array untouched) when there are none. May run off
    // the main thread.
    virtual bool GetSuggestionCandidates(KvStringArray& candidates);
    // Characters that separate several values in one field.
    virtual KvString GetSuggestionSeparators();
    virtual KvSuggestion* CreateSuggestionDriver();
    virtual bool LayoutScrollBars(CLayoutHelper* layout);
    virtual bool UpdateScrollBars();
    // The only place where tokens are made from text.
    virtual KvEditCtrlToken* CreateTextToken(const KvString& text);

    // --- tokens and the selection ------------------------------------------------
    // The part [start, end) of the token that the selection covers; 0 and 0
    // when the token is not the model's, the selection is empty or does not
    // reach the token.
    void GetSelectedRange(const KvEditCtrlToken* token, int* start, int* end);
    KvString GetSelectedTokenText(const KvEditCtrlToken* token);
    int GetTokenIndex(const KvEditCtrlToken* token) const;
    // Nothing for an invalid index.
    void SetTokenText(int index, const KvString& text);
    bool RemoveTokenAt(int index);
    KvEditCtrlPosition GetStartOfText();
    KvEditCtrlPosition GetEndOfText();

    // --- text ------------------------------------------------------------------------
    // Appends a token with the text (normalised plain input unless model
    // text) when it is not empty or evenWhenEmpty, then records the change;
    // the new token's index or -1.
    int AppendText(const KvString& text, bool evenWhenEmpty, int changeMode, bool modelText);
    // Types, pastes or chooses a text at the caret: refused when empty, the
    // window disabled or the field not editable. The text is normalised, a
    // selection is replaced, an inline completion may be proposed, and the
    // caret (the anchor too, unless keepAnchor after a replaced selection)
    // moves past the text plus caretAdjust characters.
    bool InsertText(const KvString& text, bool keepAnchor, int markupMode, int caretAdjust);
    // Shows fixed markup formatted: design view on, no formatting menu.
    void SetMarkupText(const KvString& text);
    // Empties the text, then activates the field unless it has the focus.
    void Clear();
    // Prepares text entering the model: the length limit (in markup never
    // cutting a tag or an entity), then in design view comments removed and
    // breaks written "<br />" (markup) or the text escaped (plain), line
    // breaks by the field's kind, tabs unless typed.
    void NormalizeInput(KvString& text, int markupMode);
    // Takes the proposed completion; false when none is pending.
    bool AcceptCompletion();

    // --- commands ---------------------------------------------------------------------
    // The clipboard holds the selection (the whole text without one) as
    // plain text; nothing in a password field.
    void Copy();
    void Cut();
    void Paste();
    void Delete();
    void SelectAll();
    // Caret and anchor to the start of the text (then repainted), or to its
    // end (repainted when they moved).
    void MoveToStart();
    void MoveToEnd();
    void Undo();
    void Redo();
    // In design view, removes elements left empty by an edit.
    void CleanEmptyElements();

    // --- the context menu ----------------------------------------------------------------
    // The items for the clicked position: spelling, formatting and the views,
    // the clipboard, undo and select-all, with their states. True.
    bool BuildContextMenu(KvMenu* menu, const KvEditCtrlPosition& position);
    // Runs the menu at the point with focus losses ignored meanwhile; the
    // chosen item (id -1 for none).
    KvMenuInfoEx TrackContextMenu(KvMenuManager* manager, const KvPoint& screenPoint);
    // Carries out the item; false for an id it does not know.
    bool HandleMenuCommand(const KvMenuInfoEx& chosen);
    // A spelling suggestion's data (token, start, end, suggestion): the word
    // is replaced and left selected when it still stands there; false, with
    // nothing changed, when the text moved on meanwhile.
    bool ReplaceSpellingWord(const KvString& data);

    // --- formatting (design view only) -------------------------------------------------
    // Wraps the selection in the tag, or unwraps it when the tag is open at
    // its start; without a selection inserts the empty element with the
    // caret inside. 0 after wrapping (and when refused); otherwise
    // InsertText's answer. The tag stays the caller's.
    int ApplyTag(KvEditCtrlTag* tag);
    void ToggleBold();
    void ToggleItalic();
    void ToggleUnderline();
    // A "font" element with the size (such as "150%").
    int ApplyFontSize(const KvString& size);
    // A "font" element whose "color" is the colour (0x00BBGGRR) as RRGGBB.
    int ApplyFontColor(uint32_t colour);

    // --- recording changes ---------------------------------------------------------
    // After an edit: ends editing when asked, lays the window out and, when
    // the text differs from lastText (or ChangeForce), records an undo state
    // and, unless ChangeQuiet, updates the suggestions and notifies (at once
    // and after the change delay).
    void UpdateAfterEdit(bool endEditing, int changeMode);
    // Records the current text and selection; a password field keeps none.
    void PushUndoState();
    void ClearUndoHistory();

    // --- the window side, as far as the model reaches ---------------------------------
    // Activates the field with the caret at the position (none: where it
    // was); selectMode -1 takes selectAllOnFocus. True when it became active.
    bool SetCaret(const KvEditCtrlPosition* position, int selectMode);
    bool SetCaretIfNotFocused(int selectMode);
    // The caret moves up (negative) or down by lines, to the place on the
    // target line nearest the caret's x; the anchor follows unless extend.
    // Nothing moves at the first or last line.
    void MoveByLines(int lines, bool extend);
    // After a caret move: only the caret is drawn again when the selection
    // was empty and still is, else the whole field; either shows at once.
    void RedrawAfterCaretMove(bool wasEmpty);
    // The text word moves read in a token: the token's text, or in design
    // view its plain text with the map of each character's source index.
    // Kept while the token's text is the same block.
    const KvString& GetWordText(int token, const KvNumberArray<int>** map);
    // The focus-loss steps; with commit the end of editing is recorded.
    void LoseFocus(bool commit);
    void HideCaret();
    void StartCaretBlink();
    // Scrolls the laid-out text so that the position shows: horizontally
    // never past the end of the text, vertically (multi-line) by whole
    // lines with a margin. The model alone has no layout.
    void ScrollIntoView(const KvEditCtrlPosition& position);
    // The caret's one-pixel rectangle at the caret position, while the field
    // is being edited; a moved caret shows at once.
    void UpdateCaretRect();
    // Where the caret of the position is drawn: one pixel wide and a line
    // high, centred on its line, scrolled (control coordinates).
    KvRect GetCaretRectAt(const KvEditCtrlPosition& position);
    // The control's font (null: the default font) and its line height.
    IKvFont* GetControlFont();
    int GetLineHeight();
    // No text: no token, or one empty token.
    bool IsEmpty();
    // The colours of the look (0 plain, 1 search box, 2 drop-down) from the
    // skin colour table, unless SetColors fixed them; the cue colour is the
    // text colour 102/256 of the way to the background.
    void ResolveColors(int look);
    // Fixes the text and background colours (skin colours) for good.
    void SetColors(int textColour, int backgroundColour);
    // Enabled, empty, cue text allowed, and either display-only, cue text
    // kept while focused, or the window without the focus.
    bool ShouldDrawCueText();
    // On: a spell checker of the tool services, opened for the current
    // language with this model as its callback; off: it goes.
    void EnableSpellCheck(bool enable);
    // Stores the option and shows or hides the menu button to match.
    void SetSearchBox(bool on);
    // In a search box: the context menu at the menu button, then activation
    // without select-all.
    void ShowSearchMenu();
    // Creates the suggestion driver when allowed and shows suggestions for
    // the value after the last separator.
    void UpdateSuggestion();
    void CloseSuggestion();
    bool SuggestionHasFocus();
    void DropSuggestion();

    // --- fields, in declaration order ---------------------------------------------------
    KvOwnedPtrArray<KvEditCtrlToken> tokens;  // the text: one text token while anything is held
    KvEditCtrlLayout layout{this};             // pieces and lines of the last layout pass
    KvWndFont boldFont;                         // bold variant of the control's font
    KvMap<wchar_t, wchar_t, KvSize, KvSize, true> charWidths;  // measured sizes in the control's font
    KvEditCtrlSelection selection{this};
    bool inSetCaret = false;
    bool hasFocus = false;                      // the field is being edited
    bool ignoreFocusLoss = false;               // a context menu is up
    int scrollX = 0;                            // pixels, never negative
    int scrollY = 0;
    bool dragging = false;                      // the left button went down in the text
    KvRect controlRect;
    KvRect textRect;
    KvRect caretRect;
    int blinkCount = 0;
    KvTypedWndPtr<KvButton> menuButton;         // weak: the buttons belong to the control's children
    KvTypedWndPtr<KvButton> clearButton;
    KvTypedWndPtr<KvButton> goButton;
    KvTypedWndPtr<KvButton> arrowButton;
    bool searchBox = false;
    bool clearButtonAllowed = false;
    bool cueTextEnabled = true;
    bool cueWhileFocused = false;
    int cueTextFormat = 5;                      // text format flags of the cue text
    KvEditCtrlUndoHistory undo;
    int maxLength = -1;                         // characters; 0 or less: no limit
    bool multiLine = false;                     // otherwise a line break is stored as a space
    bool tabTyped = false;                      // otherwise a Tab is stored as four spaces
    bool selectAllOnFocus = true;
    int editMode = Editable;                    // DisplayOnly and ReadOnly refuse every change
    bool customColors = false;
    int textColor = -1;                         // 0x00BBGGRR; -1: from the skin
    int selectedTextColor = -1;
    int cueColor = -1;
    int linkHoverColor = -1;
    int backgroundColor = -1;
    int selectionColor = -1;
    KvString cueText;
    KvString lastText;                          // GetText(false, TextModel) at the last recorded change
    bool centred = false;
    bool changePending = false;                 // the delayed change notification is due
    int completionToken = -1;                   // the token holding an inline completion; -1: none
    KvString completionText;                    // the whole value the completion proposes
    bool wantsEnter = false;
    bool leaveOnEnter = false;
    int changeDelayMs = 10;
    bool noBackground = false;
    bool password = false;                      // shown as '*'; copy and cut do nothing; no undo states
    bool designView = false;                    // the text is markup shown formatted
    bool richEditing = false;                   // the context menu offers formatting and the views
    KvOwnedPtr<ISpellChecker> spellChecker;     // made and freed by the window
    bool showFieldLabels = false;
    bool suggestionsEnabled = false;            // the popup is used; inline completion only without it
    KvOwnedPtr<KvSuggestion> suggestion;
    bool wantsEnter2 = false;
    bool rightAligned = false;
    // Unit boundaries of the markup kept between backward steps.
    KvEditCtrlUnitIndex unitIndex;
    // The plain text of the markup last read by a word move.
    struct WordText
    {
        KvString source;  // shares the token text's block while it is current
        KvString plain;
        KvNumberArray<int> map;
        bool fromMarkup = false;
    } wordText;

protected:
    // The window's operations, each skipped without a window.
    void RecalcWindowLayout();
    void InvalidateWindow(const KvRect* rect = nullptr);
    void SetWindowTimer(unsigned id, unsigned milliseconds);
    void KillWindowTimer(unsigned id);
    void FocusWindow();

private:
    KvEditCtrlData(const KvEditCtrlData&) = delete;
    KvEditCtrlData& operator=(const KvEditCtrlData&) = delete;

    // Undo and redo: the state at target becomes the text.
    bool RestoreState(int target, bool isUndo);
    // The length limit of NormalizeInput.
    void CutToLength(KvString& text, int markupMode);
    // Step 5 of InsertText: the tail of the one candidate the value begins with.
    bool FindCompletion(const KvString& newText, KvString* tail, KvString* whole);
};
