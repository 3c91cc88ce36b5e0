// The local calendar time now, on either system.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace kestrow {

inline std::tm LocalTime(std::time_t at) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &at);
#else
  localtime_r(&at, &local);
#endif
  return local;
}

inline std::tm LocalTimeNow() { return LocalTime(std::time(nullptr)); }

// The wall clock now as the local time reads it: milliseconds since
// 1970-01-01 00:00 local time, so that a day starts at every multiple of
// 86,400,000 and a time of day is the rest. A change of daylight saving moves
// it by the hour, as it moves the clock on the wall.
inline std::int64_t LocalMillisecondsNow() {
  using namespace std::chrono;
  const std::int64_t utc = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  const std::int64_t seconds = utc >= 0 ? utc / 1000 : (utc - 999) / 1000;
  const std::tm local = LocalTime(static_cast<std::time_t>(seconds));
  const sys_days day = year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                       std::chrono::day{static_cast<unsigned>(local.tm_mday)};
  const std::int64_t localSeconds = static_cast<std::int64_t>(day.time_since_epoch().count()) * 86400 +
                                    local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return localSeconds * 1000 + (utc - seconds * 1000);
}

}  // namespace kestrow
