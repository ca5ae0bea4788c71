/*
 * Converts by way of 16-bit code units, passing explicit lengths in both directions.
 */
#pragma once

// UTF-16 text in and out of configuration-node values, which hold UTF-8.

#include "ostrel/String.h"
#include "ostrel/Vector.h"
#include "tavrel/StringW.h"

inline void SetNodeText(zelString& value, const StringW& text) {
    value.SetUCS2(reinterpret_cast<const unsigned short*>(static_cast<const WCHAR*>(text)),
                  text.GetLength());
}

inline StringW GetNodeText(const zelString& value) {
    uint16_Array units;
    value.GetAsUCS2(units);
    // An empty conversion returns early, so the data pointer of an array without elements is not
    // used.
    if (units.IsEmpty())
        return StringW();
    return StringW(reinterpret_cast<const WCHAR*>(units.GetDataPtr()),
                   static_cast<int>(units.GetCount()));
}
