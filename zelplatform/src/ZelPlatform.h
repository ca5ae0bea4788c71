#pragma once

// Inner working of the stand-in platform shared by its parts: the data of strings,
// string arrays and vectors, the current error, the settings, and the table.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "ostrel/Interfaces.h"
#include "ostrel/Layout.h"
#include "ostrel/Slots.h"

namespace zelplatform {

// Error classes of this platform.
enum : zelErrorClass {
    kErrorNone = 0,
    kErrorGeneral = 1,
    kErrorNotFound = 2,
    kErrorBadData = 3,
    kErrorIo = 4,
    kErrorNoMemory = 5,
    kErrorBadArgument = 6,
};

// Makes a new error the calling thread's current one.
void RaiseError(zelErrorClass errorClass, const std::string& text);
void ClearError();

// Settings, read from the environment at each use so a test can point them elsewhere:
// ZEL_SYSTEM_CONFIG_DIR (default /etc/zel), ZEL_USER_CONFIG_DIR (default
// $XDG_CONFIG_HOME/zel, else $HOME/.config/zel), ZEL_STRING_TABLE_DIR (default
// /usr/share/zel/strings), ZEL_STORAGE_LIMIT (bytes one vector may hold, default
// 256 MiB).
std::string SystemConfigDir();
std::string UserConfigDir();
std::string StringTableDir();
std::uint64_t StorageLimit();

// Strings. The platform word holds the size of the buffer when the platform owns it;
// 0 means the text is someone else's (an empty static text) and is never written.
std::string_view View(const zelStringData* s);
bool Assign(zelStringData* s, std::string_view text);
void InitString(zelStringData* s, int reserve);
void FreeString(zelStringData* s);
void AppendUtf8(std::string& out, char32_t code);

// String arrays.
void EmptyArray(zelStringArrayData* a);
bool AppendItem(zelStringArrayData* a, std::string_view text);

// Vectors. Growth beyond the storage limit is refused (null) and leaves the vector as
// it was; new elements are zero.
void* VectorInsert(zelVectorData* v, std::uint32_t index, std::uint32_t count);
void VectorEmpty(zelVectorData* v);

// Fills the table's entries of each part.
void RegisterMemory(void** table);
void RegisterDebug(void** table);
void RegisterErrors(void** table);
void RegisterStrings(void** table);
void RegisterStringArrays(void** table);
void RegisterVectors(void** table);
void RegisterConfig(void** table);
void RegisterDataStreams(void** table);
void RegisterVariantList(void** table);
void RegisterProcess(void** table);

// Puts `function` in entry N, which must be of the type the entry is called as.
template <int N, class F> void Put(void** table, F* function) {
    static_assert(std::is_same_v<F, typename zelSlot<N>::Type>,
                  "the entry's function differs from the slot's type");
    table[N] = reinterpret_cast<void*>(function);
}

} // namespace zelplatform
