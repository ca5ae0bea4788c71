/*
 * Classifies a character by how it joins its neighbours and gives its isolated, final, initial or
 * medial glyph. A compact list of ranges is expanded at compile time into a 256-entry table, which
 * the Arabic shaper also reads directly. The Joining template turns a character into a table index
 * by subtracting the start of its block, so the Arabic block and its private-use copy at U+E300
 * share the same rows. The public methods of both classes are thin calls into that template. They
 * keep no state and look at one character only; finding neighbours and skipping marks is left to
 * the caller.
 */
#include "tavrel/ArabicJoiningClasses.h"

#include <array>

#include "ArabicJoining.h"

namespace {

using J = CArabicJoiningClasses;
// These values are stored in the table and read back by arabic_joining::Type, which compares them
// with its own constants, so the two sets of numbers must stay equal.
constexpr int kRight = J::joinRight;
constexpr int kDual = J::joinDual;
constexpr int kCausing = J::joinCausing;
constexpr int kNone = J::joinNone;
constexpr int kTransparent = J::joinTransparent;

// The rows of the block: first and last character, joining type and isolated form; form
// 0 means the character has no presentation form and is drawn as itself everywhere.
struct JoiningRange {
    // Both ends are inclusive. The form is given to each character of the range unchanged, so a
    // range of several characters has to carry 0; a letter with its own glyph needs a row of its
    // own.
    WCHAR first;
    WCHAR last;
    int type;
    WCHAR form;
};

// The order of the rows does not matter, because no character may appear twice. A character left
// out keeps type -1 and is treated as non-joining. Two characters may share a form, as U+0625 and
// U+0673 do with 0xFE87.
constexpr JoiningRange kArabicRows[] = {
    // Right-joining with a form.
    {0x0622, 0x0622, kRight, 0xFE81},
    {0x0623, 0x0623, kRight, 0xFE83},
    {0x0624, 0x0624, kRight, 0xFE85},
    {0x0625, 0x0625, kRight, 0xFE87},
    {0x0627, 0x0627, kRight, 0xFE8D},
    {0x0629, 0x0629, kRight, 0xFE93},
    {0x062F, 0x062F, kRight, 0xFEA9},
    {0x0630, 0x0630, kRight, 0xFEAB},
    {0x0631, 0x0631, kRight, 0xFEAD},
    {0x0632, 0x0632, kRight, 0xFEAF},
    {0x0648, 0x0648, kRight, 0xFEED},
    {0x0649, 0x0649, kRight, 0xFEEF},
    {0x0673, 0x0673, kRight, 0xFE87},
    {0x0677, 0x0677, kRight, 0xFBDD},
    {0x0688, 0x0688, kRight, 0xFB88},
    {0x068C, 0x068C, kRight, 0xFB84},
    {0x068D, 0x068D, kRight, 0xFB82},
    {0x068E, 0x068E, kRight, 0xFB86},
    {0x0691, 0x0691, kRight, 0xFB8C},
    {0x0698, 0x0698, kRight, 0xFB8A},
    {0x06C0, 0x06C0, kRight, 0xFBA4},
    {0x06C5, 0x06C5, kRight, 0xFBE0},
    {0x06C6, 0x06C6, kRight, 0xFBD9},
    {0x06C7, 0x06C7, kRight, 0xFBD7},
    {0x06C8, 0x06C8, kRight, 0xFBDB},
    {0x06C9, 0x06C9, kRight, 0xFBE2},
    {0x06CB, 0x06CB, kRight, 0xFBDE},
    {0x06D2, 0x06D2, kRight, 0xFBAE},
    {0x06D3, 0x06D3, kRight, 0xFBB0},
    // Right-joining, drawn as itself.
    {0x0672, 0x0672, kRight, 0},
    {0x0675, 0x0675, kRight, 0},
    {0x0676, 0x0676, kRight, 0},
    {0x0689, 0x0689, kRight, 0},
    {0x068A, 0x068A, kRight, 0},
    {0x068B, 0x068B, kRight, 0},
    {0x068F, 0x068F, kRight, 0},
    {0x0690, 0x0690, kRight, 0},
    {0x0692, 0x0697, kRight, 0},
    {0x0699, 0x0699, kRight, 0},
    {0x06C2, 0x06C2, kRight, 0},
    {0x06C3, 0x06C3, kRight, 0},
    {0x06C4, 0x06C4, kRight, 0},
    {0x06CA, 0x06CA, kRight, 0},
    {0x06CD, 0x06CD, kRight, 0},
    // Dual-joining with a form.
    {0x0626, 0x0626, kDual, 0xFE89},
    {0x0628, 0x0628, kDual, 0xFE8F},
    {0x062A, 0x062A, kDual, 0xFE95},
    {0x062B, 0x062B, kDual, 0xFE99},
    {0x062C, 0x062C, kDual, 0xFE9D},
    {0x062D, 0x062D, kDual, 0xFEA1},
    {0x062E, 0x062E, kDual, 0xFEA5},
    {0x0633, 0x0633, kDual, 0xFEB1},
    {0x0634, 0x0634, kDual, 0xFEB5},
    {0x0635, 0x0635, kDual, 0xFEB9},
    {0x0636, 0x0636, kDual, 0xFEBD},
    {0x0637, 0x0637, kDual, 0xFEC1},
    {0x0638, 0x0638, kDual, 0xFEC5},
    {0x0639, 0x0639, kDual, 0xFEC9},
    {0x063A, 0x063A, kDual, 0xFECD},
    {0x0641, 0x0641, kDual, 0xFED1},
    {0x0642, 0x0642, kDual, 0xFED5},
    {0x0643, 0x0643, kDual, 0xFED9},
    {0x0644, 0x0644, kDual, 0xFEDD},
    {0x0645, 0x0645, kDual, 0xFEE1},
    {0x0646, 0x0646, kDual, 0xFEE5},
    {0x0647, 0x0647, kDual, 0xFEE9},
    {0x064A, 0x064A, kDual, 0xFEF1},
    {0x0679, 0x0679, kDual, 0xFB66},
    {0x067A, 0x067A, kDual, 0xFB5E},
    {0x067B, 0x067B, kDual, 0xFB52},
    {0x067E, 0x067E, kDual, 0xFB56},
    {0x067F, 0x067F, kDual, 0xFB62},
    {0x0680, 0x0680, kDual, 0xFB5A},
    {0x0683, 0x0683, kDual, 0xFB76},
    {0x0684, 0x0684, kDual, 0xFB72},
    {0x0686, 0x0686, kDual, 0xFB7A},
    {0x0687, 0x0687, kDual, 0xFB7E},
    {0x06A4, 0x06A4, kDual, 0xFB6A},
    {0x06A6, 0x06A6, kDual, 0xFB6E},
    {0x06A9, 0x06A9, kDual, 0xFB8E},
    {0x06AD, 0x06AD, kDual, 0xFBD3},
    {0x06AF, 0x06AF, kDual, 0xFB92},
    {0x06B1, 0x06B1, kDual, 0xFB9A},
    {0x06B3, 0x06B3, kDual, 0xFB96},
    {0x06BA, 0x06BA, kDual, 0xFB9E},
    {0x06BB, 0x06BB, kDual, 0xFBA0},
    {0x06BE, 0x06BE, kDual, 0xFBAA},
    {0x06C1, 0x06C1, kDual, 0xFBA6},
    {0x06D0, 0x06D0, kDual, 0xFBE4},
    // Dual-joining, drawn as itself.
    {0x0678, 0x0678, kDual, 0},
    {0x067C, 0x067C, kDual, 0},
    {0x067D, 0x067D, kDual, 0},
    {0x0681, 0x0681, kDual, 0},
    {0x0682, 0x0682, kDual, 0},
    {0x0685, 0x0685, kDual, 0},
    {0x069A, 0x06A3, kDual, 0},
    {0x06A5, 0x06A5, kDual, 0},
    {0x06A7, 0x06A7, kDual, 0},
    {0x06A8, 0x06A8, kDual, 0},
    {0x06AA, 0x06AA, kDual, 0},
    {0x06AB, 0x06AB, kDual, 0},
    {0x06AC, 0x06AC, kDual, 0},
    {0x06AE, 0x06AE, kDual, 0},
    {0x06B0, 0x06B0, kDual, 0},
    {0x06B2, 0x06B2, kDual, 0},
    {0x06B4, 0x06B7, kDual, 0},
    {0x06BC, 0x06BC, kDual, 0},
    {0x06BD, 0x06BD, kDual, 0},
    {0x06CC, 0x06CC, kDual, 0},
    {0x06CE, 0x06CE, kDual, 0},
    {0x06D1, 0x06D1, kDual, 0},
    // Join-causing.
    {0x0640, 0x0640, kCausing, 0},
    // Non-joining.
    {0x0621, 0x0621, kNone, 0xFE80},
    {0x060C, 0x060C, kNone, 0},
    {0x061B, 0x061B, kNone, 0},
    {0x061F, 0x061F, kNone, 0},
    {0x0660, 0x066D, kNone, 0},
    {0x0671, 0x0671, kNone, 0},
    {0x0674, 0x0674, kNone, 0},
    {0x06D4, 0x06D4, kNone, 0},
    {0x06E2, 0x06E2, kNone, 0},
    {0x06ED, 0x06ED, kNone, 0},
    {0x06F0, 0x06F9, kNone, 0},
    {0x06D5, 0x06E1, kNone, 0},
    {0x06E3, 0x06EC, kNone, 0},
    // Transparent.
    {0x064B, 0x0652, kTransparent, 0},
    {0x0670, 0x0670, kTransparent, 0},
};

// Runs during compilation, because the table it fills is constinit. A throw reached there cannot
// be evaluated as a constant, so a bad row stops the build instead of raising anything at run
// time.
constexpr std::array<JoiningRow, 256> BuildTable() {
    std::array<JoiningRow, 256> table{};
    // Type 0 is a real type, right-joining, so the zeroed entries must be set to -1 before the
    // rows are filled in. The duplicate check below depends on this mark too.
    for (JoiningRow& row : table)
        row = {-1, 0};
    for (const JoiningRange& range : kArabicRows) {
        // Keeps the index c - 0x0600 within 0 to 255, and rejects a reversed range, which the loop
        // would otherwise skip without a word.
        if (range.first < 0x0600 || range.last > 0x06FF || range.first > range.last)
            throw "a joining row outside the Arabic block";
        // The row 0x0692 to 0x0697, for example, fills entries 0x92 to 0x97 with the same type and
        // form.
        for (unsigned c = range.first; c <= range.last; ++c) {
            if (table[c - 0x0600].type >= 0)
                throw "a character with two joining rows";
            table[c - 0x0600] = {static_cast<signed char>(range.type), range.form};
        }
    }
    return table;
}

} // namespace

