#pragma once

// A font replacement sink that answers from a script: each question takes the next
// (result, face) pair, and every question is recorded. Questions beyond the script are
// refused with code 9.

#include <string>
#include <utility>
#include <vector>

#include "kolvane/FontReplaceSink.h"

class ScriptedFontReplaceSink : public CFontReplaceSink {
public:
    struct Answer {
        resultCodeNumber code;
        std::string face;
    };
    explicit ScriptedFontReplaceSink(std::vector<Answer> script = {})
        : m_script(std::move(script)) {}

    std::vector<std::string> questions;

protected:
    resultCode GetReplacementFont(CString& face) override {
        questions.emplace_back(static_cast<const char*>(face));
        if (questions.size() > m_script.size())
            return resultCode(rcCancelledByUser);
        const Answer& answer = m_script[questions.size() - 1];
        face = answer.face.c_str();
        return resultCode(answer.code);
    }

private:
    std::vector<Answer> m_script;
};
