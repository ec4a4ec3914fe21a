/*
 * Writes a date and time by a picture string. clockTime and localeNames first copy what is needed
 * out of the Qt types, so formatPicture works on plain numbers and strings. It walks the picture
 * once, copies literals and hands each run of one picture letter to field(), which picks the
 * number or name by the length of the run. datePicture and timePicture supply the ready-made
 * pictures by index.
 */
#include "message/date_picture.h"

#include <QDateTime>
#include <QLocale>

#include "common/text.h"
#include "common/utf8.h"

namespace qc::message {
namespace {

// The position in the list is the index callers pass, so reordering changes what an index means.
// With English names the first picture gives "Friday, 5 January 2024".
constexpr std::array<std::string_view, 5> kDatePictures = {"dddd', 'd' 'MMMM' 'yyyy", "ddd', 'd' 'MMM' 'yy",
                                                           "d'-'MMM'-'yyyy", "d'-'M'-'yyyy", "yyyyMMdd"};
constexpr std::array<std::string_view, 5> kTimePictures = {"H':'mm", "H':'mm':'ss", "h':'mm' 'tt",
                                                           "h':'mm':'ss' 'tt", "HHmmss"};

// Pads with zeros on the left and never cuts: 5 with two digits gives "05", 123 with two digits
// stays "123".
std::string number(int value, int digits) {
    std::string text = toDecimal(value);
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    return text;
}

// The text of one run of a picture letter; run is at least 1.
std::string field(char letter, std::size_t run, const ClockTime& t, const LocaleNames& names) {
    // Monday, 1, goes to index 0. The remainder is taken on the unsigned value, so even a day of 0
    // stays inside the array.
    const auto day = static_cast<std::size_t>(t.dayOfWeek - 1) % 7;
    const auto month = static_cast<std::size_t>(t.month - 1) % 12;
    // Hours 0 and 12 both read 12, and 13 reads 1.
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    switch (letter) {
        case 'd':
            if (run == 1) return number(t.day, 1);
            if (run == 2) return number(t.day, 2);
            return run == 3 ? names.shortDays[day] : names.longDays[day];
        case 'M':
            if (run <= 2) return number(t.month, static_cast<int>(run));
            return run == 3 ? names.shortMonths[month] : names.longMonths[month];
        // The year 2024 gives "4", "24" and, for three letters or more, "2024".
        case 'y':
            if (run == 1) return number(t.year % 10, 1);
            if (run == 2) return number(t.year % 100, 2);
            return number(t.year, 4);
        case 'h': return number(hour12, run == 1 ? 1 : 2);
        case 'H': return number(t.hour, run == 1 ? 1 : 2);
        case 'm': return number(t.minute, run == 1 ? 1 : 2);
        case 's': return number(t.second, run == 1 ? 1 : 2);
        case 't': {
            const std::string& designator = t.hour < 12 ? names.am : names.pm;
            return run == 1 ? std::string(firstChars(designator, 1)) : designator;
        }
        default: return std::string(run, letter);
    }
}

// Must name the same letters as the cases in field(): a letter left out here is copied as text and
// never gets there.
bool isPictureLetter(char c) {
    return c == 'd' || c == 'M' || c == 'y' || c == 'h' || c == 'H' || c == 'm' || c == 's' || c == 't';
}

}  // namespace

LocaleNames localeNames(const QLocale& locale) {
    LocaleNames names;
    // Qt counts days and months from 1, the arrays from 0.
    for (int d = 1; d <= 7; ++d) {
        names.longDays[static_cast<std::size_t>(d - 1)] = fromQString(locale.dayName(d, QLocale::LongFormat));
        names.shortDays[static_cast<std::size_t>(d - 1)] =
            fromQString(locale.dayName(d, QLocale::ShortFormat));
    }
    for (int m = 1; m <= 12; ++m) {
        names.longMonths[static_cast<std::size_t>(m - 1)] =
            fromQString(locale.monthName(m, QLocale::LongFormat));
        names.shortMonths[static_cast<std::size_t>(m - 1)] =
            fromQString(locale.monthName(m, QLocale::ShortFormat));
    }
    names.am = fromQString(locale.amText());
    names.pm = fromQString(locale.pmText());
    return names;
}

ClockTime clockTime(const QDateTime& when) {
    const QDate d = when.date();
    const QTime t = when.time();
    return {d.year(), d.month(), d.day(), d.dayOfWeek(), t.hour(), t.minute(), t.second()};
}

std::string formatPicture(std::string_view picture, const ClockTime& when, const LocaleNames& names) {
    std::string out;
    for (std::size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        // Two quotes outside a literal open and close an empty one and give nothing. Inside a
        // literal they give one quote: "h 'o''clock'" at 15:00 reads "3 o'clock".
        if (c == '\'') {
            // A quoted literal runs to the next lone quote or the end.
            for (++i; i < picture.size(); ++i) {
                if (picture[i] != '\'') {
                    out += picture[i];
                } else if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                    out += '\'';
                    ++i;
                } else {
                    // The break skips the loop's own step, so the closing quote is passed here;
                    // otherwise it would open a new literal.
                    ++i;
                    break;
                }
            }
            continue;
        }
        if (!isPictureLetter(c)) {
            out += c;
            ++i;
            continue;
        }
        // A run ends where the letter changes, so "yyyyMMdd" is three runs and needs no
        // separators: 20240105.
        std::size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c) ++run;
        out += field(c, run, when, names);
        i += run;
    }
    return out;
}

std::optional<std::string_view> datePicture(long index) {
    // The index is checked while still signed; after the cast a negative one would be a huge
    // position.
    if (index < 0 || index >= static_cast<long>(kDatePictures.size())) return std::nullopt;
    return kDatePictures[static_cast<std::size_t>(index)];
}

std::optional<std::string_view> timePicture(long index) {
    if (index < 0 || index >= static_cast<long>(kTimePictures.size())) return std::nullopt;
    return kTimePictures[static_cast<std::size_t>(index)];
}

}  // namespace qc::message
