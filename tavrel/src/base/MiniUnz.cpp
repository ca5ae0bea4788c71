#include "tavrel/MiniUnz.h"

#include <unzip.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/CString.h"
#include "platform/CodePage.h"
#include "platform/Crt.h"
#include "platform/Directory.h"
#include "platform/DriveMap.h"
#include "platform/File.h"
#include "platform/Io.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/Time.h"
#include "tavrel/ChainedException.h"
#include "tavrel/CodePageConversion.h"
#include "tavrel/ResourceStrings.h"
#include "TavrelStrings.h"

IMPLEMENT_DYNAMIC(CMiniUnz, CObject)

namespace {

constexpr int kReadBufferSize = 8192;
// Zip programs write names without the UTF-8 flag in the OEM code page.
constexpr int kZipNameCodePage = 437;
constexpr uLong kUtf8NameFlag = 1u << 11;
constexpr uLong kEncryptedFlag = 1u << 0;

void ShowError(UINT id) {
    StockMessageBox(nullptr, id, MB_OK);
}

void ShowError(UINT id, const char* insert) {
    CString text;
    AfxFormatString1(text, id, insert);
    StockMessageBox(nullptr, static_cast<const char*>(text), MB_OK);
}

template <class Char> bool IsSeparator(Char c) {
    return c == '/' || c == '\\';
}

bool IsAsciiLetter(WCHAR c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A name that could reach outside the target folder: absolute, with a drive letter, with
// ".." as a component, or with a zero inside that would cut it short.
bool IsSafeEntryName(const std::u16string& name) {
    if (name.empty())
        return true;
    if (IsSeparator(name[0]) || name.find(u'\0') != std::u16string::npos)
        return false;
    if (IsAsciiLetter(name[0]) && name.size() > 1 && name[1] == ':')
        return false;
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || IsSeparator(name[i])) {
            if (i - start == 2 && name[start] == '.' && name[start + 1] == '.')
                return false;
            start = i + 1;
        }
    }
    return true;
}

// The entry's name, read whole (asked for its length first): UTF-8 when the entry says so,
// otherwise the OEM code page.
int ReadEntryName(unzFile zip, unz_file_info64& info, std::u16string& name) {
    int err = unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (err != UNZ_OK)
        return err;
    std::vector<char> raw(info.size_filename + 1, '\0');
    err = unzGetCurrentFileInfo64(zip, &info, raw.data(), static_cast<uLong>(raw.size()), nullptr,
                                  0, nullptr, 0);
    if (err != UNZ_OK)
        return err;
    StringW wide;
    if (info.size_filename > 0)
        AnsiToUnicode((info.flag & kUtf8NameFlag) ? CP_UTF8 : kZipNameCodePage, wide, raw.data(),
                      static_cast<int>(info.size_filename));
    name.assign(static_cast<const WCHAR*>(wide), static_cast<size_t>(wide.GetLength()));
    return UNZ_OK;
}

std::string ToAnsi(const std::u16string& text) {
    StringA ansi;
    if (!text.empty())
        UnicodeToAnsi(CP_ACP, ansi, text.data(), static_cast<int>(text.size()));
    return std::string(static_cast<const char*>(ansi), static_cast<size_t>(ansi.GetLength()));
}

// Creates a folder and any of its parents that are missing. The path is ANSI text: the
// second byte of a double-byte character is never taken for a separator.
void MakeFolders(std::string path) {
    std::vector<size_t> separators;
    for (size_t i = 0; i < path.size(); ++i) {
        if (IsDBCSLeadByte(static_cast<BYTE>(path[i])))
            ++i;
        else if (IsSeparator(path[i]))
            separators.push_back(i);
    }
    if (!separators.empty() && separators.back() == path.size() - 1) {
        path.pop_back();
        separators.pop_back();
    }
    if (path.empty() || CreateDirectoryA(path.c_str(), nullptr))
        return;
    separators.push_back(path.size());
    for (size_t i : separators) {
        if (i == 0)
            continue;
        const std::string prefix = path.substr(0, i);
        if (!CreateDirectoryA(prefix.c_str(), nullptr) && GetLastError() == ERROR_PATH_NOT_FOUND) {
            ShowError(IDS_UNZIP_CREATE_DIRECTORY_FAILED, prefix.c_str());
            return;
        }
    }
}

// What a memory stream held before an entry, so that a failed entry leaves nothing in it.
struct StreamMark {
    DWORD position;
    std::string tail; // the bytes from the position on, which the entry may overwrite
};

StreamMark MarkStream(const CMemoryStream& stream) {
    const DWORD position = stream.GetCurrentPos();
    const DWORD size = stream.GetSize();
    const char* bytes = static_cast<const char*>(stream.GetMemoryBufferPointer());
    return {position, position < size && bytes ? std::string(bytes + position, size - position)
                                               : std::string()};
}

