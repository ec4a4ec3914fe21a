#pragma once
// Narrow views of one area's document that the application hands to another
// area (the send job reads the recipient list, the message and the settings;
// text insertion and the lists read settings).
#include <memory>
#include <string>
#include <vector>

#include "common/setting.h"

namespace qc {
namespace merge {
struct DataFile;
}

// Settings read from the settings controls at the moment of the call. Readers
// name a setting by its typed constant of config/setting_names.h; the forms by
// name "Section.Key" are for code that goes through the settings table, and
// what an implementation provides. A name the table does not hold throws
// std::invalid_argument.
class SettingsView {
public:
    virtual ~SettingsView() = default;
    std::string text(const Setting<std::string>& setting) const { return textByName(setting.name); }
    long integer(const Setting<long>& setting) const { return integerByName(setting.name); }
    bool boolean(const Setting<bool>& setting) const { return booleanByName(setting.name); }
    virtual std::string textByName(const std::string& name) const = 0;
    virtual long integerByName(const std::string& name) const = 0;
    virtual bool booleanByName(const std::string& name) const = 0;
    // Every setting's value as it stands now, held apart from the controls, so
    // that it may be read off the window's thread.
    virtual std::unique_ptr<SettingsView> copy() const = 0;
};

class MessageView {
public:
    virtual ~MessageView() = default;
    virtual std::string subject() const = 0;
    // The editor's text with its typed line breaks as "\n".
    virtual std::string bodyText() const = 0;
    // The lines the editor holds: with word wrap on, each displayed line.
    virtual std::vector<std::string> bodyLines() const = 0;
    virtual std::vector<std::string> attachments() const = 0;
    // The data file whose rows give each recipient's fields and files; none
    // when the message names no data file.
    virtual const merge::DataFile* dataFile() const { return nullptr; }
    // The body is Markdown: the mail carries it as typed and rendered as HTML.
    virtual bool markdown() const { return false; }
    // Where a picture the text names by a relative path is found: the message
    // file's folder; empty for the working directory.
    virtual std::string pictureFolder() const { return {}; }
};

// The people of the message's data file, for the group list.
class DataRowsView {
public:
    virtual ~DataRowsView() = default;
    virtual bool hasDataFile() const = 0;
    // An entry "Name <mail>" for each row with an address, in file order.
    // Throws FileError when the data file could not be read.
    virtual std::vector<std::string> rowEntries() const = 0;
};

class RecipientListView {
public:
    virtual ~RecipientListView() = default;
    virtual int count() const = 0;
    virtual std::string entry(int index) const = 0;
    // The first selected entry's index, or 0 when none is selected.
    virtual int currentIndex() const { return 0; }
    // Removes the entry at index without touching the changed flag.
    virtual void remove(int index) = 0;
    // Keeps the window painting what a person sees while a long job runs.
    virtual void repaint() = 0;
};

}  // namespace qc
