/*
 * Checks that calls made through the static functions of CProgressSink arrive at the protected
 * virtual methods of the object passed in, and that a null object is accepted. A recording
 * subclass turns progress calls and message boxes into text lines, and the test compares the whole
 * list at once, so order and arguments are checked together. The owner and cancel queries are not
 * recorded; they are checked by what they return.
 */
#include "tavrel/ProgressSink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "tavrel/ChainedException.h"

namespace {

// Records every call that reaches the implementation.
class RecordingSink : public CProgressSink {
public:
    std::vector<std::string> calls;
    CWnd owner;

protected:
    void InternalSetStatus(const char* text) override {
        calls.push_back(std::string("status:") + text);
    }
    void InternalSetRange(int lower, int upper) override {
        calls.push_back("range:" + std::to_string(lower) + "-" + std::to_string(upper));
    }
    void InternalSetPos(int position) override {
        calls.push_back("pos:" + std::to_string(position));
    }
    void InternalSetStep(int step) override { calls.push_back("step:" + std::to_string(step)); }
    void InternalStepIt() override { calls.push_back("stepit"); }
    int InternalMessageBox(const char* text, UINT type) override {
        calls.push_back("box:" + std::string(text) + ":" + std::to_string(type));
        // A fixed answer other than 0, so that a real reply differs from the 0 given for a null
        // sink.
        return IDRETRY;
    }
    CWnd* InternalGetDialogOwnerWnd() override { return &owner; }
    int InternalCancelPressed() override { return 1; }
};

} // namespace

TEST(ProgressSink, NullSinkDoesNothingAndAnswersZero) {
    CProgressSink* none = nullptr;
    CProgressSink::SetStatus(none, "x");
    CProgressSink::SetStatus1(none, 4102, "a");
    CProgressSink::SetRange(none, 0, 10);
    CProgressSink::StepIt(none);
    EXPECT_EQ(CProgressSink::MessageBoxA(none, "question", MB_YESNO), 0);
    EXPECT_EQ(CProgressSink::GetDialogOwnerWnd(none), nullptr);
    EXPECT_EQ(CProgressSink::CancelPressed(none), 0);
}

TEST(ProgressSink, OperationsReachTheImplementation) {
    RecordingSink sink;
    CProgressSink::SetStatus(&sink, "copying");
    CProgressSink::SetStatus1(&sink, 4102, "CDib"); // %2 and %3 stay as they are
    CProgressSink::SetRange(&sink, 1, 9);
    CProgressSink::SetPos(&sink, 4);
    CProgressSink::SetStep(&sink, 2);
    CProgressSink::StepIt(&sink);
    // Two linked exceptions show that the box text takes in the whole chain, the outer message
    // first and the inner one on the next line.
    CChainedException chain("outer", new CChainedException("inner", nullptr));
    EXPECT_EQ(CProgressSink::MessageBoxA(&sink, &chain, MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(CProgressSink::GetDialogOwnerWnd(&sink), &sink.owner);
    EXPECT_EQ(CProgressSink::CancelPressed(&sink), 1);

    // The 5 that ends the box line is the numeric value of MB_RETRYCANCEL.
    std::vector<std::string> expected = {
        "status:copying",
        "status:Invalid object version found.  Object=[CDib], version found=%2, max supported "
        "version=%3",
        "range:1-9",
        "pos:4",
        "step:2",
        "stepit",
        "box:outer\ninner:5",
    };
    EXPECT_EQ(sink.calls, expected);
}
