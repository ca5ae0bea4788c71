// The multi-column document's export to filters: a filter that takes multi-column scripts
// gets the sections with their layouts, column widths and cells, row by row or column by
// column as it asks; any other gets the script column of every text section as one
// single-column text. The items of each cell go through CMCScriptExportHelper.

#include <memory>

#include "kolvane/ExportFilter.h"
#include "kolvane/FieldStore.h"
#include "kolvane/MCEntry.h"
#include "kolvane/MCLayout.h"
#include "kolvane/MCScriptExportHelper.h"
#include "kolvane/MCSection.h"
#include "kolvane/MultiColumnText.h"
#include "platform/Exception.h"

namespace {

using Run = CArray<CMCItem, CMCItem&>;

// The items of the entry at the slot; empty when there is no entry.
Run CellRun(CMCSection& section, int column, int line) {
    // The run is a copy, so the export helper, which takes it by non-const reference, works apart
    // from the document's entry.
    Run run;
    if (const CMCEntry* entry = section.GetEntry(column, line))
        for (const CMCItem& item : entry->GetArray()) {
            // The array's Add takes a non-const reference, so the const item needs a named copy
            // first.
            CMCItem copy(item);
            run.Add(copy);
        }
    return run;
}

Run HardReturnRun() {
    Run run;
    CMCItem item(__mc_item_flags(MC_ITEM_CONTROL), MC_HARD_RETURN);
    run.Add(item);
    return run;
}

// Steps of a column's line spacing; a spacing below 1 walks every line.
int Step(CMCSection& section, int column) {
    // The result is at least 1, which the line loops rely on to end: a step of 0 would repeat the
    // same line for good.
    const int spacing = section.GetLineSpacing(column);
    return spacing > 0 ? spacing : 1;
}

// The item exporter of one export. Text sections separated only by page breaks share their
// locale and font tables at the same indexes, so the exporter just moves on to the next
// one; after a section break the tables are another section's, and the state the filter
// was brought to must be sent again (or, where the form sends no states, forgotten).
class SectionExporter {
public:
    SectionExporter(CExportFilter* filter, CPresenterTable* presenters)
        : m_filter(filter), m_presenters(presenters) {}

    resultCode Begin(CMCSection* section, bool newTables) {
        // The first call creates a helper whatever the flag says, so Helper() may be used after
        // one Begin. A call with newTables replaces the object, and references taken earlier then
        // dangle.
        if (newTables || !m_helper)
            m_helper = std::make_unique<CMCScriptExportHelper>();
        return m_helper->Initialise(m_filter, m_presenters, section);
    }
    CMCScriptExportHelper& Helper() { return *m_helper; }

private:
    CExportFilter* m_filter;
    CPresenterTable* m_presenters;
    std::unique_ptr<CMCScriptExportHelper> m_helper;
};

} // namespace

// Entry point of the export. A filter that takes columns is passed on to
// ExportToMultiColumnFilter; for others the loop below writes the script columns one after
// another, and the first failure ends the export.
resultCode CMultiColumnText::ExportToFilter(CExportFilter* filter, const CFieldStore& fields,
                                            CProgressSink* progress) {
    if (filter == nullptr)
        return resultCode::MakeBugCheck("CMultiColumnText::ExportToFilter - no filter",
                                        "MultiColumnTextExport", __LINE__, nullptr);
    if (filter->MulticolumnExport())
        return ExportToMultiColumnFilter(filter, fields, progress);

    SectionExporter exporter(filter, Owner()->GetPresenterTable());
    if (m_sections.IsEmpty())
        return resultCode();
    resultCode result = exporter.Begin(m_sections[0], true);
    if (result.Failed())
        return result;
    // The state at the top of the first section goes first, whatever kind it is.
    {
        __mc_item_flags state;
        m_sections[0]->GetStateAtTop(m_sections[0]->GetScriptColumn(), state, fields);
        result = exporter.Helper().ExportState(state);
        if (result.Failed())
            return result;
    }

    // Set by a section break and kept until the next section that has lines, so a page break or an
    // empty section in between does not lose it.
    bool pastSectionBreak = false;
    bool firstText = true;
    for (CMCSection* section : m_sections) {
        const int lines = section->GetLineCount();
        if (lines == 0) {
            if (section->GetSectionType() == MC_SECTION_SECTION_BREAK)
                pastSectionBreak = true;
            // A section without lines, whether a break or empty text, is written as a single hard
            // return through the helper already in use.
            Run run = HardReturnRun();
            result = exporter.Helper().ExportEntry(run, 0, -1);
            if (result.Failed())
                return result;
            continue;
        }
        const int column = section->GetScriptColumn();
        // The first section was started above, and starting it again would repeat that work. Later
        // ones need Begin so that the helper refers to their tables.
        if (!firstText || section != m_sections[0]) {
            result = exporter.Begin(section, pastSectionBreak);
            // The state is sent again only after a section break, because that is when Begin made
            // a fresh helper. After a page break the old helper still knows what the filter was
            // told.
            if (result.Success() && pastSectionBreak) {
                __mc_item_flags state;
                section->GetStateAtTop(column, state, fields);
                result = exporter.Helper().ExportState(state);
            }
            if (result.Failed())
                return result;
        }
        firstText = false;
        pastSectionBreak = false;
        const int step = Step(*section, column);
        for (int line = 0; line < lines; line += step) {
            Run run = CellRun(*section, column, line);
            result = exporter.Helper().ExportEntry(run, 0, -1);
            if (result.Failed())
                return result;
        }
    }
    return resultCode();
}

