// Arbitrary bytes as a wire story (either form), as a wire text after its class GUID
// (CreateFromData) and as the text block of an older database server's record. A text
// that reads is searched, marked with hits that are then walked, exported to a recording
// filter and written; what it writes reads back and writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzSupport.h"
#include "../../tests/kolvane/support/RecordingExportFilter.h"
#include "kolvane/FieldStore.h"
#include "kolvane/SWTextExportHelper.h"
#include "kolvane/ShortMessage.h"
#include "kolvane/StandardWireText.h"
#include "kolvane/WireStory.h"
#include "tavrel/MemoryStream.h"

namespace {

template <class Read> bool ReadAll(const void* data, size_t size, Read read) {
    CMemoryStream stream(data, static_cast<int>(size));
    try {
        read(stream);
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

bool SameBytes(const CMemoryStream& a, const CMemoryStream& b) {
    return a.GetSize() == b.GetSize() &&
           std::memcmp(a.GetMemoryBufferPointer(), b.GetMemoryBufferPointer(), a.GetSize()) == 0;
}

void CheckTextRoundTrip(CWireTextObject& text) {
    CMemoryStream first(256, 4096);
    text.WriteStream(first);
    CStandardWireText again;
    FUZZ_CHECK(ReadAll(first.GetMemoryBufferPointer(), first.GetSize(),
                       [&](CStream& s) { again.ReadStream(s); }));
    CMemoryStream second(256, 4096);
    again.WriteStream(second);
    FUZZ_CHECK(SameBytes(first, second));
}

// Searches, hits and their walk, the word of positions, and both exports.
void Exercise(CWireTextObject& object, uint32_t choice) {
    auto* text = dynamic_cast<CStandardWireText*>(&object);
    FUZZ_CHECK(text != nullptr);
    const int start = static_cast<int>(choice & 0xFF) - 16;
    text->FindString(start, u"e", 1);
    text->FindString(start, u"Ab", 0);
    text->FindString(0, u"", 0);
    text->FindStringPattern(start, u"*a?");
    text->ReturnWordIndexForDremedia(start);
    text->ReturnWordIndexForDremedia(static_cast<int>(choice));

    CArray<StringW, const WCHAR*> words;
    text->GetIndexWordList(words);
    const int count = static_cast<int>(words.GetSize());
    CArray<int, int> hits;
    for (int h : {0, 1, count - 1, count, -1, 0x7FFFFFFF, static_cast<int>(choice)})
        hits.Add(h);
    text->MarkHitsInText(hits, static_cast<int>(choice >> 24) - 1);
    for (int base : {0, static_cast<int>(choice >> 24) - 1}) {
        int paragraph = -1, offset = -1;
        for (int step = 0; step <= hits.GetSize() && text->FindNextHit(paragraph, offset, base);
             ++step) {
            CSWTParagraph* p = text->GetParagraph(paragraph);
            FUZZ_CHECK(p != nullptr && offset >= 0 && offset < p->GetSize());
            p->GetChar(offset);
        }
        paragraph = 0x7FFFFFFF;
        for (int step = 0; step <= hits.GetSize() && text->FindPrevHit(paragraph, offset, base);
             ++step)
            FUZZ_CHECK(text->GetParagraph(paragraph) != nullptr);
    }

    RecordingExportFilter filter;
    CFieldStore fields;
    text->ExportToFilter(&filter, fields, nullptr);
    if (text->GetNumberOfParagraphs() > 0) {
        CSWTParagraph* p = text->GetParagraph(0);
        p->SetSelected(static_cast<int>(choice % 7), 1);
        CSWTextExportHelper helper;
        helper.Initialise(&filter, text);
        helper.ExportParaSelData(p, nullptr);
        helper.ExportParaData(p, start, static_cast<int>(choice >> 16) - 16);
    }
    CheckTextRoundTrip(*text);
}

uint32_t Choice(const uint8_t* data, size_t size) {
    uint32_t value = 0;
    std::memcpy(&value, data, size < 4 ? size : 4);
    return value;
}

void Story(const uint8_t* data, size_t size, uint32_t choice) {
    CWireStory story;
    if (!ReadAll(data, size, [&](CStream& s) { story.ReadStream(s); })) {
        FUZZ_CHECK(story.GetText() == nullptr);
        return;
    }
    FUZZ_CHECK(story.GetText() != nullptr);
    CShortMessage message;
    story.InitShortMessage(message);
    story.FindString(0, u"a", 0);
    // A field store read in its older layout may lose fields on its first round trip
    // (that is the store's affair): from the second write on, the bytes stay the same, and
    // the text's are the same from the first.
    CMemoryStream first(256, 4096);
    story.WriteStream(first);
    CWireStory again;
    FUZZ_CHECK(ReadAll(first.GetMemoryBufferPointer(), first.GetSize(),
                       [&](CStream& s) { again.ReadStream(s); }));
    CMemoryStream second(256, 4096);
    again.WriteStream(second);
    CWireStory third;
    FUZZ_CHECK(ReadAll(second.GetMemoryBufferPointer(), second.GetSize(),
                       [&](CStream& s) { third.ReadStream(s); }));
    CMemoryStream last(256, 4096);
    third.WriteStream(last);
    FUZZ_CHECK(SameBytes(second, last));
    CMemoryStream text(256, 4096);
    story.GetText()->WriteStream(text);
    CMemoryStream textAgain(256, 4096);
    again.GetText()->WriteStream(textAgain);
    FUZZ_CHECK(SameBytes(text, textAgain));
    Exercise(*story.GetText(), choice);
}

void Factory(const uint8_t* data, size_t size, uint32_t choice) {
    std::unique_ptr<CWireTextObject> text;
    if (ReadAll(data, size, [&](CStream& s) { text.reset(CWireTextObject::CreateFromData(s)); }))
        Exercise(*text, choice);
}

void OldServerData(const uint8_t* data, size_t size, uint32_t choice) {
    CFieldStore fields;
    fields.SetValue(10, 1);
    CWireStory story;
    fuzz::Guarded([&] { story.InitFromOldDBServerData(fields, data, static_cast<DWORD>(size)); });
    if (story.GetText() != nullptr)
        Exercise(*story.GetText(), choice);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF)
        return 0;
    const uint32_t choice = Choice(data, size);
    Story(data, size, choice);
    Factory(data, size, choice);
    OldServerData(data, size, choice);
    return 0;
}
