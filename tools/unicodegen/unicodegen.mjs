// Generates tavrel/src/base/generated/UnicodeCharTable.cpp, the static character table of
// CUnicodeCharTypes. It runs once by hand; the build uses the committed output, so
// neither Node nor the data files are needed to build the library.
//
// The table follows the Unicode 2.1 character database. No 2.1 database is at hand, so
// the generator takes the 3.0 data (categories, bidi classes, simple case mappings) and
// keeps only the code points that 2.1 had already assigned (by DerivedAge), then applies
// our own rules below. Digit and numeric values come from the current UnicodeData.txt,
// for the numbers only.
//
// Regenerate:
//   apt-get install unicode-data                   # DerivedAge.txt, UnicodeData.txt
//   cd "$(mktemp -d)" && npm pack @unicode/unicode-3.0.0 && tar xzf unicode-unicode-3.0.0-*.tgz
//   node tools/unicodegen/unicodegen.mjs "$PWD/package" /usr/share/unicode \
//       > tavrel/src/base/generated/UnicodeCharTable.cpp
// (run the node line from the repository root, with the temporary folder's path). The
// generator prints to stderr where the 3.0 data and our rules disagree.

import fs from 'node:fs';
import path from 'node:path';

const [pkgDir, ucdDir] = process.argv.slice(2);
if (!pkgDir || !ucdDir) {
    console.error('usage: node unicodegen.mjs <@unicode/unicode-3.0.0 folder> <UCD folder>');
    process.exit(2);
}

const load = async (rel) => (await import(path.join(pkgDir, rel))).default;
const category = await load('General_Category/index.mjs');
const bidiClass = await load('Bidi_Class/index.mjs');
const upperMap = await load('Simple_Case_Mapping/Uppercase/code-points.mjs');
const lowerMap = await load('Simple_Case_Mapping/Lowercase/code-points.mjs');
const titleMap = await load('Simple_Case_Mapping/Titlecase/code-points.mjs');
const mirrored30 = new Set(await load('Binary_Property/Bidi_Mirrored/code-points.mjs'));

const hex = (c) => c.toString(16).toUpperCase().padStart(4, '0');

// Parses "0041-005A, 0061" into a set of code points.
const parseList = (text) => {
    const set = new Set();
    for (const part of text.split(',')) {
        const [a, b] = part.trim().split('-').map((s) => parseInt(s, 16));
        for (let c = a; c <= (b ?? a); ++c)
            set.add(c);
    }
    return set;
};

// --- Which code points have data -------------------------------------------------------

const age = new Map();
for (const line of fs.readFileSync(path.join(ucdDir, 'DerivedAge.txt'), 'utf8').split('\n')) {
    const m = line.match(/^([0-9A-F]+)(?:\.\.([0-9A-F]+))?\s*;\s*([0-9.]+)/);
    if (!m)
        continue;
    const a = parseInt(m[1], 16);
    const b = m[2] ? parseInt(m[2], 16) : a;
    for (let c = a; c <= Math.min(b, 0xffff); ++c)
        age.set(c, m[3]);
}
const assignedBy21 = (c) => ['1.1', '2.0', '2.1'].includes(age.get(c));

// Ranges the database gives by their two ends only: data at the ends, none inside.
const rangeEnds = [
    [0x4e00, 0x9fa5], [0xac00, 0xd7a3], [0xd800, 0xdb7f], [0xdb80, 0xdbff],
    [0xdc00, 0xdfff], [0xe000, 0xf8ff],
];
const insideRange = (c) => rangeEnds.some(([a, b]) => c > a && c < b);

// U+FFFC came with 2.1 but the table has never had it.
const withoutData = new Set([0xfffc]);

// --- General type ----------------------------------------------------------------------

// Our codes are the 2.1 categories. Categories the codes lack are folded into the nearest
// one: enclosing marks are non-spacing, letter numbers are other numbers, connector
// punctuation is other punctuation, modifier symbols are other symbols, and the 3.0
// initial and final quotes go back to the opening and closing punctuation they were in 2.1.
const generalCode = {
    Nonspacing_Mark: 0, Enclosing_Mark: 0, Spacing_Mark: 1, Decimal_Number: 2,
    Other_Number: 3, Letter_Number: 3, Space_Separator: 4, Line_Separator: 5,
    Paragraph_Separator: 6, Control: 7, Format: 7, Uppercase_Letter: 10,
    Lowercase_Letter: 11, Titlecase_Letter: 12, Modifier_Letter: 13, Other_Letter: 14,
    Dash_Punctuation: 15, Open_Punctuation: 16, Initial_Punctuation: 16,
    Close_Punctuation: 17, Final_Punctuation: 17, Other_Punctuation: 18,
    Connector_Punctuation: 18, Math_Symbol: 19, Currency_Symbol: 20, Other_Symbol: 21,
    Modifier_Symbol: 21,
};
// Ends of the surrogate and private-use ranges.
const rangeEndCode = new Map([
    [0xd800, 9], [0xdb7f, 9], [0xdb80, 8], [0xdbff, 8], [0xdc00, 9], [0xdfff, 9],
    [0xe000, 9], [0xf8ff, 9],
]);
const generalOverride = new Map([
    [0x00b2, 2], [0x00b3, 2], [0x00b9, 2], // superscript digits count as digits
    [0xfeff, 4], // the byte order mark counts as a space
]);

