// What kivano-cli sends is what was given: an option it cannot read, or two options that say different
// things, are refused with a line naming them (exit 2) and nothing is sent, searched or saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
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

// The rooms are chosen on the insertion form from a list of half steps (<1, 1, 1 ½ … 12): a number that
// is none of them could never be shown or chosen there again (3.3 read "3 ½" and the list ticked "any"),
// so it is refused with a line naming what the list offers, as another attribute's entry is (exit 1),
// and nothing is sent. Each of the list's values is taken, written either way.
TEST_F(GivenValues, PostRefusesARoomsNumberTheFormsListDoesNotOffer) {
  const struct {
    const char* given;
    std::optional<double> held;  // null: refused
  } cases[] = {
      {"3.3", std::nullopt},   {"3,3", std::nullopt},  {"3.25", std::nullopt}, {"11.75", std::nullopt},
      {"0.7", std::nullopt},   {"0.5", 0.5},           {"1", 1.0},             {"3,5", 3.5},
      {"12", 12.0},            {"12.00", 12.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    server_->clearRequests();
    const CliRun r = run(flat({"--price-type", "15219", "--price", "1500", "--attribute",
                               std::string("28=") + c.given}));
    if (!c.held) {
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_TRUE(r.out.empty()) << r.out;
      EXPECT_NE(r.err.find(std::string("attribute 28 needs one of the values its list offers (0.5, 1, 1.5 \u2026 12), "
                                       "not \"") + c.given + "\""),
                std::string::npos)
          << r.err;
      EXPECT_EQ(sentAdverts(), 0u) << "nothing is sent";
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    const auto stored = server_->store().advert(std::atoi(r.out.c_str()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(heldValues(*stored, 28), (std::vector<HeldValue>{{0, *c.held}}));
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

// The first words of a refused command say what is wrong: once "edit 5301 --price 1300 --price 1400" said
// "edit needs an advert id" though the id was given. Nothing is sent.
TEST_F(GivenValues, ARefusedCommandSaysFirstWhatIsWrong) {
  const struct {
    std::vector<std::string> words;
    const char* starts;  // how the refusal begins
  } cases[] = {
      {{"edit", "5301", "--price", "1300", "--price", "1400"},
       "kivano-cli: edit: --price 1300 and --price 1400 contradict each other"},
      {{"edit", "5301", "--colour", "red"}, "kivano-cli: edit: unknown option --colour"},
      {{"edit", "5301", "5302"}, "kivano-cli: edit: unexpected argument 5302"},
      {{"edit"}, "kivano-cli: edit needs an advert id\n"},
      {{"edit", "abc", "--price", "1300"}, "kivano-cli: edit needs an advert id (a whole number, 1 or more), not \"abc\""},
      {{"show", "5301", "--price", "1"}, "kivano-cli: show: unknown option --price"},
      {{"delete", "0"}, "kivano-cli: delete needs an advert id (a whole number, 1 or more), not \"0\""},
      {{"seller", "42", "--pages", "x"}, "kivano-cli: seller: --pages needs a whole number"},
      {{"seller", "--pages", "2"}, "kivano-cli: seller needs a member id\n"},
      {{"login", "max", "moritz"}, "kivano-cli: login takes one user name"},
      {{"jobs", "enable", "5", "6"}, "kivano-cli: jobs enable takes one search-job id"},
      {{"jobs", "remove", "x"}, "kivano-cli: jobs remove needs a search-job id (a whole number, 1 or more), not \"x\""},
      {{"favourites", "add", "x"}, "kivano-cli: favourites add needs an advert id (a whole number, 1 or more), not \"x\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.front() + " " + c.starts);
    server_->clearRequests();
    const CliRun r = run(c.words);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    // The refusal, after the line naming the back-end.
    std::string said = r.err;
    if (said.rfind("kivano-cli: back-end ", 0) == 0) said.erase(0, said.find('\n') + 1);
    EXPECT_EQ(said.rfind(c.starts, 0), 0u) << r.err;
    EXPECT_EQ(server_->requests().size(), 0u) << "nothing sent";
  }
}

// `--filter` (search, adverts, jobs add) once left out each item it could not read, and a blank
// anywhere dropped the whole filter: every car, or every advert of the site, was searched or saved as an
// enabled job, with exit 0.
TEST_F(GivenValues, AFilterItemThatCannotBeReadIsRefusedByNameAndNothingIsSearchedOrSaved) {
  const struct {
    std::vector<std::string> options;
    const char* said;
  } cases[] = {
      {{"--filter", "cid=113&aral=834__1e2"},
       "cannot read \"aral=834__1e2\": its upper bound \"1e2\" is not a number"},
      {{"--filter", "cid=113&aral=834_ca500_"}, "cannot read \"aral=834_ca500_\": its lower bound \"ca500\""},
      {{"--filter", "cid=abc"}, "cannot read \"cid=abc\": cid needs a whole number"},
      {{"--filter", "cid=113&color=red"}, "unknown key \"color\" in \"color=red\""},
      {{"--filter", "cid113"}, "\"cid113\" is no KEY=VALUE item"},
      {{"--filter", "cid="}, "\"cid=\" gives no value"},
      {{"--filter", "cid=113&cid=4"}, "\"cid=113\" and \"cid=4\" contradict each other"},
      {{"--filter", "aral=834_1000"}, "cannot read \"aral=834_1000\": aral needs RANGE_FROM_TO"},
      {{"--filter", "aral=999_1000_"}, "cannot read \"aral=999_1000_\": there is no range 999"},
      {{"--filter", "aral=31_85.5_"},
       "cannot read \"aral=31_85.5_\": its lower bound \"85.5\" is not a whole number"},
      {{"--filter", "aral=834_1.250_"},
       "cannot read \"aral=834_1.250_\": its lower bound \"1.250\" has more than two decimals"},
      {{"--filter", "aral=834__0.004"},
       "cannot read \"aral=834__0.004\": its upper bound \"0.004\" has more than two decimals"},
      {{"--filter", "aral=834_-5_"}, "cannot read \"aral=834_-5_\": its lower bound \"-5\" is below 0"},
      {{"--filter", "aral=834_500_100"}, "its lower bound is above its upper bound"},
      {{"--filter", "aral=834__"}, "cannot read \"aral=834__\": it gives no bound above 0"},
      {{"--filter", "cid=113&aral=834_1000_&aral=834_2000_"},
       "\"aral=834_1000_\" and \"aral=834_2000_\" contradict each other: range 834 takes one lower and one upper bound"},
      {{"--filter", "cid=113&aral=834_1000_,3500__150000,834__2000"},
       "\"aral=834_1000_\" and \"aral=834__2000\" contradict each other"},
      {{"--filter", "aral=3500_12,50_"}, "cannot read \"aral=3500_12,50_\": its lower bound \"12,50\" is not a whole number"},
      {{"--filter", "aral=3500_,5_"}, "cannot read \"aral=3500_,5_\": its lower bound \",5\" is not a whole number"},
      {{"--filter", "aral=834_1,250_"},
       "cannot read \"aral=834_1,250_\": its lower bound \"1,250\" has more than two decimals"},
      {{"--filter", "aral=834_1000,3500__150"}, "cannot read \"aral=834_1000,3500__150\": aral needs RANGE_FROM_TO"},
      {{"--filter", "aral=834_12345678901234567890_"},
       "cannot read \"aral=834_12345678901234567890_\": its lower bound \"12345678901234567890\" is above 999999999999"},
      {{"--filter", "aral=3500__9007199254740993"}, "its upper bound \"9007199254740993\" is above 999999999999"},
      {{"--filter", "aral=834_1234567890123.50_"}, "its lower bound \"1234567890123.50\" is above 999999999999"},
      {{"--filter", "aral=834_1 000 000 000 000_"}, "its lower bound \"1 000 000 000 000\" is above 999999999999"},
      {{"--filter", "aidl=3001,99999"}, "cannot read \"aidl=99999\""},
      {{"--filter", "aidl=3001,3002"},
       "\"aidl=3001\" and \"aidl=3002\" contradict each other: Marke (30) takes one value"},
      {{"--filter", "aidl=834"}, "cannot read \"aidl=834\": 834 is no value to choose"},
      {{"--filter", "amid=39_3201"}, "cannot read \"amid=39_3201\": \"3201\" is no value of"},
      {{"--filter", "atxl=3001_Audi"}, "cannot read \"atxl=3001_Audi\": atxl needs a text attribute's key"},
      {{"--filter", "fts=%FF"}, "cannot read \"fts=%FF\": its text is no UTF-8"},
      {{"--filter", "wio=maybe"}, "cannot read \"wio=maybe\""},
      {{"--filter", "so=c"}, "cannot read \"so=c\""},
      {{"--filter", "alng=xx"}, "cannot read \"alng=xx\""},
      {{"--filter", " & "}, "--filter needs a query string"},
      {{"--filter", "cid=14&atxl=77_Muster & Co"}, "\"Co\" is no KEY=VALUE item"},
      {{"--category", "4", "--filter", "cid=113"}, "--category 4 and --filter cid=113 contradict each other"},
      {{"--text", "Golf", "--filter", "fts=Polo"}, "--text Golf and --filter fts=Polo contradict each other"},
      {{"--desc", "--filter", "so=a"}, "--desc and --filter so=a contradict each other"},
      {{"--text", "Golf", "--text", "Polo"}, "--text Golf and --text Polo contradict each other"},
      {{"--asc", "--desc"}, "--asc and --desc contradict each other"},
  };
  const auto jobsBefore = server_->store().searchJobsJson(standin::kMemberMax.id).size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.back());
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"search"}, {"adverts"}, {"jobs", "add", "Autos"}}) {
      SCOPED_TRACE(command.front());
      server_->clearRequests();
      std::vector<std::string> words = {"--language", "de"};
      words.insert(words.end(), command.begin(), command.end());
      words.insert(words.end(), c.options.begin(), c.options.end());
      const CliRun r = run(words);
      EXPECT_EQ(r.status, 2) << r.out << r.err;
      EXPECT_TRUE(r.out.empty()) << r.out;
      EXPECT_NE(r.err.find(c.said), std::string::npos) << c.said << "\n" << r.err;
      EXPECT_EQ(server_->requests().size(), 0u) << "nothing searched or saved";
    }
  }
  EXPECT_EQ(server_->store().searchJobsJson(standin::kMemberMax.id).size(), jobsBefore);
  const CliRun history = run({"history"});
  EXPECT_TRUE(history.out.empty()) << history.out;
}

// Each kind of item a filter holds is searched as it is written: blanks around the text, its items and
// their values do not count, a bound is read as the search form reads a typed number ("1 250", "1'000.50",
// "12.-"), a text may hold blanks and marks, and a search copied from the history (with its paging keys)
// is searched again. A search job keeps the bound as given.
TEST_F(GivenValues, EachKindOfFilterItemIsSearchedAsWritten) {
  const struct {
    const char* filter;
    nlohmann::json expected;  // keys of the search body with their values
  } cases[] = {
      {" cid=113 & aral=834_1 250_ ",
       {{"CategoryId", 113},
        {"AttributeFilter", {{"AttributeRanges", {{{"Id", 834}, {"From", 1250}, {"To", 0}}}}}}}},
      {"cid=113&aral=834_ 12.- _1'000.50,3500__150 000",
       {{"AttributeFilter",
         {{"AttributeRanges",
           {{{"Id", 834}, {"From", 12}, {"To", 1000.5}}, {{"Id", 3500}, {"From", 0}, {"To", 150000}}}}}}}},
      {"cid=113&aral=834_12,50_1 000,5,3500__150 000",
       {{"AttributeFilter",
         {{"AttributeRanges",
           {{{"Id", 834}, {"From", 12.5}, {"To", 1000.5}}, {{"Id", 3500}, {"From", 0}, {"To", 150000}}}}}}}},
      {"cid=113&aral=834_1000_&aral=834_1 000_",
       {{"AttributeFilter", {{"AttributeRanges", {{{"Id", 834}, {"From", 1000}, {"To", 0}}}}}}}},
      {"cid=113&aral=834_999 999 999 999_",
       {{"AttributeFilter", {{"AttributeRanges", {{{"Id", 834}, {"From", 999999999999}, {"To", 0}}}}}}}},
      {"cid=113&aral=3500__999'999'999'999",
       {{"AttributeFilter", {{"AttributeRanges", {{{"Id", 3500}, {"From", 0}, {"To", 999999999999}}}}}}}},
      {"cid=113&aidl=3001, 3102&aral=31_0_120",
       {{"AttributeFilter",
         {{"AttributeIds", {{"List", {3001, 3102}}}},
          {"AttributeRanges", {{{"Id", 31}, {"From", 0}, {"To", 120}}}}}}}},
      {"fts=VW Golf GTI&loc=Zürich&sdc=25&so=b&wio=true",
       {{"SearchText", "VW Golf GTI"},
        {"SearchLocation", "Zürich"},
        {"SearchDistance", 25},
        {"SortOrder", false},
        {"WithImagesOnly", true}}},
      {"alng=fr&cid=113&pi=20&ps=1000&so=a", {{"CategoryId", 113}, {"Language", "fr"}, {"SortOrder", true}}},
      {"mid=42 &aty=1&sf=pri&sun=max&sct=zh&ualf=TRUE",
       {{"MemberId", 42},
        {"AdvertType", 1},
        {"SortField", "pri"},
        {"Username", "max"},
        {"StateCode", "zh"},
        {"UseLanguageFilter", true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    server_->clearRequests();
    const CliRun r = run({"search", "--filter", c.filter});
    ASSERT_EQ(r.status, 0) << r.err;
    auto sent = bodies("POST", "/search");
    ASSERT_EQ(sent.size(), 1u);
    for (const auto& [key, value] : c.expected.items()) {
      if (key != "AttributeFilter") {
        EXPECT_EQ(sent[0][key], value) << key << ": " << sent[0].dump();
        continue;
      }
      for (const auto& [part, held] : value.items())
        EXPECT_EQ(sent[0][key][part], held) << part << ": " << sent[0].dump();
    }
  }
  // The text filter keeps its blanks, "&" and "," (the item's "&" is written %26 in the filter).
  server_->clearRequests();
  ASSERT_EQ(run({"search", "--filter", "cid=14&atxl=77_Muster %26 Co%2C AG"}).status, 0);
  auto texts = bodies("POST", "/search");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]["AttributeFilter"]["AttributeTexts"],
            (nlohmann::json::array({{{"Id", 77}, {"Text", "Muster & Co, AG"}}})))
      << texts[0].dump();

  // The choices of a multiple choice for search stay with the search (its query string), as the form keeps them.
  ASSERT_EQ(run({"search", "--filter", "cid=14&amid=39_ 3901_3902"}).status, 0);
  const CliRun history = run({"history"});
  EXPECT_NE(history.out.substr(0, history.out.find('\n')).find("amid=39_3901_3902"), std::string::npos)
      << history.out;

  // A job saved with a bound written with a thousands blank searches that bound, not every advert.
  server_->clearRequests();
  const CliRun job = run({"jobs", "add", "Günstige Autos", "--filter", "cid=113&aral=834_1 250_"});
  ASSERT_EQ(job.status, 0) << job.err;
  const auto saved = bodies("POST", "/searchjobs");
  ASSERT_EQ(saved.size(), 1u);
  const std::string parameters = saved[0].dump();
  EXPECT_NE(parameters.find("aral=834_1250_"), std::string::npos) << parameters;
  EXPECT_NE(parameters.find("cid=113"), std::string::npos) << parameters;
}

// A search holds what its command gives and nothing from the one before: a member or a language that a
// filter named stayed with every later search (clearing keeps them), and `adverts` with options kept the
// last search's text.
TEST_F(GivenValues, ASearchHoldsOnlyWhatItsCommandGives) {
  auto lastSearch = [this] {
    const auto sent = bodies("POST", "/search");
    EXPECT_FALSE(sent.empty());
    return sent.empty() ? nlohmann::json::object() : sent.back();
  };
  ASSERT_EQ(run({"search"}).status, 0);
  const auto language = lastSearch().value("Language", "");
  ASSERT_FALSE(language.empty());
  const std::string other = language == "fr" ? "it" : "fr";

  ASSERT_EQ(run({"search", "--filter", "cid=113&mid=42&alng=" + other}).status, 0);
  EXPECT_EQ(lastSearch().value("MemberId", 0), 42);
  EXPECT_EQ(lastSearch().value("Language", ""), other);
  server_->clearRequests();
  ASSERT_EQ(run({"search", "--text", "Golf"}).status, 0);
  EXPECT_FALSE(lastSearch().contains("MemberId")) << lastSearch().dump();
  EXPECT_EQ(lastSearch().value("Language", ""), language);

  server_->clearRequests();
  ASSERT_EQ(run({"adverts", "--category", "113"}).status, 0);
  EXPECT_EQ(lastSearch().value("CategoryId", 0), 113);
  EXPECT_FALSE(lastSearch().contains("SearchText")) << lastSearch().dump();
}

}  // namespace
