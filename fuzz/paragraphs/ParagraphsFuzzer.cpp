// Arbitrary bytes as a paragraph record (CSCEntry) and as a paragraph document
// (CSingleColumnText2). A record that reads, written, read and written again gives the same
// bytes, and so does a copy. Every paragraph read then goes through the text operations
// (one padded unit per item; words never empty), the word-wrap chunks (cutting chunks
// off the end until one item is left always ends, and putting them back in front gives
// the paragraph again), cuts of either end by a count from the input, a hard return and
// the control queries. A document that reads has slots made, swapped, inserted and
// removed at indexes from the input, is laid out, and makes a prompt text that answers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "kolvane/FieldStore.h"
#include "kolvane/PromptText.h"
#include "kolvane/SCEntry.h"
#include "kolvane/SingleColumnText2.h"
#include "kolvane/TextEventList.h"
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

CMemoryStream* Written(const CSCEntry& entry) {
    auto* stream = new CMemoryStream(256, 4096);
    entry.WriteStream(*stream);
    return stream;
}

CMemoryStream* Written(CSingleColumnText2& text) {
    auto* stream = new CMemoryStream(256, 4096);
    text.WriteStream(*stream);
    return stream;
}

bool SameItems(const CSCEntry& a, const CSCEntry& b) {
    std::unique_ptr<CMemoryStream> first(Written(a));
    std::unique_ptr<CMemoryStream> second(Written(b));
    return SameBytes(*first, *second);
}

void Paragraph(const CSCEntry& read, uint32_t choice) {
    const int count = read.GetCharCount();
    FUZZ_CHECK(read.GetHeight() != 0);

    StringW padded;
    read.GetAsPaddedString(padded);
    FUZZ_CHECK(padded.GetLength() == count);
    StringW simple;
    read.GetAsSimpleString(simple);
    FUZZ_CHECK(simple.GetLength() <= 2 * count);
    CArray<StringW, const WCHAR*> words;
    read.ConvertToWordsArray(words);
    for (const StringW& word : words)
        FUZZ_CHECK(word.GetLength() > 0 && word.GetLength() <= count);

    read.ForceBreakBefore();
    read.ForceBreakAfter();
    read.ContainsAnyControl();
    for (int i = 0; i < count && i < 64; ++i) {
        const WCHAR code = read.Item(i).GetCode();
        FUZZ_CHECK(!read.Item(i).IsControl() || read.ContainsControl(code));
        read.ContainsControlChar(code);
        read.ContainsControlString(code);
    }

    CArray<CMCItem> chunk;
    FUZZ_CHECK(read.GetFirstWrappableSection(chunk) == 1);
    FUZZ_CHECK(chunk.GetSize() <= count && (count == 0 || chunk.GetSize() >= 1));

    // Chunks off the end until at most one item is left, then back in front.
    CSCEntry cut(read);
    std::vector<CArray<CMCItem>> chunks;
    while (cut.GetCharCount() > 1) {
        const int before = cut.GetCharCount();
        cut.RemoveWrappableChunkFromEnd(chunk);
        FUZZ_CHECK(chunk.GetSize() >= 1 && cut.GetCharCount() == before - chunk.GetSize());
        chunks.push_back(chunk);
    }
    CSCEntry rebuilt;
    CArray<CMCItem> rest(cut.GetArray());
    rebuilt.AppendData(rest);
    for (auto piece = chunks.rbegin(); piece != chunks.rend(); ++piece)
        rebuilt.AppendData(*piece);
    rebuilt.SetAlignment(read.GetAlignment());
    rebuilt.SetSize(read.GetSize());
    rebuilt.SetEditPos(read.GetEditPos());
    rebuilt.SetPromptPos(read.GetPromptPos());
    FUZZ_CHECK(SameItems(rebuilt, read));

    // Cuts of either end, and the pieces put back.
    CSCEntry ends(read);
    const int n = static_cast<int>(choice % static_cast<uint32_t>(count + 3)) - 1;
    CArray<CMCItem> front, back;
    ends.DisconnectSectionAtStart(n, front);
    ends.DisconnectSectionAtEnd(n, back);
    FUZZ_CHECK(ends.GetCharCount() >= 0 && ends.GetCharCount() <= count);
    ends.InsertDataAtStart(front);
    ends.AppendData(back);
    FUZZ_CHECK(ends.GetCharCount() == count);
    FUZZ_CHECK(SameItems(ends, read));

    ends.AppendHardReturn();
    FUZZ_CHECK(ends.ForceBreakAfter());
    ends.DeleteItem(static_cast<int>(choice % static_cast<uint32_t>(count + 2)));
    ends.InsertItem(static_cast<int>(choice % 300), __mc_item_flags(choice), WCHAR(choice >> 16));
}

