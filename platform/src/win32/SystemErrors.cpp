/*
 * Maps a system error code to its fixed English message by binary search in a table built at
 * compile time. Plain Win32 codes, Windows Sockets codes from 10004 up and storage results from
 * 0x80030001 up share the one table and the one number range. SystemErrorText is the only way in;
 * it reads constant data, takes no lock, allocates nothing and may be called from several threads
 * at once. A code without an entry gives a null pointer, so a caller has to be ready for that.
 */
#include <algorithm>
#include <iterator>

#include "platform/FormatMessage.h"

namespace {

// One row of the table. It stays a plain aggregate with a literal pointer so that the table can be
// constexpr and needs no construction at start-up; lookups made from the constructors of other
// static objects therefore already find it complete. A new row must go in at its sorted place,
// because the binary search would otherwise miss it or its neighbours. Each code may appear once:
// with two equal codes the search would stop at the first and the second text could not be
// reached.
struct ErrorText {
    // Unsigned, and the order of the table depends on it. As a signed number 0x80030001 would be
    // negative and belong before 0; as a DWORD it comes after 11004, where its row stands.
    DWORD code;
    // ASCII text that ends in a carriage return and line feed, which a caller that wants one bare
    // line has to strip. Long texts are written as adjacent literals that the compiler joins, so
    // the space between two words must stand inside one of the pieces. The text for 317 contains
    // the insert marks %1 and %2.
    const char* text;
};

// The system's English texts for every code the layer produces, sorted by code.
constexpr ErrorText kErrorTexts[] = {
    {0, "The operation completed successfully.\r\n"},
    {1, "Incorrect function.\r\n"},
    {2, "The system cannot find the file specified.\r\n"},
    {3, "The system cannot find the path specified.\r\n"},
    {4, "The system cannot open the file.\r\n"},
    {5, "Access is denied.\r\n"},
    {6, "The handle is invalid.\r\n"},
    {8, "Not enough storage is available to process this command.\r\n"},
    {13, "The data is invalid.\r\n"},
    {14, "Not enough storage is available to complete this operation.\r\n"},
    {18, "There are no more files.\r\n"},
    {29, "The system cannot write to the specified device.\r\n"},
    {31, "A device attached to the system is not functioning.\r\n"},
    {32, "The process cannot access the file because it is being used by another process.\r\n"},
    {33, "The process cannot access the file because another process has locked a portion of "
         "the file.\r\n"},
    {38, "Reached the end of the file.\r\n"},
    {50, "The request is not supported.\r\n"},
    {53, "The network path was not found.\r\n"},
    {64, "The specified network name is no longer available.\r\n"},
    {80, "The file exists.\r\n"},
    {87, "The parameter is incorrect.\r\n"},
    {111, "The file name is too long.\r\n"},
    {112, "There is not enough space on the disk.\r\n"},
    {122, "The data area passed to a system call is too small.\r\n"},
    {123, "The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {126, "The specified module could not be found.\r\n"},
    {127, "The specified procedure could not be found.\r\n"},
    {131, "An attempt was made to move the file pointer before the beginning of the "
          "file.\r\n"},
    {145, "The directory is not empty.\r\n"},
    {158, "The segment is already unlocked.\r\n"},
    {161, "The specified path is invalid.\r\n"},
    {183, "Cannot create a file when that file already exists.\r\n"},
    {203, "The system could not find the environment option that was entered.\r\n"},
    {232, "The pipe is being closed.\r\n"},
    {233, "No process is on the other end of the pipe.\r\n"},
    {234, "More data is available.\r\n"},
    {258, "The wait operation timed out.\r\n"},
    {259, "No more data is available.\r\n"},
    {267, "The directory name is invalid.\r\n"},
    {288, "Attempt to release mutex not owned by caller.\r\n"},
    {317, "The system cannot find message text for message number 0x%1 in the message file for "
          "%2.\r\n"},
    {487, "Attempt to access invalid address.\r\n"},
    {995, "The I/O operation has been aborted because of either a thread exit or an application "
          "request.\r\n"},
    {996, "Overlapped I/O event is not in a signaled state.\r\n"},
    {997, "Overlapped I/O operation is in progress.\r\n"},
    {1006, "The volume for a file has been externally altered so that the opened file is no "
           "longer valid.\r\n"},
    {1015, "The registry is corrupted. The structure of one of the files containing registry "
           "data is corrupted, or the system's memory image of the file is corrupted, or the "
           "file could not be recovered because the alternate copy or log was absent or "
           "corrupted.\r\n"},
    {1016, "An I/O operation initiated by the registry failed unrecoverably. The registry "
           "could not read in, or write out, or flush, one of the files that contain the "
           "system's image of the registry.\r\n"},
    {1018, "Illegal operation attempted on a registry key that has been marked for "
           "deletion.\r\n"},
    {1052, "The requested control is not valid for this service.\r\n"},
    {1053, "The service did not respond to the start or control request in a timely "
           "fashion.\r\n"},
    {1056, "An instance of the service is already running.\r\n"},
    {1058, "The service cannot be started, either because it is disabled or because it has "
           "no enabled devices associated with it.\r\n"},
    {1060, "The specified service does not exist as an installed service.\r\n"},
    {1061, "The service cannot accept control messages at this time.\r\n"},
    {1062, "The service has not been started.\r\n"},
    {1066, "The service has returned a service-specific error code.\r\n"},
    {1067, "The process terminated unexpectedly.\r\n"},
    {1072, "The specified service has been marked for deletion.\r\n"},
    {1073, "The specified service already exists.\r\n"},
    {1083, "The executable program that this service is configured to run in does not "
           "implement the service.\r\n"},
    {1113, "No mapping for the Unicode character exists in the target multi-byte code "
           "page.\r\n"},
    {1168, "Element not found.\r\n"},
    {1400, "Invalid window handle.\r\n"},
    {1401, "Invalid menu handle.\r\n"},
    {1403, "Invalid accelerator table handle.\r\n"},
    {1406, "Cannot create a top-level child window.\r\n"},
    {1407, "Cannot find window class.\r\n"},
    {1410, "Class already exists.\r\n"},
    {1411, "Class does not exist.\r\n"},
    {1413, "Invalid index.\r\n"},
    {1421, "Control ID not found.\r\n"},
    {1444, "An invalid thread identifier was specified.\r\n"},
    {1456, "A menu item was not found.\r\n"},
    {1460, "This operation returned because the timeout period expired.\r\n"},
    {1812, "The specified image file did not contain a resource section.\r\n"},
    {1813, "The specified resource type cannot be found in the image file.\r\n"},
    {1814, "The specified resource name cannot be found in the image file.\r\n"},
    {1816, "Not enough quota is available to process this command.\r\n"},
    {1921, "The name of the file cannot be resolved by the system.\r\n"},
    {10004, "A blocking operation was interrupted by a call to WSACancelBlockingCall.\r\n"},
    {10013,
     "An attempt was made to access a socket in a way forbidden by its access permissions.\r\n"},
    {10014, "The system detected an invalid pointer address in attempting to use a pointer "
            "argument in a call.\r\n"},
    {10022, "An invalid argument was supplied.\r\n"},
    {10024, "Too many open sockets.\r\n"},
    {10035, "A non-blocking socket operation could not be completed immediately.\r\n"},
    {10036, "A blocking operation is currently executing.\r\n"},
    {10037, "An operation was attempted on a non-blocking socket that already had an operation in "
            "progress.\r\n"},
    {10038, "An operation was attempted on something that is not a socket.\r\n"},
    {10040, "A message sent on a datagram socket was larger than the internal message buffer or "
            "some other network limit, or the buffer used to receive a datagram into was smaller "
            "than the datagram itself.\r\n"},
    {10042, "An unknown, invalid, or unsupported option or level was specified in a getsockopt or "
            "setsockopt call.\r\n"},
    {10043, "The requested protocol has not been configured into the system, or no implementation "
            "for it exists.\r\n"},
    {10045, "The attempted operation is not supported for the type of object referenced.\r\n"},
    {10047, "An address incompatible with the requested protocol was used.\r\n"},
    {10048, "Only one usage of each socket address (protocol/network address/port) is normally "
            "permitted.\r\n"},
    {10049, "The requested address is not valid in its context.\r\n"},
    {10050, "A socket operation encountered a dead network.\r\n"},
    {10051, "A socket operation was attempted to an unreachable network.\r\n"},
    {10053, "An established connection was aborted by the software in your host machine.\r\n"},
    {10054, "An existing connection was forcibly closed by the remote host.\r\n"},
    {10055, "An operation on a socket could not be performed because the system lacked sufficient "
            "buffer space or because a queue was full.\r\n"},
    {10056, "A connect request was made on an already connected socket.\r\n"},
    {10057,
     "A request to send or receive data was disallowed because the socket is not connected and "
     "(when sending on a datagram socket using a sendto call) no address was supplied.\r\n"},
    {10058, "A request to send or receive data was disallowed because the socket had already been "
            "shut down in that direction with a previous shutdown call.\r\n"},
    {10060, "A connection attempt failed because the connected party did not properly respond "
            "after a period of time, or established connection failed because connected host has "
            "failed to respond.\r\n"},
    {10061, "No connection could be made because the target machine actively refused it.\r\n"},
    {10065, "A socket operation was attempted to an unreachable host.\r\n"},
    {10091, "WSAStartup cannot function at this time because the underlying system it uses to "
            "provide network services is currently unavailable.\r\n"},
    {10092, "The Windows Sockets version requested is not supported.\r\n"},
    {10093, "Either the application has not called WSAStartup, or WSAStartup failed.\r\n"},
    {10108, "The requested service provider could not be loaded or initialized.\r\n"},
    {10110, "No more results can be returned by WSALookupServiceNext.\r\n"},
    {11001, "No such host is known.\r\n"},
    {11002, "This is usually a temporary error during hostname resolution and means that the local "
            "server did not receive a response from an authoritative server.\r\n"},
    {11004, "The requested name is valid, but no data of the requested type was found.\r\n"},
    {0x80030001, "Unable to perform requested operation.\r\n"},
    {0x80030002, "The storage file could not be found.\r\n"},
    {0x80030003, "The path of the storage file could not be found.\r\n"},
    {0x80030005, "Access to the storage or stream is denied.\r\n"},
    {0x80030006, "The storage or stream handle is not valid.\r\n"},
    {0x80030009, "A pointer passed to the storage call is not valid.\r\n"},
    {0x8003001D, "A disk error occurred while writing the storage file.\r\n"},
    {0x8003001E, "A disk error occurred while reading the storage file.\r\n"},
    {0x80030020, "The storage file is in use in a way that does not allow this access.\r\n"},
    {0x80030070, "There is not enough room on the disk, or a stream would pass 4 GB.\r\n"},
    {0x800300FB, "The file is not a structured-storage file: its header is not valid.\r\n"},
    {0x800300FC, "The name is not valid for an element of a structured-storage file.\r\n"},
    {0x800300FF, "The storage access mode is not valid.\r\n"},
    {0x80030102, "The storage was released or reverted; the stream can no longer be used.\r\n"},
    {0x80030109, "The structured-storage file is corrupt.\r\n"},
};

} // namespace

// Returns a pointer into static storage: it stays valid for the life of the program, must not be
// freed and needs no copy to outlast the call. The text comes back exactly as stored, line ending
// included, and insert marks such as those of code 317 are not filled in. Code 0 is an ordinary
// entry and gives the success text, so a null result means an unknown code and not the absence of
// an error. The last error is neither read nor changed here.
const char* SystemErrorText(DWORD code) {
    // Finds the first row whose code is not below the one asked for. The comparison takes a row on
    // the left and a bare code on the right, the argument order in which lower_bound calls it, so
    // no dummy row has to be built for the search. For 5 it lands on the row for 5; for 7, which
    // has no row, it lands on the row for 8.
    auto it = std::lower_bound(std::begin(kErrorTexts), std::end(kErrorTexts), code,
                               [](const ErrorText& e, DWORD c) { return e.code < c; });
    // Both tests are needed, and in this order. A code above the last row, such as 0x80070005,
    // leaves the iterator at the end, where it must not be dereferenced. A code that falls in a
    // gap leaves it on the next higher row, so without the comparison 7 would return the text that
    // belongs to 8.
    if (it != std::end(kErrorTexts) && it->code == code)
        return it->text;
    // Codes are matched whole: a Win32 code wrapped in a larger result value is not unwrapped, so
    // 0x80070005 ends here although 5 has a row.
    return nullptr;
}
