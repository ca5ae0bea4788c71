/*
 * Checks each face of a font descriptor against the installed fonts and swaps missing ones for
 * replacements obtained from the sink. Answers are remembered in the sink's m_replacements, so a
 * face is asked about once and then reused for later descriptors. The shorter overloads lead into
 * the full one, and the shortest allows replacement.
 */
#include "kolvane/FontReplaceSink.h"

#include "tavrel/FontDescriptor.h"
#include "tavrel/StringW.h"
#include "tavrel/UnicodeManager.h"

IMPLEMENT_DYNAMIC(CFontReplaceSink, CObject)

CFontReplaceSink::CFontReplaceSink() = default;

CFontReplaceSink::~CFontReplaceSink() = default;

resultCode CFontReplaceSink::ValidateFont(CFontReplaceSink* sink, CFontDescriptor& font,
                                          int& changed, int allowReplace) {
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    for (int i = 0; i < font.GetCount(); ++i) {
        CString face = font.GetFont(i);
        if (manager->IsFontValid(face))
            continue;
        // Without a sink or permission, the first missing face ends the check and is named in the
        // result.
        if (sink == nullptr || !allowReplace)
            return resultCode(rcFontNotInstalled, StringW(static_cast<const char*>(face)));
        // Upper-casing the key lets "Foo Sans" and "FOO SANS" share one remembered answer.
        CString key = face;
        key.MakeUpper();
        auto known = sink->m_replacements.find(key.str());
        if (known != sink->m_replacements.end()) {
            font.ReplaceFont(i, known->second);
            changed = 1;
            continue;
        }
        // Starts as the missing face, so the sink learns which font to replace. A failure here
        // leaves earlier replacements in the descriptor.
        CString chosen = face;
        resultCode result = sink->GetReplacementFont(chosen);
        if (result.Failed())
            return result;
        // The host's choice is taken as installed: it is not checked again.
        sink->m_replacements[key.str()] = chosen;
        font.ReplaceFont(i, chosen);
        changed = 1;
    }
    return resultCode();
}

resultCode CFontReplaceSink::ValidateFont(CFontReplaceSink* sink, CFontDescriptor& font,
                                          int allowReplace) {
    // The flag is only ever set to 1, never cleared, so whoever passes it must start it at 0.
    int changed = 0;
    return ValidateFont(sink, font, changed, allowReplace);
}

resultCode CFontReplaceSink::ValidateFont(CFontReplaceSink* sink, CFontDescriptor& font) {
    return ValidateFont(sink, font, 1);
}
