#pragma once

// CUniRender measures and draws UTF-16 text on a device context with up to 16 fonts,
// choosing for each character the first font whose signature covers its Unicode range.
// Logical text (typing order) is reordered when bidirectional support is on and turned
// into display glyphs; glyph text comes from callers that did both themselves, with the
// bidirectional class of each glyph position in display order (or none). With several
// fonts, the text of every font stands on one baseline, the largest ascent of the fonts
// below y, and a line is as high as the largest ascent plus the largest descent. Joiners
// and the other characters shown as nothing draw nothing and take no room.
//
// Calling order: CreateFromDescriptor (or AddFont for each face, then Create); then for
// each paint or measurement AttachDC, draw and measure calls, DetachDC. Failures throw
// CChainedException: 4153 too many fonts, 4154 a face that is not installed, 4152 a font
// that cannot be made, 4155 no memory context for GetHeight.

#include <memory>
#include <utility>
#include <vector>

#include "platform/Collections.h"
#include "platform/Geometry.h"
#include "platform/Gdi.h"
#include "platform/Object.h"
#include "tavrel/Export.h"
#include "tavrel/FontSignature.h"

class CFontDescriptor;

class TAVREL_API CUniRender : public CObject {
    DECLARE_DYNAMIC(CUniRender)
public:
    enum { MaxFonts = 16 };

    CUniRender();
    ~CUniRender() override;
    CUniRender(const CUniRender&) = delete;
    CUniRender& operator=(const CUniRender&) = delete;

    void Reset();
    void AddFont(const char* face);
    void Create(int height, int bold, int underline, int italic);
    void CreateFromDescriptor(const CFontDescriptor& font, int bold, int underline, int italic);
    int GetFontCount() const { return m_fontCount; }

    // The height of a line of the fonts, measured once until the next Create: the largest
    // ascent of the fonts plus their largest descent, the room for every font's text on the
    // line's one baseline.
    int GetHeight();

    void AttachDC(HDC dc);
    // Puts back the font the context had before the renderer selected one of its own.
    void DetachDC();

    // length: units, or -1 up to the zero. options: ETO_CLIPPED, with ETO_OPAQUE to fill
    // clip first. spacing: 2 more pixels per Urdu character when non-zero. Without an
    // attached context nothing is drawn and sizes are 0.
    void DrawLogicalString(int x, int y, UINT options, const CRect& clip, const WCHAR* text,
                           int length, int spacing);
    CSize CalcLogicalStringSize(const WCHAR* text, int length, int spacing);
    // classes gains one entry per further character of an Urdu display glyph that has an
    // entry of its own; positions past its end count as not right-to-left.
    void DrawGlyphString(int x, int y, UINT options, const CRect& clip, const WCHAR* glyphs,
                         CArray<int, int>& classes, int length, int spacing);
    CSize CalcGlyphStringSize(const WCHAR* glyphs, int length, int spacing);
    // CalcGlyphStringSize's height alone, from the fonts' metrics: nothing is shaped.
    int CalcGlyphStringHeight(const WCHAR* glyphs, int length);

private:
    struct Slot {
        CString face;
        HFONT font = nullptr;
        int height = 0;
        // On the attached context, while m_lineAscent is not negative.
        int ascent = 0;
        int descent = 0;
        CFontSignature signature;
        // The characters of the basic plane the face holds, as ranges (first, last); read
        // from the face the first time they are asked for.
        std::vector<std::pair<WCHAR, WCHAR>> held;
        bool heldRead = false;
    };

    // Under the platform's own complex-language handling: the per-face runs of logical
    // text drawn in the line's display order.
    void DrawRunsInVisualOrder(int x, int y, UINT options, const CRect& clip, const WCHAR* text,
                               int length, int spacing);
    void SelectFont(int slot);
    // Reads the fonts' ascents and descents on the attached context once it has several.
    void MeasureFaces();
    // How far below the line's top the slot's text is drawn, for one baseline.
    int BaselineDrop(int slot) const;
    // The height of a text whose tallest run is that high (0: nothing shown).
    int LineHeight(int tallestRun);
    int GetFont(WCHAR ch) const;
    // Whether the slot's face holds a character of the basic plane.
    bool FaceHolds(int slot, WCHAR ch);
    static BOOL IsTashkeel(WCHAR ch);
    int RunSlot(WCHAR ch) const;

    int m_fontCount;
    Slot m_slots[MaxFonts];
    HDC m_dc;
    int m_lineHeight;
    int m_selectedSlot;
    HFONT m_previousFont;
    // Largest ascent and descent of the fonts on the attached context; -1 when not measured.
    int m_lineAscent;
    int m_lineDescent;
    // Working space of the drawing calls, made on the first.
    struct Buffers;
    Buffers& Work();
    std::unique_ptr<Buffers> m_buffers;
};
