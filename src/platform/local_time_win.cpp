/*
 * Fills every field from one GetLocalTime reading, so they belong together.
 */
#include <windows.h>

#include "platform/local_time.h"

namespace platform {

LocalTime local_time_now() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

}  // namespace platform
