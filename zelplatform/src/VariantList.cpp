// Variant lists: texts that fill the places of a format. "%1" to "%10" take the
// values in the order appended, "%0" the second text, "%%" is a percent sign; a place
// without a value stays empty, and any other "%" is kept as it is.
#include <atomic>
#include <cstring>
#include <vector>

#include "ZelPlatform.h"

namespace zelplatform {
namespace {

class CVariantList final : public IZELVariantList {
public:
    unsigned AddRef() override { return ++m_references; }
    unsigned Release() override {
        unsigned left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    bool AppendText(const char* text, int length) override {
        if (!text)
            text = "";
        m_values.emplace_back(text, length >= 0 ? static_cast<size_t>(length) : std::strlen(text));
        return true;
    }

    bool Format(zelString* out, const char* format, const char* second) override {
        if (!out)
            return false;
        std::string text;
        for (const char* p = format ? format : ""; *p; ++p) {
            if (*p != '%') {
                text += *p;
                continue;
            }
            if (p[1] == '%') {
                text += '%';
                ++p;
            } else if (p[1] == '1' && p[2] == '0') {
                text += Value(10);
                p += 2;
            } else if (p[1] >= '1' && p[1] <= '9') {
                text += Value(static_cast<size_t>(p[1] - '0'));
                ++p;
            } else if (p[1] == '0') {
                text += second ? second : "";
                ++p;
            } else {
                text += '%';
            }
        }
        return Assign(reinterpret_cast<zelStringData*>(out), text);
    }

private:
    std::string Value(size_t number) const {
        return number <= m_values.size() ? m_values[number - 1] : std::string();
    }

    std::atomic<unsigned> m_references{1};
    std::vector<std::string> m_values;
};

void CreateVariantList(IZELVariantList** out) {
    if (out)
        *out = new CVariantList;
}

} // namespace

void RegisterVariantList(void** table) {
    Put<173>(table, &CreateVariantList);
}

} // namespace zelplatform