// Stands outside the unnamed namespace because the shaper links to it through the extern
// declaration in the header. Being initialised at compile time, it can be read even by the
// constructors of static objects in other files.
constinit const std::array<JoiningRow, 256> kArabicJoiningTable = BuildTable();

namespace {

// Both classes answer from the one table; Block is the first unit of the block they
// cover. A row's form that is 0 or the U+06xx character itself means "drawn as itself",
// which for the private-use copy is its own U+E3xx code.
template <WCHAR Block> struct Joining {
    // Null both for a character outside the block and for one inside it without a row. With Block
    // 0xE300, U+E328 gives index 0x28, the row of U+0628.
    static const JoiningRow* Row(WCHAR ch) {
        if (ch < Block || ch > Block + 0xFF)
            return nullptr;
        const JoiningRow& row = kArabicJoiningTable[ch - Block];
        return row.type >= 0 ? &row : nullptr;
    }
    static bool HasPresentationForm(const JoiningRow& row) { return row.form >= 0xFB50; }

    static int Type(WCHAR ch) {
        // The zero width joiner U+200D lies outside both blocks and has no row, so it is answered
        // here; any other outside character is non-joining.
        if (ch < Block || ch > Block + 0xFF)
            return ch == 0x200D ? J::joinCausing : J::joinNone;
        const JoiningRow* row = Row(ch);
        return row ? row->type : static_cast<int>(J::joinNone);
    }
    // U+0628 and U+E328 both give 0xFE8F. U+E372, whose row has form 0, comes back as U+E372 and
    // not as U+0672.
    static WCHAR Nominal(WCHAR ch) {
        const JoiningRow* row = Row(ch);
        return row && HasPresentationForm(*row) ? row->form : ch;
    }
    // Adds the offset only if the letter's type allows that form; otherwise a letter with a glyph
    // falls back to its isolated form. U+0628 with offset 3 gives 0xFE8F + 3 = 0xFE92, while the
    // right-joining U+0627 with offset 2 stays at 0xFE8D.
    static WCHAR Derived(WCHAR ch, int offset, bool right, bool left) {
        const JoiningRow* row = Row(ch);
        // Without this test the offset would be added to form 0: U+0640 would turn into a control
        // character instead of being drawn as itself.
        if (!row || !HasPresentationForm(*row))
            return ch;
        // Dual-joining letters take any offset, so callers set the flags only for one-sided
        // letters. No row in the table is left-joining at present, so the left flag changes no
        // result.
        const bool applies = row->type == J::joinDual || (right && row->type == J::joinRight) ||
                             (left && row->type == J::joinLeft);
        return applies ? static_cast<WCHAR>(row->form + offset) : row->form;
    }
    static int Is(bool value) { return value ? 1 : 0; }
};

using ArabicBlock = Joining<0x0600>;
using UrduBlock = Joining<0xE300>;

} // namespace

