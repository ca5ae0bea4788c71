#pragma once

// A progress sink that keeps the message boxes asked of it and names a window of its own
// as the owner of dialogs.

#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "tavrel/ProgressSink.h"

class RecordingProgressSink : public CProgressSink {
public:
    RecordingProgressSink() {
        owner.CreateEx(0, nullptr, "Progress", 0, RECT{0, 0, 1, 1}, nullptr, 0);
    }

    std::vector<std::string> boxes; // "text|type"
    CWnd owner;

protected:
    void InternalSetStatus(const char*) override {}
    void InternalSetRange(int, int) override {}
    void InternalSetPos(int) override {}
    void InternalSetStep(int) override {}
    void InternalStepIt() override {}
    int InternalMessageBox(const char* text, UINT type) override {
        boxes.push_back(std::string(text) + "|" + std::to_string(type));
        return IDOK;
    }
    CWnd* InternalGetDialogOwnerWnd() override { return &owner; }
    int InternalCancelPressed() override { return 0; }
};
