// The free functions that pass their arguments unchanged to one slot of the table.
#include <string>

#include "Binding.h"
#include "ostrel/Component.h"
#include "ostrel/Platform.h"
#include "ostrel/String.h"

using ostrel::Forward;

void* __zel__malloc(unsigned size) {
    return Forward<void*>(6, size);
}
void* __zel__malloc_z(unsigned size) {
    return Forward<void*>(7, size);
}
void* __zel__realloc(void* block, unsigned size) {
    return Forward<void*>(8, block, size);
}
void __zel__free(void* block) {
    Forward<void>(9, block);
}
void* __zel__memdup(const void* block, unsigned size) {
    return Forward<void*>(10, block, size);
}
char* __zel__strdup(const char* text) {
    return Forward<char*>(11, text);
}
char* __zel__strndup(const char* text, unsigned length) {
    return Forward<char*>(12, text, length);
}
void* __zel__malloc_dbg(unsigned size, const char* source, const char* function, int line,
                        const char* note) {
    return Forward<void*>(13, size, source, function, line, note);
}
void* __zel__malloc_z_dbg(unsigned size, const char* source, const char* function, int line,
                          const char* note) {
    return Forward<void*>(14, size, source, function, line, note);
}
void* __zel__realloc_dbg(void* block, unsigned size, const char* source, const char* function,
                         int line) {
    return Forward<void*>(15, block, size, source, function, line);
}
void __zel__free_dbg(void* block, const char* source, const char* function, int line) {
    Forward<void>(16, block, source, function, line);
}
void* __zel__memdup_dbg(const void* block, unsigned size, const char* source, const char* function,
                        int line) {
    return Forward<void*>(17, block, size, source, function, line);
}
char* __zel__strdup_dbg(const char* text, const char* source, const char* function, int line) {
    return Forward<char*>(18, text, source, function, line);
}
char* __zel__strndup_dbg(const char* text, unsigned length, const char* source,
                         const char* function, int line) {
    return Forward<char*>(19, text, length, source, function, line);
}

void zelDebugEnableCode(const char* code) {
    Forward<void>(28, code);
}
bool zelDebugAttachFile(const char* path) {
    return Forward<bool>(32, path);
}

void zelAssertFailed(const char* expression, const char* function, const char* file, int line) {
    if (ostrel::BoundTable()) {
        Forward<void>(33, expression, function, file, line);
        return;
    }
    // Reporting must not depend on the platform it reports about.
    std::string message = "ostrel: assertion failed: ";
    message += expression ? expression : "";
    message += " (";
    message += file ? file : "";
    // Appended piece by piece: GCC 12 at -O3 takes "literal" + std::string for an
    // overlapping copy and warns (-Wrestrict) where none can happen.
    message += ":";
    message += std::to_string(line);
    message += "); no Zel Platform is bound";
    ostrel::Report(message.c_str());
}

void zelClearLastError() {
    Forward<void>(106);
}
void zelGetLastError(IZELErrorMessage** out) {
    Forward<void>(107, out);
}
void create_IZELErrorMessage(IZELErrorMessage** out) {
    Forward<void>(109, out);
}
void create_IZELErrorBuilder(IZELErrorBuilder** out) {
    Forward<void>(110, out);
}

bool zelOpenSystemConfigFile(const char* name, IZELConfigNode** out) {
    return Forward<bool>(115, name, out);
}
bool zelCreateSystemConfigFile(const char* name, IZELConfigNode** out) {
    return Forward<bool>(116, name, out);
}
bool zelOpenUserConfigFile(const char* name, IZELConfigNode** out) {
    return Forward<bool>(118, name, out);
}
bool zelCreateUserConfigFile(const char* name, IZELConfigNode** out) {
    return Forward<bool>(119, name, out);
}
bool zelOpenConfigFileAbsolute(const char* path, IZELConfigNode** out) {
    return Forward<bool>(121, path, out);
}
bool zelCreateConfigFileAbsolute(const char* path, IZELConfigNode** out) {
    return Forward<bool>(122, path, out);
}
void zelCreateConfigPack(IZELConfigPack** out) {
    Forward<void>(125, out);
}

bool zelCreateComponent(const char* name, IZELInterface** out) {
    return Forward<bool>(128, name, out);
}
bool zelCreateComponent(const char* name, const char* iface, void** out) {
    return Forward<bool>(129, name, iface, out);
}
void create_IZELVariantList(IZELVariantList** out) {
    Forward<void>(173, out);
}
void create_IZELAttributeSet(IZELAttributeSet** out) {
    Forward<void>(175, out);
}
void create_IZELMapStringToVoid(IZELMapStringToVoid** out) {
    Forward<void>(181, out);
}
void create_IZELMapStringToU32(IZELMapStringToU32** out) {
    Forward<void>(183, out);
}
void create_IZELReadWriteLock(IZELReadWriteLock** out) {
    Forward<void>(263, out);
}

bool zelFileExists(const char* path) {
    return Forward<bool>(213, path);
}
void zelCreateMemoryDataSink(bool flag, IZELMemoryDataSink** out) {
    Forward<void>(247, 1024u, 1024u, flag, out);
}
int zelCompareVersions(const char* first, const char* second) {
    return Forward<int>(250, first, second);
}
std::uint64_t zelGetSystemTime() {
    return Forward<std::uint64_t>(279);
}
bool zelParseServiceDescriptor(const char* descriptor, zelServiceAddress& out) {
    return Forward<bool>(347, descriptor, &out);
}
bool zelOpenStreamingSource(const char* name, IZELStreamingSource** out) {
    return Forward<bool>(374, name, out);
}
bool zelCreateStreamingTarget(const char* name, bool flag, IZELStreamingTarget** out) {
    return Forward<bool>(375, name, flag, out);
}
void zelCreateMemoryDataSource(const void* data, unsigned size, bool copy, IZELDataSource** out) {
    Forward<void>(443, data, size, copy, out);
}

void zelGetHostDNSName(zelString& out) {
    Forward<void>(37, &out);
}
bool zelGetGlobalSlot(const char* name, zelDataBlock& out) {
    return Forward<bool>(292, name, &out);
}
bool zelGetGlobalSlot(const char* name, zelString& out) {
    return Forward<bool>(293, name, &out);
}
bool zelGetFolderContents(const char* folder, const char* pattern, unsigned flags,
                          zelStringArray& out) {
    return Forward<bool>(402, folder, pattern, flags, &out);
}
