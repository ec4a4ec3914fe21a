// The HTML part of a formatted mail: values show as written, links go only to
// the web or a mail address, pictures become parts, and the document is HTML
// that a strict parser reads without an error.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "format/html_body.h"
#include "format/markdown_escape.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace qc::format {
namespace {

// Renders short Markdown texts through renderMarkdown and compares the HTML, either whole or by
// the pieces it must hold. Its second argument is a callback that takes a picture's path and
// returns the id written after "cid:" in the img tag. Tests that expect no such call pass
// noPictures, whose "unexpected:" text would show up in the result. Field values go through
// escapeMarkdown before they join the Markdown, and the last test wraps a rendered body with
// htmlDocument and has a Python process parse the saved page.
std::string noPictures(const std::string& path) {
    return "unexpected:" + path;
}

// Builds the expected HTML of a value in one pass over its bytes, so an ampersand it has just
// written is not escaped again: the value "&amp;" becomes "&amp;amp;", which a reader sees as
// "&amp;". Other bytes, those of UTF-8 characters included, are copied as they are.
std::string htmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

TEST(MarkdownValue, ShowsAsWrittenWhereverItStands) {
    // Each value is markup if left unescaped. "a\\" is the letter and one backslash: in the first
    // check a comma follows it, and Markdown would take the pair as an escaped comma and drop the
    // backslash.
    const std::vector<std::string> values = {
        "Ann <b>",  "*Bob*",       "Ort_mit_Strich", "[x](https://evil.example)",
        "1. first", "# heading",   "Tom & Jerry",    "&amp;",
        "`code`",   "a\\",         "~~gone~~",       "| cell |",
        "> quoted", "![p](x.png)", "- item",         "<https://x.y>"};
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        // In a line of text, and as a line of its own, where markup at its
        // start would begin a block.
        EXPECT_EQ(renderMarkdown("Dear " + escapeMarkdown(value) + ",", noPictures),
                  "<p>Dear " + htmlText(value) + ",</p>\n");
        EXPECT_EQ(renderMarkdown(escapeMarkdown(value), noPictures), "<p>" + htmlText(value) + "</p>\n");
    }
    // A line break inside a value cannot start a block below it.
    EXPECT_EQ(renderMarkdown(escapeMarkdown("Ann\n# not a heading"), noPictures),
              "<p>Ann # not a heading</p>\n");
}

TEST(MarkdownText, RawHtmlShowsAsText) {
    EXPECT_EQ(renderMarkdown("Hello <b>world</b> <script>alert(1)</script>", noPictures),
              "<p>Hello &lt;b&gt;world&lt;/b&gt; &lt;script&gt;alert(1)&lt;/script&gt;</p>\n");
    // A div at the start of a line opens an HTML block in Markdown, by a different rule than a tag
    // inside a line, so both forms are checked. The line breaks stay inside the one paragraph.
    EXPECT_EQ(renderMarkdown("<div>\nblock\n</div>", noPictures),
              "<p>&lt;div&gt;\nblock\n&lt;/div&gt;</p>\n");
}

TEST(MarkdownLinks, GoOnlyToTheWebOrAMailAddress) {
    struct Case {
        std::string target;
        bool kept;
    };
    // The schemes in capitals and mixed case show that the comparison ignores case. "page.html"
    // has no scheme at all and is refused too.
    const std::vector<Case> cases = {
        {"https://club.example/a_b?c=d&e=f", true},
        {"http://club.example", true},
        {"mailto:ann@example.org", true},
        {"HTTPS://CLUB.EXAMPLE", true},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"vbscript:x", false},
        {"file:///etc/passwd", false},
        {"page.html", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The address comes from a field, escaped as every value is.
        const std::string html = renderMarkdown("[Open](" + escapeMarkdown(c.target) + ")", noPictures);
        // Opening and closing tags are checked apart, so a refused target may not leave half an
        // anchor behind. The link's text must remain in both cases.
        EXPECT_EQ(html.find("<a ") != std::string::npos, c.kept) << html;
        EXPECT_NE(html.find("Open"), std::string::npos);
        EXPECT_EQ(html.find("</a>") != std::string::npos, c.kept);
    }
    // Addresses are percent-encoded in the attribute.
    EXPECT_EQ(renderMarkdown("[x](<https://club.example/a b\"c>)", noPictures),
              "<p><a href=\"https://club.example/a%20b%22c\">x</a></p>\n");
    // Autolinks of text stay links.
    EXPECT_EQ(renderMarkdown("www.club.example and ann@club.example", noPictures),
              "<p><a href=\"http://www.club.example\">www.club.example</a> and "
              "<a href=\"mailto:ann@club.example\">ann@club.example</a></p>\n");
}

