// What another member typed reaches the terminal as text: a line break, a tab or an escape sequence in a
// title, a name or a description is printed escaped, so that each advert of a list is one line with
// exactly its fields and nothing rewrites the terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/cli/CliProcess.h"
#include "tests/tools/cli/LoggedInCli.h"
#include "tools/cli/CliSession.h"
#include "tools/standin/BackendStandin.h"

namespace {

using clitest::CliRun;
using clitest::linesOf;
using clitest::runCli;

std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const auto end = line.find('\t', start);
    fields.push_back(line.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return fields;
}

// A control character other than the line ends and field separators of the output itself.
bool holdsRawControl(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
        static_cast<unsigned char>(text[i + 1]) >= 0x80)
      return true;
  }
  return false;
}

TEST(PrintedText, ControlsBackslashesAndBrokenUtf8AreEscapedAndEverythingElseKept) {
  using cli::LineBreaks;
  using cli::printable;
  const struct {
    std::string given;
    std::string oneLine;  // as a field of a line
    std::string kept;     // with its line breaks
  } cases[] = {
      {"Velo blau", "Velo blau", "Velo blau"},
      {"Velo\nblau", "Velo\\nblau", "Velo\nblau"},
      {"Velo\r\nblau", "Velo\\r\\nblau", "Velo\nblau"},
      {"Velo\rblau", "Velo\\rblau", "Velo\nblau"},
      {"Velo\tblau", "Velo\\tblau", "Velo\\tblau"},
      {"Velo\ablau", "Velo\\x07blau", "Velo\\x07blau"},
      {"Velo\x1b[2Jblau", "Velo\\x1b[2Jblau", "Velo\\x1b[2Jblau"},
      {std::string("Velo\0blau", 9), "Velo\\x00blau", "Velo\\x00blau"},
      {"Velo\x7f", "Velo\\x7f", "Velo\\x7f"},
      {"Velo\u009b2J \u0085", "Velo\\u009b2J \\u0085", "Velo\\u009b2J \\u0085"},
      // The escape itself is escaped: "\n" typed as two characters never reads as a line break.
      {"C:\\neu\\", "C:\\\\neu\\\\", "C:\\\\neu\\\\"},
      {"Zürich ü € 😀 \u00a0\u202e", "Zürich ü € 😀 \u00a0\u202e", "Zürich ü € 😀 \u00a0\u202e"},
      {"cut \xc3", "cut \\xc3", "cut \\xc3"},
      {"stray \x9b[2J", "stray \\x9b[2J", "stray \\x9b[2J"},
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf", "overlong \\xc0\\xaf"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80", "surrogate \\xed\\xa0\\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(printable(c.given), c.oneLine);
    EXPECT_EQ(printable(c.given, LineBreaks::Kept), c.kept);
  }
}

class PrintedTextCli : public clitest::LoggedInCli {
 protected:
  // Posts and publishes a flat to rent with that title and description; answers its id.
  std::string post(const std::string& title,
                   const std::string& description = "Ruhige Wohnung nahe am See, ab sofort frei.") {
    auto posted = run({"post", "--category", "4101", "--type", "6", "--title", title, "--description", description,
                       "--price-type", "15219", "--price", "3300", "--attribute", "28=3.5", "--zip", "8001",
                       "--city", "Zürich"});
    EXPECT_EQ(posted.status, 0) << posted.err;
    const auto lines = linesOf(posted.out);
    return lines.size() == 1 ? lines.front() : std::string();
  }
};

