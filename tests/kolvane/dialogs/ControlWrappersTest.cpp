// The wrappers of the dialogs' controls against a recording control registered under
// each class id, and the dispatch calls' failures.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/OleControl.h"
#include "kolvane/ColourSelectCtrl.h"
#include "kolvane/DateEditCtrl.h"
#include "kolvane/FancyTextCtrl.h"
#include "kolvane/ImageButtonCtrl.h"
#include "kolvane/IntegerEditCtrl.h"
#include "kolvane/Registration.h"
#include "kolvane/TimeEditCtrl.h"
#include "kolvane/TimecodeEditCtrl.h"
#include "kolvane/UnicodeComboBoxCtrl.h"
#include "kolvane/UnicodeEditCtrl.h"
#include "kolvane/UnicodeListBoxCtrl.h"
#include "tavrel/StringW.h"
#include "kolvane/support/DialogControls.h"

namespace {

// Checks that the members of the control wrappers turn into the right dispatch calls, by putting a
// logging COM object behind each wrapper. Rows() tabulates the members with the shape expected of
// their calls, and Member<W> packs the steps for one row: register the recorder under the class
// id, create the wrapper's window, make the call. The recorder is made by a class factory out of
// the tests' reach, so its log and its answer type are static, and a test sets or clears them
// before the call it examines. Class registrations outlast a test, which is why TearDown puts them
// back.
constexpr HRESULT E_UNEXPECTED_DISPATCH = static_cast<HRESULT>(0x8000FFFFu);

// One logged dispatch call. Only the argument types are kept, not their values, so a row can tell
// a VT_I2 from a VT_I4 but not a 3 from a 4.
struct Call {
    DISPID dispid;
    WORD flags;
    std::vector<VARTYPE> args;
    bool wantsResult;
};

// A control that records each dispatch call and answers a result of the type it is told.
class RecordingControl final : public IControlObject {
public:
    // Static because the factory makes the object and hands it to the wrapper, so a test never
    // holds the instance it wants to inspect.
    static inline std::vector<Call> calls;
    // Read at the moment of the call, so a test can change it between two calls on the same
    // control. It matters only when the caller asks for a result.
    static inline VARTYPE answer = VT_EMPTY;

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (iid != IID_IUnknown && iid != IID_IControlObject)
            return E_NOINTERFACE;
        *object = static_cast<IControlObject*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    // The new count goes into a local first, because m_references no longer exists once the object
    // has deleted itself.
    ULONG Release() override {
        ULONG left = --m_references;
        if (!left)
            delete this;
        return left;
    }
    // A plain Static window stands for the control. WS_CHILD is forced because CreateWindowEx
    // reads its menu argument as a child id only for child windows; the id is widened to pointer
    // size before the cast. The size comes from the rectangle's edges, so {0, 0, 50, 20} gives 50
    // by 20.
    HWND CreateControlWindow(HWND parent, DWORD style, const RECT& r, UINT id, LPCSTR) override {
        m_window = CreateWindowExA(
            0, "Static", "", style | WS_CHILD, r.left, r.top, r.right - r.left, r.bottom - r.top,
            parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
        return m_window;
    }
    // The window can be destroyed without this object hearing of it, for instance along with its
    // parent, so a stale handle is reported as null.
    HWND GetControlWindow() override { return ::IsWindow(m_window) ? m_window : nullptr; }
    // The call is logged before its outcome is decided, so a refused call leaves an entry too. The
    // arguments are logged in the order they arrive, which the table expects to be the order of
    // the C++ parameters: AddString(text, 1) is {VT_BSTR, VT_I2}.
    HRESULT Invoke(DISPID dispid, WORD flags, const VARIANT* args, UINT count,
                   VARIANT* result) override {
        Call call{dispid, flags, {}, result != nullptr};
        for (UINT i = 0; i < count; ++i)
            call.args.push_back(args[i].vt);
        calls.push_back(call);
        // An id that no row uses, kept for the test of an unknown member.
        if (dispid == 999)
            return DISP_E_MEMBERNOTFOUND;
        // Without a result pointer there is nowhere to write, and the answer type is ignored.
        if (!result)
            return S_OK;
        // Each type has a fixed value that the tests can recognise: 7 for VT_I2, 9 for VT_I4, true
        // for VT_BOOL.
        switch (answer) {
            case VT_I2:
                *result = VariantFromI2(7);
                break;
            case VT_I4:
                *result = VariantFromI4(9);
                break;
            case VT_BOOL:
                *result = VariantFromBool(true);
                break;
            default:
                // Covers VT_BSTR, and also VT_VARIANT, for which any content will do. The string
                // belongs to whoever receives the result, who has to clear it.
                StringW(u"answer").StoreToVariant(*result);
                break;
        }
        return S_OK;
    }
    void Advise(IControlEvents*) override {}

private:
    // Starts at one for the creator's own reference, which the factory gives up after
    // QueryInterface.
    ULONG m_references = 1;
    HWND m_window = nullptr;
};

void RegisterRecording(REFCLSID clsid) {
    // QueryInterface raises the count to 2 and Release brings it back to 1, the caller's
    // reference. If the interface is refused, the same Release takes the count from 1 to 0 and
    // frees the object, so neither path leaks.
    RegisterComClass(clsid, [](REFIID iid, void** object) {
        auto* made = new RecordingControl;
        HRESULT hr = made->QueryInterface(iid, object);
        made->Release();
        return hr;
    });
}

// A member's call and the shape expected of it. A result of 0, which is VT_EMPTY, means that the
// member must not ask for one; any other value is also the type the recorder is told to answer.
struct Row {
    std::string member;
    std::function<void(CWnd& parent)> run;
    DISPID dispid;
    WORD flags;
    std::vector<VARTYPE> args;
    VARTYPE result;
};

// Short names keep a table row readable. V marks members that return a whole VARIANT rather than a
// converted value.
constexpr WORD M = DISPATCH_METHOD;
constexpr WORD G = DISPATCH_PROPERTYGET;
constexpr WORD P = DISPATCH_PROPERTYPUT;
constexpr VARTYPE V = VT_VARIANT;

// W has to be named at each use, because it cannot be deduced from a lambda. The wrapper's type
// disappears into the row's std::function, so rows for different controls fit in one vector.
template <class W>
Row Member(std::string name, std::function<void(W&)> call, DISPID dispid, WORD flags,
           std::vector<VARTYPE> args, VARTYPE result) {
    // The call is captured by copy, since the row runs long after Member has returned.
    // Registration comes before Create, which looks the class id up. A failed assertion leaves
    // only this lambda, so the test then also sees an empty log. The wrapper goes out of scope
    // after every row.
    auto run = [call](CWnd& parent) {
        RegisterRecording(W::GetClsid());
        W control;
        ASSERT_TRUE(control.Create(nullptr, "", WS_CHILD, RECT{0, 0, 50, 20}, &parent, 100));
        call(control);
    };
    return Row{std::move(name), run, dispid, flags, std::move(args), result};
}

// A string argument for the members that take a VARIANT.
struct Text {
    // Owns the string it holds. Used as a temporary inside a call, it lives until the end of the
    // full expression, so the string is freed only after the member has returned.
    VARIANT v;
    Text() : v(StringW(u"x")) {}
    ~Text() { VariantClear(&v); }
};

// The expected dispatch ids are numbered separately for each control, so 1 is the border property
// for one class and the date for another. A property's getter and setter share an id and differ
// only in the flag: GetColour is 3 with G, SetColour is 3 with P. The negative ids are OLE's stock
// ones and mean the same for every control: -504 border style, -514 enabled, -517 text, -552 about
// box.
std::vector<Row> Rows() {
    using CS = CColourSelectCtrl;
    using FT = CFancyTextCtrl;
    using IB = CImageButtonCtrl;
    using DE = CDateEditCtrl;
    using TE = CTimeEditCtrl;
    using TC = CTimecodeEditCtrl;
    using IE = CIntegerEditCtrl;
    using LB = CUnicodeListBoxCtrl;
    using CB = CUnicodeComboBoxCtrl;
    using UE = CUnicodeEditCtrl;
    std::vector<Row> rows = {
        Member<CS>(
            "GetEnableBorder", [](CS& c) { c.GetEnableBorder(); }, 1, G, {}, VT_BOOL),
        Member<CS>(
            "SetEnableBorder", [](CS& c) { c.SetEnableBorder(TRUE); }, 1, P, {VT_BOOL}, 0),
        Member<CS>(
            "GetShowPaletteButton", [](CS& c) { c.GetShowPaletteButton(); }, 2, G, {}, VT_BOOL),
        Member<CS>(
            "SetShowPaletteButton", [](CS& c) { c.SetShowPaletteButton(0); }, 2, P, {VT_BOOL}, 0),
        Member<CS>(
            "GetColour", [](CS& c) { c.GetColour(); }, 3, G, {}, VT_I4),
        Member<CS>(
            "SetColour", [](CS& c) { c.SetColour(0x123456); }, 3, P, {VT_I4}, 0),
        Member<CS>(
            "GetBorderStyle", [](CS& c) { c.GetBorderStyle(); }, -504, G, {}, VT_I2),
        Member<CS>(
            "SetBorderStyle", [](CS& c) { c.SetBorderStyle(2); }, -504, P, {VT_I2}, 0),
        Member<CS>(
            "AboutBox", [](CS& c) { c.AboutBox(); }, -552, M, {}, 0),
        Member<FT>(
            "GetText", [](FT& c) { c.GetText(); }, -517, G, {}, VT_BSTR),
        Member<FT>(
            "SetText", [](FT& c) { c.SetText("t"); }, -517, P, {VT_BSTR}, 0),
        Member<FT>(
            "GetBackgroundColour", [](FT& c) { c.GetBackgroundColour(); }, 1, G, {}, VT_I4),
        Member<FT>(
            "SetBackgroundColour", [](FT& c) { c.SetBackgroundColour(1); }, 1, P, {VT_I4}, 0),
        Member<FT>(
            "GetTextColour", [](FT& c) { c.GetTextColour(); }, 2, G, {}, VT_I4),
        Member<FT>(
            "SetTextColour", [](FT& c) { c.SetTextColour(1); }, 2, P, {VT_I4}, 0),
        Member<FT>(
            "GetBold", [](FT& c) { c.GetBold(); }, 3, G, {}, VT_BOOL),
        Member<FT>(
            "SetBold", [](FT& c) { c.SetBold(1); }, 3, P, {VT_BOOL}, 0),
        Member<FT>(
            "GetItalic", [](FT& c) { c.GetItalic(); }, 4, G, {}, VT_BOOL),
        Member<FT>(
            "SetItalic", [](FT& c) { c.SetItalic(1); }, 4, P, {VT_BOOL}, 0),
        Member<FT>(
            "GetEnabled", [](FT& c) { c.GetEnabled(); }, -514, G, {}, VT_BOOL),
        Member<FT>(
            "SetEnabled", [](FT& c) { c.SetEnabled(1); }, -514, P, {VT_BOOL}, 0),
        Member<FT>(
            "AboutBox", [](FT& c) { c.AboutBox(); }, -552, M, {}, 0),
        Member<IB>(
            "GetEnabled", [](IB& c) { c.GetEnabled(); }, -514, G, {}, VT_BOOL),
        Member<IB>(
            "SetEnabled", [](IB& c) { c.SetEnabled(0); }, -514, P, {VT_BOOL}, 0),
        Member<IB>(
            "GetImageID", [](IB& c) { c.GetImageID(); }, 1, G, {}, VT_I2),
        Member<IB>(
            "SetImageID", [](IB& c) { c.SetImageID(3); }, 1, P, {VT_I2}, 0),
        Member<IB>(
            "SetBitmap", [](IB& c) { c.SetBitmap(1, TRUE); }, 2, M, {VT_I4, VT_BOOL}, 0),
        Member<IB>(
            "LoadBitmap", [](IB& c) { c.LoadBitmap(4); }, 3, M, {VT_I2}, VT_BOOL),
        Member<IB>(
            "AboutBox", [](IB& c) { c.AboutBox(); }, -552, M, {}, 0),
        Member<DE>(
            "GetDateData", [](DE& c) { c.GetDateData(); }, 1, G, {}, VT_I4),
        Member<DE>(
            "SetDateData", [](DE& c) { c.SetDateData(5); }, 1, P, {VT_I4}, 0),
        Member<DE>(
            "SetFormat", [](DE& c) { c.SetFormat("dd"); }, 2, M, {VT_BSTR}, 0),
        Member<DE>(
            "SetFrameFlags", [](DE& c) { c.SetFrameFlags(1); }, 3, M, {VT_I4}, 0),
        Member<DE>(
            "AboutBox", [](DE& c) { c.AboutBox(); }, -552, M, {}, 0),
        Member<TE>(
            "GetTimeData", [](TE& c) { c.GetTimeData(); }, 1, G, {}, VT_I4),
        Member<TE>(
            "SetTimeData", [](TE& c) { c.SetTimeData(5); }, 1, P, {VT_I4}, 0),
        Member<TE>(
            "SetFrameFlags", [](TE& c) { c.SetFrameFlags(1); }, 2, M, {VT_I4}, 0),
        Member<TE>(
            "AboutBox", [](TE& c) { c.AboutBox(); }, -552, M, {}, 0),
        Member<TC>(
            "GetTimecodeData", [](TC& c) { c.GetTimecodeData(); }, 1, G, {}, VT_I4),
        Member<TC>(
            "SetTimecodeData", [](TC& c) { c.SetTimecodeData(5); }, 1, P, {VT_I4}, 0),
        Member<TC>(
            "SetFramesPerSecond", [](TC& c) { c.SetFramesPerSecond(25); }, 2, M, {VT_I2}, 0),
        Member<TC>(
            "SetFrameFlags", [](TC& c) { c.SetFrameFlags(1); }, 3, M, {VT_I4}, 0),
        Member<TC>(
            "AboutBox", [](TC& c) { c.AboutBox(); }, -552, M, {}, 0),
        Member<IE>(
            "GetValue", [](IE& c) { c.GetValue(); }, 1, G, {}, VT_I4),
        Member<IE>(
            "SetValue", [](IE& c) { c.SetValue(5); }, 1, P, {VT_I4}, 0),
        Member<IE>(
            "SetFrameFlags", [](IE& c) { c.SetFrameFlags(1); }, 2, M, {VT_I4}, 0),
        Member<IE>(
            "AboutBox", [](IE& c) { c.AboutBox(); }, -552, M, {}, 0),
        Member<UE>(
            "GetEnabled", [](UE& c) { c.GetEnabled(); }, -514, G, {}, VT_BOOL),
        Member<UE>(
            "SetEnabled", [](UE& c) { c.SetEnabled(1); }, -514, P, {VT_BOOL}, 0),
        Member<UE>(
            "SetString", [](UE& c) { c.SetString(Text().v); }, 1, M, {VT_BSTR}, 0),
        Member<UE>(
            "GetString",
            [](UE& c) {
                // The returned VARIANT carries the recorder's string, which the caller must clear.
                VARIANT v = c.GetString();
                VariantClear(&v);
            },
            2, M, {}, V),
        Member<UE>(
            "SetFontData", [](UE& c) { c.SetFontData("Arial", 1, 0); }, 3, M,
            {VT_BSTR, VT_BOOL, VT_BOOL}, 0),
        Member<UE>(
            "SetColours", [](UE& c) { c.SetColours(1, 2); }, 4, M, {VT_I4, VT_I4}, 0),
        Member<UE>(
            "MoveCursorToEnd", [](UE& c) { c.MoveCursorToEnd(); }, 5, M, {}, 0),
        Member<UE>(
            "SetBorder", [](UE& c) { c.SetBorder(1); }, 6, M, {VT_BOOL}, 0),
        Member<UE>(
            "SetLimitText", [](UE& c) { c.SetLimitText(31); }, 7, M, {VT_I2}, 0),
        Member<UE>(
            "SetMakeUpper", [](UE& c) { c.SetMakeUpper(1); }, 8, M, {VT_BOOL}, 0),
        Member<UE>(
            "SetFrameFlags", [](UE& c) { c.SetFrameFlags(1); }, 9, M, {VT_I4}, 0),
        Member<UE>(
            "CopyToClipboard", [](UE& c) { c.CopyToClipboard(); }, 10, M, {}, 0),
        Member<UE>(
            "PasteClipboard", [](UE& c) { c.PasteClipboard(); }, 11, M, {}, 0),
        Member<UE>(
            "ReplaceSel", [](UE& c) { c.ReplaceSel(Text().v); }, 12, M, {VT_BSTR}, 0),
        Member<UE>(
            "SetInitialHighlightOff", [](UE& c) { c.SetInitialHighlightOff(); }, 13, M, {}, 0),
        Member<UE>(
            "RemoveAllText", [](UE& c) { c.RemoveAllText(); }, 14, M, {}, 0),
        Member<UE>(
            "AboutBox", [](UE& c) { c.AboutBox(); }, -552, M, {}, 0),
    };
    // The list box and the combo box: the same properties, their own method numbers.
    auto lists = [&](auto* kind, DISPID reset, DISPID add, VARTYPE addResult, DISPID count,
                     DISPID sel, DISPID style, DISPID item, DISPID select,
                     std::vector<VARTYPE> selectArgs) {
        using W = std::remove_pointer_t<decltype(kind)>;
        // W comes from the type of the pointer passed in; the pointer itself is null and is never
        // followed. The four scroll and sort properties have the ids 1 to 4 in both controls, so
        // these are written out.
        rows.push_back(Member<W>(
            "GetDisableNoScroll", [](W& c) { c.GetDisableNoScroll(); }, 1, G, {}, VT_BOOL));
        rows.push_back(Member<W>(
            "SetDisableNoScroll", [](W& c) { c.SetDisableNoScroll(1); }, 1, P, {VT_BOOL}, 0));
        rows.push_back(Member<W>(
            "GetVerticalScroll", [](W& c) { c.GetVerticalScroll(); }, 2, G, {}, VT_BOOL));
        rows.push_back(Member<W>(
            "SetVerticalScroll", [](W& c) { c.SetVerticalScroll(1); }, 2, P, {VT_BOOL}, 0));
        rows.push_back(Member<W>(
            "GetHorizontalScroll", [](W& c) { c.GetHorizontalScroll(); }, 3, G, {}, VT_BOOL));
        rows.push_back(Member<W>(
            "SetHorizontalScroll", [](W& c) { c.SetHorizontalScroll(1); }, 3, P, {VT_BOOL}, 0));
        rows.push_back(Member<W>(
            "GetAutoSort", [](W& c) { c.GetAutoSort(); }, 4, G, {}, VT_BOOL));
        rows.push_back(Member<W>(
            "SetAutoSort", [](W& c) { c.SetAutoSort(1); }, 4, P, {VT_BOOL}, 0));
        // From here on the ids differ between the two controls and come from the parameters, apart
        // from the stock about box.
        rows.push_back(Member<W>(
            "ResetContents", [](W& c) { c.ResetContents(); }, reset, M, {}, 0));
        // The list box returns an index from AddString, while the combo box asks for no result, so
        // the result type is a parameter as well.
        rows.push_back(Member<W>(
            "AddString", [](W& c) { c.AddString(Text().v, 1); }, add, M, {VT_BSTR, VT_I2},
            addResult));
        rows.push_back(Member<W>(
            "GetCount", [](W& c) { c.GetCount(); }, count, M, {}, VT_I4));
        rows.push_back(Member<W>(
            "GetCurSel", [](W& c) { c.GetCurSel(); }, sel, M, {}, VT_I4));
        rows.push_back(Member<W>(
            "GetItemStyle", [](W& c) { c.GetItemStyle(0); }, style, M, {VT_I4}, VT_I2));
        rows.push_back(Member<W>(
            "GetItemString",
            [](W& c) {
                VARIANT v = c.GetItemString(0);
                VariantClear(&v);
            },
            item, M, {VT_I4}, V));
        rows.push_back(Member<W>(
            "SelectString",
            [](W& c) {
                // The two classes' SelectString take different numbers of arguments. The branch
                // has to be chosen at compile time, as the one not taken would not compile for the
                // other class.
                if constexpr (std::is_same_v<W, CUnicodeListBoxCtrl>)
                    c.SelectString(Text().v, TRUE);
                else
                    c.SelectString(Text().v);
            },
            select, M, selectArgs, 0));
        rows.push_back(Member<W>(
            "AboutBox", [](W& c) { c.AboutBox(); }, -552, M, {}, 0));
    };
    // The arguments follow the order of the lambda's parameters: for the list box ResetContents is
    // 5, AddString 12 with a VT_I4 result, GetCount 6, GetCurSel 7, GetItemStyle 8, GetItemString
    // 9 and SelectString 13. That leaves 10 and 11 for its own members below. The combo box runs
    // from 5 to 11 and has 12 left over.
    lists(static_cast<LB*>(nullptr), 5, 12, VT_I4, 6, 7, 8, 9, 13, {VT_BSTR, VT_BOOL});
    lists(static_cast<CB*>(nullptr), 5, 6, 0, 7, 8, 9, 10, 11, {VT_BSTR});
    rows.push_back(Member<LB>(
        "SetCurSel", [](LB& c) { c.SetCurSel(2); }, 10, M, {VT_I4}, 0));
    rows.push_back(Member<LB>(
        "DeleteString", [](LB& c) { c.DeleteString(2); }, 11, M, {VT_I4}, 0));
    rows.push_back(Member<CB>(
        "ShowDropDown", [](CB& c) { c.ShowDropDown(1); }, 12, M, {VT_BOOL}, 0));
    return rows;
}

// The error of the dispatch exception a call throws (freed here), or S_OK when none.
template <class F> HRESULT DispatchError(F call) {
    // Only dispatch exceptions are caught; an exception of another type passes through to the
    // test.
    try {
        call();
    } catch (COleDispatchException* e) {
        // An exception with no code of its own is given a failure code, so that S_OK can only mean
        // that nothing was thrown. The code is read before Delete frees the exception.
        HRESULT error = e->m_scError ? e->m_scError : E_UNEXPECTED_DISPATCH;
        e->Delete();
        return error;
    }
    return S_OK;
}

class ControlWrappers : public dialogtest::DialogFixture {
protected:
    void TearDown() override {
        dialogtest::DialogFixture::TearDown();
        // The stand-ins come back in the recording control's place.
        WireUp_Kolvane();
        for (const CLSID* clsid :
             {&CImageButtonCtrl::GetClsid(), &CDateEditCtrl::GetClsid(), &CTimeEditCtrl::GetClsid(),
              &CTimecodeEditCtrl::GetClsid(), &CIntegerEditCtrl::GetClsid(),
              &CUnicodeComboBoxCtrl::GetClsid()})
            RegisterComClass(*clsid, ComClassFactory());
        RecordingControl::calls.clear();
    }
};

TEST_F(ControlWrappers, EveryMemberIsOneDispatchCallOfItsShape) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.member);
        // Cleared for each row, so that the count below covers this row's call alone.
        RecordingControl::calls.clear();
        RecordingControl::answer = row.result;
        row.run(m_parent);
        // Must stop the test on failure, because the next line takes the first entry. It catches a
        // member that makes two calls as well as one that makes none.
        ASSERT_EQ(RecordingControl::calls.size(), 1u);
        const Call& call = RecordingControl::calls[0];
        EXPECT_EQ(call.dispid, row.dispid);
        EXPECT_EQ(call.flags, row.flags);
        EXPECT_EQ(call.args, row.args);
        // A setter must pass a null result pointer and a getter a real one; SetColour's row has 0
        // and so expects false.
        EXPECT_EQ(call.wantsResult, row.result != 0);
    }
}