void RestoreStream(CMemoryStream& stream, const StreamMark& mark) {
    try {
        stream.SeekToPos(mark.position);
        if (!mark.tail.empty())
            stream.Write(mark.tail.data(), static_cast<DWORD>(mark.tail.size()));
        stream.SetEndOfStream();
        stream.SeekToPos(mark.position);
    } catch (CException* e) {
        e->Delete(); // only bytes the stream already held are written back
    }
}

struct Extraction {
    unzFile zip;
    bool toStream;
    CMemoryStream& stream;
    std::string folder;
    bool withoutPath;
    bool overwrite;
    unsigned long limit;
    unsigned long extracted;
};

// Copies the open entry into the stream and, when given, the file.
int CopyEntry(Extraction& x, char* buffer, HANDLE file) {
    for (;;) {
        const int count = unzReadCurrentFile(x.zip, buffer, kReadBufferSize);
        if (count < 0) {
            ShowError(IDS_UNZIP_READ_ENTRY_FAILED);
            return count;
        }
        if (count == 0)
            return UNZ_OK;
        if (static_cast<unsigned long>(count) > x.limit - x.extracted) {
            ShowError(IDS_INFLATE_ERROR,
                      static_cast<const char*>(LoadResourceString(IDS_OUTPUT_LIMIT_PASSED)));
            return UNZ_ERRNO;
        }
        x.extracted += static_cast<unsigned long>(count);
        try {
            x.stream.Write(buffer, static_cast<DWORD>(count));
        } catch (CException* e) {
            StockMessageBox(nullptr, static_cast<const char*>(GetExceptionMsg(e)), MB_OK);
            e->Delete();
            return UNZ_ERRNO;
        }
        if (file) {
            DWORD written = 0;
            if (!WriteFile(file, buffer, static_cast<DWORD>(count), &written, nullptr) ||
                written != static_cast<DWORD>(count)) {
                ShowError(IDS_UNZIP_WRITE_FILE_FAILED);
                return UNZ_ERRNO;
            }
        }
    }
}

// The entry's MS-DOS date, read as local time, as the file's creation and write times.
void SetEntryTimes(HANDLE file, uLong dosDate) {
    FILETIME local{}, utc{};
    if (DosDateTimeToFileTime(static_cast<WORD>(dosDate >> 16), static_cast<WORD>(dosDate),
                              &local) &&
        LocalFileTimeToFileTime(&local, &utc))
        SetFileTime(file, &utc, nullptr, &utc);
}

// A replacement of the file at path (File.h): the entry lands under the name whole when
// committed, and a file already there stays as it was until then.
HANDLE CreateOutputFile(const std::string& path) {
    HANDLE file = CreateReplacementFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

// 0 when the current entry was extracted or skipped at the user's word, otherwise an
// error code. An entry that could not be completely written leaves no file of its own and
// a file it was to replace as it was.
int ExtractCurrentEntry(Extraction& x) {
    unz_file_info64 info{};
    std::u16string wideName;
    int err = ReadEntryName(x.zip, info, wideName);
    if (err != UNZ_OK) {
        ShowError(IDS_UNZIP_FILE_INFO_FAILED);
        return err;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kReadBufferSize]);
    if (!buffer) {
        ShowError(IDS_UNZIP_NO_MEMORY);
        return UNZ_INTERNALERROR;
    }
    const std::string name = ToAnsi(wideName);
    if (!IsSafeEntryName(wideName)) {
        ShowError(IDS_UNZIP_NAME_OUTSIDE_TARGET, name.c_str());
        return UNZ_BADZIPFILE;
    }
    // Traditional and AES encryption both set the flag; the ciphertext is never extracted.
    if (info.flag & kEncryptedFlag) {
        ShowError(IDS_UNZIP_ENTRY_ENCRYPTED, name.c_str());
        return UNZ_PARAMERROR;
    }

    size_t shortStart = 0;
    for (size_t i = 0; i < wideName.size(); ++i)
        if (IsSeparator(wideName[i]))
            shortStart = i + 1;
    const std::string shortName = ToAnsi(wideName.substr(shortStart));
    const std::string writeName = x.withoutPath ? shortName : name;
    const std::string path = x.folder.empty() ? writeName : x.folder + "\\" + writeName;

    if (shortName.empty()) {
        if (!x.withoutPath) {
            ShowError(IDS_UNZIP_CREATING_DIRECTORY, name.c_str());
            MakeFolders(path);
        }
        return UNZ_OK;
    }

    err = unzOpenCurrentFile(x.zip);
    if (err != UNZ_OK) {
        ShowError(IDS_UNZIP_OPEN_ENTRY_FAILED);
        return err;
    }

    const StreamMark mark = MarkStream(x.stream);
    HANDLE file = nullptr;
    if (x.toStream) {
        err = CopyEntry(x, buffer.get(), nullptr);
    } else {
        bool skip = false;
        if (!x.overwrite && _access(path.c_str(), 0) == 0) {
            const CString question =
                scFormatString("The file %s exists. Overwrite ?", path.c_str());
            skip = StockMessageBox(nullptr, static_cast<const char*>(question), MB_YESNO) != IDYES;
        }
        if (!skip) {
            file = CreateOutputFile(path);
            if (!file && shortStart > 0 && !x.withoutPath) {
                MakeFolders(path.substr(0, path.size() - shortName.size()));
                file = CreateOutputFile(path);
            }
            if (!file) {
                ShowError(IDS_UNZIP_OPEN_FILE_FAILED, path.c_str());
                err = UNZ_ERRNO;
            } else {
                err = CopyEntry(x, buffer.get(), file);
            }
        }
    }

    // Closing checks the entry's CRC once it has been read to the end.
    const int closeErr = unzCloseCurrentFile(x.zip);
    if (closeErr != UNZ_OK) {
        ShowError(IDS_UNZIP_CLOSE_ENTRY_FAILED);
        if (err == UNZ_OK)
            err = closeErr;
    }
    if (file) {
        if (err == UNZ_OK) {
            SetEntryTimes(file, info.dosDate);
            if (!CommitReplacementFile(file)) {
                ShowError(IDS_UNZIP_WRITE_FILE_FAILED);
                err = UNZ_ERRNO;
            }
        }
        CloseHandle(file);
    }
    if (err != UNZ_OK)
        RestoreStream(x.stream, mark);
    return err;
}

