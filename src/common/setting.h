#pragma once
// A setting's name "Section.Key" together with the type of its value, so that
// each reader asks for the type the settings table gives the setting: reading
// a text setting as a number does not compile.
#include <string>
#include <type_traits>

namespace qc {

// T is std::string for a text, long for a number and bool for a switch.
template <class T>
struct Setting {
    static_assert(std::is_same_v<T, std::string> || std::is_same_v<T, long> || std::is_same_v<T, bool>);
    const char* name;
};

}  // namespace qc
