// Every forwarding operation reaches its slot with its arguments in order. The calls go
// through the recording platform, which passes them on to the stand-in so the objects
// involved stay real.
#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include "Support.h"
#include "support/Recorder.h"

namespace {

// One expected argument. Both the recorded word and value are masked before they are compared, so
// bits outside mask never cause a failure.
struct Arg {
    std::uint64_t value;
    std::uint64_t mask;
};

Arg P(const void* pointer) {
    return {reinterpret_cast<std::uint64_t>(pointer), ~0ull};
}
// Goes through uint32 so a negative number is not sign-extended: I(-1) is 0xFFFFFFFF. The mask
// keeps the low 32 bits, whatever the recorded 64-bit word holds above them.
Arg I(std::int32_t value) {
    return {static_cast<std::uint32_t>(value), 0xFFFFFFFFull};
}
Arg B(bool value) {
    return {value ? 1ull : 0ull, 0xFFull};
}
// The cast to unsigned char gives a char above 0x7F its plain byte value where char is signed: the
// byte C3 becomes 0xC3, not 0xFFFFFFFFFFFFFFC3.
Arg C(char value) {
    return {static_cast<unsigned char>(value), 0xFFull};
}
Arg W(std::uint64_t value) {
    return {value, ~0ull};
}
// With mask 0 both sides become 0, so any argument matches. It fills a position whose value the
// test cannot know or does not check.
const Arg kAny{0, 0};

// An expected call. args may be shorter than what was recorded: arguments past its end are not
// compared, and an empty list checks the slot alone.
struct Call {
    int slot;
    std::vector<Arg> args;
};

class OstrelForwarding : public ::testing::Test {
protected:
    void SetUp() override {
        m_recorder = std::make_unique<Recorder>(ZELRECORDER_PATH);
        ASSERT_TRUE(m_recorder->Loaded());
        m_standIn = dlopen(ZELPLATFORM_PATH, RTLD_NOW);
        ASSERT_NE(m_standIn, nullptr);
        auto table = reinterpret_cast<void** (*)()>(dlsym(m_standIn, "glue_binding_point"));
        m_recorder->SetTarget(table());
        // Configuration files are not opened for real here.
        for (int slot : {115, 116, 118, 119, 121, 122})
            m_recorder->SetResult(slot, 0);
        auto setHandler = reinterpret_cast<void (*)(AssertHandler, void*)>(
            dlsym(m_standIn, "zelplatform_SetAssertHandler"));
        // Drops assertion reports: these tests look at calls, and FreeFunctions makes one on
        // purpose through zelAssertFailed.
        setHandler([](void*, const char*, const char*, const char*, int) {}, nullptr);
        ASSERT_TRUE(OstrelLoadLibrary(ZELRECORDER_PATH));
    }

    void TearDown() override {
        for (int slot : {115, 116, 118, 119, 121, 122})
            m_recorder->ClearResult(slot);
        zelClearLastError();
        reinterpret_cast<void (*)(AssertHandler, void*)>(
            dlsym(m_standIn, "zelplatform_SetAssertHandler"))(nullptr, nullptr);
        dlclose(m_standIn);
    }

    // Runs `action` and checks that it made exactly the calls expected.
    void Expect(const char* what, const std::function<void()>& action,
                const std::vector<Call>& expected) {
        SCOPED_TRACE(what);
        // Calls made between two Expect blocks, such as setup and frees, are dropped here and
        // never count.
        m_recorder->Clear();
        action();
        std::vector<RecordedCall> calls = m_recorder->Calls();
        // Stops before the loop when the counts differ, since the loop indexes both lists with i.
        // It leaves just this helper: the test body goes on with its next operation.
        ASSERT_EQ(calls.size(), expected.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].slot, expected[i].slot) << "call " << i;
            for (size_t k = 0; k < expected[i].args.size(); ++k) {
                const Arg& arg = expected[i].args[k];
                EXPECT_EQ(calls[i].args[k] & arg.mask, arg.value & arg.mask)
                    << "slot " << calls[i].slot << " argument " << k;
            }
        }
    }

    std::unique_ptr<Recorder> m_recorder;
    void* m_standIn = nullptr;
};

// The lengths appear as numbers in the expected calls: 6 for kText and 3 for kOther.
const char* const kText = "ab/c.d";
const char* const kOther = "xyz";

