// Arbitrary UTF-16 as single-column script text, parsed into both import targets (the
// single-column one at a width chosen by the first two bytes: mostly 0 to 2,000, else any
// width out to both ends of the int range; its default font at size 20, or, when the top
// bit of the fourth byte is set, at any size out to both ends), and arbitrary bytes as an
// assignment text record whose print lines are prepared at widths from 0 to 500 with and
// without tab expansion. The same units as an assignment text's text are printed, exported
// and counted too. Every import ends with a document whose last line ends with the file
// end; nothing may crash, hang or leak.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "../../tests/kolvane/support/RecordingExportFilter.h"
#include "FuzzSupport.h"
#include "kolvane/AssignmentText.h"
#include "kolvane/FieldStore.h"
#include "kolvane/ImportTarget.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/SingleColumnText.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "platform/Registry.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/RegistryKey.h"
#include "tavrel/UniRender.h"
#include "tavrel/UnicodeManager.h"

namespace {

class FuzzOwner : public CSCTextOwnerInterface {
public:
    FuzzOwner() {
        table.CreateDefault(0, 180);
        font = CFontDescriptor(u"20\n1\nDejaVu Sans\n");
    }
    int width = 600;
    CPresenterTable table;
    CFontDescriptor font;
    int GetPromptWidth() override { return width; }
    CPresenterTable* GetPresenterTable() override { return &table; }
    CFontDescriptor GetDefaultFont() override { return font; }
    int GetDefaultReadRate() override { return 180; }
};

struct Setup {
    Setup() {
        SetRegistryFolder(fuzz::Scratch().c_str());
        const std::string conf = "<?xml version=\"1.0\"?>\n<fontconfig>"
                                 "<dir>/usr/share/fonts/truetype/dejavu</dir>"
                                 "<cachedir>" +
                                 fuzz::Scratch() + "/cache</cachedir></fontconfig>\n";
        fuzz::WriteFile(fuzz::ScratchFile("fonts.conf"), conf.data(), conf.size());
        SetFontConfigurationFile(fuzz::ScratchFile("fonts.conf").c_str());
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        manager = CUnicodeManager::GetObjectA();
        fuzz::Guarded([] { CUnicodeManager::Initialise(0); });
        fuzz::Guarded([&] { manager->SetWindowsComplexLanguageHandling(0); });
        // The print correction's key must be creatable.
        SetRegistryHiveReadOnly(HKEY_LOCAL_MACHINE, FALSE);
        fuzz::Guarded([] {
            CRegistryKey key;
            key.Create(HKEY_LOCAL_MACHINE, "Software\\Brevant\\Ravlin\\Editors\\Assignment Text");
            key.SetValue("Print Scale Fix", 3u);
        });
        if (!dc.CreateCompatibleDC(nullptr))
            abort();
        render.CreateFromDescriptor(owner.font, 0, 0, 0);
        render.AttachDC(dc);
    }
    CUnicodeManager* manager = nullptr;
    FuzzOwner owner;
    CDC dc;
    CUniRender render;
};

void ImportScript(Setup& setup, const std::u16string& text, int width, int fontSize) {
    setup.owner.width = width;
    setup.owner.font.SetSize(fontSize);
    CFieldStore fields;
    std::unique_ptr<CImportTarget> target(
        CSingleColumnText::CreateImportTarget(&setup.owner, &fields));
    target->Prepare(nullptr, 0);
    target->BeginText(100, 0x0409);
    target->WriteScriptFormatString(text.c_str());
    target->EndText();
    target->Complete();
    std::unique_ptr<CTextObject> result(target->DetachResult());
    auto* document = dynamic_cast<CSingleColumnText*>(result.get());
    FUZZ_CHECK(document != nullptr && document->GetLineCount() > 0);
    const StringW& last = document->GetLine(document->GetLineCount() - 1)->GetData();
    FUZZ_CHECK(last.GetLength() > 0 && last[last.GetLength() - 1] == 0xF103);

    // An undetached document goes with its target.
    std::unique_ptr<CImportTarget> left(
        CSingleColumnText::CreateImportTarget(&setup.owner, nullptr));
    left->BeginText(0, 0);
    left->WriteScriptFormatString(text.c_str());

    std::unique_ptr<CImportTarget> plain(CAssignmentText::CreateImportTarget(&fields));
    plain->BeginText(100, 0);
    plain->WriteScriptFormatString(text.c_str());
    plain->EndText();
    std::unique_ptr<CTextObject> built(plain->DetachResult());
    FUZZ_CHECK(built != nullptr);
}

void Print(Setup& setup, CAssignmentText& text, int width, int tabs) {
    fuzz::Guarded([&] { text.PreparePrintLines(width, setup.render, tabs != 0, tabs - 1); });
    StringW line;
    for (int i = -1; i <= text.GetPrintLinesCount(); ++i)
        FUZZ_CHECK(text.GetPrintLine(i, line) == (i >= 0 && i < text.GetPrintLinesCount()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup* setup = new Setup;
    const int choice = size >= 2 ? data[0] | data[1] << 8 : 0;
    const int width = fuzz::SpreadSize(static_cast<uint16_t>(choice), 2000);
    const int printWidth = choice % 501;
    const uint16_t fontChoice = size >= 4 ? static_cast<uint16_t>(data[2] | data[3] << 8) : 0;
    const int fontSize = (fontChoice & 0x8000) != 0 ? fuzz::SpreadSize(fontChoice, 0) : 20;
    const int tabs = size >= 3 ? data[2] % 6 : 0;
    // Bidirectional ordering changes how lines are measured.
    const int bidi = size >= 3 && (data[2] & 0x80) != 0 ? 1 : 0;
    if (setup->manager->IsBIDIEnabled(1) != bidi)
        setup->manager->SetBIDIEnabled(bidi);
    std::u16string units;
    for (size_t i = 2; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));

    ImportScript(*setup, units, width, fontSize);

    CAssignmentText text;
    text.SetData(units.c_str());
    Print(*setup, text, printWidth, tabs);
    int count = 0;
    text.GetWordCount(count);
    RecordingExportFilter filter;
    CFieldStore fields;
    text.ExportToFilter(&filter, fields, nullptr);

    CAssignmentText record;
    CMemoryStream stream(data, static_cast<int>(size));
    try {
        record.ReadStream(stream);
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
    Print(*setup, record, printWidth, tabs);
    return 0;
}