// --- Bidirectional type ----------------------------------------------------------------

// Our classes with their exact members; every other character with data is L or ON.
const bidiLists = [
    [1, '0591-05A1, 05A3-05B9, 05BB-05C4, 05D0-05EA, 05F0-05F4, 060C, 0613-0614, 061B, 061F, ' +
        '0621-063A, 0640-0652, 066D, 0670-06B7, 06BA-06BE, 06C0-06CE, 06D0-06ED, 200F, ' +
        'E301-E360, FB1E-FB36, FB38-FB3C, FB3E, FB40-FB41, FB43-FB44, FB46-FBB1, FBD3-FD3D, ' +
        'FD50-FD8F, FD92-FDC7, FDF0-FDFB, FE70-FE72, FE74, FE76-FEFC'],
    [2, '0030-0039, 00B2-00B3, 00B9, 06F0-06F9, 2070, 2074-2079, 2080-2089, FF10-FF19'],
    [3, '002E, 002F, 2007'],
    [4, '0023-0025, 002B, 002D, 00A2-00A5, 00B0, 00B1, 066A, 2030-2034, 207A, 207B, 208A, ' +
        '208B, 20A0-20AC, 2212, 2213'],
    [5, '0660-0669, 066B, 066C'],
    [6, '002C, 003A'],
    [7, '2028, 2029'],
    [9, '0020, 00A0, 09FF, 2000-2006, 2008-200B, 3000'],
].map(([code, list]) => [code, parseList(list)]);
const listedBidi = (c) => bidiLists.find(([, set]) => set.has(c))?.[0];
const L = 0, ON = 10;
// Punctuation, symbols and controls are neutral.
const neutralGeneral = new Set([7, 15, 16, 17, 18, 19, 20, 21]);

// --- Mirrored ----------------------------------------------------------------------------

const mirroredList = parseList(
    '0028-0029, 003C, 003E, 005B, 005D, 007B, 007D, 2045-2046, 207D-207E, 208D-208E, ' +
    '2201-2204, 2208-220D, 2211, 2215-2216, 221A-221D, 221F-2222, 2224, 2226, 222B-2233, ' +
    '2239, 223B-224C, 2252-2255, 225F-2260, 2262, 2264-226B, 226E-228C, 228F-2292, 2298, ' +
    '22A2-22A3, 22A6-22B8, 22BE-22BF, 22C9-22CD, 22D0-22D1, 22D6-22ED, 22F0-22F1, ' +
    '2308-230B, 2320-2321, 2329-232A, 3008-3011, 3014-301B');

// --- Digit and numeric values --------------------------------------------------------------

const numbers = new Map();
for (const line of fs.readFileSync(path.join(ucdDir, 'UnicodeData.txt'), 'utf8').split('\n')) {
    const f = line.split(';');
    if (f.length < 9)
        continue;
    const c = parseInt(f[0], 16);
    if (c > 0xffff)
        break;
    numbers.set(c, { digit: f[7], numeric: f[8] });
}
// Integer part of "n" or "n/d" (a fraction such as 1/2 holds 0).
const integerPart = (text) => {
    const [n, d] = text.split('/').map(Number);
    return Math.trunc(d ? n / d : n);
};

// --- The system's own characters -----------------------------------------------------------

const own = new Map();
for (const c of parseList('E301-E360'))
    own.set(c, { general: 14, bidi: 1 });
for (const c of parseList('F000-F012, F101-F106, F200-F201, F300-F309, F320-F323'))
    own.set(c, { general: 7, bidi: ON });
own.set(0xf100, { general: 5, bidi: ON });
// Members of our bidi lists that 2.1 did not have: the table gives them data all the same.
own.set(0x09ff, { general: 4, bidi: 9 });
own.set(0x0613, { general: 0, bidi: 1 });
own.set(0x0614, { general: 0, bidi: 1 });

// --- Build the records -------------------------------------------------------------------

const NONE = 0xffff;
const noData = { general: -1, bidi: -1, digit: -2, numeric: -2, mirrored: 0, upper: NONE,
                 lower: NONE, title: NONE };
const records = new Array(0x10000).fill(noData);
const notes = [];
const note = (c, text) => notes.push(`U+${hex(c)}: ${text}`);
const bidi30Name = {
    Left_To_Right: 'L', Right_To_Left: 'R', Arabic_Letter: 'AL', European_Number: 'EN',
    European_Separator: 'ES', European_Terminator: 'ET', Arabic_Number: 'AN',
    Common_Separator: 'CS', Paragraph_Separator: 'B', Segment_Separator: 'S',
    White_Space: 'WS', Other_Neutral: 'ON', Nonspacing_Mark: 'NSM', Boundary_Neutral: 'BN',
    Left_To_Right_Embedding: 'LRE', Right_To_Left_Embedding: 'RLE',
    Left_To_Right_Override: 'LRO', Right_To_Left_Override: 'RLO', Pop_Directional_Format: 'PDF',
};
const bidiCodeOf30 = { L: 0, R: 1, AL: 1, EN: 2, ES: 3, ET: 4, AN: 5, CS: 6, B: 7, S: 8, WS: 9,
                       ON: 10 };

