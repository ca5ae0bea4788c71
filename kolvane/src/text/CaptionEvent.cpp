#include "text/CaptionEvent.h"

#include "kolvane/TextEvent.h"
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
    ValueArray parts;
    CTextEvent::SplitDataString(data, parts);
    if (parts.GetSize() < 2)
        return;
    fields.profile = parts[0];
    fields.style = parts[1];
    INT_PTR lastValue = -1; // the value of the most recent "D" line of this string
    for (INT_PTR i = 2; i < parts.GetSize(); ++i) {
        const StringW& part = parts[i];
        if (part.GetLength() >= 2 && part[1] == u'=') {
            switch (part[0]) {
                case u'@':
                    fields.at = part.Mid(2);
                    break;
                case u'F':
                    fields.forTime = part.Mid(2);
                    break;
                case u'D':
                    AppendValue(fields.values, part.Mid(2));
                    lastValue = fields.values.GetSize() - 1;
                    break;
                default:
                    break;
            }
        } else if (continuationLines && lastValue >= 0) {
            StringW& value = fields.values[lastValue];
            value += u'\n';
            value += part;
        } else {
            // Older strings carried bare values.
            AppendValue(fields.values, part);
        }
    }
}

StringW BuildData(const StringW& profile, const StringW& style, const StringW& at,
                  const StringW& forTime, const ValueArray& values) {
    EventFields::CDataStringWriter writer;
    writer.Field(profile);
    writer.Field(style);
    // Whether a time is written is decided on what would be written: a time of control
    // units alone must not leave an empty "@=" that reads back as no time.
    StringW cleanAt = EventFields::Clean(at, false);
    if (!cleanAt.IsEmpty())
        writer.Field(u"@=", cleanAt, false);
    StringW cleanFor = EventFields::Clean(forTime, false);
    if (!cleanFor.IsEmpty())
        writer.Field(u"F=", cleanFor, false);
    for (const StringW& value : values)
        writer.Field(u"D=", value, true);
    return writer.Finish();
}

StringW ValueAt(const ValueArray& values, int index) {
    if (index < 0 || index >= values.GetSize())
        return StringW();
    return values[index];
}

StringW ValuesAsString(const ValueArray& values) {
    StringW text;
    for (const StringW& value : values) {
        text += value;
        text += u"\r\n";
    }
    return text;
}

StringW DisplayString(const ValueArray& values, const StringW& whenNone) {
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
        text += LoadResourceStringW(IDS_TEXTEVENT_AT);
        text += u": ";
        text += at;
    }
    if (!forTime.IsEmpty()) {
        text += u' ';
        text += LoadResourceStringW(IDS_TEXTEVENT_FOR);
        text += u": ";
        text += forTime;
    }
    return text;
}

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
