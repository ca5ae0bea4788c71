// The free functions that pass their arguments unchanged to one slot of the table.
#include <string>

#include "Binding.h"
#include "ostrel/Component.h"
#include "ostrel/Platform.h"
#include "ostrel/String.h"

using ostrel::Forward;

// The slot number ties each of these functions to its service, and neither arguments nor results
// are checked here. Slots 6 and 7 take the same argument, so mixing them up would still compile
// and reach the wrong service.
void* __zel__malloc(unsigned size) {
    return Forward<6>(size);
}
void* __zel__malloc_z(unsigned size) {
    // zelFastMutex takes its section from here and reads a null result as "no memory".
    return Forward<7>(size);
}
void* __zel__realloc(void* block, unsigned size) {
    return Forward<8>(block, size);
}
void __zel__free(void* block) {
    // zelFastMutex returns its block from __zel__malloc_z here; a block has to go back to the
    // allocator it came from.
    Forward<9>(block);
}
void* __zel__memdup(const void* block, unsigned size) {
    return Forward<10>(block, size);
}
char* __zel__strdup(const char* text) {
    return Forward<11>(text);
}
char* __zel__strndup(const char* text, unsigned length) {
    return Forward<12>(text, length);
}
// The _dbg forms carry source, function and line along and have slots of their own, 13 to 19, in
// the same order as the plain forms in 6 to 12. The distance is 7 throughout: __zel__malloc uses
// slot 6 and this one 13, __zel__free uses 9 and its _dbg form 16.
void* __zel__malloc_dbg(unsigned size, const char* source, const char* function, int line,
                        const char* note) {
    return Forward<13>(size, source, function, line, note);
}
void* __zel__malloc_z_dbg(unsigned size, const char* source, const char* function, int line,
                          const char* note) {
    return Forward<14>(size, source, function, line, note);
}
void* __zel__realloc_dbg(void* block, unsigned size, const char* source, const char* function,
                         int line) {
    return Forward<15>(block, size, source, function, line);
}
void __zel__free_dbg(void* block, const char* source, const char* function, int line) {
    Forward<16>(block, source, function, line);
}
void* __zel__memdup_dbg(const void* block, unsigned size, const char* source, const char* function,
                        int line) {
    return Forward<17>(block, size, source, function, line);
}
char* __zel__strdup_dbg(const char* text, const char* source, const char* function, int line) {
    return Forward<18>(text, source, function, line);
}
char* __zel__strndup_dbg(const char* text, unsigned length, const char* source,
                         const char* function, int line) {
    return Forward<19>(text, length, source, function, line);
}

void zelDebugEnableCode(const char* code) {
    Forward<28>(code);
}
bool zelDebugAttachFile(const char* path) {
    return Forward<32>(path);
}

void zelAssertFailed(const char* expression, const char* function, const char* file, int line) {
    // With a table bound, slot 33 takes the whole report, including the function name. The text
    // built below leaves that name out.
    if (ostrel::BoundTable()) {
        Forward<33>(expression, function, file, line);
        return;
    }
    // Reporting must not depend on the platform it reports about.
    std::string message = "ostrel: assertion failed: ";
    // Adding a null char pointer to a std::string is undefined, so a null expression or file
    // becomes an empty text.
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
    Forward<106>();
}
void zelGetLastError(IZELErrorMessage** out) {
    // There is no result to show failure, so callers set their pointer to null first and test it
    // afterwards. They also release the message, as zelGetLastError(zelString&) does.
    Forward<107>(out);
}
void create_IZELErrorMessage(IZELErrorMessage** out) {
    Forward<109>(out);
}
void create_IZELErrorBuilder(IZELErrorBuilder** out) {
    Forward<110>(out);
}

bool zelOpenSystemConfigFile(const char* name, IZELConfigNode** out) {
    // The open and create functions differ only in their slot, and create sits one above open: 115
    // and 116 for system files, 118 and 119 for user files, 121 and 122 for absolute paths.
    return Forward<115>(name, out);
}
bool zelCreateSystemConfigFile(const char* name, IZELConfigNode** out) {
    return Forward<116>(name, out);
}
bool zelOpenUserConfigFile(const char* name, IZELConfigNode** out) {
    return Forward<118>(name, out);
}
bool zelCreateUserConfigFile(const char* name, IZELConfigNode** out) {
    return Forward<119>(name, out);
}
bool zelOpenConfigFileAbsolute(const char* path, IZELConfigNode** out) {
    return Forward<121>(path, out);
}
bool zelCreateConfigFileAbsolute(const char* path, IZELConfigNode** out) {
    return Forward<122>(path, out);
}
void zelCreateConfigPack(IZELConfigPack** out) {
    Forward<125>(out);
}

bool zelCreateComponent(const char* name, IZELInterface** out) {
    return Forward<128>(name, out);
}
bool zelCreateComponent(const char* name, const char* iface, void** out) {
    // With the interface chosen by name, out is untyped. The compiler can't check that the
    // caller's pointer matches iface.
    return Forward<129>(name, iface, out);
}
void create_IZELVariantList(IZELVariantList** out) {
    // FormatTexts starts with a null pointer and tests it after this call. The other create_
    // functions here return nothing either and need the same care.
    Forward<173>(out);
}
void create_IZELAttributeSet(IZELAttributeSet** out) {
    Forward<175>(out);
}
void create_IZELMapStringToVoid(IZELMapStringToVoid** out) {
    Forward<181>(out);
}
void create_IZELMapStringToU32(IZELMapStringToU32** out) {
    Forward<183>(out);
}
void create_IZELReadWriteLock(IZELReadWriteLock** out) {
    Forward<263>(out);
}

bool zelFileExists(const char* path) {
    return Forward<213>(path);
}
void zelCreateMemoryDataSink(bool flag, IZELMemoryDataSink** out) {
    // The two leading values are fixed at 1024 for every sink made here; the caller chooses only
    // the flag.
    Forward<247>(1024u, 1024u, flag, out);
}
int zelCompareVersions(const char* first, const char* second) {
    return Forward<250>(first, second);
}
std::uint64_t zelGetSystemTime() {
    return Forward<279>();
}
bool zelParseServiceDescriptor(const char* descriptor, zelServiceAddress& out) {
    // The reference is handed on as a pointer, while the strings, blocks and arrays further down
    // go through ostrel::Words::Of.
    return Forward<347>(descriptor, &out);
}
bool zelOpenStreamingSource(const char* name, IZELStreamingSource** out) {
    return Forward<374>(name, out);
}
bool zelCreateStreamingTarget(const char* name, bool flag, IZELStreamingTarget** out) {
    return Forward<375>(name, flag, out);
}
void zelCreateMemoryDataSource(const void* data, unsigned size, bool copy, IZELDataSource** out) {
    Forward<443>(data, size, copy, out);
}

void zelGetHostDNSName(zelString& out) {
    Forward<37>(ostrel::Words::Of(out));
}
bool zelGetGlobalSlot(const char* name, zelDataBlock& out) {
    // The type of out picks the overload and with it the slot: 292 for a zelDataBlock, 293 for a
    // zelString.
    return Forward<292>(name, ostrel::Words::Of(out));
}
bool zelGetGlobalSlot(const char* name, zelString& out) {
    return Forward<293>(name, ostrel::Words::Of(out));
}
bool zelGetFolderContents(const char* folder, const char* pattern, unsigned flags,
                          zelStringArray& out) {
    return Forward<402>(folder, pattern, flags, ostrel::Words::Of(out));
}
