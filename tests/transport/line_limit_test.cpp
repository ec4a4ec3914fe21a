// Found by fuzzing the MIME writer: no line of a composed mail may pass 998
// characters (servers refuse or cut such lines), whatever the header values
// and file names hold.
#include <gtest/gtest.h>

#include <fstream>

#include "fixed_machine.h"
#include "support/temp_dir.h"
#include "transport/tcpip.h"

namespace qc::transport {
namespace {

void expectNoLongLine(const std::vector<std::string>& lines) {
    for (const auto& line : lines) EXPECT_LE(line.size(), 998u) << line.substr(0, 60) << "...";
}

TEST(LineLimit, LongPlainHeaderValuesAreFolded) {
    ScopedMachine machine{test::exampleMachine()};
    struct Case {
        const char* what;
        std::string T_MailNews::*field;
        std::string value;
    };
    std::string words;
    for (int i = 0; i < 240; ++i) words += "word ";
    const Case cases[] = {
        {"subject of many words", &T_MailNews::Subject, words},
        {"subject of one long word", &T_MailNews::Subject, std::string(1200, 'x')},
        {"sender", &T_MailNews::Sender, words + "<s@x.y>"},
        {"reply-to", &T_MailNews::ReplyTo, words + "<r@x.y>"},
        // Inside a quoted name and a comment a fold may go at a blank; what
        // has no blank goes as encoded words.
        {"quoted display name", &T_MailNews::From, "\"" + words + "\" <a@x.y>"},
        {"display name with a special", &T_MailNews::From, "Smith, " + words + "<a@x.y>"},
        {"display name of one long word", &T_MailNews::From, std::string(1200, 'x') + " <a@x.y>"},
        {"quoted name of one long word", &T_MailNews::From, "\"" + std::string(1200, 'x') + ", y\" <a@x.y>"},
        {"comment", &T_MailNews::ReplyTo, "r@x.y (" + words + ")"},
        {"comment of one long word", &T_MailNews::ReplyTo, "r@x.y (" + std::string(1200, 'x') + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        T_MailNews news;
        news.From = "ann@x.y";
        news.*c.field = c.value;
        news.Execute();
        expectNoLongLine(news.ComposedLines);
    }
    T_MailNews news;
    news.From = "ann@x.y";
    for (const std::string& organization : {words, std::string(1021, 'x')}) {
        news.Header = {"Organization: " + organization};
        news.Execute();
        expectNoLongLine(news.ComposedLines);
        news.ComposedLines.clear();
    }
}

TEST(LineLimit, LongFileNamesFitTheirHeaderLine) {
    ScopedMachine machine{test::exampleMachine()};
    qc::test::TempDir dir;
    // The longest names a file system holds: specials that are written as
    // three characters each, with one 8-bit letter so the name is encoded.
    std::string accents;
    for (int i = 0; i < 77; ++i) accents += "é";
    const std::string names[] = {std::string(200, '(') + "é.txt", std::string(250, 'a') + "é",
                                 accents + std::string(100, ' ')};
    for (const auto& name : names) {
        std::ofstream(dir.file(name)) << "abc";
        T_MailNews news;
        news.From = "ann@x.y";
        T_Mime mime;
        mime.Mail = &news;
        mime.AddAttachment(dir.file(name));
        mime.Execute();
        expectNoLongLine(news.ComposedLines);
    }
}

}  // namespace
}  // namespace qc::transport
