/*
 * Creates COM objects by class id and checks what comes back. A test object counts its own
 * references, so that the count shows what each call took. One test goes from an unknown class
 * through registration to a null factory, which takes the class out again.
 */
#include "platform/Com.h"

#include <gtest/gtest.h>

#include "platform/HostSettings.h"

namespace {

constexpr CLSID kClass = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

// An object that counts its references and answers only IUnknown.
class Counted final : public IUnknown {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        *object = iid == IID_IUnknown ? this : nullptr;
        if (*object == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references; }
    // Reaching zero frees nothing, because the object lives on the test's stack.
    ULONG Release() override { return --references; }
    ULONG references = 0;
};

TEST(ComTest, CreatesOnlyRegisteredClassesThroughTheirFactories) {
    Counted object;
    // Starts non-null, so the null check after the failed call proves that the call cleared it.
    void* out = &object;
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IID_IUnknown, &out),
              static_cast<HRESULT>(0x80040154u));
    EXPECT_EQ(out, nullptr);

    RegisterComClass(kClass, [&object](REFIID iid, void** result) {
        return object.QueryInterface(iid, result);
    });
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, &object);
    EXPECT_EQ(object.references, 1u);
    // The factory's refusal, aggregation and a missing output are all failures with no
    // object.
    constexpr IID kOther = {1, 2, 3, {4}};
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, kOther, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CoCreateInstance(kClass, &object, CLSCTX_ALL, IID_IUnknown, &out),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);
    // Still the one reference of the successful call: the failed ones took none.
    EXPECT_EQ(object.references, 1u);

    RegisterComClass(kClass, nullptr);
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IID_IUnknown, &out),
              REGDB_E_CLASSNOTREG);
}

} // namespace
