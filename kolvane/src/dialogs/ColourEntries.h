#pragma once

// What an entry page knows of each of its entries, the numbers of its trace lines, and the
// trace lines themselves.

#include "platform/Types.h"

class CTextColourTable;

namespace dialogs {

// How the sample shows the colour being edited.
enum class SampleRule {
    // Background in the colour, under the text colour last shown.
    BackgroundUnderLastText,
    // Text in the colour, on the page's working background (its entry 0).
    TextOnWorkingBackground,
    // Background in the colour, under the table's normal text (text colour 0).
    BackgroundUnderNormalText,
    // Background and text both in the colour.
    Solid,
};

struct ColourEntry {
    int radioId;
    UINT titleId;
    COLORREF (*get)(const CTextColourTable& table);
    void (*set)(CTextColourTable& table, COLORREF colour);
    SampleRule sample;
};

// The line written at each step of an entry page; 0 where the page writes none.
struct ColourEntryTrace {
    int constructed;
    int settingActive;
    int activeSet;
    int updatingEntry;
    int entryUpdated;
    int updatingSample;
    int sampleUpdated;
    int selectionChanging;
    int selectionChanged;
    int colourChanging;
    int colourChanged;
    int killing;
};

// "<line>. <text>" to the table's log target, when there are a table and a target.
void ColourTrace(const CTextColourTable* table, int line);

} // namespace dialogs
