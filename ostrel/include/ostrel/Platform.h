#pragma once

// Binding, start and end of the Zel Platform, and the free functions that reach it.
// The host binds the platform with OstrelLoadLibrary and starts it with zelInitProcess
// before any zel object is used, and calls zelCleanup at the end.
//
// A call that needs the platform while none is bound does not reach it: Ostrel reports
// the call itself (through the report handler below) and returns false, 0 or null,
// with any interface output set to null.

#include <cstdint>
#include <cstdio>

#include "ostrel/Export.h"
#include "ostrel/Interfaces.h"

class zelString;
class zelStringArray;
class zelDataBlock;

// Loads the platform library at `path` (UTF-8) and binds its table of entry points.
// False, with the earlier binding kept, when the library cannot be loaded or has no
// "glue_binding_point".
OSTREL_API bool OstrelLoadLibrary(const char* path);
OSTREL_API bool OstrelLoadLibrary(const unsigned short* path);

// Ostrel's own reports go to this handler, by default to standard error. Returns the
// handler it replaces; null restores the default.
using OstrelReportHandler = void (*)(const char* message);
OSTREL_API OstrelReportHandler OstrelSetReportHandler(OstrelReportHandler handler);

// Starts the platform for the process with the command line's arguments after the
// program's name; returns the platform's answer.
OSTREL_API bool zelInitProcess(const char* name);
// Ends the platform for the process when one is bound.
OSTREL_API void zelCleanup();

// Memory of the platform.
OSTREL_API void* __zel__malloc(unsigned size);
OSTREL_API void* __zel__malloc_z(unsigned size);
OSTREL_API void* __zel__realloc(void* block, unsigned size);
OSTREL_API void __zel__free(void* block);
OSTREL_API void* __zel__memdup(const void* block, unsigned size);
OSTREL_API char* __zel__strdup(const char* text);
OSTREL_API char* __zel__strndup(const char* text, unsigned length);
OSTREL_API void* __zel__malloc_dbg(unsigned size, const char* source, const char* function,
                                   int line, const char* note);
OSTREL_API void* __zel__malloc_z_dbg(unsigned size, const char* source, const char* function,
                                     int line, const char* note);
OSTREL_API void* __zel__realloc_dbg(void* block, unsigned size, const char* source,
                                    const char* function, int line);
OSTREL_API void __zel__free_dbg(void* block, const char* source, const char* function, int line);
OSTREL_API void* __zel__memdup_dbg(const void* block, unsigned size, const char* source,
                                   const char* function, int line);
OSTREL_API char* __zel__strdup_dbg(const char* text, const char* source, const char* function,
                                   int line);
OSTREL_API char* __zel__strndup_dbg(const char* text, unsigned length, const char* source,
                                    const char* function, int line);

// Debugging and assertions. After zelAssertFailed returns, the caller goes on.
OSTREL_API void zelDebugEnableCode(const char* code);
OSTREL_API bool zelDebugAttachFile(const char* path);
OSTREL_API void zelAssertFailed(const char* expression, const char* function, const char* file,
                                int line);

// The current platform error.
OSTREL_API void zelClearLastError();
OSTREL_API void zelGetLastError(IZELErrorMessage** out);
// Copies the current error's text into `text` and returns its class; leaves no
// reference behind.
OSTREL_API zelErrorClass zelGetLastError(zelString& text);
OSTREL_API void create_IZELErrorMessage(IZELErrorMessage** out);
OSTREL_API void create_IZELErrorBuilder(IZELErrorBuilder** out);

// Configuration files: `out` receives the root node, which the caller releases.
OSTREL_API bool zelOpenSystemConfigFile(const char* name, IZELConfigNode** out);
OSTREL_API bool zelCreateSystemConfigFile(const char* name, IZELConfigNode** out);
OSTREL_API bool zelOpenUserConfigFile(const char* name, IZELConfigNode** out);
OSTREL_API bool zelCreateUserConfigFile(const char* name, IZELConfigNode** out);
OSTREL_API bool zelOpenConfigFileAbsolute(const char* path, IZELConfigNode** out);
OSTREL_API bool zelCreateConfigFileAbsolute(const char* path, IZELConfigNode** out);
OSTREL_API void zelCreateConfigPack(IZELConfigPack** out);

// Components and auxiliary objects.
OSTREL_API bool zelCreateComponent(const char* name, IZELInterface** out);
OSTREL_API bool zelCreateComponent(const char* name, const char* iface, void** out);
OSTREL_API void create_IZELVariantList(IZELVariantList** out);
OSTREL_API void create_IZELAttributeSet(IZELAttributeSet** out);
OSTREL_API void create_IZELMapStringToVoid(IZELMapStringToVoid** out);
OSTREL_API void create_IZELMapStringToU32(IZELMapStringToU32** out);
OSTREL_API void create_IZELReadWriteLock(IZELReadWriteLock** out);

// Further services.
OSTREL_API bool zelFileExists(const char* path);
OSTREL_API void zelCreateMemoryDataSink(bool flag, IZELMemoryDataSink** out);
OSTREL_API int zelCompareVersions(const char* first, const char* second);
OSTREL_API std::uint64_t zelGetSystemTime();
OSTREL_API bool zelParseServiceDescriptor(const char* descriptor, zelServiceAddress& out);
OSTREL_API bool zelOpenStreamingSource(const char* name, IZELStreamingSource** out);
OSTREL_API bool zelCreateStreamingTarget(const char* name, bool flag, IZELStreamingTarget** out);
OSTREL_API void zelCreateMemoryDataSource(const void* data, unsigned size, bool copy,
                                          IZELDataSource** out);

// Services that return text or bytes.
OSTREL_API void zelGetHostDNSName(zelString& out);
OSTREL_API bool zelGetGlobalSlot(const char* name, zelDataBlock& out);
OSTREL_API bool zelGetGlobalSlot(const char* name, zelString& out);
OSTREL_API bool zelGetFolderContents(const char* folder, const char* pattern, unsigned flags,
                                     zelStringArray& out);

// Keeps the current error for the life of the object and makes it current again at
// the end, or clears whatever error arose meanwhile when there was none.
class OSTREL_API zelSaveErrorInfo {
public:
    zelSaveErrorInfo();
    ~zelSaveErrorInfo();
    zelSaveErrorInfo(const zelSaveErrorInfo&) = delete;
    zelSaveErrorInfo& operator=(const zelSaveErrorInfo&) = delete;

    bool IsError() const;
    zelErrorClass GetErrorClass() const;
    // The kept message with a reference added for the caller.
    void GetMessage(IZELErrorMessage** out) const;
    void GetMessage(zelString& out) const;
    void Put(FILE* stream, bool newline) const;
    IZELErrorMessage* MessagePtr() const { return m_message; }

private:
    bool Check() const;

    IZELErrorMessage* m_message;
};
