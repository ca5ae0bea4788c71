#pragma once

// Answers every message box of the process while it lives and keeps what was shown.

#include <vector>

#include "platform/HostSettings.h"
#include "platform/MessageBox.h"

class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(int answer = IDOK) : m_answer(answer) {
        m_previous = SetMessageBoxHandler([this](const MESSAGEBOX_REQUEST& request) {
            m_shown.push_back(request);
            return m_answer;
        });
    }
    ~MessageBoxRecorder() { SetMessageBoxHandler(m_previous); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    const std::vector<MESSAGEBOX_REQUEST>& Shown() const { return m_shown; }

private:
    int m_answer;
    MessageBoxHandler m_previous;
    std::vector<MESSAGEBOX_REQUEST> m_shown;
};
