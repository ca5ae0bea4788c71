// Glyph conversion of the Unicode manager: text in display order to the display glyph
// codes of the system's fonts.

#include <algorithm>
#include <cstring>

#include "ArabicJoining.h"
#include "GlyphCodes.h"
#include "platform/Registry.h"
#include "tavrel/RegistryKey.h"
#include "tavrel/Shapers.h"
#include "tavrel/StringW.h"
#include "tavrel/UnicodeManager.h"

namespace {

constexpr const char* kUnicodeSupportKey = "Software\\Brevant\\Unicode Support";

// The syllable shapers; Arabic letters are taken one by one in Convert itself.
using Shaper = void (*)(StringW&, const WCHAR*, int&, int);

Shaper ShaperFor(WCHAR c) {
    if (c >= 0x0900 && c <= 0x097F)
        return &ShapeDevanagariText;
    if (c >= 0x0980 && c <= 0x09FF)
        return &ShapeBengaliText;
    if (c >= 0x0B80 && c <= 0x0BFF)
        return &ShapeTamilText;
    return nullptr;
}

// Writes glyphs straight into the output string's buffer. A string keeps buffers of the
// exact size asked for, so the room grows geometrically here rather than by each append.
class GlyphWriter {
public:
    GlyphWriter(StringW& out, int expected)
        : m_out(out), m_length(out.GetLength()),
          m_room(static_cast<int>(
              std::min<long long>(static_cast<long long>(m_length) + expected + 16, kMaxRoom))),
          m_buffer(out.GetBuffer(m_room)) {}
    ~GlyphWriter() { m_out.ReleaseBuffer(m_length); }
    GlyphWriter(const GlyphWriter&) = delete;
    GlyphWriter& operator=(const GlyphWriter&) = delete;

    void Put(const WCHAR* codes, int count) {
        if (count > m_room - m_length)
            Grow(count);
        std::memcpy(m_buffer + m_length, codes, static_cast<size_t>(count) * sizeof(WCHAR));
        m_length += count;
    }

private:
    // Past this the string's own allocation refuses, with the memory exception.
    static constexpr long long kMaxRoom = 0x3FFFFFF0;

    void Grow(int count) {
        m_out.ReleaseBuffer(m_length);
        const long long needed = static_cast<long long>(m_length) + count;
        long long room = std::max(static_cast<long long>(m_room) * 2, needed);
        if (room > kMaxRoom)
            room = std::max(kMaxRoom, needed); // the string refuses what it cannot hold
        m_room = static_cast<int>(std::min<long long>(room, 0x7FFFFFFF));
        m_buffer = m_out.GetBuffer(m_room);
    }

    StringW& m_out;
    int m_length;
    int m_room;
    WCHAR* m_buffer;
};

void Convert(const WCHAR* text, int length, StringW& out, CArray<int, int>* sources,
             bool platformShapes) {
    if (sources)
        sources->RemoveAll();
    if (!text)
        return;
    int end = length;
    if (length == -1) {
        end = 0;
        while (text[end] != 0)
            ++end;
    }
    if (platformShapes) {
        out = StringW(text, std::max(end, 0));
        if (sources)
            for (int i = 0; i < end; ++i)
                sources->Add(i);
        return;
    }
    GlyphWriter writer(out, std::max(end, 0));
    StringW syllable; // one scratch string for every shaper call, its room kept
    syllable.GetBuffer(16);
    for (int i = 0; i < end;) {
        const WCHAR c = text[i];
        if (c >= 0x0600 && c <= 0x06FF) {
            // Arabic goes one letter at a time: its glyphs go straight to the output.
            GlyphBuffer glyphs;
            const int start = i;
            i += ShapeArabicLetter(glyphs, text, i, end);
            writer.Put(glyphs.Terminated(), glyphs.GetCount());
            if (sources)
                for (int k = 0; k < glyphs.GetCount(); ++k)
                    sources->Add(start);
            continue;
        }
        const Shaper shaper = ShaperFor(c);
        if (!shaper) {
            // Display glyphs, the in-band control characters and everything else.
            writer.Put(&c, 1);
            if (sources)
                sources->Add(i);
            ++i;
            continue;
        }
        const int start = i;
        syllable.GetBufferSetLength(0);
        shaper(syllable, text, i, end);
        writer.Put(syllable, syllable.GetLength());
        if (sources)
            for (int k = 0; k < syllable.GetLength(); ++k)
                sources->Add(start);
    }
}

} // namespace

void CUnicodeManager::ConvertToGlyphs(const WCHAR* text, int length, StringW& out) {
    Convert(text, length, out, nullptr, m_windowsComplexLanguage != 0);
}

void CUnicodeManager::ConvertToGlyphs(const WCHAR* text, int length, StringW& out,
                                      CArray<int, int>& sources) {
    Convert(text, length, out, &sources, m_windowsComplexLanguage != 0);
}

WCHAR CUnicodeManager::OldDumbMapSpecialGlyph(WCHAR glyph) {
    if (glyph >= 0xE280 && glyph <= 0xE29F)
        return MapTamilSpecialGlyph(glyph);
    if (glyph >= 0xE000 && glyph <= 0xE3FF)
        return static_cast<WCHAR>(glyph & 0xFF);
    return glyph;
}

void CUnicodeManager::SetWindowsComplexLanguageHandling(int enabled) {
    m_windowsComplexLanguage = enabled ? 1 : 0;
    CRegistryKey key;
    key.Create(HKEY_LOCAL_MACHINE, kUnicodeSupportKey);
    key.SetValue("Windows Complex Language Enabled", m_windowsComplexLanguage);
}
