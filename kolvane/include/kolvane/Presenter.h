#pragma once

// CPresenter: a person who reads script text on air, with the display attributes, font,
// read rate and prompter stand height that scripts apply to the passages the presenter
// reads. A presenter table (PresenterTable.h) owns them.
//
// Stream record (version 256): u32 version, the name as a wide string, u32 attribute
// bits, the font's record, i32 read rate, i32 stand height.
//
// Configuration node: "name" (UTF-8), "lock-bits", the font under the prefix "font",
// "read-rate" and "tr55-height"; a node without "read-rate" loads 180, without
// "tr55-height" 0, without "lock-bits" 0; one without "name" or a whole font fails.

#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "kolvane/ResultCode.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/StringW.h"

class CFontReplaceSink;
class CPresenterTable;
class CStream;
class CWnd;
class IZELConfigNode;

// Bits of the attribute word; bits 7 to 31 are carried unchanged.
enum ePresAttributeBits : DWORD {
    presAttrBold = 0x01,
    presAttrUnderline = 0x02,
    presAttrItalic = 0x04,
    presAttrInverse = 0x08,
    presAttrColourMask = 0x70, // an index 0 to 7 into the presenter page's colours
    presAttrColourShift = 4,
};

// The attributes that a table's locks govern.
struct KOLVANE_API CPresLockableData {
    DWORD m_attributes = 0;
    CFontDescriptor m_font;
    LONG m_readRate = 0; // words per minute
    LONG m_standHeight = 0;
};

class KOLVANE_API CPresenter : public CObject {
    DECLARE_DYNAMIC(CPresenter)
public:
    // Empty name and font; attribute bits, read rate and stand height 0.
    CPresenter();
    CPresenter(const CPresenter& other);
    CPresenter& operator=(const CPresenter& other);
    ~CPresenter() override;

    const StringW& GetName() const { return m_name; }
    const CPresLockableData& GetLockableData() const { return m_data; }

    void SetName(const WCHAR* name);
    void SetAttributeBits(DWORD bits);
    void SetFont(const CFontDescriptor& font);
    void SetReadRate(LONG wordsPerMinute);
    void SetStandHeight(LONG height);

    // "Default", attribute bits 0, face "Arial" at 90 when large is non-zero and 12
    // otherwise, stand height 36, the read rate given.
    void CreateDefault(int large, int readRate);

    // Size times the factor, and size plus the step, both as 32-bit arithmetic that wraps.
    void ScaleFont(int factor);
    void IncrementFont(int step);

    // The presenter's attributes page alone in the sheet "Presenter Properties" over parent;
    // TRUE when it was accepted, the page having written into this presenter. Unless isNew,
    // a rename of the table's default presenter carries the default name along.
    int InvokeProperties(CPresenterTable* table, CWnd* parent, int isNew, int hideStandHeight);

    // The font through the sink, replacement allowed.
    resultCode ValidateData(CFontReplaceSink* sink, int& changed);

    // Throws the stream's exception, or the version exception for any version but 256;
    // the fields read before a failure keep their new values.
    void ReadStream(CStream& stream);
    void WriteStream(CStream& stream) const;

    void Save(IZELConfigNode* node) const;
    // Stops at the first missing required value; the fields read before it keep their
    // new values.
    bool Load(IZELConfigNode* node);

private:
    StringW m_name;
    CPresLockableData m_data;
};
