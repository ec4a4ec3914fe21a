/*
 * Supplies the credits as one string with embedded newlines; the about window inserts it as plain
 * text, so alignment is applied there and markup written here would show up literally.
 */
#include "app/about_text.h"

namespace qc::app {

// The literals join into one, so a line ends only where it carries its own newline.
std::string aboutCredits() {
    return "Quillcast\n"
           "------------------------------\n"
           "Written by the Quillcast developers, 1999\n"
           "\n"
           "Thanks to the authors of the parts of this program:\n"
           "the mail components and the window enhancements.\n"
           "\n"
           "internet: see the README of the Quillcast project\n"
           "e-mail: see the README of the Quillcast project\n"
           "\n"
           "\n"
           "THIS PROGRAM IS FREEWARE.\n"
           "NO PAYMENT OF ANY KIND MAY BE INVOLVED\n"
           "IN DUPLICATING IT.\n"
           "Please read the legal agreement\n"
           "in the file \"Legal.txt\".";
}

}  // namespace qc::app
