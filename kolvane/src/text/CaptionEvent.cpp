/*
 * Implements the shared work on caption events as free functions that keep no state; the caller's
 * members come in as references or arguments. ParseData and BuildData are the two directions of
 * the stored string: profile and style go by position, the rest by the keys "@=", "F=" and "D=".
 * The display and export functions turn the same parts into text, and they differ in how they
 * treat empty values, which decides whether later values keep their place.
 */
#include "text/CaptionEvent.h"

#include "tavrel/ResourceStrings.h"
#include "fields/LibraryConstants.h"
#include "text/EventFields.h"
#include "KolvaneStrings.h"

namespace CaptionEvent {

void AppendValue(ValueArray& values, const StringW& value) {
    // Sized and assigned, so the value's text is shared rather than copied.
    INT_PTR index = values.GetSize();
    values.SetSize(index + 1);
    values[index] = value;
}

void ParseData(const WCHAR* data, const sFields& fields, bool continuationLines) {
    // Read in place: a keyed field's text is taken after its key without a copy of the
    // whole field first.
    EventFields::CFieldReader reader(data);
    const WCHAR* profile = nullptr;
    const WCHAR* style = nullptr;
    int profileLength = 0;
    int styleLength = 0;
    // Both fields are held as pointers until the second is found, so a string with only a profile
    // does not overwrite the old one.
    if (!reader.Next(profile, profileLength) || !reader.Next(style, styleLength))
        return;
    fields.profile = StringW(profile, profileLength);
    fields.style = StringW(style, styleLength);
    // It starts at -1 so that values already in the array are not continued. Bare fields do not
    // move it: two of them before any "D=" become two values.
    INT_PTR lastValue = -1; // the value of the most recent "D" line of this string
    const WCHAR* part = nullptr;
    int length = 0;
    while (reader.Next(part, length)) {
        // The length test guards part[1]. A bare "D=" passes with length 2 and adds an empty
        // value, and a field with another key is skipped.
        if (length >= 2 && part[1] == u'=') {
            switch (part[0]) {
                case u'@':
                    fields.at = StringW(part + 2, length - 2);
                    break;
                case u'F':
                    fields.forTime = StringW(part + 2, length - 2);
                    break;
                case u'D':
                    AppendValue(fields.values, StringW(part + 2, length - 2));
                    lastValue = fields.values.GetSize() - 1;
                    break;
                default:
                    break;
            }
        } else if (continuationLines && lastValue >= 0) {
            StringW& value = fields.values[lastValue];
            value += u'\n';
            value += StringW(part, length);
        } else {
            // Older strings carried bare values.
            AppendValue(fields.values, StringW(part, length));
        }
    }
}

StringW BuildData(const StringW& profile, const StringW& style, const StringW& at,
                  const StringW& forTime, const ValueArray& values) {
    // Room for the texts and their keys: lengths 3, 4, 0 and 0 with one value of 5 give 7 + 8 + 5
    // + 3 = 23.
    int capacity =
        profile.GetLength() + style.GetLength() + at.GetLength() + forTime.GetLength() + 8;
    for (const StringW& value : values)
        capacity += value.GetLength() + 3;
    EventFields::CDataStringWriter writer(capacity);
    // Profile and style carry no key, so they must come first and in this order for ParseData to
    // find them.
    writer.Field(profile);
    writer.Field(style);
    // Whether a time is written is decided on what would be written: a time of control
    // units alone must not leave an empty "@=" that reads back as no time.
    if (EventFields::AnyWritable(at, false))
        writer.Field(u"@=", at, false);
    if (EventFields::AnyWritable(forTime, false))
        writer.Field(u"F=", forTime, false);
    // Values are not tested as the times are: an empty one is still handed to the writer, because
    // its index matters to ValueAt.
    for (const StringW& value : values)
        writer.Field(u"D=", value, true);
    return writer.Finish();
}

// An index outside the array gives an empty string, so callers need not check the count.
StringW ValueAt(const ValueArray& values, int index) {
    if (index < 0 || index >= values.GetSize())
        return StringW();
    return values[index];
}

// The line break follows each value, the last included: "a" and "b" give "a", CR LF, "b", CR LF.
StringW ValuesAsString(const ValueArray& values) {
    StringW text;
    for (const StringW& value : values) {
        text += value;
        text += u"\r\n";
    }
    return text;
}

StringW DisplayString(const ValueArray& values, const StringW& whenNone) {
    // Only an array without entries falls back to whenNone; a single empty value gives an empty
    // text.
    if (values.IsEmpty())
        return whenNone;
    StringW text;
    for (INT_PTR i = 0; i < values.GetSize(); ++i) {
        if (i > 0)
            text += u", ";
        text += values[i];
    }
    return text;
}

// Appends to lines without clearing them, so whatever the caller has in there stays in front.
void VerboseLines(ValueArray& lines, const StringW& heading, const ValueArray& values,
                  const StringW& at, const StringW& forTime) {
    AppendValue(lines, heading);
    for (const StringW& value : values)
        AppendValue(lines, value);
    if (at.IsEmpty() && forTime.IsEmpty())
        return;
    if (at.IsEmpty()) {
        AppendValue(lines, forTime);
        return;
    }
    // With both times the line reads "@: at - for"; a lone forTime was added above without any
    // label.
    StringW times = StringW(u"@: ") + at;
    if (!forTime.IsEmpty()) {
        times += u" - ";
        times += forTime;
    }
    AppendValue(lines, times);
}

StringW Tooltip(UINT titleId, const WCHAR* indent, const StringW& heading, const ValueArray& values,
                const StringW& at, const StringW& forTime) {
    StringW text = LoadResourceStringW(titleId);
    text += u'\n';
    text += indent;
    text += heading;
    text += u'\n';
    if (!values.IsEmpty()) {
        text += LoadResourceStringW(IDS_TEXTEVENT_FIELDS);
        text += u' ';
        // The first value is shown even when empty, since it shares the line with the label; later
        // empty ones are skipped to avoid blank lines.
        text += values[0];
        for (INT_PTR i = 1; i < values.GetSize(); ++i) {
            if (values[i].IsEmpty())
                continue;
            text += u'\n';
            text += StringW(u' ', 13);
            text += values[i];
        }
    }
    if (!at.IsEmpty()) {
        text += u'\n';
        EventFields::AppendLabelled(text, IDS_TEXTEVENT_AT, at);
    }
    if (!forTime.IsEmpty()) {
        text += u' ';
        EventFields::AppendLabelled(text, IDS_TEXTEVENT_FOR, forTime);
    }
    return text;
}

// The control unit both opens and closes the caption part, and U+0001 separates the fields inside
// it. Empty values are written too, so each keeps its position.
StringW ExportServerString(WCHAR control, const StringW& profile, const StringW& style,
                           const ValueArray& values, const StringW& at, const StringW& forTime,
                           int withAtAndFor) {
    StringW text(control, 1);
    text += profile;
    text += WCHAR(0x0001);
    text += style;
    for (const StringW& value : values) {
        text += WCHAR(0x0001);
        text += value;
    }
    text += control;
    // The times follow the closing control unit. If either one is set, both labels are written,
    // the missing time as empty text.
    if (withAtAndFor && (!at.IsEmpty() || !forTime.IsEmpty())) {
        text += WCHAR(0x0001);
        text += g_kolvaneAtLabel;
        text += at;
        text += WCHAR(0x0001);
        text += g_kolvaneForLabel;
        text += forTime;
    }
    return text;
}

StringW GZXExportString(const WCHAR* devicePrefix, const StringW& profile, const StringW& styleName,
                        const ValueArray& values) {
    StringW text(WCHAR(0x0016), 1);
    // A profile with a colon already names its device.
    if (profile.Find(u':') < 0)
        text += devicePrefix;
    text += profile;
    text += u'.';
    text += styleName;
    text += u'(';
    INT_PTR count = values.GetSize();
    // Trailing empty values are dropped but inner ones hold their place: for "a", "", "b", "" the
    // count falls from 4 to 3, and the second is written as an empty quoted value.
    while (count > 0 && values[count - 1].IsEmpty())
        --count;
    for (INT_PTR i = 0; i < count; ++i) {
        if (i > 0)
            text += u", ";
        text += u'`';
        text += values[i];
        text += u'`';
    }
    text += u')';
    text += WCHAR(0x0012);
    return text;
}

} // namespace CaptionEvent
