/*
 * Opens the process by id and asks for its image path, with a buffer that grows until the path
 * fits.
 */
#include "platform/process_image.h"

#include <windows.h>

#include "platform/handles.h"
#include "platform/text.h"

namespace platform {

Result<std::string> process_image_path(unsigned long pid) {
    // The limited right is granted for far more processes than a full query.
    unique_handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return last_error();
    std::wstring path(512, L'\0');
    for (;;) {
        // Set anew on each pass: capacity going in, length without the terminator coming out.
        DWORD size = static_cast<DWORD>(path.size());
        if (QueryFullProcessImageNameW(process.get(), 0, path.data(), &size)) {
            path.resize(size);
            return to_utf8(path);
        }
        const DWORD error = GetLastError();
        // Doubling from 512 reaches 32768 after six retries; if that is still too small, the error
        // is returned.
        if (error != ERROR_INSUFFICIENT_BUFFER || path.size() >= 32768) return system_error(error);
        path.resize(path.size() * 2);
    }
}

}  // namespace platform
