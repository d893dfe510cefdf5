// What kivano-cli sends is what was given: an option it cannot read, or two options that say different
// things, are refused with a line naming them (exit 2) and nothing is sent, searched or saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/AdvertValueTable.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/cli/CliProcess.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"

namespace {

using clitest::CliRun;
using clitest::runCli;
using testsupport::HeldValue;
using testsupport::heldValues;

class GivenValues : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<standin::BackendStandin>(standin::StandinOptions{});
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
    const CliRun login =
        run({"login", standin::kMemberMax.username}, std::string(standin::kMemberMax.password) + "\n");
    ASSERT_EQ(login.status, 0) << login.err;
  }

  CliRun run(const std::vector<std::string>& words, const std::string& input = {}) {
    std::vector<std::string> args = {"--data-dir", data_.path().string(), "--base-url", server_->baseUrl()};
    args.insert(args.end(), words.begin(), words.end());
    return runCli(args, scratch_.path(), input);
  }

  // The requests of that method whose path ends with `path` since the last clearRequests().
  std::vector<nlohmann::json> bodies(const std::string& method, const std::string& path) const {
    std::vector<nlohmann::json> found;
    for (const auto& request : server_->requests())
      if (request.method == method && request.path.size() >= path.size() &&
          request.path.compare(request.path.size() - path.size(), path.size(), path) == 0)
        found.push_back(nlohmann::json::parse(request.body, nullptr, false));
    return found;
  }
  std::size_t sentAdverts() const {
    return bodies("POST", "/advertdetails/insert").size() + bodies("POST", "/advertdetails/update").size();
  }

  testsupport::TempDir data_;
  testsupport::TempDir scratch_;
  std::unique_ptr<standin::BackendStandin> server_;
};