void Entry(const uint8_t* data, size_t size, uint32_t choice) {
    CSCEntry entry;
    if (!ReadAll(data, size, [&](CStream& s) { entry.ReadStream(s); }))
        return;
    std::unique_ptr<CMemoryStream> first(Written(entry));
    CSCEntry again;
    FUZZ_CHECK(ReadAll(first->GetMemoryBufferPointer(), first->GetSize(),
                       [&](CStream& s) { again.ReadStream(s); }));
    std::unique_ptr<CMemoryStream> second(Written(again));
    FUZZ_CHECK(SameBytes(*first, *second));
    const CSCEntry copy(entry);
    std::unique_ptr<CMemoryStream> copied(Written(copy));
    FUZZ_CHECK(SameBytes(*first, *copied));
    Paragraph(entry, choice);
}

void Document(const uint8_t* data, size_t size, uint32_t choice) {
    CSingleColumnText2 text(nullptr);
    if (!ReadAll(data, size, [&](CStream& s) { text.ReadStream(s); }))
        return;
    std::unique_ptr<CMemoryStream> first(Written(text));
    CSingleColumnText2 again(nullptr);
    FUZZ_CHECK(ReadAll(first->GetMemoryBufferPointer(), first->GetSize(),
                       [&](CStream& s) { again.ReadStream(s); }));
    std::unique_ptr<CMemoryStream> second(Written(again));
    FUZZ_CHECK(SameBytes(*first, *second));
    std::unique_ptr<CTextObject> copy(text.CreateCopy());
    std::unique_ptr<CMemoryStream> copied(Written(static_cast<CSingleColumnText2&>(*copy)));
    FUZZ_CHECK(SameBytes(*first, *copied));

    bool empty = true;
    for (int i = 0; i < text.GetEntryCount(); ++i) {
        if (const CSCEntry* entry = text.GetEntry(i)) {
            empty = empty && entry->IsEmpty();
            Paragraph(*entry, choice + static_cast<uint32_t>(i));
        }
    }
    FUZZ_CHECK(text.IsEmpty() == empty);

    text.CalculatePositions();
    CFieldStore fields;
    CPromptText* prompt = nullptr;
    FUZZ_CHECK(text.CreatePromptText(prompt, 0, 0, fields).Success() && prompt != nullptr);
    FUZZ_CHECK(prompt->GetHeight() == -1 && prompt->GetLineCount() == -1);
    FUZZ_CHECK(prompt->GetPromptTextOffset(choice, 0) == -1);
    prompt->GetBaseDirection();
    CTextEventList markers;
    prompt->GetExtMarkerList(markers);
    delete prompt;

    // Slots at indexes from the input, inside the document and around it.
    const int count = text.GetEntryCount();
    const int index = static_cast<int>(choice % static_cast<uint32_t>(count + 4)) - 1;
    const int other = static_cast<int>((choice >> 8) % static_cast<uint32_t>(count + 4)) - 1;
    CSCEntry* made = text.GetEntryCreate(index);
    FUZZ_CHECK((made != nullptr) == (index >= 0));
    FUZZ_CHECK(text.GetEntry(index) == made);
    text.SwapEntries(index, other);
    text.InsertEntry(other);
    text.SetEntryNull(text.GetEntryCount() + 1);
    text.DeleteEntry(index);
    text.RemoveEntry(other);
    text.CalculatePositions();
    std::unique_ptr<CMemoryStream> changed(Written(text));
    CSingleColumnText2 reread(nullptr);
    FUZZ_CHECK(ReadAll(changed->GetMemoryBufferPointer(), changed->GetSize(),
                       [&](CStream& s) { reread.ReadStream(s); }));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF)
        return 0;
    // Choices from the last bytes, which a record rarely needs.
    uint32_t choice = 0;
    for (size_t i = 0; i < 4 && i < size; ++i)
        choice |= uint32_t(data[size - 1 - i]) << (8 * i);
    Entry(data, size, choice);
    Document(data, size, choice);
    return 0;
}
