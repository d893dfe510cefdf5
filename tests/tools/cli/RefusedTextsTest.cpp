// A text `post` cannot send is refused before anything is sent, with a line that names the field and what
// it needs: a text over its bound is too long (counted in characters, as the back-end counts them), never
// "not filled in", and the phone and a Swiss zip have lines of their own. A text within its bound is
// sent and stored as it was given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/AdvertValueTable.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/cli/CliProcess.h"
#include "tests/tools/cli/LoggedInCli.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"

namespace {

using clitest::CliRun;
using clitest::runCli;

std::string repeated(std::size_t n, const std::string& piece) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += piece;
  return text;
}

class RefusedTexts : public clitest::LoggedInCli {
 protected:
  std::size_t inserts() const {
    std::size_t n = 0;
    for (const auto& request : server_->requests())
      n += request.method == "POST" && request.path.ends_with("/advertdetails/insert");
    return n;
  }
};

// A permanent job (category 14, offered, attribute 38) in that place, with `more` last (its company is
// attribute 40, a text).
std::vector<std::string> job(const std::string& language, std::vector<std::string> more,
                             const std::string& zip = "8001", const std::string& city = "Zürich") {
  std::vector<std::string> words = {"--language", language, "post", "--category", "14", "--type", "1", "--title",
                                    "Entwickler C++ gesucht ab sofort", "--description",
                                    "Kleines Team, spannende Aufgaben, gute Bedingungen.", "--attribute", "38=3801",
                                    "--zip", zip, "--city", city};
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

TEST_F(RefusedTexts, AnAttributesTextUpToItsBoundIsStoredAsGivenAndOneCharacterMoreIsRefusedAsTooLong) {
  const struct {
    const char* name;
    std::string company;
    bool sent;
  } cases[] = {
      {"4000 W", repeated(4000, "W"), true},
      {"4001 W", repeated(4001, "W"), false},
      {"2000 ü", repeated(2000, "ü"), true},
      // 4002 bytes, 2001 characters.
      {"2001 ü", repeated(2001, "ü"), true},
      {"4000 ü", repeated(4000, "ü"), true},
      {"4001 ü", repeated(4001, "ü"), false},
      {"10000 W", repeated(10000, "W"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_->clearRequests();
    const auto posted = run(job("de", {"--attribute", "40=" + c.company}));
    if (c.sent) {
      ASSERT_EQ(posted.status, 0) << posted.err;
      const auto stored = server_->store().advert(std::atoi(posted.out.c_str()));
      ASSERT_TRUE(stored);
      const auto held = testsupport::heldValues(*stored, 40);
      ASSERT_EQ(held.size(), 1u);
      EXPECT_EQ(held[0].text, c.company);
      continue;
    }
    EXPECT_EQ(posted.status, 1);
    EXPECT_EQ(posted.err.substr(posted.err.find("kivano-cli: the advert")),
              "kivano-cli: the advert did not pass the validation:\n"
              "  • «Firma» ist zu lang: höchstens 4000 Zeichen.\n")
        << posted.err;
    EXPECT_EQ(posted.err.find("füllen"), std::string::npos) << "never asked to be filled in";
    EXPECT_EQ(inserts(), 0u) << "nothing sent";
  }
}

TEST_F(RefusedTexts, APhoneTooLongAndAZipThatIsNoSwissZipAreRefusedWithTheirLinesInEachLanguage) {
  const struct {
    const char* name;
    std::string language;
    std::vector<std::string> options;
    std::string zip, city;
    std::string line;
  } cases[] = {
      {"a phone of 31 digits", "de", {"--phone", repeated(31, "4")}, "8001", "Zürich",
       "  • «Telefon» ist zu lang: höchstens 30 Zeichen.\n"},
      {"a phone with a note", "fr", {"--phone", "044 123 45 67 (abends ab 18 Uhr)"}, "8001", "Zürich",
       "  • «\u202fTéléphone\u202f» est trop long\u202f: 30 caractères au maximum.\n"},
      {"a zip with blanks", "de", {}, " 8001 ", "Zürich",
       "  • «PLZ»: Eine Schweizer Postleitzahl hat vier Ziffern, ohne Leerzeichen, zum Beispiel 8001.\n"},
      {"a zip of five digits", "it", {}, "08001", "Zürich",
       "  • «NPA»: un NPA svizzero ha quattro cifre, senza spazi, ad esempio 8001.\n"},
      {"a town of 31 characters", "de", {}, "8001", repeated(31, "ü"), "  • «Ort» ist zu lang: höchstens 30 Zeichen.\n"},
      {"a company too long", "it", {"--attribute", "40=" + repeated(4001, "W")}, "8001", "Zürich",
       "  • «Azienda»: il testo è troppo lungo (al massimo 4000 caratteri).\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_->clearRequests();
    const auto posted = run(job(c.language, c.options, c.zip, c.city));
    EXPECT_EQ(posted.status, 1);
    const auto heading = posted.err.find("kivano-cli: the advert did not pass the validation:\n");
    ASSERT_NE(heading, std::string::npos) << posted.err;
    EXPECT_EQ(posted.err.substr(heading + 52), c.line) << posted.err;
    EXPECT_EQ(inserts(), 0u) << "nothing sent";
  }
  // Within their bounds the same fields are sent and stored as given.
  const auto posted = run(job("de", {"--phone", repeated(30, "4")}, "8001", repeated(30, "ü")));
  ASSERT_EQ(posted.status, 0) << posted.err;
  const auto stored = server_->store().advert(std::atoi(posted.out.c_str()));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->phonePrivate, repeated(30, "4"));
  EXPECT_EQ(stored->city, repeated(30, "ü"));
}

}  // namespace
