/*
 * Holds a banner's settings and draws it as one band of text joined from chosen item fields. The
 * settings come from defaults, setters, a versioned binary stream or a configuration node, and can
 * be written back to the last two. GetHeight and Render share a renderer that is built from the
 * font on first need and kept with its text height. Whatever changes the font must therefore
 * discard the renderer, or measuring and drawing would go on with the old one. Both loaders clear
 * m_valid at the start and set it only once everything has been read.
 */
#include "kolvane/BannerData.h"

#include <algorithm>

#include "kolvane/BannerPages.h"
#include "kolvane/DataFieldTable.h"
#include "kolvane/FieldStore.h"
#include "kolvane/FontReplaceSink.h"
#include "kolvane/TextColourTable.h"
#include "ostrel/Interfaces.h"
#include "ostrel/String.h"
#include "tavrel/ChainedException.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/Stream.h"
#include "tavrel/UniRender.h"
#include "tavrel/WJPropertySheet.h"
#include "KolvaneStrings.h"

IMPLEMENT_DYNAMIC(CBannerData, CObject)

namespace {

constexpr DWORD kVersion = 257;
// Version 256 has the same layout as 257 but without the colour at the end.
constexpr DWORD kOldestVersion = 256;
constexpr const char* kClassName = "CBannerData";
constexpr int kDefaultFontSize = 72;
constexpr int kPaletteSize = 16;
// Text colour and background swap places on the band.
constexpr int kTextColourOfBand = 0;

constexpr const char* kKeyEnabled = "enabled";
constexpr const char* kKeyInterval = "trailing-interval";
constexpr const char* kKeyPadding = "padding-size";
constexpr const char* kKeyColour = "colour";
constexpr const char* kKeyFieldCount = "field-count";
constexpr const char* kFontPrefix = "font";

// Heights and offsets add as the 32-bit arithmetic of the stored values did, wrapping
// rather than overflowing for values no real banner holds.
int WrapAdd(int a, int b) {
    // Unsigned addition wraps by definition where signed overflow is undefined: 2147483647 + 1
    // gives -2147483648.
    return static_cast<int>(static_cast<unsigned int>(a) + static_cast<unsigned int>(b));
}

} // namespace

CBannerData::CBannerData()
    : m_valid(0), m_enabled(0), m_trailingInterval(0), m_paddingSize(0), m_colour(0),
      m_textHeight(0) {}

// The renderer is not copied; the new object makes its own when first measured or drawn.
CBannerData::CBannerData(const CBannerData& other) : CBannerData() {
    CopySettings(other);
}

CBannerData& CBannerData::operator=(const CBannerData& other) {
    // Self-assignment is left out, as it would only throw away a renderer that still fits the
    // font.
    if (this != &other) {
        DiscardRenderer();
        CopySettings(other);
    }
    return *this;
}

CBannerData::~CBannerData() = default;

void CBannerData::CopySettings(const CBannerData& other) {
    m_enabled = other.m_enabled;
    m_fieldIds = other.m_fieldIds;
    m_font = other.m_font;
    m_trailingInterval = other.m_trailingInterval;
    m_paddingSize = other.m_paddingSize;
    m_colour = other.m_colour;
    m_valid = 1;
}

// The height goes together with the renderer it was measured from.
void CBannerData::DiscardRenderer() {
    m_renderer.reset();
    m_textHeight = 0;
}

void CBannerData::MakeRenderer() {
    if (m_renderer)
        return;
    // Kept only once it is whole: a font that cannot be made leaves no renderer behind.
    auto renderer = std::make_unique<CUniRender>();
    renderer->CreateFromDescriptor(m_font, 0, 0, 0);
    m_textHeight = renderer->GetHeight();
    m_renderer = std::move(renderer);
}

void CBannerData::GetFields(CDWordArray& fields) const {
    fields.RemoveAll();
    for (DWORD id : m_fieldIds)
        fields.Add(id);
}

int CBannerData::ContainsField(int id) const {
    return std::find(m_fieldIds.begin(), m_fieldIds.end(), static_cast<DWORD>(id)) !=
           m_fieldIds.end();
}

