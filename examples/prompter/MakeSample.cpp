// Writes a small multi-column story, as the story archive keeps it, for the prompter:
// three text sections parted by a page break and a section break, the standard layout, a
// presenter change, bold and coloured runs, a Hebrew line, a CG event beside a script
// line, a numbered shot and a prompter marker.
//   make-sample <story file>
#include <cstdio>
#include <fstream>
#include <string>

#include <kolvane/Kolvane.h>
#include <tavrel/Tavrel.h>

namespace {

// The standard layout's columns: the shot number, the camera and the script.
constexpr int kShotColumn = 1;
constexpr int kCameraColumn = 2;
constexpr WORD kEnglish = 0x0409;
constexpr WORD kHebrew = 0x040D;
constexpr int kPromptFontSize = 36;

// Script lines are built item by item; every item carries its state in its flags.
class LineBuilder {
public:
    LineBuilder(CMCTextSection& section, WORD locale) : m_section(section) {
        // The script column's face, large enough to read from a prompter.
        CFontDescriptor font = section.GetLayout()->GetFont(section.GetScriptColumn());
        font.SetSize(kPromptFontSize);
        m_flags.SetFontIndex(section.MapFont(font));
        m_flags.SetLocaleIndex(section.GetLocaleEntry(locale));
    }

    LineBuilder& Text(const char16_t* text) {
        for (const char16_t* p = text; *p != 0; ++p)
            m_entry.InsertItem(m_entry.GetCharCount(), m_flags, static_cast<WCHAR>(*p));
        return *this;
    }
    LineBuilder& Bold(bool on) {
        m_flags.SetBold(on);
        return *this;
    }
    // An index into the colour table's text palette; 0 is the plain text colour.
    LineBuilder& Colour(int index) {
        m_flags.SetColour(index);
        return *this;
    }
    LineBuilder& Simple(WCHAR code) {
        __mc_item_flags control = m_flags;
        control.SetControl(true);
        m_entry.InsertItem(m_entry.GetCharCount(), control, code);
        return *this;
    }
    LineBuilder& Complex(WCHAR code, const StringW& data) {
        __mc_item_flags control = m_flags;
        control.SetControl(true);
        control.SetString(true);
        StringW text(code, 1);
        text += data;
        m_entry.InsertItem(m_entry.GetCharCount(), control, static_cast<const WCHAR*>(text));
        return *this;
    }
    // Puts the line into the column's line-th line; a column spaced wider than single
    // keeps a line in every spacing-th slot.
    CMCEntry* Put(int column, int line) {
        const int spacing = m_section.GetLineSpacing(column);
        CMCEntry* slot = m_section.GetEntryCreate(column, line * (spacing > 1 ? spacing : 1));
        *slot = m_entry;
        return slot;
    }

private:
    CMCTextSection& m_section;
    __mc_item_flags m_flags;
    CMCEntry m_entry;
};

void FillNews(CMCTextSection& news, const StringW& presenter) {
    const int script = news.GetScriptColumn();
    LineBuilder(news, kEnglish)
        .Text(u"Good evening, and welcome to the late news.")
        .Simple(MC_HARD_RETURN)
        .Put(script, 0);
    // A caption is shown while the first line is read.
    CCGTextEvent caption;
    caption.InitNewEvent(u"Lower third", u"Name and role");
    CArray<StringW, const WCHAR*> values;
    values.Add(u"Anna Smith");
    values.Add(u"Presenter");
    caption.SetFieldDataArray(values);
    LineBuilder(news, kEnglish).Complex(MC_CG_EVENT, caption.GetData()).Put(kCameraColumn, 0);

    LineBuilder(news, kEnglish).Complex(MC_PRESENTER, presenter).Put(script, 1);
    // A shot starts here: the shot column's entry beside it is locked to it and numbered.
    LineBuilder(news, kEnglish)
        .Simple(MC_SHOT_LOCK)
        .Text(u"Rivers across the north rose ")
        .Bold(true)
        .Text(u"sharply")
        .Bold(false)
        .Text(u" overnight, and the water is still climbing in many towns.")
        .Simple(MC_HARD_RETURN)
        .Put(script, 2);
    LineBuilder(news, kEnglish).Put(kShotColumn, 2)->SetLockState(1);
    LineBuilder(news, kEnglish)
        .Text(u"Flood warnings ")
        .Colour(3)
        .Text(u"are in force")
        .Colour(0)
        .Text(u" for the whole valley tonight.")
        .Simple(MC_HARD_RETURN)
        .Put(script, 3);
    LineBuilder(news, kEnglish)
        .Simple(MC_MARKER)
        .Text(u"Stand by for pictures from the river.")
        .Simple(MC_HARD_RETURN)
        .Put(script, 4);
}

void FillWorld(CMCTextSection& world) {
    const int script = world.GetScriptColumn();
    LineBuilder(world, kEnglish)
        .Text(u"From Jerusalem, a greeting for the new year:")
        .Simple(MC_HARD_RETURN)
        .Put(script, 0);
    LineBuilder(world, kHebrew)
        .Text(u"\u05E9\u05E0\u05D4 \u05D8\u05D5\u05D1\u05D4 \u05DC\u05DB\u05D5\u05DC\u05DD")
        .Simple(MC_HARD_RETURN)
        .Put(script, 1);
}

void FillClose(CMCTextSection& close) {
    LineBuilder(close, kEnglish)
        .Text(u"That is all from us tonight. ")
        .Colour(2)
        .Text(u"Good night.")
        .Simple(MC_HARD_RETURN)
        .Put(close.GetScriptColumn(), 0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-sample <story file>\n");
        return 2;
    }
    try {
        // Fonts are known once the Unicode support has started.
        CUnicodeManager::Initialise(0);
        CPresenterTable presenters;
        presenters.CreateDefault(0, 180);

        CMCLayout layout;
        layout.CreateDefault();
        CMultiColumnText script(nullptr);
        script.CreateEmptyText(&layout, u"Flood", kEnglish);
        script.AppendSection(new CMCPageBreakSection(&script));
        script.AppendSection(new CMCTextSection(&script, layout));
        script.AppendSection(new CMCSectionBreakSection(&script));
        script.AppendSection(new CMCTextSection(&script, layout));
        FillNews(*static_cast<CMCTextSection*>(script.GetSection(0)), presenters.GetDefaultName());
        FillWorld(*static_cast<CMCTextSection*>(script.GetSection(2)));
        FillClose(*static_cast<CMCTextSection*>(script.GetSection(4)));
        int shot = 1;
        script.DASN_FirstColumnSequential(shot);
        for (int i = 0; i < script.GetSectionCount(); ++i)
            script.GetSection(i)->UpdateIndex();
        script.UpdateIndex();

        CFieldStore fields;
        fields.SetValue(1, u"Flood warning");
        CMultiColumnArchiveStory story;
        const resultCode made = story.Initialise(fields, &script, &presenters);
        if (made.Failed()) {
            std::fprintf(stderr, "%s\n", static_cast<const char*>(made.GetMessageString()));
            return 1;
        }
        CMemoryStream stream(4096, 4096);
        story.WriteStream(stream);

        std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
        file.write(static_cast<const char*>(stream.GetMemoryBufferPointer()),
                   static_cast<std::streamsize>(stream.GetSize()));
        file.close();
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
            return 1;
        }
        std::printf("%s\n", argv[1]);
        return 0;
    } catch (CException* e) {
        std::fprintf(stderr, "%s\n", static_cast<const char*>(GetExceptionMsg(e)));
        e->Delete();
        return 1;
    }
}
