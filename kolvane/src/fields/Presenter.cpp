/*
 * Holds one presenter's name, font, lock bits, read rate and stand height, and moves them to and
 * from a versioned binary stream or a configuration node. The stream is positional, so ReadStream
 * and WriteStream must handle the same fields in the same order. The node is keyed, so Load can
 * supply defaults for missing numbers. Both readers assign members as they go, so a failure
 * partway leaves the presenter partly updated.
 */
#include "kolvane/Presenter.h"

#include <cstdint>

#include "NodeText.h"
#include "kolvane/FontReplaceSink.h"
#include "kolvane/PresenterPages.h"
#include "ostrel/Interfaces.h"
#include "tavrel/ChainedException.h"
#include "tavrel/Stream.h"
#include "tavrel/WJPropertySheet.h"
#include "KolvaneStrings.h"

IMPLEMENT_DYNAMIC(CPresenter, CObject)

namespace {

constexpr DWORD kPresenterVersion = 256;
constexpr int kDefaultLargeFontSize = 90;
constexpr int kDefaultFontSize = 12;
constexpr int kDefaultStandHeight = 36;
// What a node without the value loads.
constexpr LONG kNodeDefaultReadRate = 180;
// Differs from the 36 that CreateDefault sets: a node without the height loads as 0.
constexpr LONG kNodeDefaultStandHeight = 0;

const char* const kNameKey = "name";
const char* const kLockBitsKey = "lock-bits";
const char* const kFontPrefix = "font";
const char* const kReadRateKey = "read-rate";
const char* const kStandHeightKey = "tr55-height";

// Signed values are stored as their 64-bit sign extension.
std::uint64_t SignExtended(LONG value) {
    // For example, -1 becomes 0xFFFFFFFFFFFFFFFF, while 36 stays 36.
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
}

} // namespace

CPresenter::CPresenter() = default;

CPresenter::CPresenter(const CPresenter& other)
    : CObject(), m_name(other.m_name), m_data(other.m_data) {}

CPresenter& CPresenter::operator=(const CPresenter& other) {
    if (this != &other) {
        m_name = other.m_name;
        m_data = other.m_data;
    }
    return *this;
}

CPresenter::~CPresenter() = default;

void CPresenter::SetName(const WCHAR* name) {
    m_name = name;
}

void CPresenter::SetAttributeBits(DWORD bits) {
    m_data.m_attributes = bits;
}

void CPresenter::SetFont(const CFontDescriptor& font) {
    m_data.m_font = font;
}

void CPresenter::SetReadRate(LONG wordsPerMinute) {
    m_data.m_readRate = wordsPerMinute;
}

void CPresenter::SetStandHeight(LONG height) {
    m_data.m_standHeight = height;
}

// The large argument is a flag, not a size: zero gives size 12, anything else gives 90.
void CPresenter::CreateDefault(int large, int readRate) {
    m_name = u"Default";
    m_data.m_attributes = 0;
    m_data.m_font.Empty();
    m_data.m_font.AddFont("Arial");
    m_data.m_font.SetSize(large ? kDefaultLargeFontSize : kDefaultFontSize);
    m_data.m_standHeight = kDefaultStandHeight;
    m_data.m_readRate = readRate;
}

// The factor is a whole multiplier, not a percentage: size 12 with factor 3 gives 36. Unsigned
// arithmetic makes an overflow wrap, where signed overflow would be undefined.
void CPresenter::ScaleFont(int factor) {
    const auto size = static_cast<std::uint32_t>(m_data.m_font.GetSize());
    m_data.m_font.SetSize(static_cast<int>(size * static_cast<std::uint32_t>(factor)));
}

// A negative step shrinks the font: it wraps when converted to unsigned, and the sum wraps back,
// so 12 with a step of -2 gives 10.
void CPresenter::IncrementFont(int step) {
    const auto size = static_cast<std::uint32_t>(m_data.m_font.GetSize());
    m_data.m_font.SetSize(static_cast<int>(size + static_cast<std::uint32_t>(step)));
}

resultCode CPresenter::ValidateData(CFontReplaceSink* sink, int& changed) {
    return CFontReplaceSink::ValidateFont(sink, m_data.m_font, changed, 1);
}

void CPresenter::ReadStream(CStream& stream) {
    DWORD version = 0;
    stream.read_DWORD(version);
    // Checked before any member is assigned, so a stream of another version leaves the presenter
    // as it was.
    if (version != kPresenterVersion)
        ThrowInvalidVersionException("CPresenter", version, kPresenterVersion);
    stream.Read(m_name);
    stream.read_DWORD(m_data.m_attributes);
    m_data.m_font.ReadStream(stream);
    stream.read_int32(m_data.m_readRate);
    stream.read_int32(m_data.m_standHeight);
}

void CPresenter::WriteStream(CStream& stream) const {
    stream.write_DWORD(kPresenterVersion);
    stream.Write(static_cast<const WCHAR*>(m_name));
    stream.write_DWORD(m_data.m_attributes);
    m_data.m_font.WriteStream(stream);
    stream.write_int32(m_data.m_readRate);
    stream.write_int32(m_data.m_standHeight);
}

void CPresenter::Save(IZELConfigNode* node) const {
    zelString name;
    SetNodeText(name, m_name);
    node->SetString(kNameKey, name.c_str());
    node->SetUInt64(kLockBitsKey, m_data.m_attributes);
    m_data.m_font.Save(node, kFontPrefix);
    node->SetUInt64(kReadRateKey, SignExtended(m_data.m_readRate));
    node->SetUInt64(kStandHeightKey, SignExtended(m_data.m_standHeight));
}

// Only a missing name or a font that fails to load makes this return false. Missing lock bits
// become 0, a missing read rate 180 and a missing stand height 0.
bool CPresenter::Load(IZELConfigNode* node) {
    zelString name;
    if (!node->GetString(kNameKey, &name))
        return false;
    m_name = GetNodeText(name);
    std::uint32_t attributes = 0;
    m_data.m_attributes = node->GetUInt32(kLockBitsKey, &attributes) ? attributes : 0;
    if (!m_data.m_font.Load(node, kFontPrefix))
        return false;
    std::int32_t value = 0;
    m_data.m_readRate = node->GetInt32(kReadRateKey, &value) ? value : kNodeDefaultReadRate;
    value = 0;
    m_data.m_standHeight =
        node->GetInt32(kStandHeightKey, &value) ? value : kNodeDefaultStandHeight;
    return true;
}

int CPresenter::InvokeProperties(CPresenterTable* table, CWnd* parent, int isNew,
                                 int hideStandHeight) {
    CWJPropertySheet sheet(IDS_PRESENTER_PROPERTIES, parent, 0);
    sheet.SetAutoDeleteMode(TRUE);
    sheet.AddPage(new PPage_Pres_Attributes(this, table, isNew, hideStandHeight));
    // Every way of closing the sheet other than IDOK is reported as FALSE.
    return sheet.DoModal() == IDOK ? TRUE : FALSE;
}
