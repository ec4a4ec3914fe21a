// The date and time picture formatter on arbitrary pictures and dates: it
// never fails, and output grows at most by a bounded factor of the picture.
#include <QLocale>

#include "fuzz_support.h"
#include "message/date_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qc::fuzz;
    if (size < 7) return 0;
    static const qc::message::LocaleNames names = qc::message::localeNames(QLocale(QLocale::German));
    qc::message::ClockTime when;
    // Every field in the range the clock gives, the year from 0 to 9999.
    when.year = (data[0] * 256 + data[1]) % 10000;
    when.month = data[2] % 12 + 1;
    when.day = data[3] % 31 + 1;
    when.dayOfWeek = data[4] % 7 + 1;
    when.hour = data[5] % 24;
    when.minute = data[6] % 60;
    when.second = (data[6] / 4) % 60;
    const std::string_view picture = bytes(data + 7, size - 7);
    const std::string out = qc::message::formatPicture(picture, when, names);
    check(out.size() <= picture.size() * 16 + 16, "picture output out of proportion");
    return 0;
}