int CArabicJoiningClasses::GetJoiningType(WCHAR ch) {
    return ArabicBlock::Type(ch);
}
WCHAR CArabicJoiningClasses::NominalForm(WCHAR ch) {
    return ArabicBlock::Nominal(ch);
}
// The final form, used when the letter joins only the one to its right. The caller must already
// have checked the neighbour.
WCHAR CArabicJoiningClasses::RightForm(WCHAR ch) {
    return ArabicBlock::Derived(ch, 1, true, false);
}
WCHAR CArabicJoiningClasses::LeftForm(WCHAR ch) {
    return ArabicBlock::Derived(ch, 2, false, true);
}
// Both flags are false because only a dual-joining letter can join on both sides; a right-joining
// one gets its isolated form here, not its final one.
WCHAR CArabicJoiningClasses::MedialForm(WCHAR ch) {
    return ArabicBlock::Derived(ch, 3, false, false);
}
int CArabicJoiningClasses::IsRightJoining(WCHAR ch) {
    return ArabicBlock::Is(GetJoiningType(ch) == joinRight);
}
int CArabicJoiningClasses::IsLeftJoining(WCHAR ch) {
    return ArabicBlock::Is(GetJoiningType(ch) == joinLeft);
}
int CArabicJoiningClasses::IsDualJoining(WCHAR ch) {
    return ArabicBlock::Is(GetJoiningType(ch) == joinDual);
}
// Relies on the numbering: right, left, dual and causing come before none and transparent. A new
// type must be placed with this comparison in mind.
int CArabicJoiningClasses::IsJoinCausing(WCHAR ch) {
    return ArabicBlock::Is(GetJoiningType(ch) <= joinCausing);
}
// Also 1 for characters without a row and for those outside the block, such as Latin letters.
int CArabicJoiningClasses::IsNonJoining(WCHAR ch) {
    return ArabicBlock::Is(GetJoiningType(ch) == joinNone);
}
// The tilde counts as a mark to be skipped although its joining type is none, so IsNonJoining
// returns 1 for it as well.
int CArabicJoiningClasses::IsTransparent(WCHAR ch) {
    return ArabicBlock::Is(ch == u'~' || GetJoiningType(ch) == joinTransparent);
}
int CArabicJoiningClasses::IsRightJoinCausing(WCHAR ch) {
    const int type = GetJoiningType(ch);
    return ArabicBlock::Is(type == joinRight || type == joinDual || type == joinCausing);
}
// Asks whether the character connects to the one on its left. U+0628 does; U+0627, being
// right-joining, does not, so the letter after it in display order to the left starts unjoined.
int CArabicJoiningClasses::IsLeftJoinCausing(WCHAR ch) {
    const int type = GetJoiningType(ch);
    return ArabicBlock::Is(type == joinLeft || type == joinDual || type == joinCausing);
}

