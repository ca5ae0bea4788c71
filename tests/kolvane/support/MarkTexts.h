#pragma once

// Texts whose marks the test fonts lack (MoreMarkFaces adds faces that hold them), for the
// import targets: keycaps on Arabic letters that the system's own shaper gives their
// presentation forms, alone, with a mark of the letter's and after a bracket, and enclosing
// circles after a joiner after a space, as one reader's character with the space.

#include <string>
#include <vector>

inline std::vector<std::u16string> MarksFromAnotherFaceTexts() {
    auto repeated = [](const std::u16string& piece, int count) {
        std::u16string text;
        for (int i = 0; i < count; ++i)
            text += piece;
        return text;
    };
    return {
        u"\u0627\u20E3",
        repeated(u"\u0627\u20E3 ", 6),
        repeated(u"\u0627\u064B\u20E3\u20E3( ", 12),
        repeated(u"x \u200D" + std::u16string(7, u'\u20DD') + u"\u6587 x ", 3),
    };
}