TEST_F(OstrelForwarding, StringOperations) {
    zelString s(kText, -1);
    zelString out;
    zelString other(kOther, -1);
    zelStringArray array;
    uint16_Array units;
    uint32_Array codes;
    const unsigned short ucs2[] = {'h', 'i', 0};
    const unsigned int ucs4[] = {0x263A, 0};
    int size = 0;
    int index = 0;
    // Later expectations compare against this pointer, so s is used just as a source below and
    // keeps its text.
    const char* sp = s.c_str();

    // Raw storage gives the object an address known before it exists, and lets construction and
    // destruction run at chosen moments. Each placement new here is matched by an explicit
    // destructor call.
    alignas(zelString) unsigned char place[sizeof(zelString)];
    auto* made = reinterpret_cast<zelString*>(place);
    // Two steps: slot 38 sets up the object with the length 2, then slot 41 copies the first 2
    // bytes of "xyz" into it.
    Expect("construct", [&] { new (place) zelString(kOther, 2); },
           {{38, {P(place), I(2)}}, {41, {P(place), P(kOther), I(2)}}});
    // The old object must go first, hence slot 39 at the head of the list. An empty string is set
    // up with size 0 and has no slot 41 call, as there is nothing to copy.
    Expect("construct empty",
           [&] {
               made->~zelString();
               new (place) zelString();
           },
           {{39, {P(place)}}, {38, {P(place), I(0)}}});
    Expect("copy",
           [&] {
               made->~zelString();
               new (place) zelString(other);
           },
           {{39, {P(place)}}, {38, {P(place), I(3)}}, {41, {P(place), P(other.c_str()), I(3)}}});
    Expect("destroy", [&] { made->~zelString(); }, {{39, {P(place)}}});

    // Assignment and the overloads taking a zelString become the pointer-and-length call, with the
    // source's length, 3, filled in instead of -1.
    Expect("assign", [&] { out = other; }, {{41, {P(&out), P(other.c_str()), I(3)}}});
    Expect("Empty", [&] { out.Empty(); }, {{40, {P(&out), I(0)}}});
    Expect("Set", [&] { out.Set(kText, 2); }, {{41, {P(&out), P(kText), I(2)}}});
    Expect("AppendString", [&] { out.AppendString(kText, 1); }, {{42, {P(&out), P(kText), I(1)}}});
    Expect("AppendString(zelString)", [&] { out.AppendString(other); },
           {{42, {P(&out), P(other.c_str()), I(3)}}});
    Expect("AppendChar", [&] { out.AppendChar(0x41, 2); }, {{43, {P(&out), I(0x41), I(2)}}});
    Expect("InsertChar", [&] { out.InsertChar(1, 0x42, 3); },
           {{44, {P(&out), I(1), I(0x42), I(3)}}});
    Expect("InsertString", [&] { out.InsertString(2, kText, 1); },
           {{45, {P(&out), I(2), P(kText), I(1)}}});
    Expect("InsertString(zelString)", [&] { out.InsertString(2, other); },
           {{45, {P(&out), I(2), P(other.c_str()), I(3)}}});
    // The slot and the object are compared; the other two arguments are left open.
    Expect("Printf", [&] { out.Printf("%d", 5); }, {{46, {P(&out), kAny, kAny}}});
    Expect("SetUCS2", [&] { out.SetUCS2(ucs2, 2); }, {{47, {P(&out), P(ucs2), I(2)}}});
    Expect("SetUCS4", [&] { out.SetUCS4(ucs4, -1); }, {{48, {P(&out), P(ucs4), I(-1)}}});
    Expect("GetAsUCS2", [&] { s.GetAsUCS2(units); }, {{49, {P(&s), P(&units)}}});
    Expect("GetAsUCS4", [&] { s.GetAsUCS4(codes); }, {{50, {P(&s), P(&codes)}}});
    Expect("LockBuffer", [&] { out.LockBuffer(10); }, {{51, {P(&out), I(10)}}});
    Expect("UnlockBuffer", [&] { out.UnlockBuffer(-1); }, {{52, {P(&out), I(-1)}}});
    Expect("SetMid", [&] { out.SetMid(1, 2); }, {{53, {P(&out), I(1), I(2)}}});
    Expect("SetLeft", [&] { out.SetLeft(3); }, {{54, {P(&out), I(3)}}});
    Expect("SetRight", [&] { out.SetRight(4); }, {{55, {P(&out), I(4)}}});
    Expect("GetMid", [&] { s.GetMid(out, 1, 2); }, {{56, {P(&s), P(&out), I(1), I(2)}}});
    Expect("GetLeft", [&] { s.GetLeft(out, 3); }, {{57, {P(&s), P(&out), I(3)}}});
    Expect("GetRight", [&] { s.GetRight(out, 4); }, {{58, {P(&s), P(&out), I(4)}}});
    Expect("TrimLeft", [&] { out.TrimLeft(); }, {{59, {P(&out)}}});
    Expect("TrimRight", [&] { out.TrimRight(); }, {{60, {P(&out)}}});
    Expect("TrimBoth", [&] { out.TrimBoth(); }, {{61, {P(&out)}}});
    Expect("FindByte", [&] { s.FindByte('b', 1); }, {{62, {P(&s), C('b'), I(1)}}});
    Expect("FindChar", [&] { s.FindChar(0x263A, 2); }, {{63, {P(&s), I(0x263A), I(2)}}});
    Expect("ReverseFindByte", [&] { s.ReverseFindByte('c', 5); }, {{64, {P(&s), C('c'), I(5)}}});
    // The start index is left out, so the default -1 must reach the slot.
    Expect("ReverseFindChar", [&] { s.ReverseFindChar(0x41); }, {{65, {P(&s), I(0x41), I(-1)}}});
    Expect("Contains", [&] { s.Contains(kOther); }, {{66, {P(&s), P(kOther)}}});
    Expect("PrevCharIndex", [&] { s.PrevCharIndex(2); }, {{67, {P(&s), I(2)}}});
    Expect("LastCharIndex", [&] { s.LastCharIndex(); }, {{68, {P(&s)}}});
    Expect("CharSizeAt", [&] { s.CharSizeAt(1); }, {{69, {P(&s), I(1)}}});
    Expect("CharAt", [&] { s.CharAt(2); }, {{70, {P(&s), I(2)}}});
    Expect("CharAtEx", [&] { s.CharAtEx(1, size); }, {{71, {P(&s), I(1), P(&size)}}});
    Expect("CharAtInc", [&] { s.CharAtInc(index); }, {{72, {P(&s), P(&index)}}});
    Expect("SplitAtByte", [&] { out.SplitAtByte('/', other, true); },
           {{73, {P(&out), C('/'), P(&other), B(true)}}});
    Expect("ReplaceByte", [&] { out.ReplaceByte('a', 'b'); }, {{74, {P(&out), C('a'), C('b')}}});
    Expect("GetUppercase", [&] { s.GetUppercase(out); }, {{75, {P(&s), P(&out)}}});
    Expect("GetLowercase", [&] { s.GetLowercase(out); }, {{76, {P(&s), P(&out)}}});
    Expect("LoadString", [&] { out.LoadString(kOther, 9); }, {{77, {P(&out), P(kOther), I(9)}}});
    Expect("LoadStringEx", [&] { out.LoadStringEx(kOther, 9, kText); },
           {{78, {P(&out), P(kOther), I(9), P(kText)}}});
    Expect("ExtractFirstToken_WS", [&] { out.ExtractFirstToken_WS(other); },
           {{79, {P(&out), P(&other)}}});
    Expect("Tokenise_WS", [&] { s.Tokenise_WS(array); }, {{80, {P(&s), P(&array)}}});
    Expect("TokeniseAtByte", [&] { s.TokeniseAtByte(',', true, array); },
           {{81, {P(&s), C(','), B(true), P(&array)}}});
    // Checked over 64 bits: -5 must arrive as 0xFFFFFFFFFFFFFFFB. Narrowed to 32 bits and widened
    // with zeros it would be 0xFFFFFFFB and fail.
    Expect("FormatInteger", [&] { out.FormatInteger(-5); },
           {{82, {P(&out), W(static_cast<std::uint64_t>(-5ll))}}});
    Expect("FormatUnsigned", [&] { out.FormatUnsigned(1ull << 40); },
           {{83, {P(&out), W(1ull << 40)}}});
    Expect("FindString", [&] { s.FindString(kOther, 1); }, {{387, {P(&s), P(kOther), I(1)}}});
    Expect("ReverseFindString", [&] { s.ReverseFindString(kOther); },
           {{388, {P(&s), P(kOther), I(-1)}}});

    // These pass the text pointer in place of the string.
    Expect("GetLengthUCS4", [&] { s.GetLengthUCS4(); }, {{154, {P(sp)}}});
    Expect("Compare", [&] { s.Compare(kOther); }, {{155, {P(sp), P(kOther)}}});
    // The expected list is built before the action runs, so other.c_str() is the pointer that
    // other holds at the moment of the call.
    Expect("Compare(zelString)", [&] { s.Compare(other); }, {{155, {P(sp), P(other.c_str())}}});
    Expect("CompareNoCase", [&] { s.CompareNoCase(kOther); }, {{156, {P(sp), P(kOther)}}});
    Expect("CompareNoCase(zelString)", [&] { s.CompareNoCase(other); },
           {{156, {P(sp), P(other.c_str())}}});
    Expect("CompareN", [&] { s.CompareN(kOther, 2); }, {{157, {P(sp), P(kOther), I(2)}}});

    char* copy = nullptr;
    // Duplicate has no slot of its own: it uses slot 12, the one behind __zel__strndup, with the
    // length 6. The caller owns the copy, and the next step frees it.
    Expect("Duplicate", [&] { copy = s.Duplicate(); }, {{12, {P(sp), I(6)}}});
    Expect("free", [&] { __zel__free(copy); }, {{9, {P(copy)}}});
}

