#pragma once

// What the caption-generator and user events share: the same fields, the same data
// string, displays and export strings that differ only in a few texts.

#include "platform/Collections.h"
#include "platform/Types.h"
#include "tavrel/StringW.h"

namespace CaptionEvent {

using ValueArray = CArray<StringW, const WCHAR*>;

// The fields both kinds hold; the events pass their own members.
struct sFields {
    StringW& profile;
    StringW& style;
    StringW& at;
    StringW& forTime;
    ValueArray& values;
};

// Reads the fields after profile and style into the event. With continuationLines a field
// without a key goes on the most recent "D" value (the caption generator); otherwise it
// is a value of its own. Fewer than 2 fields change nothing.
void ParseData(const WCHAR* data, const sFields& fields, bool continuationLines);
StringW BuildData(const StringW& profile, const StringW& style, const StringW& at,
                  const StringW& forTime, const ValueArray& values);

StringW ValueAt(const ValueArray& values, int index);
void AppendValue(ValueArray& values, const StringW& value);
StringW ValuesAsString(const ValueArray& values);
StringW DisplayString(const ValueArray& values, const StringW& whenNone);
// heading, the values, the times line.
void VerboseLines(ValueArray& lines, const StringW& heading, const ValueArray& values,
                  const StringW& at, const StringW& forTime);
// title line, then indent + heading, the values and the times.
StringW Tooltip(UINT titleId, const WCHAR* indent, const StringW& heading, const ValueArray& values,
                const StringW& at, const StringW& forTime);
StringW ExportServerString(WCHAR control, const StringW& profile, const StringW& style,
                           const ValueArray& values, const StringW& at, const StringW& forTime,
                           int withAtAndFor);
StringW GZXExportString(const WCHAR* devicePrefix, const StringW& profile, const StringW& styleName,
                        const ValueArray& values);

} // namespace CaptionEvent
