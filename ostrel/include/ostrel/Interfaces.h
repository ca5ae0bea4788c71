#pragma once

// Interfaces that the Zel Platform hands out. Each operation is one entry of the
// object's table of operations, called with the object first; the position of every
// operation in its table is fixed, so the operations this system does not use keep
// their places as Reserved entries, which fail.

#include <cstdint>
#include <cstdio>

class zelString;

// An error class of the platform; 0 is no error.
using zelErrorClass = std::int32_t;

// Interfaces and records that the system only passes through.
class IZELErrorBuilder;
class IZELConfigPack;
class IZELInterface;
class IZELAttributeSet;
class IZELMapStringToVoid;
class IZELMapStringToU32;
class IZELReadWriteLock;
class IZELStreamingSource;
class IZELStreamingTarget;
struct zelServiceAddress;

// A node of named values and child nodes in a configuration file. Names are 8-bit
// text. A getter returns false when the value is missing or cannot be read as asked,
// and leaves its output alone.
class IZELConfigNode {
public:
    virtual unsigned AddRef() = 0;  // 0
    virtual unsigned Release() = 0; // 1
    virtual bool Reserved2() { return false; }
    virtual bool Reserved3() { return false; }
    virtual bool Reserved4() { return false; }
    virtual bool OpenChild(const char* name, IZELConfigNode** out) = 0; // 5
    virtual bool Reserved6() { return false; }
    virtual bool CreateChild(const char* name, IZELConfigNode** out) = 0; // 7
    virtual bool Reserved8() { return false; }
    virtual bool Reserved9() { return false; }
    virtual bool Reserved10() { return false; }
    virtual bool Reserved11() { return false; }
    virtual bool Reserved12() { return false; }
    virtual bool Reserved13() { return false; }
    virtual void Clear() = 0; // 14
    virtual bool Reserved15() { return false; }
    virtual bool GetString(const char* name, zelString* out) = 0; // 16
    virtual bool Reserved17() { return false; }
    virtual bool Reserved18() { return false; }
    virtual bool GetInt32(const char* name, std::int32_t* out) = 0; // 19
    virtual bool Reserved20() { return false; }
    virtual bool Reserved21() { return false; }
    virtual bool Reserved22() { return false; }
    virtual bool GetUInt32(const char* name, std::uint32_t* out) = 0; // 23
    virtual bool Reserved24() { return false; }
    virtual bool Reserved25() { return false; }
    virtual bool Reserved26() { return false; }
    virtual bool Reserved27() { return false; }
    virtual bool Reserved28() { return false; }
    virtual bool GetBool(const char* name, bool* out) = 0; // 29
    virtual bool Reserved30() { return false; }
    virtual bool SetString(const char* name, const char* text) = 0;    // 31
    virtual bool SetInt64(const char* name, std::int64_t value) = 0;   // 32
    virtual bool SetUInt64(const char* name, std::uint64_t value) = 0; // 33
    virtual bool Reserved34() { return false; }
    virtual bool Reserved35() { return false; }
    virtual bool Reserved36() { return false; }
    virtual bool Reserved37() { return false; }
    virtual bool SetBool(const char* name, bool value) = 0; // 38

protected:
    ~IZELConfigNode() = default;
};

// Typed values written in order. Each operation returns false when the value could not
// be taken.
class IZELDataSink {
public:
    virtual unsigned AddRef() = 0;  // 0
    virtual unsigned Release() = 0; // 1
    virtual bool Reserved2() { return false; }
    virtual bool Reserved3() { return false; }
    virtual bool WriteUInt8(std::uint8_t value) = 0; // 4
    virtual bool Reserved5() { return false; }
    virtual bool WriteUInt16(std::uint16_t value) = 0; // 6
    virtual bool WriteInt32(std::int32_t value) = 0;   // 7
    virtual bool WriteUInt32(std::uint32_t value) = 0; // 8
    virtual bool Reserved9() { return false; }
    virtual bool WriteUInt64(std::uint64_t value) = 0; // 10
    virtual bool Reserved11() { return false; }
    virtual bool Reserved12() { return false; }
    virtual bool Reserved13() { return false; }
    virtual bool Reserved14() { return false; }
    virtual bool Reserved15() { return false; }
    virtual bool WriteTypeTag(const char* tag, unsigned version) = 0; // 16

protected:
    ~IZELDataSink() = default;
};

// A sink that keeps what is written in memory.
class IZELMemoryDataSink : public IZELDataSink {
public:
    virtual const void* GetData() = 0; // 17: the bytes written so far
    virtual unsigned GetSize() = 0;    // 18

protected:
    ~IZELMemoryDataSink() = default;
};

// Typed values read in order. Each operation returns false when no such value is left.
class IZELDataSource {
public:
    virtual unsigned AddRef() = 0;  // 0
    virtual unsigned Release() = 0; // 1
    virtual bool Reserved2() { return false; }
    virtual bool Reserved3() { return false; }
    virtual bool ReadUInt8(std::uint8_t* value) = 0; // 4
    virtual bool Reserved5() { return false; }
    virtual bool ReadUInt16(std::uint16_t* value) = 0; // 6
    virtual bool ReadInt32(std::int32_t* value) = 0;   // 7
    virtual bool ReadUInt32(std::uint32_t* value) = 0; // 8
    virtual bool Reserved9() { return false; }
    virtual bool ReadUInt64(std::uint64_t* value) = 0; // 10
    virtual bool Reserved11() { return false; }
    virtual bool Reserved12() { return false; }
    virtual bool Reserved13() { return false; }
    virtual bool Reserved14() { return false; }
    virtual bool Reserved15() { return false; }
    // Reads a type tag; returns its version when the tag matches and the version lies
    // in the range given, otherwise 0.
    virtual std::uint16_t ReadTypeTag(const char* tag, unsigned minVersion,
                                      unsigned maxVersion) = 0; // 16

protected:
    ~IZELDataSource() = default;
};

// A platform error: its class, whether it holds an error at all, and its text.
class IZELErrorMessage {
public:
    virtual unsigned AddRef() = 0;  // 0
    virtual unsigned Release() = 0; // 1
    virtual bool Reserved2() { return false; }
    virtual zelErrorClass GetErrorClass() = 0; // 3
    virtual bool IsError() = 0;                // 4
    virtual void GetText(zelString* out) = 0;  // 5
    virtual bool Reserved6() { return false; }
    virtual void MakeCurrent() = 0; // 7: the thread's current error again
    virtual bool Reserved8() { return false; }
    virtual void Put(FILE* stream, bool newline) = 0; // 9

protected:
    ~IZELErrorMessage() = default;
};

// A list of values that formats texts: "%1" to "%10" stand for the values appended,
// "%0" for the second text of Format, "%%" for a percent sign.
class IZELVariantList {
public:
    virtual unsigned AddRef() = 0;  // 0
    virtual unsigned Release() = 0; // 1
    virtual bool Reserved2() { return false; }
    virtual bool Reserved3() { return false; }
    virtual bool Reserved4() { return false; }
    virtual bool Format(zelString* out, const char* format, const char* second) = 0; // 5
    virtual bool Reserved6() { return false; }
    virtual bool Reserved7() { return false; }
    virtual bool Reserved8() { return false; }
    virtual bool Reserved9() { return false; }
    virtual bool Reserved10() { return false; }
    virtual bool AppendText(const char* text, int length) = 0; // 11

protected:
    ~IZELVariantList() = default;
};