// Several operations here are put together from two slots, 85 to empty the array and 86 to append
// a run of texts, so order matters in the expected lists.
TEST_F(OstrelForwarding, StringArrayOperations) {
    zelStringArray array;
    zelStringArray other;
    zelString text(kOther, -1);
    IZELMemoryDataSink* sink = nullptr;
    zelCreateMemoryDataSink(false, &sink);
    ASSERT_NE(sink, nullptr);
    char one[] = "one", two[] = "two", three[] = "three";
    char* argv[] = {one, two, three};
    int (*compare)(const char*, const char*) = [](const char* a, const char* b) {
        return std::strcmp(a, b);
    };

    alignas(zelStringArray) unsigned char place[sizeof(zelStringArray)];
    Expect("construct", [&] { new (place) zelStringArray(); }, {{84, {P(place)}}});
    Expect("destroy", [&] { reinterpret_cast<zelStringArray*>(place)->~zelStringArray(); },
           {{85, {P(place)}}});

    // The program name is skipped: a count of 3 becomes a run of 2 starting at argv + 1, after the
    // old content is emptied.
    Expect("SetFromArgVec", [&] { array.SetFromArgVec(3, argv); },
           {{85, {P(&array)}}, {86, {P(&array), P(argv + 1), I(2)}}});
    // With the program name alone nothing remains to append, so the emptying call stands by
    // itself.
    Expect("SetFromArgVec(1)", [&] { other.SetFromArgVec(1, argv); }, {{85, {P(&other)}}});
    Expect("SetFromVector", [&] { other.SetFromVector(argv, 3); },
           {{85, {P(&other)}}, {86, {P(&other), P(argv), I(3)}}});
    Expect("Empty", [&] { other.Empty(); }, {{85, {P(&other)}}});
    Expect("Append", [&] { other.Append(kText, 2); }, {{88, {P(&other), P(kText), I(2)}}});
    Expect("Append(zelString)", [&] { other.Append(text); },
           {{88, {P(&other), P(text.c_str()), I(3)}}});
    // array holds "two" and "three" since SetFromArgVec, hence the count 2. The pointer to its
    // texts is internal and left open.
    Expect("Append(array)", [&] { other.Append(array); }, {{86, {P(&other), kAny, I(2)}}});
    Expect("Copy", [&] { other.Copy(array); }, {{85, {P(&other)}}, {86, {P(&other), kAny, I(2)}}});
    // A count of -1 means the rest: 2 texts minus index 1 leaves 1.
    Expect("CopyPortion", [&] { other.CopyPortion(array, 1, -1); },
           {{85, {P(&other)}}, {86, {P(&other), kAny, I(1)}}});
    // other holds one text by now, yet index 3 arrives unchanged: this side passes the index on
    // without clipping it.
    Expect("InsertAt", [&] { other.InsertAt(3, kText, 1); },
           {{89, {P(&other), I(3), P(kText), I(1)}}});
    Expect("RemoveAt", [&] { other.RemoveAt(1, 2); }, {{87, {P(&other), I(1), I(2)}}});
    Expect("Sort", [&] { other.Sort(false); }, {{90, {P(&other), B(false)}}});
    Expect("SortNoCase", [&] { other.SortNoCase(true); }, {{91, {P(&other), B(true)}}});
    Expect("SortUsing", [&] { other.SortUsing(compare); },
           {{92, {P(&other), P(reinterpret_cast<const void*>(compare))}}});
    Expect("AddUnique", [&] { other.AddUnique(kText); }, {{93, {P(&other), P(kText)}}});
    Expect("RemoveUnique", [&] { other.RemoveUnique(kText); }, {{94, {P(&other), P(kText)}}});
    Expect("FindString", [&] { other.FindString(kText); }, {{95, {P(&other), P(kText)}}});
    Expect("IsPresent", [&] { other.IsPresent(kText); }, {{95, {P(&other), P(kText)}}});
    Expect("Write", [&] { other.Write(sink); }, {{96, {P(&other), P(sink)}}});
    IZELDataSource* source = nullptr;
    // Built on the bytes Write has just produced, so the Read that is passed on gets a well-formed
    // record.
    zelCreateMemoryDataSource(sink->GetData(), sink->GetSize(), true, &source);
    ASSERT_NE(source, nullptr);
    Expect("Read", [&] { other.Read(source); }, {{97, {P(&other), P(source)}}});
    source->Release();
    sink->Release();
}

