#pragma once
// Date and time pictures in the Windows picture language: text between single
// quotes is copied as it stands (two quotes inside give one), d dd ddd dddd,
// M MM MMM MMMM, y (last digit) yy yyyy, h hh H HH, m mm, s ss, t tt; any other character is
// copied. Names and designators come from the locale given.
#include <array>
#include <optional>
#include <string>
#include <string_view>

class QLocale;
class QDateTime;

namespace qc::message {

struct LocaleNames {
    std::array<std::string, 7> longDays, shortDays;  // Monday first
    std::array<std::string, 12> longMonths, shortMonths;
    std::string am, pm;
};

// The names of a locale, in UTF-8 as all the program's text.
LocaleNames localeNames(const QLocale& locale);

struct ClockTime {
    int year = 0, month = 1, day = 1;
    int dayOfWeek = 1;  // 1 Monday to 7 Sunday
    int hour = 0, minute = 0, second = 0;
};

ClockTime clockTime(const QDateTime& when);

std::string formatPicture(std::string_view picture, const ClockTime& when, const LocaleNames& names);

// The pictures offered on the text insertion settings page, by index; nothing
// for an index outside the list.
std::optional<std::string_view> datePicture(long index);
std::optional<std::string_view> timePicture(long index);
constexpr std::string_view kWeekdayPicture = "dddd";

}  // namespace qc::message
