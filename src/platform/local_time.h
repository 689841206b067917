// The local wall-clock time of this PC.
#pragma once

namespace platform {

struct LocalTime {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

LocalTime local_time_now();

}  // namespace platform
