#pragma once
// Settings from a map by "Section.Key"; a missing name reads as empty/0/false.
#include <map>
#include <memory>
#include <string>

#include "common/ini_file.h"
#include "common/views.h"

namespace qc::test {

class FakeSettings : public SettingsView {
public:
    std::map<std::string, std::string> values;

    std::string text(const std::string& name) const override {
        auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    }
    long integer(const std::string& name) const override {
        long v = 0;
        return parseIniInteger(text(name), v) ? v : 0;
    }
    bool boolean(const std::string& name) const override { return integer(name) != 0; }
    std::unique_ptr<SettingsView> copy() const override { return std::make_unique<FakeSettings>(*this); }
};

}  // namespace qc::test
