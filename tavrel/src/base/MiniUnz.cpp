#include "tavrel/MiniUnz.h"

#include <unzip.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/CString.h"
#include "platform/Directory.h"
#include "platform/DriveMap.h"
#include "platform/File.h"
#include "platform/Io.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/Time.h"
#include "tavrel/ChainedException.h"
#include "tavrel/ResourceStrings.h"
#include "TavrelStrings.h"

IMPLEMENT_DYNAMIC(CMiniUnz, CObject)

namespace {

constexpr int kReadBufferSize = 8192;
// The entry name as the zip reader gives it, cut at this many bytes.
constexpr uLong kNameBufferSize = 256;

void ShowError(UINT id) {
    StockMessageBox(nullptr, id, MB_OK);
}

void ShowError(UINT id, const char* insert) {
    CString text;
    AfxFormatString1(text, id, insert);
    StockMessageBox(nullptr, static_cast<const char*>(text), MB_OK);
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// A name that could reach outside the target folder: absolute, with a drive letter, or
// with ".." as a component.
bool IsSafeEntryName(const char* name) {
    if (IsSeparator(name[0]))
        return false;
    if (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        return false;
    const char* start = name;
    for (const char* p = name;; ++p) {
        if (*p == 0 || IsSeparator(*p)) {
            if (p - start == 2 && start[0] == '.' && start[1] == '.')
                return false;
            if (*p == 0)
                return true;
            start = p + 1;
        }
    }
}

// Creates a folder and any of its parents that are missing.
void MakeFolders(std::string path) {
    if (!path.empty() && IsSeparator(path.back()))
        path.pop_back();
    if (path.empty() || CreateDirectoryA(path.c_str(), nullptr))
        return;
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && !IsSeparator(path[i]))
            continue;
        const std::string prefix = path.substr(0, i);
        if (!CreateDirectoryA(prefix.c_str(), nullptr) && GetLastError() == ERROR_PATH_NOT_FOUND) {
            ShowError(IDS_UNZIP_CREATE_DIRECTORY_FAILED, prefix.c_str());
            return;
        }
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

HANDLE CreateOutputFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

// 0 when the current entry was extracted or skipped at the user's word, otherwise an
// error code. A file the entry could not be completely written to is removed.
int ExtractCurrentEntry(Extraction& x) {
    unz_file_info64 info{};
    char name[kNameBufferSize + 1] = {};
    int err = unzGetCurrentFileInfo64(x.zip, &info, name, kNameBufferSize, nullptr, 0, nullptr, 0);
    if (err != UNZ_OK) {
        ShowError(IDS_UNZIP_FILE_INFO_FAILED);
        return err;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kReadBufferSize]);
    if (!buffer) {
        ShowError(IDS_UNZIP_NO_MEMORY);
        return UNZ_INTERNALERROR;
    }
    if (!IsSafeEntryName(name)) {
        ShowError(IDS_UNZIP_NAME_OUTSIDE_TARGET, name);
        return UNZ_BADZIPFILE;
    }

    const char* shortName = name;
    for (const char* p = name; *p; ++p)
        if (IsSeparator(*p))
            shortName = p + 1;
    const std::string writeName = x.withoutPath ? shortName : name;
    const std::string path = x.folder.empty() ? writeName : x.folder + "\\" + writeName;

    if (*shortName == 0) {
        if (!x.withoutPath) {
            ShowError(IDS_UNZIP_CREATING_DIRECTORY, name);
            MakeFolders(path);
        }
        return UNZ_OK;
    }

    err = unzOpenCurrentFile(x.zip);
    if (err != UNZ_OK) {
        ShowError(IDS_UNZIP_OPEN_ENTRY_FAILED);
        return err;
    }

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
            if (!file && shortName != name && !x.withoutPath) {
                MakeFolders(path.substr(0, path.size() - std::strlen(shortName)));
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
        if (err == UNZ_OK)
            SetEntryTimes(file, info.dosDate);
        CloseHandle(file);
        if (err != UNZ_OK)
            DeleteFileA(path.c_str());
    }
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

} // namespace

bool CMiniUnz::unzip(bool toStream, CMemoryStream& stream, const char* archive, const char* entry,
                     const char* folder, int withoutPath, int overwrite, const char*) {
    std::string localPath;
    if (!archive || !MapPathName(archive, localPath))
        return false;
    unzFile zip = unzOpen64(localPath.c_str());
    if (!zip)
        return false;

    Extraction x{zip,           toStream, stream, std::string(), withoutPath != 0, overwrite != 0,
                 m_outputLimit, 0};
    bool result = false;
    if (!entry) {
        result = ExtractAll(x);
    } else if (unzLocateFile(zip, entry, 0) == UNZ_OK) {
        x.folder = folder ? folder : "";
        result = ExtractCurrentEntry(x) == UNZ_OK;
    }
    unzClose(zip);
    return result;
}