// A flat to rent (category 410) with everything it needs; `more` comes last.
std::vector<std::string> flat(std::vector<std::string> more, const std::string& language = "de") {
  std::vector<std::string> words = {"--language",
                                    language,
                                    "post",
                                    "--category",
                                    "410",
                                    "--type",
                                    "6",
                                    "--title",
                                    "Helle Wohnung mit Balkon",
                                    "--description",
                                    "Drei Zimmer, hell und ruhig gelegen.",
                                    "--zip",
                                    "8001",
                                    "--city",
                                    "Zürich"};
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

// An empty value, a price of nothing for a price type that has an amount, and two options that say
// different things were sent (0, a fixed price of nothing, the last option's value) without a word.
TEST_F(GivenValues, PostRefusesAnEmptyValueANoPriceAndContradictingOptionsAndSendsNothing) {
  const struct {
    const char* name;
    std::vector<std::string> words;
    std::vector<std::string> said;  // parts of standard error
  } cases[] = {
      {"an empty number",
       flat({"--price-type", "15219", "--price", "1500", "--attribute", "28="}),
       {"--attribute 28= gives no value"}},
      {"an empty whole number",
       flat({"--price-type", "15219", "--price", "1500", "--attribute", "29="}),
       {"--attribute 29= gives no value"}},
      {"a blank whole number",
       flat({"--price-type", "15219", "--price", "1500", "--attribute", "29= "}),
       {"--attribute 29=  gives no value"}},
      {"an empty day",
       flat({"--price-type", "15219", "--price", "1500", "--attribute", "36="}),
       {"--attribute 36= gives no value"}},
      {"a fixed price of 0",
       flat({"--price-type", "15219", "--price", "0"}),
       {"--price-type 15219 needs a price above 0, not --price \"0\":\n  • Bitte geben Sie den Preis an.\n"}},
      {"a fixed price of nothing",
       flat({"--price-type", "15219", "--price", ""}),
       {"--price-type 15219 needs a price above 0, not --price \"\"", "• Bitte geben Sie den Preis an."}},
      {"a negotiable price of 0,00",
       flat({"--price-type", "15222", "--price", "0,00"}),
       {"--price-type 15222 needs a price above 0, not --price \"0,00\"", "• Bitte geben Sie den Preis an."}},
      {"a price of 0 without a price type",
       flat({"--price", "0"}),
       {"--price \"0\" gives no price (an advert without one takes --price-type 15220 or 15221)"}},
      {"a price of 0 as the price attribute",
       flat({"--price-type", "15219", "--attribute", "1=0"}),
       {"--price-type 15219 needs a price above 0, not --attribute 1=0"}},
      {"the sentence in French",
       flat({"--price-type", "15219", "--price", "0"}, "fr"),
       {"• Veuillez indiquer le prix."}},
      {"the price type twice",
       flat({"--price-type", "15219", "--price", "1500", "--attribute", "207=15222"}),
       {"--price-type 15219 and --attribute 207=15222 contradict each other"}},
      {"a number twice",
       flat({"--price-type", "15219", "--price", "1500", "--attribute", "28=3", "--attribute", "28=4"}),
       {"--attribute 28=3 and --attribute 28=4 contradict each other"}},
      {"a day twice",
       flat({"--price-type", "15219", "--price", "1500", "--attribute", "36=2027-03-01", "--attribute",
             "36=2027-04-01"}),
       {"--attribute 36=2027-03-01 and --attribute 36=2027-04-01 contradict each other"}},
      {"the price twice",
       flat({"--price-type", "15219", "--price", "1500", "--attribute", "1=1600"}),
       {"--price 1500 and --attribute 1=1600 contradict each other"}},
      {"the listing type twice",
       flat({"--price-type", "15219", "--price", "1500", "--attribute", "208=1"}),
       {"--type 6 and --attribute 208=1 contradict each other"}},
      {"an amount for a free advert",
       flat({"--price-type", "15220", "--price", "50"}),
       {"--price-type 15220 and --price \"50\" contradict each other: that price type has no amount"}},
      {"an option given twice",
       flat({"--price-type", "15219", "--price", "1500", "--price", "1600"}),
       {"--price 1500 and --price 1600 contradict each other"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_->clearRequests();
    const CliRun r = run(c.words);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    for (const auto& part : c.said) EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
    EXPECT_EQ(server_->requests().size(), 0u) << "nothing is sent, not even a read";
  }
}

// What does not contradict is taken: the same number written twice ways, the price type given by both
// its options, no amount for a free advert; a multiple choice takes one option per entry.
TEST_F(GivenValues, PostTakesTheSameValueGivenTwiceAndNoAmountForAFreeAdvert) {
  server_->clearRequests();
  const CliRun same =
      run(flat({"--price-type", "15219", "--attribute", "207=15219", "--price", "1 500", "--attribute",
                "1=1500.-", "--attribute", "28=3.5", "--attribute", "28=3,5"}));
  ASSERT_EQ(same.status, 0) << same.err;
  auto sent = bodies("POST", "/advertdetails/insert");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_DOUBLE_EQ(sent[0].value("Price", -1.0), 1500);
  EXPECT_EQ(sent[0]["Attributes"].value("207", "<none>"), "15219") << sent[0].dump();
  EXPECT_EQ(sent[0]["Attributes"].value("28", "<none>"), "3.500000") << sent[0].dump();

  for (const char* type : {"15220", "15221"}) {
    SCOPED_TRACE(type);
    server_->clearRequests();
    const CliRun free = run(flat({"--price-type", type, "--price", "0"}));
    ASSERT_EQ(free.status, 0) << free.err;
    const auto stored = server_->store().advert(std::atoi(free.out.c_str()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(heldValues(*stored, 207), std::vector<HeldValue>{{std::atoi(type)}});
    EXPECT_TRUE(heldValues(*stored, 1).empty());
  }
}

// An edit reads its price options as a post does, and an amount for an advert whose price type has none
// (the manager would drop it) asks for the price type.
TEST_F(GivenValues, EditRefusesANoPriceAndContradictingPriceOptionsAndSendsNothing) {
  const CliRun posted = run(flat({"--price-type", "15219", "--price", "1500"}));
  ASSERT_EQ(posted.status, 0) << posted.err;
  const std::string id = posted.out.substr(0, posted.out.find('\n'));
  const CliRun free = run(flat({"--price-type", "15220"}));
  ASSERT_EQ(free.status, 0) << free.err;
  const std::string freeId = free.out.substr(0, free.out.find('\n'));
  const struct {
    const char* name;
    std::vector<std::string> words;
    const char* said;
    bool reads;  // whether the advert is read first
  } cases[] = {
      {"a price of 0", {"edit", id, "--price", "0"}, "--price \"0\" gives no price", false},
      {"a fixed price of nothing",
       {"edit", id, "--price-type", "15219", "--price", ""},
       "--price-type 15219 needs a price above 0, not --price \"\"",
       false},
      {"an amount for a free advert",
       {"edit", id, "--price-type", "15220", "--price", "50"},
       "--price-type 15220 and --price \"50\" contradict each other",
       false},
      {"the price twice",
       {"edit", id, "--price", "1600", "--price", "1700"},
       "--price 1600 and --price 1700 contradict each other",
       false},
      {"an amount for an advert held as free",
       {"edit", freeId, "--price", "50"},
       "has price type 15220, which has no amount: give --price-type with --price \"50\"",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_->clearRequests();
    std::vector<std::string> words = {"--language", "de"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const CliRun r = run(words);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(sentAdverts(), 0u);
    if (!c.reads) {
      EXPECT_EQ(server_->requests().size(), 0u);
    }
  }
  EXPECT_DOUBLE_EQ(server_->store().advert(std::atoi(id.c_str()))->price, 1500);
  EXPECT_EQ(heldValues(*server_->store().advert(std::atoi(freeId.c_str())), 207),
            std::vector<HeldValue>{{15220}});
}

}  // namespace