// zelVector and the typed arrays share slots 132 to 138. Counts and indexes are in elements; the
// element size is given once, at construction.
TEST_F(OstrelForwarding, VectorsAndArrays) {
    alignas(zelVector) unsigned char place[sizeof(zelVector)];
    auto* vector = reinterpret_cast<zelVector*>(place);
    Expect("construct", [&] { new (place) zelVector(12); }, {{132, {P(place), I(12)}}});
    Expect("Append", [&] { vector->Append(3); }, {{135, {P(place), I(3)}}});
    Expect("Insert", [&] { vector->Insert(1, 2); }, {{134, {P(place), I(1), I(2)}}});
    Expect("Collapse", [&] { vector->Collapse(0, 1); }, {{136, {P(place), I(0), I(1)}}});
    Expect("SetAlloc", [&] { vector->SetAlloc(9); }, {{138, {P(place), I(9)}}});
    Expect("Empty", [&] { vector->Empty(); }, {{137, {P(place)}}});
    Expect("destroy", [&] { vector->~zelVector(); }, {{133, {P(place)}}});

    // Works for each array type: the pointer's type selects the class, and size is the bytes per
    // element that slot 132 must receive.
    auto sizes = [&](auto* array, unsigned size) {
        using Array = std::remove_pointer_t<decltype(array)>;
        Expect("numeric construct", [&] { new (array) Array(); }, {{132, {P(array), I(size)}}});
        Expect("numeric destroy", [&] { array->~Array(); }, {{133, {P(array)}}});
    };
    // One buffer serves the eight types in turn, since sizes destroys each array before the next
    // is built. It is sized by uint64_Array, so the other types must not be larger.
    alignas(8) unsigned char arrayPlace[sizeof(uint64_Array)];
    sizes(reinterpret_cast<uint8_Array*>(arrayPlace), 1);
    sizes(reinterpret_cast<int8_Array*>(arrayPlace), 1);
    sizes(reinterpret_cast<uint16_Array*>(arrayPlace), 2);
    sizes(reinterpret_cast<int16_Array*>(arrayPlace), 2);
    sizes(reinterpret_cast<uint32_Array*>(arrayPlace), 4);
    sizes(reinterpret_cast<int32_Array*>(arrayPlace), 4);
    sizes(reinterpret_cast<uint64_Array*>(arrayPlace), 8);
    sizes(reinterpret_cast<int64_Array*>(arrayPlace), 8);

    // The expected numbers below depend on the content left by earlier steps, so a step added or
    // moved changes later ones.
    uint16_Array a;
    const std::uint16_t values[] = {5, 6, 7};
    Expect("Append(value)", [&] { a.Append(4); }, {{135, {P(&a), I(1)}}});
    Expect("Append(values)", [&] { a.Append(values, 3); }, {{135, {P(&a), I(3)}}});
    // Zero elements make no call, as the empty list checks; the same goes for RemoveAt(1, 0).
    Expect("Append(none)", [&] { a.Append(values, 0); }, {});
    Expect("InsertAt(value)", [&] { a.InsertAt(2, 9); }, {{134, {P(&a), I(2), I(1)}}});
    Expect("InsertAt(values)", [&] { a.InsertAt(1, values, 2); }, {{134, {P(&a), I(1), I(2)}}});
    Expect("RemoveAt", [&] { a.RemoveAt(1, 2); }, {{136, {P(&a), I(1), I(2)}}});
    Expect("RemoveAt(0)", [&] { a.RemoveAt(1, 0); }, {});
    Expect("SetCount(fewer)", [&] { a.SetCount(2); }, {{136, {P(&a), I(2), I(2)}}});
    // Growing works by difference: from 2 to 5 appends 3, and asking for 5 again makes no call.
    Expect("SetCount(more)", [&] { a.SetCount(5); }, {{135, {P(&a), I(3)}}});
    Expect("SetCount(same)", [&] { a.SetCount(5); }, {});
    Expect("SetAlloc", [&] { a.SetAlloc(20); }, {{138, {P(&a), I(20)}}});
    // Found by value, removed by position: 5 is at index 1, behind the 4 appended first, so one
    // element is taken out there.
    Expect("RemoveUnique", [&] { a.RemoveUnique(5); }, {{136, {P(&a), I(1), I(1)}}});
    Expect("Empty", [&] { a.Empty(); }, {{137, {P(&a)}}});
}

