#pragma once

// CUnicodeToStringMap: replaces single UTF-16 units of a text by 8-bit strings, for
// output to systems that cannot take those characters. An ascending list of units (a
// unit may appear more than once) with one replacement per unit, and an enable flag.
//
// Record (little-endian): u16 version 256 (not checked on reading), i32 enabled, u16
// count, then per entry the u16 unit and its replacement as the stream's wide string
// (through the ANSI code page).

#include <map>
#include <vector>

#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "tavrel/StringA.h"
#include "tavrel/StringW.h"

class CStream;

class KOLVANE_API CUnicodeToStringMap : public CObject {
    DECLARE_DYNAMIC(CUnicodeToStringMap)
public:
    CUnicodeToStringMap();
    // Copying takes the enable flag and adds every entry of the source, in order, to what
    // the target holds. Assigning a map to itself changes nothing.
    CUnicodeToStringMap(const CUnicodeToStringMap& other);
    CUnicodeToStringMap& operator=(const CUnicodeToStringMap& other);
    ~CUnicodeToStringMap() override;

    void Enable(int enable) { m_enabled = enable; }
    int Enabled() const { return m_enabled; }
    int GetSize() const { return static_cast<int>(m_keys.size()); }

    // The index of the first unit not below ch (the size when all are below it).
    int FindIns(unsigned short ch) const;
    // Inserts ch before any equal unit and makes s its replacement; answers the size.
    int Add(unsigned short ch, const StringA& s);
    // Removes the unit at the index (its replacement stays stored); answers the size. An
    // index outside the units changes nothing.
    int Del(int index);
    // The unit at the index; 1 with its replacement when one is stored. An index outside
    // the units answers 0 with the outputs untouched.
    int Get(int index, unsigned short& ch, StringA& s) const;
    // 1 with the replacement when ch is among the units.
    int Find(unsigned short ch, StringA& s) const;
    // Units and replacements go; the enable flag stays.
    void RemoveAll();

    // Enabled: every unit found is replaced by its replacement (from the ANSI code page)
    // and the answer is the enable flag; disabled: the text stays and the answer is 0.
    int Convert(StringW& text) const;

    // At most 65,535 entries, the most the count can say.
    void WriteStream(CStream& stream) const;
    // Adds the record's entries to what the map holds and takes its enable flag; nothing
    // changes unless the whole record reads.
    void ReadStream(CStream& stream);

protected:
    // A negative index means the end; an index past the end first extends the units with
    // zeros up to it. Answers the size.
    int Insert(unsigned short ch, StringA s, int index);

private:
    void AddEntriesOf(const CUnicodeToStringMap& other);

    int m_enabled;
    std::vector<WORD> m_keys;
    std::map<WORD, StringA> m_strings;
};
