#include "app/startup/LogFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/startup/StartUp.h"
#include "platform/Log.h"
#include "tests/support/ShellText.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using std::string_literals::operator""s;

struct EscapeCase {
  const char* name;
  std::string line;
  std::string written;
};

class LogFileEscapes : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(LogFileEscapes, WritesTextATerminalShowsSafely) {
  EXPECT_EQ(app::LogFile::escaped(GetParam().line), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LogFileEscapes,
    ::testing::Values(
        EscapeCase{"PlainTextTabsAndLineBreaksStay", "a\tb\nc d", "a\tb\nc d"},
        EscapeCase{"SoundUtf8Stays", "Z\xC3\xBCrich \xE2\x80\x99 \xF0\x9F\x98\x80", "Z\xC3\xBCrich \xE2\x80\x99 \xF0\x9F\x98\x80"},
        EscapeCase{"Nul", "a\0b"s, "a\\x00b"},
        EscapeCase{"EscapeCarriageReturnAndDelete", "\x1b[2J\r\x7f", "\\x1b[2J\\x0d\\x7f"},
        EscapeCase{"RunsBetweenControls", "plain text\x01 more\x7f" "end\x1b", "plain text\\x01 more\\x7f" "end\\x1b"},
        EscapeCase{"C1Controls", "\xC2\x9B" "31m", "\\u009b31m"},
        EscapeCase{"BytesThatLeadNothing", "\xFF\x80", "\\xff\\x80"},
        EscapeCase{"ASequenceCutOffAtTheEnd", "ab\xE2\x80", "ab\\xe2\\x80"},
        EscapeCase{"ABrokenLeadBeforeASoundSequence", "\xE2\xC3\xBC", "\\xe2\xC3\xBC"},
        EscapeCase{"OverlongAndSurrogate", "\xC0\xAF\xED\xA0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

// What write() puts in the file is the escaped line and a line break, whether the line has anything to
// escape or not: long lines with one byte or sequence that needs a look at each place (the start, the
// middle and the end of an eight-byte stretch, the last bytes), a long line with one control, an empty one.
TEST(LogFile, WritesEachLineAsEscapedWithItsLineBreak) {
  std::vector<std::string> lines;
  for (const std::string& odd : {"\x00"s, "\x1b"s, "\x7f"s, "\x80"s, "\xC2\x9B"s, "\xC3\xBC"s, "\t"s, "\n"s,
                                 "\xE2\x80"s, "\xFF"s, "\xF0\x9F\x98\x80"s}) {
    for (std::size_t at = 0; at <= 20; ++at) {
      std::string line(20, 'a');
      line.insert(at, odd);
      lines.push_back(line);
    }
  }
  lines.push_back(std::string(4096, 'x') + "\x01" + std::string(4096, 'y'));
  lines.push_back(std::string(20000, 'z'));
  lines.push_back("");
  testsupport::TempDir dir;
  const fs::path file = dir / "kivano.log";
  std::string expected;
  {
    app::LogFile log(file);
    ASSERT_TRUE(log.ok());
    for (const auto& line : lines) {
      log.write(line);
      expected += app::LogFile::escaped(line) + "\n";
    }
  }
  EXPECT_EQ(testsupport::readAll(file), expected);
  EXPECT_NE(expected.find("a\\x7faa"), std::string::npos);
  EXPECT_NE(expected.find("a\xC3\xBC" "a"), std::string::npos);
}

TEST(LogFile, KeepsTheLogAndOneOlderFileWithinTheSize) {
  testsupport::TempDir dir;
  const fs::path file = dir / "kivano.log";
  const fs::path previous = dir / "kivano.log.1";
  app::LogFile log(file, 100);
  ASSERT_TRUE(log.ok());
  const std::string line(29, 'a');  // 30 bytes with its line break
  for (int i = 0; i < 3; ++i) log.write(line);
  EXPECT_EQ(fs::file_size(file), 90u);
  EXPECT_FALSE(fs::exists(previous));

  const std::string next(29, 'b');
  log.write(next);  // past 100: the three lines move aside
  EXPECT_EQ(testsupport::readAll(file), next + "\n");
  EXPECT_EQ(fs::file_size(previous), 90u);

  for (int i = 0; i < 3; ++i) log.write(line);  // the third goes past 100 again: a new file again
  EXPECT_EQ(testsupport::readAll(previous), next + "\n" + line + "\n" + line + "\n");
  EXPECT_EQ(testsupport::readAll(file), line + "\n");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 2u) << "one older file only";
}

TEST(LogFile, AFileOverTheSizeAtTheStartIsMovedAside) {
  testsupport::TempDir dir;
  const fs::path file = dir / "kivano-cli.log";
  std::ofstream(file) << std::string(150, 'x');
  app::LogFile log(file, 100);
  log.write("new run");
  EXPECT_EQ(testsupport::readAll(file), "new run\n");
  EXPECT_EQ(fs::file_size(app::LogFile::previousPath(file)), 150u);
}

// A link planted where the log goes is not written through, whether its target exists or not, nor at the
// move aside: the link goes and the log is a file of its own. A FIFO there neither hangs the start nor
// gets a line.
TEST(LogFile, NeverWritesThroughALinkAndLeavesAFifoAlone) {
  testsupport::TempDir dir;
  testsupport::TempDir elsewhere;
  const fs::path target = elsewhere / "target.txt";
  const fs::path missing = elsewhere / "made.txt";
  std::ofstream(target) << "untouched";
  struct Case {
    const char* name;
    fs::path linkTo;
  };
  for (const auto& c : {Case{"existing", target}, Case{"dangling", missing}}) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / (std::string(c.name) + ".log");
    fs::create_symlink(c.linkTo, file);
    {
      app::LogFile log(file, 100);
      ASSERT_TRUE(log.ok());
      log.write("a line");
      fs::create_symlink(c.linkTo, app::LogFile::previousPath(file));
      log.write(std::string(120, 'x'));  // past the size: moved aside over the planted older file
    }
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(testsupport::readAll(file), std::string(120, 'x') + "\n");
    EXPECT_FALSE(fs::is_symlink(app::LogFile::previousPath(file)));
    EXPECT_EQ(testsupport::readAll(app::LogFile::previousPath(file)), "a line\n");
  }
  EXPECT_EQ(testsupport::readAll(target), "untouched");
  EXPECT_FALSE(fs::exists(missing));

  const fs::path fifo = dir / "fifo.log";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  app::LogFile log(fifo);
  EXPECT_FALSE(log.ok());
  log.write("nowhere");
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

// The start-up's log file is one: a reply's raw bytes logged by a model arrive escaped.
TEST(LogFile, TheStartUpsLogFileEscapesWhatIsLogged) {
  testsupport::ScopedDataDir data;
  app::StartUpOptions options;
  options.logFileName = "kivano.log";
  std::string error;
  ASSERT_TRUE(app::prepareDataFolder(options, error)) << error;
  platform::log("reply: {\"Title\":\"a\0b\xFF\"}"s);
  platform::setLogSink({});
  EXPECT_EQ(testsupport::readAll(data.path() / "kivano.log"), "reply: {\"Title\":\"a\\x00b\\xff\"}\n");
}

}  // namespace