// Expects codes from U+E300 to U+E3FF. An ordinary U+0628 is outside this block, so it is
// non-joining here and the form methods return it unchanged.
int CUrduIndicJoiningClasses::GetJoiningType(WCHAR ch) {
    return UrduBlock::Type(ch);
}
WCHAR CUrduIndicJoiningClasses::NominalForm(WCHAR ch) {
    return UrduBlock::Nominal(ch);
}
WCHAR CUrduIndicJoiningClasses::RightForm(WCHAR ch) {
    return UrduBlock::Derived(ch, 1, true, false);
}
WCHAR CUrduIndicJoiningClasses::LeftForm(WCHAR ch) {
    return UrduBlock::Derived(ch, 2, false, true);
}
WCHAR CUrduIndicJoiningClasses::MedialForm(WCHAR ch) {
    return UrduBlock::Derived(ch, 3, false, false);
}
int CUrduIndicJoiningClasses::IsRightJoining(WCHAR ch) {
    return UrduBlock::Is(GetJoiningType(ch) == CArabicJoiningClasses::joinRight);
}
int CUrduIndicJoiningClasses::IsLeftJoining(WCHAR ch) {
    return UrduBlock::Is(GetJoiningType(ch) == CArabicJoiningClasses::joinLeft);
}
int CUrduIndicJoiningClasses::IsDualJoining(WCHAR ch) {
    return UrduBlock::Is(GetJoiningType(ch) == CArabicJoiningClasses::joinDual);
}
// Depends on the same order of type values as the Arabic class, whose constants are used
// throughout this one.
int CUrduIndicJoiningClasses::IsJoinCausing(WCHAR ch) {
    return UrduBlock::Is(GetJoiningType(ch) <= CArabicJoiningClasses::joinCausing);
}
int CUrduIndicJoiningClasses::IsNonJoining(WCHAR ch) {
    return UrduBlock::Is(GetJoiningType(ch) == CArabicJoiningClasses::joinNone);
}
int CUrduIndicJoiningClasses::IsTransparent(WCHAR ch) {
    return UrduBlock::Is(ch == u'~' ||
                         GetJoiningType(ch) == CArabicJoiningClasses::joinTransparent);
}
int CUrduIndicJoiningClasses::IsRightJoinCausing(WCHAR ch) {
    const int type = GetJoiningType(ch);
    return UrduBlock::Is(type == CArabicJoiningClasses::joinRight ||
                         type == CArabicJoiningClasses::joinDual ||
                         type == CArabicJoiningClasses::joinCausing);
}
int CUrduIndicJoiningClasses::IsLeftJoinCausing(WCHAR ch) {
    const int type = GetJoiningType(ch);
    return UrduBlock::Is(type == CArabicJoiningClasses::joinLeft ||
                         type == CArabicJoiningClasses::joinDual ||
                         type == CArabicJoiningClasses::joinCausing);
}