// Order and duplicates are kept, since Render joins the fields in exactly this order.
void CBannerData::SetFields(const CDWordArray& fields) {
    m_fieldIds.clear();
    for (INT_PTR i = 0; i < fields.GetSize(); ++i)
        m_fieldIds.push_back(fields[i]);
}

void CBannerData::SetFontDescriptor(const CFontDescriptor& font) {
    m_font = font;
    DiscardRenderer();
}

void CBannerData::CreateDefaultActive() {
    m_fieldIds = {2, 1}; // "Item Number", "Item Title"
    m_font.Empty();
    m_font.SetSize(kDefaultFontSize);
    m_font.AddFont("Arial");
    DiscardRenderer();
    m_trailingInterval = 0;
    m_paddingSize = 0;
    m_colour = 0;
    m_enabled = 1;
    m_valid = 1;
}

// Fields and font are filled in all the same, so enabling the banner later needs no further setup.
void CBannerData::CreateDefaultInactive() {
    CreateDefaultActive();
    m_enabled = 0;
}

// A disabled banner still takes 2. An enabled one adds text, padding and trailing interval: 20 + 6
// + 10 gives 36. It may build the renderer, so it is not const.
int CBannerData::GetHeight() {
    if (!m_enabled)
        return 2;
    MakeRenderer();
    return WrapAdd(WrapAdd(m_textHeight, m_paddingSize), m_trailingInterval);
}

void CBannerData::Render(HDC dc, const CRect& rect, const CFieldStore& fields,
                         const CTextColourTable& colours) {
    if (!m_enabled)
        return;
    MakeRenderer();

    StringW text;
    for (DWORD id : m_fieldIds) {
        const int field = static_cast<int>(id);
        StringW value;
        // A field that is not a string, or has no value in this item, is passed over without
        // leaving a gap.
        if (CDataFieldTable::GetFieldDataType(field) == eFieldDataTypeString &&
            fields.GetValue(field, value)) {
            text += value;
            // Two spaces follow every value, the last one included: "42" and "Lamp" give "42  Lamp
            // ".
            text += u"  ";
        }
    }

    // The band covers text and padding but not the trailing interval, which stays unpainted below
    // it. The bottom comes from the heights, not from rect.bottom: top 10, text 20 and padding 7
    // give 10 to 37.
    const CRect band(rect.left, rect.top, rect.right,
                     WrapAdd(rect.top, WrapAdd(m_textHeight, m_paddingSize)));
    // The stored index is kept; one outside the palette draws with the main text colour.
    const int colour = m_colour >= 0 && m_colour < kPaletteSize ? m_colour : kTextColourOfBand;
    const int saved = SaveDC(dc);
    SetTextColor(dc, colours.GetBackground());
    SetBkColor(dc, colours.GetText(colour));
    m_renderer->AttachDC(dc);
    // Half the padding goes above the text, rounded down: padding 7 leaves 3 above and 4 below.
    m_renderer->DrawLogicalString(rect.left, WrapAdd(rect.top, m_paddingSize / 2),
                                  ETO_OPAQUE | ETO_CLIPPED, band, text, -1, 0);
    m_renderer->DetachDC();
    RestoreDC(dc, saved);
}

// Returns FALSE, with the settings untouched, only when the field is missing and no default is
// wanted. A stored value that cannot be read does not fall back to the defaults; the exception
// from ReadStream passes to the caller.
int CBannerData::InitFromField(const CFieldStore& fields, int id, int createIfMissing) {
    CMemoryStream stream;
    if (!fields.GetValue(id, stream)) {
        if (!createIfMissing)
            return FALSE;
        CreateDefaultActive();
        return TRUE;
    }
    ReadStream(stream);
    return TRUE;
}

resultCode CBannerData::ValidateData(CFontReplaceSink* sink) {
    int changed = 0;
    resultCode result = CFontReplaceSink::ValidateFont(sink, m_font, changed, 1);
    // Validation may have replaced the font in place, so a renderer made from the former one must
    // go.
    if (changed)
        DiscardRenderer();
    return result;
}

