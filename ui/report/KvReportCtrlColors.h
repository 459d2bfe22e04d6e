// The colour scheme of every report control (lists, trees and the controls
// built on them): the thirteen row colours read from the skin colour table,
// the scroll-bar modes and the names of the selection painter, with the
// choices of text and back colour for a row's state. Colours are skin
// colours (0x00BBGGRR); every blend works on each byte separately.
//
// The values come from GetSkinColor indexes 5 to 17 (section "List"); a
// tree look replaces seven of them with the "Tree" entries (19 to 25). The
// table's own fallbacks apply where a skin lacks a value, and without the
// tool library every colour is -1 (0xFFFFFFFF), as the table answers.
#pragma once

#include "core/KvString.h"

#include <cstdint>

class IKvSkinning;

// What a colour choice knows of the row beyond selected and over.
struct KvReportRowState
{
    int order = -1;              // the row's number; odd ones may take the alternate shade
    bool hot = false;            // the row is the hot one (under the pointer, or pressed)
    bool fullSelection = true;   // a selected row takes the full selection colour
};

class KvReportCtrlColors
{
public:
    // Scroll-bar modes (the bars' own values).
    enum
    {
        ScrollAutomatic = 1,
        ScrollAlways = 2,
        ScrollNever = 3,
    };

    // Reset, then the colours of the skin.
    KvReportCtrlColors();

    // Every field to its start value; the colours are 0 until loaded.
    void Reset();
    // The thirteen colours of section "List".
    void LoadSkinColors();
    // The seven "Tree" colours over text, over text, selected text, back,
    // over back, selected back and grid lines, and no horizontal bar.
    void LoadTreeColors();

    // Dimmed: textColor moved 153/256 of the way to backColor, opaque (an
    // alpha byte of 0xFF). Otherwise a hot row takes hotSelectedTextColor
    // or hotTextColor; any other row selectedTextColor, overTextColor or
    // textColor.
    uint32_t GetTextColor(const KvReportRowState* row, bool selected, bool over, bool dimmed) const;
    // alternateBackColor for an odd order when alternateRows is set, else backColor.
    uint32_t GetRowBackColor(int order) const;
    // Dimmed: disabledBackColor. Not selected: hotBackColor for a hot row,
    // overBackColor when over, else the row shade. Selected:
    // selectedBackColor without a row state or with full selection, else
    // every byte of backColor moved 127/256 of the way to selectedBackColor.
    uint32_t GetBackColor(const KvReportRowState* row, bool selected, bool over, bool dimmed) const;

    IKvSkinning* skinning = nullptr;  // not owned; the skin service as it was at the reset
    bool alternateRows = false;
    bool flagB = false;   // kept for derived controls
    int valueC = 0;       // kept for derived controls
    bool productFlag = false;  // product feature 71
    uint32_t textColor = 0;
    uint32_t hotTextColor = 0;
    uint32_t hotSelectedTextColor = 0;
    uint32_t selectedTextColor = 0;
    uint32_t overTextColor = 0;
    uint32_t disabledTextColor = 0;
    uint32_t backColor = 0;
    uint32_t selectedBackColor = 0;
    uint32_t alternateBackColor = 0;
    uint32_t overBackColor = 0;
    uint32_t hotBackColor = 0;
    uint32_t disabledBackColor = 0;
    uint32_t gridlineColor = 0;
    int horizontalScrollMode = ScrollAutomatic;
    int verticalScrollMode = ScrollAutomatic;
    KvString skinSection{L"List"};
    KvString selectionElement{L"Selection"};
    int valueD = -1;  // kept for derived controls
    int valueE = 0;   // kept for derived controls

    // The product feature productFlag reads.
    static constexpr int kProductFeature = 71;
};

// Each of the low three bytes of from moved share/256 of the way to the same
// byte of to (the division truncating toward zero), held to 0..255; the top
// byte is 0.
uint32_t KvBlendColorChannels(uint32_t from, uint32_t to, int share);