TEST_F(OstrelForwarding, FreeFunctions) {
    const char* s1 = "s1";
    const char* s2 = "s2";
    void* block = nullptr;
    // Serves both as an action under Expect and as cleanup between steps. block is set to null so
    // a stale address is not used again.
    auto freeBlock = [&] {
        __zel__free(block);
        block = nullptr;
    };
    Expect("malloc", [&] { block = __zel__malloc(5); }, {{6, {I(5)}}});
    Expect("realloc", [&] { block = __zel__realloc(block, 7); }, {{8, {kAny, I(7)}}});
    void* old = block;
    Expect("free", freeBlock, {{9, {P(old)}}});
    Expect("malloc_z", [&] { block = __zel__malloc_z(5); }, {{7, {I(5)}}});
    void* copy = nullptr;
    Expect("memdup", [&] { copy = __zel__memdup(block, 3); }, {{10, {P(block), I(3)}}});
    __zel__free(copy);
    freeBlock();
    Expect("strdup", [&] { block = __zel__strdup(kText); }, {{11, {P(kText)}}});
    freeBlock();
    Expect("strndup", [&] { block = __zel__strndup(kText, 1); }, {{12, {P(kText), I(1)}}});
    freeBlock();
    // The debug variants have slots of their own, 13 to 19, and carry two texts and a number after
    // the plain arguments. s1 and s2 differ, so a swapped pair shows up.
    Expect("malloc_dbg", [&] { block = __zel__malloc_dbg(5, s1, s2, 7, kText); },
           {{13, {I(5), P(s1), P(s2), I(7), P(kText)}}});
    freeBlock();
    Expect("malloc_z_dbg", [&] { block = __zel__malloc_z_dbg(5, s1, s2, 7, kText); },
           {{14, {I(5), P(s1), P(s2), I(7), P(kText)}}});
    Expect("realloc_dbg", [&] { block = __zel__realloc_dbg(block, 6, s1, s2, 8); },
           {{15, {kAny, I(6), P(s1), P(s2), I(8)}}});
    Expect("memdup_dbg", [&] { copy = __zel__memdup_dbg(block, 2, s1, s2, 10); },
           {{17, {P(block), I(2), P(s1), P(s2), I(10)}}});
    Expect("free_dbg", [&] { __zel__free_dbg(copy, s1, s2, 9); },
           {{16, {P(copy), P(s1), P(s2), I(9)}}});
    freeBlock();
    Expect("strdup_dbg", [&] { block = __zel__strdup_dbg(kText, s1, s2, 11); },
           {{18, {P(kText), P(s1), P(s2), I(11)}}});
    freeBlock();
    Expect("strndup_dbg", [&] { block = __zel__strndup_dbg(kText, 1, s1, s2, 12); },
           {{19, {P(kText), I(1), P(s1), P(s2), I(12)}}});
    freeBlock();

    Expect("zelDebugEnableCode", [&] { zelDebugEnableCode(s1); }, {{28, {P(s1)}}});
    Expect("zelDebugAttachFile", [&] { zelDebugAttachFile(s1); }, {{32, {P(s1)}}});
    Expect("zelAssertFailed", [&] { zelAssertFailed(s1, s2, kText, 3); },
           {{33, {P(s1), P(s2), P(kText), I(3)}}});

    IZELErrorMessage* message = nullptr;
    Expect("zelClearLastError", [&] { zelClearLastError(); }, {{106, {}}});
    // Even with the error just cleared this gives a message object with a reference for the
    // caller, so it must be released.
    Expect("zelGetLastError", [&] { zelGetLastError(&message); }, {{107, {P(&message)}}});
    message->Release();
    Expect("create_IZELErrorMessage", [&] { create_IZELErrorMessage(&message); },
           {{109, {P(&message)}}});
    message->Release();
    IZELErrorBuilder* builder = nullptr;
    Expect("create_IZELErrorBuilder", [&] { create_IZELErrorBuilder(&builder); },
           {{110, {P(&builder)}}});

    IZELConfigNode* node = nullptr;
    Expect("zelOpenSystemConfigFile", [&] { zelOpenSystemConfigFile(s1, &node); },
           {{115, {P(s1), P(&node)}}});
    Expect("zelCreateSystemConfigFile", [&] { zelCreateSystemConfigFile(s1, &node); },
           {{116, {P(s1), P(&node)}}});
    Expect("zelOpenUserConfigFile", [&] { zelOpenUserConfigFile(s1, &node); },
           {{118, {P(s1), P(&node)}}});
    Expect("zelCreateUserConfigFile", [&] { zelCreateUserConfigFile(s1, &node); },
           {{119, {P(s1), P(&node)}}});
    Expect("zelOpenConfigFileAbsolute", [&] { zelOpenConfigFileAbsolute(s1, &node); },
           {{121, {P(s1), P(&node)}}});
    Expect("zelCreateConfigFileAbsolute", [&] { zelCreateConfigFileAbsolute(s1, &node); },
           {{122, {P(s1), P(&node)}}});
    IZELConfigPack* pack = nullptr;
    Expect("zelCreateConfigPack", [&] { zelCreateConfigPack(&pack); }, {{125, {P(&pack)}}});
    IZELInterface* iface = nullptr;
    void* untyped = nullptr;
    Expect("zelCreateComponent", [&] { zelCreateComponent(s1, &iface); },
           {{128, {P(s1), P(&iface)}}});
    Expect("zelCreateComponent(iface)", [&] { zelCreateComponent(s1, s2, &untyped); },
           {{129, {P(s1), P(s2), P(&untyped)}}});
    IZELVariantList* list = nullptr;
    Expect("create_IZELVariantList", [&] { create_IZELVariantList(&list); }, {{173, {P(&list)}}});
    list->Release();
    IZELAttributeSet* attributes = nullptr;
    Expect("create_IZELAttributeSet", [&] { create_IZELAttributeSet(&attributes); },
           {{175, {P(&attributes)}}});
    IZELMapStringToVoid* map1 = nullptr;
    Expect("create_IZELMapStringToVoid", [&] { create_IZELMapStringToVoid(&map1); },
           {{181, {P(&map1)}}});
    IZELMapStringToU32* map2 = nullptr;
    Expect("create_IZELMapStringToU32", [&] { create_IZELMapStringToU32(&map2); },
           {{183, {P(&map2)}}});
    IZELReadWriteLock* lock = nullptr;
    Expect("create_IZELReadWriteLock", [&] { create_IZELReadWriteLock(&lock); },
           {{263, {P(&lock)}}});

    Expect("zelFileExists", [&] { zelFileExists(s1); }, {{213, {P(s1)}}});
    IZELMemoryDataSink* sink = nullptr;
    // The caller gives two arguments and the slot receives four: 1024 and 1024 are filled in ahead
    // of them.
    Expect("zelCreateMemoryDataSink", [&] { zelCreateMemoryDataSink(true, &sink); },
           {{247, {I(1024), I(1024), B(true), P(&sink)}}});
    Expect("zelCompareVersions", [&] { zelCompareVersions(s1, s2); }, {{250, {P(s1), P(s2)}}});
    Expect("zelGetSystemTime", [&] { zelGetSystemTime(); }, {{279, {}}});
    // The call takes a reference, so aligned zeroed bytes are enough to be passed. Their size is a
    // fixed 64, not a sizeof, and must cover what the call writes.
    alignas(8) unsigned char address[64] = {};
    auto& service = *reinterpret_cast<zelServiceAddress*>(address);
    Expect("zelParseServiceDescriptor", [&] { zelParseServiceDescriptor(s1, service); },
           {{347, {P(s1), P(address)}}});
    IZELStreamingSource* streamSource = nullptr;
    Expect("zelOpenStreamingSource", [&] { zelOpenStreamingSource(s1, &streamSource); },
           {{374, {P(s1), P(&streamSource)}}});
    IZELStreamingTarget* streamTarget = nullptr;
    Expect("zelCreateStreamingTarget", [&] { zelCreateStreamingTarget(s1, true, &streamTarget); },
           {{375, {P(s1), B(true), P(&streamTarget)}}});
    IZELDataSource* source = nullptr;
    Expect("zelCreateMemoryDataSource", [&] { zelCreateMemoryDataSource(s1, 2, true, &source); },
           {{443, {P(s1), I(2), B(true), P(&source)}}});
    source->Release();
    sink->Release();

    zelString text;
    zelDataBlock data;
    zelStringArray array;
    Expect("zelGetHostDNSName", [&] { zelGetHostDNSName(text); }, {{37, {P(&text)}}});
    Expect("zelGetGlobalSlot(block)", [&] { zelGetGlobalSlot(s1, data); },
           {{292, {P(s1), P(&data)}}});
    Expect("zelGetGlobalSlot(text)", [&] { zelGetGlobalSlot(s1, text); },
           {{293, {P(s1), P(&text)}}});
    Expect("zelGetFolderContents", [&] { zelGetFolderContents(s1, s2, 5, array); },
           {{402, {P(s1), P(s2), I(5), P(&array)}}});

    // Comes last in the body: just the destructors of the locals and TearDown run after it.
    Expect("zelCleanup", [&] { zelCleanup(); }, {{2, {}}});
}