bool ExtractAll(Extraction& x) {
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(x.zip, &global) != UNZ_OK) {
        ShowError(IDS_UNZIP_GLOBAL_INFO_FAILED);
        return false;
    }
    for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
        if (ExtractCurrentEntry(x) != UNZ_OK)
            return false;
        if (i + 1 < global.number_entry && unzGoToNextFile(x.zip) != UNZ_OK) {
            ShowError(IDS_UNZIP_NEXT_FILE_FAILED);
            return false;
        }
    }
    return true;
}

// The zip reader refuses an archive that holds nothing but its end record; that is a valid
// archive without entries. The record (22 bytes, then its comment) must end the file.
bool IsEmptyArchive(const std::string& localPath) {
    std::FILE* file = std::fopen(localPath.c_str(), "rb");
    if (!file)
        return false;
    constexpr long kRecordSize = 22;
    constexpr long kLongestTail = kRecordSize + 0xFFFF;
    std::vector<unsigned char> tail;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        const long length = size < kLongestTail ? size : kLongestTail;
        if (length >= kRecordSize && std::fseek(file, size - length, SEEK_SET) == 0) {
            tail.resize(static_cast<size_t>(length));
            if (std::fread(tail.data(), 1, tail.size(), file) != tail.size())
                tail.clear();
        }
    }
    std::fclose(file);
    const auto word = [&](size_t at) { return unsigned(tail[at] | tail[at + 1] << 8); };
    for (size_t at = tail.size() >= kRecordSize ? tail.size() - kRecordSize + 1 : 0; at-- > 0;) {
        if (tail[at] != 'P' || tail[at + 1] != 'K' || tail[at + 2] != 5 || tail[at + 3] != 6)
            continue;
        // Disk numbers, entry counts, directory size and offset all zero.
        bool empty = true;
        for (size_t field = 4; field < 20; ++field)
            empty = empty && tail[at + field] == 0;
        return empty && at + kRecordSize + word(at + 20) == tail.size();
    }
    return false;
}

// Finds an entry by name ignoring case, as the zip reader's default comparison did on the
// system's first platform; names are compared as the text they stand for.
bool LocateEntry(unzFile zip, const char* entry) {
    StringW wanted;
    AnsiToUnicode(CP_ACP, wanted, entry, -1);
    for (int err = unzGoToFirstFile(zip); err == UNZ_OK; err = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        std::u16string name;
        if (ReadEntryName(zip, info, name) != UNZ_OK)
            return false;
        if (_wcsicmp(name.c_str(), wanted) == 0)
            return true;
    }
    return false;
}

} // namespace

bool CMiniUnz::unzip(bool toStream, CMemoryStream& stream, const char* archive, const char* entry,
                     const char* folder, int withoutPath, int overwrite, const char*) {
    std::string localPath;
    if (!archive || !MapPathName(archive, localPath))
        return false;
    unzFile zip = unzOpen64(localPath.c_str());
    if (!zip)
        return !entry && IsEmptyArchive(localPath);

    Extraction x{zip,           toStream, stream, std::string(), withoutPath != 0, overwrite != 0,
                 m_outputLimit, 0};
    bool result = false;
    if (!entry) {
        result = ExtractAll(x);
    } else if (LocateEntry(zip, entry)) {
        x.folder = folder ? folder : "";
        result = ExtractCurrentEntry(x) == UNZ_OK;
    }
    unzClose(zip);
    return result;
}
