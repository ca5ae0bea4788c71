#pragma once

// Pins the clock and the time zone while it lives, so no test sees the machine's own.

#include <cstdint>
#include <string>

#include "platform/HostSettings.h"
#include "platform/Time.h"

class PinnedTime {
public:
    // Starts at 1970-01-01 00:00:00 UTC in a zone without daylight time at UTC.
    PinnedTime() {
        SetNow(0);
        SetZone(0);
    }
    ~PinnedTime() {
        PinSystemTime(nullptr);
        PinTimeZone(nullptr, TIME_ZONE_ID_UNKNOWN);
    }
    PinnedTime(const PinnedTime&) = delete;
    PinnedTime& operator=(const PinnedTime&) = delete;

    // Seconds since 1970 (UTC) and milliseconds.
    void SetNow(int64_t seconds, int milliseconds = 0) {
        const auto ticks = static_cast<uint64_t>((seconds + 11'644'473'600) * 10'000'000 +
                                                 int64_t{milliseconds} * 10'000);
        const FILETIME now{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        PinSystemTime(&now);
    }

    // A zone with base bias and daylight bias in minutes (UTC = local + bias); result says
    // which is in force (TIME_ZONE_ID_INVALID: the zone cannot be read).
    void SetZone(LONG bias, DWORD result = TIME_ZONE_ID_UNKNOWN, LONG daylightBias = -60,
                 const std::u16string& standardName = u"Pinned Standard Time",
                 const std::u16string& daylightName = u"Pinned Daylight Time") {
        TIME_ZONE_INFORMATION zone{};
        zone.Bias = bias;
        zone.DaylightBias = result == TIME_ZONE_ID_UNKNOWN ? 0 : daylightBias;
        standardName.copy(zone.StandardName, 31);
        daylightName.copy(zone.DaylightName, 31);
        PinTimeZone(&zone, result);
    }
    void FailZone() { SetZone(0, TIME_ZONE_ID_INVALID); }
};