// Does not use Expect, so other calls may come first during start-up; the last one recorded has to
// be slot 1.
TEST_F(OstrelForwarding, InitProcessPassesNameAndArguments) {
    const char* name = "host";
    m_recorder->Clear();
    ASSERT_TRUE(zelInitProcess(name));
    std::vector<RecordedCall> calls = m_recorder->Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().slot, 1);
    EXPECT_EQ(calls.back().args[0], reinterpret_cast<std::uint64_t>(name));
    EXPECT_EQ(m_recorder->StartArgs().at(0), "host");
}

// The constructor and destructor of a local have to be seen apart, so the mutex is recorded by
// hand: slot 7 allocates when it is built, slot 9 frees when the inner scope ends.
TEST_F(OstrelForwarding, MemoryOfMutexesAndDataBlocks) {
    std::vector<RecordedCall> calls;
    {
        m_recorder->Clear();
        zelFastMutex mutex;
        calls = m_recorder->Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].slot, 7);
        // Without this the allocation would still be in the list read after the scope, and the
        // size check would find 2 calls.
        m_recorder->Clear();
    }
    calls = m_recorder->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].slot, 9);

    zelDataBlock block;
    zelDataBlock copy;
    Expect("Create", [&] { block.Create(5); }, {{7, {I(5)}}});
    Expect("Copy", [&] { copy.Copy(block); }, {{10, {P(block.ptr()), I(5)}}});
    // Realloc may move the block, so its old address is taken beforehand and the new one again for
    // Free.
    void* before = copy.ptr();
    Expect("Realloc", [&] { copy.Realloc(9); }, {{8, {P(before), I(9)}}});
    void* data = copy.ptr();
    Expect("Free", [&] { copy.Free(); }, {{9, {P(data)}}});
    // A freed block holds nothing, so a second Free makes no call.
    Expect("Free(empty)", [&] { copy.Free(); }, {});
}

} // namespace
