/*
 * Sends wire text characters to an export filter together with their bold, underline, italic,
 * inverse and colour states. ExportState sends all the states, while ExportChar sends only those
 * that differ from m_currentState, which lives on from call to call and so across paragraphs.
 * Initialise has to come first, because the filter is used without a test for null. The first
 * filter call that fails ends the export, and its result goes back to the caller.
 */
#include "kolvane/SWTextExportHelper.h"

#include "kolvane/ExportFilter.h"

IMPLEMENT_DYNAMIC(CSWTextExportHelper, CObject)

namespace {

int Bit(_swtChar c, DWORD bit) {
    return (c & bit) != 0 ? 1 : 0;
}

int Colour(_swtChar c) {
    return static_cast<int>((c & swtCharColour) >> swtCharColourShift);
}

} // namespace

CSWTextExportHelper::CSWTextExportHelper()
    : m_filter(nullptr), m_text(nullptr), m_currentState(0) {}

CSWTextExportHelper::~CSWTextExportHelper() = default;

resultCode CSWTextExportHelper::Initialise(CExportFilter* filter, CStandardWireText* text) {
    m_filter = filter;
    m_text = text;
    return resultCode();
}

resultCode CSWTextExportHelper::ExportState(const _swtChar& state) {
    resultCode result = m_filter->SetBold(Bit(state, swtCharBold));
    if (result.Failed())
        return result;
    result = m_filter->SetUnderline(Bit(state, swtCharUnderline));
    if (result.Failed())
        return result;
    result = m_filter->SetItalic(Bit(state, swtCharItalic));
    if (result.Failed())
        return result;
    result = m_filter->SetInverse(Bit(state, swtCharInverse));
    if (result.Failed())
        return result;
    result = m_filter->SetColour(Colour(state));
    if (result.Failed())
        return result;
    // Recorded only once all the setters have succeeded, so after a failure the old state still
    // stands.
    m_currentState = state;
    return resultCode();
}

resultCode CSWTextExportHelper::ExportChar(_swtChar c) {
    using Setter = resultCode (CExportFilter::*)(int);
    static constexpr struct {
        DWORD bit;
        Setter set;
    } kStates[] = {{swtCharBold, &CExportFilter::SetBold},
                   {swtCharUnderline, &CExportFilter::SetUnderline},
                   {swtCharItalic, &CExportFilter::SetItalic},
                   {swtCharInverse, &CExportFilter::SetInverse}};
    // States go out ahead of the character so that it appears in them. A bold character after a
    // plain one of the same colour causes a single SetBold(1) and then the write.
    for (const auto& state : kStates) {
        if (Bit(c, state.bit) != Bit(m_currentState, state.bit)) {
            resultCode result = (m_filter->*state.set)(Bit(c, state.bit));
            if (result.Failed())
                return result;
        }
    }
    if (Colour(c) != Colour(m_currentState)) {
        resultCode result = m_filter->SetColour(Colour(c));
        if (result.Failed())
            return result;
    }
    resultCode result = m_filter->WriteChar(static_cast<WCHAR>(c & swtCharCode));
    if (result.Failed())
        return result;
    // The whole character is stored, code included, but only its state and colour bits are ever
    // compared.
    m_currentState = c;
    return resultCode();
}

resultCode CSWTextExportHelper::ExportParaData(CSWTParagraph* paragraph, int first, int last) {
    const int length = paragraph->GetSize();
    // Only characters that exist are sent.
    for (int i = first < 0 ? 0 : first; i <= last && i < length; ++i) {
        resultCode result = ExportChar(paragraph->GetChar(i));
        if (result.Failed())
            return result;
    }
    // last is inclusive, and the hard return belongs to the paragraph's end. With 5 characters,
    // last = 4 adds it and last = 3 does not; an empty paragraph gets it with last = -1.
    if (last == length - 1)
        return m_filter->WriteHardReturn();
    return resultCode();
}

resultCode CSWTextExportHelper::ExportParaSelData(CSWTParagraph* paragraph,
                                                  CStandardWireTextDraw*) {
    const int length = paragraph->GetSize();
    // An empty paragraph has no character that could carry the selected bit, so its return is
    // written regardless.
    if (length == 0)
        return m_filter->WriteHardReturn();
    bool first = true;
    bool reachedEnd = false;
    for (int i = 0; i < length; ++i) {
        const _swtChar c = paragraph->GetChar(i);
        if ((c & swtCharSelected) == 0)
            continue;
        // The first selected character sets every state afresh, whatever was exported earlier.
        // ExportChar then finds no difference and just writes the character.
        if (first) {
            resultCode result = ExportState(c);
            if (result.Failed())
                return result;
            first = false;
        }
        // Only a selected last character brings the hard return. Selecting the first three of four
        // characters writes three characters and no return.
        if (i == length - 1)
            reachedEnd = true;
        resultCode result = ExportChar(c);
        if (result.Failed())
            return result;
    }
    if (reachedEnd)
        return m_filter->WriteHardReturn();
    return resultCode();
}