// Always writes the newest version. The order must match ReadStream step by step, and the colour
// stays last because older data end before it.
void CBannerData::WriteStream(CStream& stream) const {
    stream.write_uint32(kVersion);
    stream.write_int32(m_enabled);
    stream.write_int32(m_trailingInterval);
    stream.write_int32(m_paddingSize);
    stream.write_int32(static_cast<LONG>(m_fieldIds.size()));
    for (DWORD id : m_fieldIds)
        stream.write_uint32(id);
    m_font.WriteStream(stream);
    stream.write_int32(m_colour);
}

void CBannerData::ReadStream(CStream& stream) {
    // Cleared first, so that an exception on the way leaves the object marked as not valid.
    m_valid = 0;
    m_fieldIds.clear();
    DiscardRenderer();
    DWORD version;
    stream.read_uint32(version);
    if (version < kOldestVersion || version > kVersion)
        ThrowInvalidVersionException(kClassName, version, kVersion);
    LONG value;
    stream.read_int32(value);
    m_enabled = value;
    stream.read_int32(value);
    m_trailingInterval = value;
    stream.read_int32(value);
    m_paddingSize = value;
    LONG count;
    stream.read_int32(count);
    // One id at a time: the count is checked by the ids that are really there.
    for (LONG i = 0; i < count; ++i) {
        DWORD id;
        stream.read_uint32(id);
        m_fieldIds.push_back(id);
    }
    m_font.ReadStream(stream);
    // Older data stop after the font; reading a colour there would run past their end.
    if (version >= kVersion) {
        stream.read_int32(value);
        m_colour = value;
    }
    m_valid = 1;
}

void CBannerData::Save(IZELConfigNode* node) const {
    if (node == nullptr)
        return;
    node->SetBool(kKeyEnabled, m_enabled != 0);
    node->SetInt64(kKeyInterval, m_trailingInterval);
    node->SetInt64(kKeyPadding, m_paddingSize);
    node->SetInt64(kKeyColour, m_colour);
    node->SetInt64(kKeyFieldCount, static_cast<std::int64_t>(m_fieldIds.size()));
    zelString key;
    for (size_t i = 0; i < m_fieldIds.size(); ++i) {
        // Keys count from 1: ids 2 and 1 are saved as field-1 = 2 and field-2 = 1. Load goes by
        // field-count, so higher keys left from a longer list are ignored.
        key.Printf("field-%d", static_cast<int>(i + 1));
        node->SetUInt64(key.c_str(), m_fieldIds[i]);
    }
    m_font.Save(node, kFontPrefix);
}

// Missing simple values take defaults: enabled, and 0 for the numbers and the field count. A
// missing field id within the count, or a font that does not load, makes it fail with m_valid
// still 0.
bool CBannerData::Load(IZELConfigNode* node) {
    m_valid = 0;
    m_fieldIds.clear();
    if (node == nullptr)
        return false;
    bool enabled = true;
    if (!node->GetBool(kKeyEnabled, &enabled))
        enabled = true;
    m_enabled = enabled ? 1 : 0;
    std::int32_t number = 0;
    m_trailingInterval = node->GetInt32(kKeyInterval, &number) ? number : 0;
    m_paddingSize = node->GetInt32(kKeyPadding, &number) ? number : 0;
    m_colour = node->GetInt32(kKeyColour, &number) ? number : 0;
    std::uint32_t count = 0;
    if (!node->GetUInt32(kKeyFieldCount, &count))
        count = 0;
    zelString key;
    // The counter is 64-bit so that it can pass the largest 32-bit count; a 32-bit one would wrap
    // to 0 and never end the loop.
    for (std::uint64_t i = 1; i <= count; ++i) {
        key.Printf("field-%d", static_cast<int>(i));
        std::uint32_t id = 0;
        if (!node->GetUInt32(key.c_str(), &id))
            return false;
        m_fieldIds.push_back(id);
    }
    // Done before the font is loaded, so that even a failed load cannot leave a renderer that
    // differs from m_font.
    DiscardRenderer();
    if (!m_font.Load(node, kFontPrefix))
        return false;
    m_valid = 1;
    return true;
}

void CBannerData::AddPropertyPages(CWJPropertySheet* sheet, int* modified, UINT captionId) {
    // A captionId of 0 selects the banner page's own caption.
    sheet->AddPage(new PPage_BannerData(this, modified, captionId ? captionId : IDS_BANNER_PAGE));
}
