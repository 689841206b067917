#include "platform/files.h"

namespace platform {

// The codes are the system's (winerror.h); spelt out here so that pure code
// can name a failure without the Win32 headers.
std::string Error::kind() const {
    switch (code) {
    case 2: return "FileNotFound";
    case 3: return "PathNotFound";
    case 5: return "AccessDenied";
    case 32: return "SharingViolation";
    case 33: return "LockViolation";
    case 80:
    case 183: return "AlreadyExists";
    case 39:
    case 112: return "DiskFull";
    case 123:
    case 161: return "InvalidName";
    case 206: return "PathTooLong";
    case 336: return "IsADirectory";
    // Winsock's, for the console connection.
    case 10061: return "ConnectionRefused";
    case 10060: return "TimedOut";
    case 10053:
    case 10054:
    case 10101: return "ConnectionClosed";
    default: return "OSError";
    }
}

}  // namespace platform