for (let c = 0; c <= 0xffff; ++c) {
    if (own.has(c)) {
        records[c] = { ...noData, ...own.get(c), digit: -1, numeric: -1 };
        continue;
    }
    const cat = category.get(c);
    if (cat === 'Unassigned' || !assignedBy21(c) || insideRange(c) || withoutData.has(c))
        continue;

    let general = rangeEndCode.get(c) ?? generalOverride.get(c) ?? generalCode[cat];
    if (general === undefined)
        throw new Error(`U+${hex(c)}: no general type for ${cat}`);

    const b30 = bidi30Name[bidiClass.get(c)];
    let bidi = listedBidi(c);
    if (bidi === undefined) {
        if (b30 === 'L' || b30 === 'ON')
            bidi = bidiCodeOf30[b30];
        else
            bidi = neutralGeneral.has(general) || c === 0xfeff ? ON : L;
    }
    const expect30 = bidiCodeOf30[b30];
    if (expect30 !== undefined && expect30 !== bidi)
        note(c, `bidi ${b30} in 3.0, ours ${bidi}`);

    let digit = -1, numeric = -1;
    if (cat === 'Decimal_Number' || cat === 'Other_Number' || cat === 'Letter_Number') {
        const n = numbers.get(c);
        if (n?.digit)
            digit = Number(n.digit);
        if (n?.numeric)
            numeric = integerPart(n.numeric);
    }

    const mirrored = mirroredList.has(c) ? 1 : 0;
    if (mirrored !== (mirrored30.has(c) ? 1 : 0))
        note(c, `mirrored ${mirrored30.has(c) ? 1 : 0} in 3.0, ours ${mirrored}`);

    records[c] = {
        general, bidi, digit, numeric, mirrored,
        upper: upperMap.get(c) ?? NONE, lower: lowerMap.get(c) ?? NONE,
        title: titleMap.get(c) ?? NONE,
    };
}
for (const [, set] of bidiLists)
    for (const c of set)
        if (records[c].general < 0)
            throw new Error(`U+${hex(c)} is listed for a bidi type but has no data`);
for (const c of mirroredList)
    if (records[c].general < 0)
        throw new Error(`U+${hex(c)} is mirrored but has no data`);

// --- Write the source --------------------------------------------------------------------

const same = (a, b) => Object.keys(noData).every((k) => a[k] === b[k]);
const pages = [];
for (let p = 0; p < 256; ++p)
    if (records.slice(p * 256, p * 256 + 256).some((r) => !same(r, noData)))
        pages.push(p);

const fmt16 = (v) => '0x' + hex(v);
const entry = (r) =>
    `{${r.general}, ${r.bidi}, ${r.digit}, ${r.numeric}, ${r.mirrored}, ${fmt16(r.upper)}, ` +
    `${fmt16(r.lower)}, ${fmt16(r.title)}, 0}`;

const out = [];
out.push('// Generated by tools/unicodegen/unicodegen.mjs: do not edit.');
out.push('// The character table of CUnicodeCharTypes: 256 page pointers, one page of 256');
out.push('// records per high byte; pages without data share m_tblUnknown.');
out.push('#include "tavrel/UnicodeCharTypes.h"');
out.push('');
out.push('namespace {');
out.push('');
for (const p of pages) {
    out.push(`constexpr __charEntry kPage${hex(p).slice(2)}[256] = {`);
    for (let lo = 0; lo < 256; ++lo) {
        const c = p * 256 + lo;
        out.push(`    ${entry(records[c])}, // ${hex(c)}`);
    }
    out.push('};');
    out.push('');
}
out.push('} // namespace');
out.push('');
out.push('const __charEntry CUnicodeCharTypes::m_tblUnknown[256] = {');
for (let lo = 0; lo < 256; ++lo)
    out.push(`    ${entry(noData)},`);
out.push('};');
out.push('');
out.push('const __charEntry* const CUnicodeCharTypes::m_tbl[256] = {');
for (let p = 0; p < 256; ++p)
    out.push(`    ${pages.includes(p) ? `kPage${hex(p).slice(2)}` : 'm_tblUnknown'}, // ${hex(p).slice(2)}`);
out.push('};');
process.stdout.write(out.join('\n') + '\n');

const withData = records.filter((r) => r.general >= 0).length;
const mirroredCount = records.filter((r) => r.mirrored).length;
console.error(`${withData} code points with data, ${mirroredCount} mirrored, ` +
              `${pages.length} pages: ${pages.map((p) => hex(p).slice(2)).join(' ')}`);
for (const n of notes)
    console.error(n);