TEST(MarkdownPictures, LocalFilesBecomePartsAndWebAddressesStay) {
    std::vector<std::string> asked;
    // Records each path in the order of the calls and numbers the id after the push, so the first
    // picture gets pic1@quillcast.
    const auto ids = [&](const std::string& path) {
        asked.push_back(path);
        return "pic" + std::to_string(asked.size()) + "@quillcast";
    };
    const std::string html = renderMarkdown(
        "![Logo](logo.png) ![Our team](<team photo ü.jpg>) ![Web](https://club.example/w.png) "
        "![Bad](javascript:alert(1)) ![Abs](/srv/pics/a.png)",
        ids);
    // Five pictures lead to three calls: the web address and the javascript one never reach the
    // callback, which is why the last picture is pic3 and not pic5. The path with spaces needs its
    // angle brackets in Markdown, and it arrives without them and without percent-encoding.
    EXPECT_EQ(asked, (std::vector<std::string>{"logo.png", "team photo ü.jpg", "/srv/pics/a.png"}));
    EXPECT_NE(html.find("<img src=\"cid:pic1@quillcast\" alt=\"Logo\">"), std::string::npos) << html;
    EXPECT_NE(html.find("<img src=\"cid:pic2@quillcast\" alt=\"Our team\">"), std::string::npos) << html;
    EXPECT_NE(html.find("<img src=\"https://club.example/w.png\" alt=\"Web\">"), std::string::npos) << html;
    EXPECT_NE(html.find("<img src=\"cid:pic3@quillcast\" alt=\"Abs\">"), std::string::npos) << html;
    EXPECT_EQ(html.find("javascript"), std::string::npos) << html;
    // A refused picture is reduced to its alternative text, standing between the spaces around it.
    EXPECT_NE(html.find(" Bad "), std::string::npos) << html;
}

TEST(MarkdownDocument, IsHtmlAStrictParserReadsWithoutAnError) {
    test::TempDir dir;
    const std::string body =
        renderMarkdown("# Club news\n\nDear " + escapeMarkdown("Ann <b> & \"Bob\"") +
                           ",\n\n* one\n* **two**\n\n1. first\n2. ~~second~~\n\n| Name | Fee "
                           "|\n|------|----:|\n| Ann | 10 |\n\n"
                           "> quoted *text*\n\n```\ncode <here>\n```\n\n![Logo](logo.png) "
                           "[site](https://club.example) <b>raw</b>\n",
                       [](const std::string&) { return "logo@quillcast"; });
    const std::string doc = htmlDocument("News for <you> & \"them\"", body);
    const std::string path = dir.path() + "/mail.html";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file. A named one could still hold the text in its buffer when the child process opens the
    // path.
    std::ofstream(path) << doc;
    // With strict=True the parser raises at the first parse error, so Python ends with a non-zero
    // exit code and the trace goes to run.err. The path after the script is sys.argv[1]. The title
    // is looked up by its XHTML name because html5lib puts HTML elements in that namespace.
    const test::ChildRun run =
        test::runToEnd({"/usr/bin/python3", "-c",
                        "import sys, html5lib\n"
                        "p = html5lib.HTMLParser(strict=True)\n"
                        "t = p.parse(open(sys.argv[1], 'rb').read().decode('utf-8'))\n"
                        "print(t.find('.//{http://www.w3.org/1999/xhtml}title').text)\n",
                        path});
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0) << run.err << doc;
    // The parser has turned the entities back into characters, so the title must equal the text
    // given to htmlDocument; the line end comes from print.
    EXPECT_EQ(run.out, "News for <you> & \"them\"\n");
    EXPECT_NE(doc.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(body.find("<table style="), std::string::npos) << body;
}

}  // namespace
}  // namespace qc::format