TEST_F(PrintedTextCli, EachListPrintsEachAdvertAsOneLineWithItsFieldsWhateverItsTitleHolds) {
  const struct {
    const char* name;
    std::string title;
    std::string printed;
  } titles[] = {
      {"a line feed", "Quagga Velo\nblau gross", "Quagga Velo\\nblau gross"},
      {"a carriage return", "Quagga Velo\rblau gross", "Quagga Velo\\rblau gross"},
      {"a tab", "Quagga Velo\tblau gross", "Quagga Velo\\tblau gross"},
      {"the bell", "Quagga Velo\ablau gross", "Quagga Velo\\x07blau gross"},
      {"an escape sequence", "Quagga Velo\x1b[2J\x1b]0;x\ablau gross", "Quagga Velo\\x1b[2J\\x1b]0;x\\x07blau gross"},
      {"a forged advert line", "Quagga Wohnung gross\n5001\tGitarre wie neu\tCHF 1.-\t8001 Zürich",
       "Quagga Wohnung gross\\n5001\\tGitarre wie neu\\tCHF 1.-\\t8001 Zürich"},
  };
  std::map<std::string, std::string> printedById;
  for (const auto& t : titles) {
    SCOPED_TRACE(t.name);
    const auto id = post(t.title);
    ASSERT_FALSE(id.empty());
    printedById[id] = t.printed;
  }
  // The advert's own lines: a list prints each of them once, as one line of `fields` fields, its title
  // in the second. Other adverts of the list (the seller's) are one line of `fields` fields as well.
  auto expectOwnLines = [&](const CliRun& run, std::size_t fields, const char* command) {
    SCOPED_TRACE(command);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(holdsRawControl(run.out)) << run.out;
    std::set<std::string> seen;
    for (const auto& line : linesOf(run.out)) {
      const auto f = fieldsOf(line);
      ASSERT_EQ(f.size(), fields) << line;
      const auto own = printedById.find(f[0]);
      if (own == printedById.end()) continue;
      EXPECT_EQ(f[1], own->second);
      EXPECT_TRUE(seen.insert(f[0]).second) << line;
    }
    EXPECT_EQ(seen.size(), printedById.size()) << run.out;
  };

  const auto adverts = run({"adverts", "--text", "Quagga"});
  expectOwnLines(adverts, 4, "adverts");
  EXPECT_EQ(linesOf(adverts.out).size(), printedById.size()) << adverts.out;
  expectOwnLines(run({"seller", std::to_string(standin::kMemberMax.id)}), 4, "seller");
  expectOwnLines(run({"own"}), 3, "own");
  for (const auto& [id, printed] : printedById) {
    const auto shown = run({"show", id});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(linesOf(shown.out).front(), printed);
    ASSERT_EQ(run({"favourites", "add", id}).status, 0);
  }
  expectOwnLines(run({"viewed"}), 2, "viewed");
  expectOwnLines(run({"favourites"}), 2, "favourites");

  // A saved search's name: its line holds the id, the name and whether it is on.
  const auto jobs = run({"jobs", "add", "Quagga\n17\tGitarre\ton\x1b[2J", "--text", "Quagga"});
  ASSERT_EQ(jobs.status, 0) << jobs.err;
  EXPECT_FALSE(holdsRawControl(jobs.out)) << jobs.out;
  const auto jobLines = linesOf(jobs.out);
  ASSERT_FALSE(jobLines.empty());
  const auto job = fieldsOf(jobLines.front());
  ASSERT_EQ(job.size(), 3u) << jobs.out;
  EXPECT_EQ(job[1], "Quagga\\n17\\tGitarre\\ton\\x1b[2J");
  for (std::size_t i = 1; i < jobLines.size(); ++i) EXPECT_EQ(jobLines[i].rfind("  ", 0), 0u) << jobs.out;
}

TEST_F(PrintedTextCli, ShowPrintsTheDescriptionsLineBreaksAndEscapesEveryOtherControl) {
  const auto id = post("Quagga Velo blau gross",
                       "Zeile eins\rZeile zwei\r\nZeile drei\nmit \x1b[2J\a und \t und C:\\neu");
  ASSERT_FALSE(id.empty());
  const auto shown = run({"show", id});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_FALSE(holdsRawControl(shown.out)) << shown.out;
  EXPECT_NE(shown.out.find("\n\nZeile eins\nZeile zwei\nZeile drei\nmit \\x1b[2J\\x07 und \\t und C:\\\\neu\n\n"),
            std::string::npos)
      << shown.out;
}

}  // namespace