// One control serves for all the types, with the recorder's answer switched between calls. The
// expected values are the fixed ones that Invoke writes.
TEST_F(ControlWrappers, ResultsComeBackInTheirTypes) {
    RegisterRecording(CFancyTextCtrl::GetClsid());
    CFancyTextCtrl text;
    ASSERT_TRUE(text.Create(nullptr, "", WS_CHILD, RECT{0, 0, 9, 9}, &m_parent, 7));
    RecordingControl::answer = VT_BSTR;
    EXPECT_STREQ(text.GetText(), "answer");
    RecordingControl::answer = VT_BOOL;
    EXPECT_TRUE(text.GetBold());
    RecordingControl::answer = VT_I4;
    EXPECT_EQ(text.GetTextColour(), 9);
    // A result of another type than the member's is the dispatch exception.
    RecordingControl::answer = VT_I2;
    // The recorder answers the short 7 where a VT_I4 is expected. The value would fit, but the
    // wrapper must not convert it.
    EXPECT_EQ(DispatchError([&] { text.GetTextColour(); }), DISP_E_TYPEMISMATCH);
}

TEST_F(ControlWrappers, UnknownMemberOrNoControlThrowsTheDispatchException) {
    RegisterRecording(CIntegerEditCtrl::GetClsid());
    CIntegerEditCtrl edit;
    ASSERT_TRUE(edit.Create(nullptr, "", WS_CHILD, RECT{0, 0, 9, 9}, &m_parent, 7));
    // Caught by hand rather than through DispatchError, because the message has to be read before
    // the exception is deleted.
    try {
        edit.InvokeHelper(999, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (COleDispatchException* e) {
        EXPECT_EQ(e->m_scError, DISP_E_MEMBERNOTFOUND);
        char text[128];
        EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
        // The text must name the id that failed, as the code alone does not say which member was
        // called.
        EXPECT_NE(std::string(text).find("999"), std::string::npos);
        e->Delete();
    }
    // A window that is no control made by class id.
    CIntegerEditCtrl notBound;
    // The wrapper was never given a window, so there is no object to call. DispatchError would
    // give the same code for an exception that carries none.
    EXPECT_EQ(DispatchError([&] { notBound.GetValue(); }), E_UNEXPECTED_DISPATCH);
}

TEST_F(ControlWrappers, UnusedControlsHaveNoStandInAndPersistedStateIsRefused) {
    CImageButtonCtrl image;
    CDateEditCtrl date;
    CTimeEditCtrl time;
    CTimecodeEditCtrl timecode;
    CIntegerEditCtrl integer;
    CUnicodeComboBoxCtrl combo;
    const RECT r{0, 0, 9, 9};
    EXPECT_FALSE(image.Create(nullptr, "", WS_CHILD, r, &m_parent, 1));
    // Checked straight after the first failure, before another call can replace the thread's last
    // error. The HRESULT is stored there unchanged, hence the cast to DWORD.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(REGDB_E_CLASSNOTREG));
    EXPECT_FALSE(date.Create(nullptr, "", WS_CHILD, r, &m_parent, 1));
    EXPECT_FALSE(time.Create(nullptr, "", WS_CHILD, r, &m_parent, 1));
    EXPECT_FALSE(timecode.Create(nullptr, "", WS_CHILD, r, &m_parent, 1));
    EXPECT_FALSE(integer.Create(nullptr, "", WS_CHILD, r, &m_parent, 1));
    EXPECT_FALSE(combo.Create(nullptr, "", WS_CHILD, r, &m_parent, 1));
    // The used ones are there without WireUp_Kolvane, but not from a persisted state.
    CUnicodeListBoxCtrl list;
    // Any non-null pointer will do, since only the presence of a persisted state is under test. It
    // does not point at a file and must not be read as one.
    CFile* anyFile = reinterpret_cast<CFile*>(&m_parent);
    EXPECT_FALSE(list.Create("", WS_CHILD, r, &m_parent, 1, anyFile));
    EXPECT_TRUE(list.Create("", WS_CHILD, r, &m_parent, 1));
    // A fresh list box answers zero, which also shows that no recorder is left under this class
    // id: that would answer 9 or a value of the wrong type.
    EXPECT_EQ(list.GetCount(), 0);
}

} // namespace
