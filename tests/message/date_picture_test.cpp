/*
 * Checks the formatting of a clock time by a picture string, in which runs of letters stand for
 * date and time parts and quoted text is copied. Pictures come from two numbered lists or are
 * written out here, and the names of days and months are taken from a locale beforehand and passed
 * in. Both tables of cases use fixed US English names, so the expected texts do not vary with the
 * machine.
 */
#include "message/date_picture.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace qc::message {
namespace {

const LocaleNames& english() {
    static const LocaleNames names = localeNames(QLocale(QLocale::English, QLocale::UnitedStates));
    return names;
}

struct PictureCase {
    std::string picture;
    ClockTime when;
    std::string expected;
};

// The fields are year, month, day, weekday, hour, minute and second. The weekday counts from
// Monday as 1 to Sunday as 7, so 5 is Friday.
constexpr ClockTime kFriday{1999, 3, 5, 5, 14, 7, 9};

TEST(DatePicture, PicturesOfTheSettingsPage) {
    const PictureCase cases[] = {
        {std::string(*datePicture(0)), kFriday, "Friday, 5 March 1999"},
        {std::string(*datePicture(1)), kFriday, "Fri, 5 Mar 99"},
        {std::string(*datePicture(2)), kFriday, "5-Mar-1999"},
        {std::string(*datePicture(3)), kFriday, "5-3-1999"},
        {std::string(*datePicture(4)), kFriday, "19990305"},
        {std::string(*datePicture(4)), {2007, 11, 23, 5, 0, 0, 0}, "20071123"},
        {std::string(*timePicture(0)), kFriday, "14:07"},
        {std::string(*timePicture(1)), kFriday, "14:07:09"},
        {std::string(*timePicture(2)), kFriday, "2:07 PM"},
        {std::string(*timePicture(3)), kFriday, "2:07:09 PM"},
        {std::string(*timePicture(4)), kFriday, "140709"},
        {std::string(*timePicture(4)), {1999, 3, 5, 5, 3, 4, 5}, "030405"},
        {std::string(kWeekdayPicture), kFriday, "Friday"},
        {std::string(kWeekdayPicture), {2024, 6, 30, 7, 0, 0, 0}, "Sunday"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatPicture(c.picture, c.when, english()), c.expected) << c.picture;
}

TEST(DatePicture, LettersAndLiterals) {
    // Hour 0 and hour 12 both print as 12 on the 12-hour clock, and t is the first letter of the
    // AM or PM mark. Inside quotes letters are literal, a doubled quote gives one quote, and a
    // quote left open runs to the end of the picture.
    const PictureCase cases[] = {
        {"h:mm tt", {2000, 1, 1, 6, 0, 5, 0}, "12:05 AM"},   // midnight on the 12-hour clock
        {"h:mm tt", {2000, 1, 1, 6, 12, 0, 0}, "12:00 PM"},  // noon
        {"hh H HH t", {2000, 1, 1, 6, 9, 0, 0}, "09 9 09 A"},
        {"m s mm ss", {2000, 1, 1, 6, 0, 3, 4}, "3 4 03 04"},
        {"d dd M MM y yy yyyy", {2003, 2, 1, 6, 0, 0, 0}, "1 01 2 02 3 03 2003"},
        {"ddd dddd MMM MMMM", {2003, 12, 1, 1, 0, 0, 0}, "Mon Monday Dec December"},
        {"'d M y' d", kFriday, "d M y 5"},
        {"'o''clock'", kFriday, "o'clock"},
        {"d/M, d.M", kFriday, "5/3, 5.3"},
        {"'open", kFriday, "open"},
        {"", kFriday, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatPicture(c.picture, c.when, english()), c.expected) << c.picture;
}

TEST(DatePicture, NamesComeFromTheLocaleInFullInEveryScript) {
    for (const char* name : {"ru_RU", "el_GR", "ja_JP", "pl_PL", "cs_CZ"}) {
        const QLocale locale(name);
        const LocaleNames names = localeNames(locale);
        const QString pm = locale.pmText();
        // A single t takes one whole code point, not one UTF-16 unit or one UTF-8 byte, so a mark
        // in another script is not cut in half.
        const char32_t pmFirst = pm.toUcs4().value(0);
        const QString want = locale.dayName(5) + ", 5 " + locale.monthName(3) + " 1999 " +
                             locale.dayName(5, QLocale::ShortFormat) + " " +
                             locale.monthName(3, QLocale::ShortFormat) + " " + pm + " " +
                             QString::fromUcs4(&pmFirst, 1);
        const std::string got = formatPicture("dddd', 'd' 'MMMM' 'yyyy ddd MMM tt t", kFriday, names);
        EXPECT_EQ(QString::fromUtf8(got.c_str()), want) << name;
        // A question mark would show a character lost in conversion to a code page without it.
        EXPECT_EQ(got.find('?'), std::string::npos) << name;
    }
    EXPECT_EQ(formatPicture("dddd", kFriday, localeNames(QLocale("ru_RU"))),
              "\xD0\xBF\xD1\x8F\xD1\x82\xD0\xBD\xD0\xB8\xD1\x86\xD0\xB0");  // пятница
}

TEST(DatePicture, IndexOutsideTheListHasNoPicture) {
    // The lists run from 0 to 4, so 5 is the first index past the end.
    for (long index : {-1L, 5L, 100L}) {
        EXPECT_FALSE(datePicture(index)) << index;
        EXPECT_FALSE(timePicture(index)) << index;
    }
}

}  // namespace
}  // namespace qc::message
