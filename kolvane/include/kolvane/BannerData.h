#pragma once

// CBannerData: a strip that shows chosen string fields of a story in one line, in a font
// of its own, as coloured text on a coloured band followed by a gap. Kept as a stream
// record (also as the blob value of a field) and in a configuration node.
//
// Stream ("CBannerData", version 257; 256 and 257 read): u32 version, i32 enabled, i32
// trailing interval, i32 padding, i32 field count, that many u32 field ids, the font's
// record, then from version 257 i32 colour.
//
// The renderer is made from the font when first needed and kept until the font changes
// (a read, a load, the defaults, a replacement by validation, SetFontDescriptor) or the
// banner is assigned over.

#include <memory>
#include <vector>

#include "platform/Collections.h"
#include "platform/Gdi.h"
#include "platform/Geometry.h"
#include "platform/Object.h"
#include "kolvane/Export.h"
#include "kolvane/ResultCode.h"
#include "tavrel/FontDescriptor.h"

class CFieldStore;
class CFontReplaceSink;
class CStream;
class CTextColourTable;
class CUniRender;
class CWJPropertySheet;
class IZELConfigNode;

class KOLVANE_API CBannerData : public CObject {
    DECLARE_DYNAMIC(CBannerData)
public:
    // Not valid, not enabled, no fields, no font, interval, padding and colour 0.
    CBannerData();
    // Copies take the settings, are valid and start without a renderer.
    CBannerData(const CBannerData& other);
    CBannerData& operator=(const CBannerData& other);
    ~CBannerData() override;

    int IsValid() const { return m_valid; }
    int IsActive() const { return m_enabled; }
    // The index into the colour table's text palette, as stored.
    int WhichColour() const { return m_colour; }
    int GetColour() const { return m_colour; }
    int GetTrailingInterval() const { return m_trailingInterval; }
    int GetPaddingSize() const { return m_paddingSize; }
    void GetFields(CDWordArray& fields) const;
    CFontDescriptor GetFontDescriptor() const { return m_font; }
    int ContainsField(int id) const;

    // The banner page's fields.
    void SetActive(int enabled) { m_enabled = enabled; }
    void SetPaddingSize(int padding) { m_paddingSize = padding; }
    void SetTrailingInterval(int interval) { m_trailingInterval = interval; }
    void SetColour(int colour) { m_colour = colour; }
    void SetFields(const CDWordArray& fields);
    void SetFontDescriptor(const CFontDescriptor& font);

    // The banner page on the caller's sheet, with caption 12293 "Banner" when captionId
    // is 0; modified may be null.
    void AddPropertyPages(CWJPropertySheet* sheet, int* modified, UINT captionId);

    // Item number then item title, 72-point Arial, no gap, padding or colour; valid.
    void CreateDefaultActive();
    void CreateDefaultInactive();

    // 2 when not enabled, else the text height plus padding plus interval. Making the
    // renderer throws the renderer's exception.
    int GetHeight();
    // The band from the top of rect: each string field of the story present in the list,
    // followed by two spaces. A colour outside the palette draws with text colour 0.
    void Render(HDC dc, const CRect& rect, const CFieldStore& fields,
                const CTextColourTable& colours);

    // The record held in the blob value of the field; when absent, the defaults (create
    // non-zero, true) or false with the banner untouched.
    int InitFromField(const CFieldStore& fields, int id, int createIfMissing);
    // The font through the sink, replacement allowed.
    resultCode ValidateData(CFontReplaceSink* sink);

    void WriteStream(CStream& stream) const;
    // Throws the invalid-version exception or the stream's; the banner then stays not
    // valid with the field ids read so far.
    void ReadStream(CStream& stream);

    // Keys "enabled", "trailing-interval", "padding-size", "colour", "field-count",
    // "field-1" ... and the font under "font". Load is false, and the banner not valid,
    // when a field id or the font is missing.
    void Save(IZELConfigNode* node) const;
    bool Load(IZELConfigNode* node);

private:
    void CopySettings(const CBannerData& other);
    // The font changed: the next use makes a new renderer.
    void DiscardRenderer();
    void MakeRenderer();

    int m_valid;
    int m_enabled;
    std::vector<DWORD> m_fieldIds;
    CFontDescriptor m_font;
    int m_trailingInterval;
    int m_paddingSize;
    int m_colour;
    std::unique_ptr<CUniRender> m_renderer;
    int m_textHeight;
};
