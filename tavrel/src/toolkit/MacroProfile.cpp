// The macro toolbar's button profile: one reader and one writer of its values.

#include "MacroProfile.h"

#include "tavrel/Dib.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/PropertyStore.h"

namespace {

// The memory stream a bitmap record is written into grows in these steps.
constexpr int kStreamStep = 8192;

// The prefix brings its own trailing space, so "Name " with index 3 gives "Name 3". Read and Write
// both build their names here, which keeps them in step.
CString Key(const char* prefix, int index) {
    CString key;
    key.Format("%s%d", prefix, index);
    return key;
}

} // namespace

int macroprofile::Count(const CPropertyStore& profile) {
    // Whole division: 10 values make two buttons, and 12 still make two, so an incomplete last set
    // is not counted.
    return profile.GetPropertyStoreValueCount() / 5;
}

macroprofile::Button macroprofile::Read(const CPropertyStore& profile, int index) {
    Button button;
    profile.GetValue(Key("Name ", index), button.name);
    profile.GetValue(Key("Cmd ", index), button.command);
    profile.GetValue(Key("Has Bmp ", index), button.hasBitmap);
    // With a zero or missing flag the "Bmp i" value is not looked up at all, and the byte array
    // stays empty.
    if (button.hasBitmap != 0)
        profile.GetValue(Key("Bmp ", index), button.bitmap);
    profile.GetValue(Key("Desc ", index), button.description);
    return button;
}

std::unique_ptr<CDib> macroprofile::ReadBitmap(const CByteArray& bytes) {
    static const BYTE kNothing = 0;
    // For an empty array the stream gets the address of a static byte with a length of 0, so the
    // pointer it holds is never null.
    CMemoryStream stream(bytes.GetSize() ? bytes.GetData() : &kNothing,
                         static_cast<int>(bytes.GetSize()));
    auto bitmap = std::make_unique<CDib>();
    bitmap->ReadStream(stream);
    return bitmap;
}

void macroprofile::Write(CPropertyStore& profile, int index, const CString& name,
                         const CString& command, const CDib* bitmap, const CString& description) {
    profile.SetValue(Key("Name ", index), static_cast<const char*>(name));
    profile.SetValue(Key("Cmd ", index), static_cast<const char*>(command));
    profile.SetValue(Key("Has Bmp ", index), bitmap ? 1 : 0);
    if (bitmap) {
        CMemoryStream stream(kStreamStep, kStreamStep);
        bitmap->WriteStream(stream);
        profile.SetBinaryValue(Key("Bmp ", index), stream.GetMemoryBufferPointer(),
                               stream.GetSize());
    } else {
        // The value is written even when there is no bitmap, because Count relies on five values
        // for each button.
        profile.SetBinaryValue(Key("Bmp ", index), nullptr, 0);
    }
    profile.SetValue(Key("Desc ", index), static_cast<const char*>(description));
}
