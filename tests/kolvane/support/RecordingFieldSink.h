#pragma once

// A field write sink that records every write in order, as the field id and the value
// in text (an integer in decimal), and answers each with the value the test chooses.

#include <string>
#include <utility>
#include <vector>

#include "kolvane/FieldWriteSink.h"

class RecordingFieldSink : public CFieldWriteSink {
public:
    struct Write {
        int id;
        std::u16string value;
        bool operator==(const Write&) const = default;
    };

    int SetValue(int id, const GUID&) override { return Record(id, u"<guid>"); }
    int SetValue(int id, const void*, DWORD count) override {
        return Record(id, u"<blob " + Number(static_cast<int>(count)) + u">");
    }
    int SetValue(int id, const CTimecode&) override { return Record(id, u"<timecode>"); }
    int SetValue(int id, const WCHAR* value) override {
        return Record(id, value != nullptr ? std::u16string(value) : std::u16string());
    }
    int SetValue(int id, int value) override { return Record(id, Number(value)); }
    int DeleteValue(int id) override { return Record(id, u"<deleted>"); }

    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (const Write& w : writes)
            ids.push_back(w.id);
        return ids;
    }
    // The value last written to the field; empty when none was.
    std::u16string Value(int id) const {
        std::u16string value;
        for (const Write& w : writes) {
            if (w.id == id)
                value = w.value;
        }
        return value;
    }

    std::vector<Write> writes;
    // What every write answers; a field id listed in changedOnly answers 1, all others 0,
    // when that list is not empty.
    int answer = 1;
    std::vector<int> changedOnly;

private:
    static std::u16string Number(int value) {
        const std::string text = std::to_string(value);
        return std::u16string(text.begin(), text.end());
    }
    int Record(int id, std::u16string value) {
        writes.push_back({id, std::move(value)});
        if (!changedOnly.empty()) {
            for (int changed : changedOnly) {
                if (changed == id)
                    return 1;
            }
            return 0;
        }
        return answer;
    }
};