// Breaks are written as calls of their own. A text section sends its layout, then the column
// widths, then the cells in the order the filter asks for.
resultCode CMultiColumnText::ExportToMultiColumnFilter(CExportFilter* filter,
                                                       const CFieldStore& fields, CProgressSink*) {
    if (filter == nullptr)
        return resultCode::MakeBugCheck("CMultiColumnText::ExportToMultiColumnFilter - no filter",
                                        "MultiColumnTextExport", __LINE__, nullptr);
    SectionExporter exporter(filter, Owner()->GetPresenterTable());
    resultCode result;
    if (!m_sections.IsEmpty()) {
        result = exporter.Begin(m_sections[0], true);
        if (result.Failed())
            return result;
    }

    bool pastSectionBreak = false;
    for (int index = 0; index < m_sections.GetSize(); ++index) {
        CMCSection* section = m_sections[index];
        const int type = section->GetSectionType();
        if (type == MC_SECTION_SECTION_BREAK || type == MC_SECTION_PAGE_BREAK) {
            // Once set, the flag survives further breaks: a section break followed by a page break
            // still gives the next text section a new helper.
            pastSectionBreak = pastSectionBreak || type == MC_SECTION_SECTION_BREAK;
            result = filter->WriteBreakSection(type == MC_SECTION_SECTION_BREAK ? 1 : 0);
            if (result.Failed())
                return result;
            continue;
        }
        // Any type other than text or the two breaks is reported by an exception, not by a result
        // code, so callers must be ready for both.
        if (type != MC_SECTION_TEXT)
            AfxThrowNotSupportedException();

        if (index > 0) {
            result = exporter.Begin(section, pastSectionBreak);
            if (result.Failed())
                return result;
        }
        pastSectionBreak = false;
        CMCLayout* layout = section->GetLayout();
        result = filter->WriteMultiColumnTextSectionLayout(*layout);
        if (result.Failed())
            return result;
        // Here and at the start of each row the argument is 1; after each finished column or cell
        // it is 0.
        filter->MoveColumn(1);
        CArray<int, int> widths;
        // Only enabled columns are listed, so places in the list are not column numbers: with
        // columns 0 and 2 enabled, the second width is that of column 2.
        for (int c = 0; c < MC_MAX_COLUMNS; ++c)
            if (section->ColumnEnabled(c))
                widths.Add(layout->GetWidth(c));
        filter->SetColumnWidths(widths);

        const int lines = section->GetLineCount();
        // Taken after Begin, which may have replaced the helper; do not move it above that call.
        CMCScriptExportHelper& helper = exporter.Helper();
        if (filter->WantsDataPerColumn()) {
            for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
                if (!section->ColumnEnabled(c))
                    continue;
                // In this form each column is a text of its own, so the filter first gets the
                // state that holds at its top. The row form below sends no states.
                __mc_item_flags state;
                section->GetStateAtTop(c, state, fields);
                result = helper.ExportState(state);
                if (result.Failed())
                    return result;
                // A section without lines still gives each enabled column one hard return, so no
                // column is left without content.
                if (lines == 0) {
                    Run run = HardReturnRun();
                    result = helper.ExportEntry(run, 0, -1);
                    if (result.Failed())
                        return result;
                }
                const int step = Step(*section, c);
                for (int line = 0; line < lines; line += step) {
                    Run run = CellRun(*section, c, line);
                    result = helper.ExportEntry(run, 0, -1);
                    if (result.Failed())
                        return result;
                }
                filter->MoveColumn(0);
            }
            continue;
        }

        // The row form writes an empty section as one row with a hard return in each enabled
        // column. The row was already opened by the MoveColumn(1) above.
        if (lines == 0) {
            for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
                if (!section->ColumnEnabled(c))
                    continue;
                Run run = HardReturnRun();
                result = helper.ExportEntry(run, 0, -1);
                if (result.Failed())
                    return result;
                filter->MoveColumn(0);
            }
            continue;
        }
        const int script = section->GetScriptColumn();
        const bool scriptFirst = filter->WantsScriptColumnFirst() != 0;
        // Rows go line by line, not by a column's spacing, because columns in one section may be
        // spaced differently.
        for (int line = 0; line < lines; ++line) {
            filter->MoveColumn(1);
            const CMCEntry* scriptEntry = section->GetEntry(script, line);
            // The lock is reported before the row's cells are sent, and at most once a row: for
            // the first enabled, locked column left of the script. The filter gets the plain
            // column number, not its place among the enabled ones.
            if (scriptEntry != nullptr && scriptEntry->ContainsControl(MC_SHOT_LOCK)) {
                for (int c = 0; c < script; ++c) {
                    if (!section->ColumnEnabled(c))
                        continue;
                    const CMCEntry* entry = section->GetEntry(c, line);
                    if (entry != nullptr && entry->IsLocked()) {
                        filter->LineIsShotLocked(c);
                        break;
                    }
                }
            }
            // With columns 0, 1 and 2 enabled and the script in 1, the order is 1, 0, 2. The loop
            // below skips the script column in that case so that it is not written twice.
            if (scriptFirst) {
                Run run = CellRun(*section, script, line);
                result = helper.ExportEntry(run, 0, -1);
                if (result.Failed())
                    return result;
                filter->MoveColumn(0);
            }
            for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
                if (!section->ColumnEnabled(c) || (scriptFirst && c == script))
                    continue;
                Run run = CellRun(*section, c, line);
                // An empty cell writes nothing, but MoveColumn still runs, so the cells after it
                // stay in their own columns.
                if (!run.IsEmpty()) {
                    result = helper.ExportEntry(run, 0, -1);
                    if (result.Failed())
                        return result;
                }
                filter->MoveColumn(0);
            }
        }
    }
    return resultCode();
}
