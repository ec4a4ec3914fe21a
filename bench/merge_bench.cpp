// A mailing with a data file at its largest: 32677 recipients and a data file
// of 32677 rows and 20 columns. Timed together: reading the data file,
// finding every recipient's row and composing every mail's text (subject and
// body after the macros and fields, as the send job composes them, without
// sending). The target is under 1 s in all.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "config/setting_names.h"
#include "merge/data_file.h"
#include "sending/compose.h"
#include "support/fake_settings.h"
#include "support/temp_dir.h"

namespace {

// Sets both the number of data rows and the number of recipients, so every recipient has a row to
// find.
constexpr int kPeople = 32677;

std::string member(int i) {
    return "m" + std::to_string(i) + "@example.org";
}

// Builds the table in memory: five named columns, then Column 5 to Column 19, 20 in all. The
// header and the rows loop over the same range of c and have to stay in step.
std::string dataFileText() {
    std::string text = "Email;First name;Last name;Amount;Member number";
    for (int c = 5; c < 20; ++c) text += ";Column " + std::to_string(c);
    text += "\r\n";
    for (int i = 0; i < kPeople; ++i) {
        text += member(i) + ";First" + std::to_string(i) + ";\"Last; " + std::to_string(i) + "\";" +
                std::to_string(i % 977) + ",50;" + std::to_string(100000 + i);
        for (int c = 5; c < 20; ++c) text += ";value " + std::to_string(c) + " of row " + std::to_string(i);
        text += "\r\n";
    }
    return text;
}

struct Message : qc::MessageView {
    // As the Message page holds it: looked at on disk at every mail.
    mutable qc::merge::DataFile data;
    std::string subject() const override { return "Your dues, {First name} {Last name}"; }
    std::string bodyText() const override {
        // Whole sentences are added until the text reaches 2000 bytes, so it passes that by less
        // than one sentence before the closing line. The string is built anew at each call.
        std::string body = "Dear {tn},\n\nmember {Member number} owes {Amount} EUR ({Column 7}).\n\n";
        while (body.size() < 2000) body += "The quill club meets on the first Monday of the month.\n";
        return body + "\n{fn} <{fm}>\n";
    }
    std::vector<std::string> bodyLines() const override { return {}; }
    std::vector<std::string> attachments() const override { return {}; }
    // The method is const but refreshes the data before handing it out, which is why the member is
    // mutable. The pointer stays valid only as long as this Message.
    const qc::merge::DataFile* dataFile() const override {
        qc::merge::refreshDataFile(data);
        return &data;
    }
};

void BM_LoadMatchAndComposeEveryMail(benchmark::State& state) {
    qc::test::TempDir dir;
    dir.write("members.csv", dataFileText());
    std::vector<std::string> recipients;
    for (int i = 0; i < kPeople; ++i)
        recipients.push_back("Member " + std::to_string(i) + " <" + member(i) + ">");
    // Takes the recipients out of the file's row order, so that finding a row cannot gain from the
    // next one being wanted next. The fixed seed keeps the order the same from run to run.
    std::shuffle(recipients.begin(), recipients.end(), std::mt19937(7));
    qc::test::FakeSettings settings;
    // The macro names set here have to match those written in bodyText(), such as {tn} and {fm}.
    settings.values = {{qc::setting::Macro::UseMacros.name, "1"},
                       {qc::setting::Macro::ToName.name, "{tn}"},
                       {qc::setting::Macro::ToMail.name, "{tm}"},
                       {qc::setting::Macro::FromName.name, "{fn}"},
                       {qc::setting::Macro::FromMail.name, "{fm}"},
                       {qc::setting::Macro::Organization.name, "{o}"},
                       {qc::setting::Macro::ReplyTo.name, "{r}"},
                       {qc::setting::Macro::Sender.name, "{s}"},
                       {qc::setting::Macro::ToDefault.name, "Member"},
                       {qc::setting::Mail::FromName.name, "Quill Club"},
                       {qc::setting::Mail::FromMail.name, "me@example.org"},
                       {qc::setting::Send::Priority.name, "1"}};
    qc::sending::OwnMailComponents own;
    double seconds = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Made inside the timed part, so each pass reads the file again instead of reusing loaded
        // rows.
        Message message;
        message.data = qc::merge::openDataFile(dir.file("members.csv"));
        bytes = 0;
        for (const std::string& r : recipients) {
            qc::sending::MailParts parts;
            qc::sending::composeFor(r, own.all, settings, message, parts);
            for (const auto& line : parts.text) bytes += line.size();
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["seconds"] = seconds;
    // Shown as 1 or 0; a slow run is reported but does not fail.
    state.counters["under_1s"] = seconds < 1.0;
    state.counters["body_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LoadMatchAndComposeEveryMail)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
