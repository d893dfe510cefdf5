// The session commands end to end: the program in a child process against the in-process stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/AdvertValueTable.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/cli/CliProcess.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinMedia.h"
#include "tools/standin/StandinStore.h"

namespace {

using clitest::CliRun;
using clitest::linesOf;
using clitest::runCli;

// Takes the text before the first tab, which is the id column of a listing line; a line without a
// tab comes back whole, since find gives npos and substr(0, npos) keeps everything.
std::string firstField(const std::string& line) { return line.substr(0, line.find('\t')); }

class KivanoCliSession : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<standin::BackendStandin>(standin::StandinOptions{});
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
  }

  CliRun run(const std::filesystem::path& data, const std::vector<std::string>& words, const std::string& input = {}) {
    std::vector<std::string> args = {"--data-dir", data.string(), "--base-url", server_->baseUrl()};
    args.insert(args.end(), words.begin(), words.end());
    return runCli(args, scratch_, input);
  }
  // The usual case: the fixture's own data folder.
  CliRun run(const std::vector<std::string>& words, const std::string& input = {}) { return run(data_.path(), words, input); }
  // Same arguments as run, but the child gets LC_ALL set to the given locale and no standard
  // input, so a test can show that output does not follow the environment's locale.
  CliRun runIn(const std::string& locale, const std::vector<std::string>& words) {
    std::vector<std::string> args = {"--data-dir", data_.path().string(), "--base-url", server_->baseUrl()};
    args.insert(args.end(), words.begin(), words.end());
    return runCli(args, scratch_, {}, {"LC_ALL=" + locale});
  }
  void login() {
    auto r = run({"login", standin::kMemberMax.username}, std::string(standin::kMemberMax.password) + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
  }

  // Holds the login, saved searches and favourites between the runs of one test, because every run
  // helper points --data-dir here unless a test passes another folder.
  testsupport::TempDir data_;
  testsupport::TempDir scratchDir_;
  // This is initialised from scratchDir_, so scratchDir_ must stay declared above it; members are
  // built in declaration order.
  const std::filesystem::path scratch_ = scratchDir_.path();
  std::unique_ptr<standin::BackendStandin> server_;
};

// The id lists that the adverts command posts are compared with the search's result ids. This
// shows that the pages follow the search's order and that no advert repeats across pages.
TEST_F(KivanoCliSession, TwoPagesGiveFortyDistinctIdsInResultOrder) {
  auto ids = run({"search", "--text", "Wohnung"});
  ASSERT_EQ(ids.status, 0) << ids.err;
  const auto pageRequests = [this] {
    std::vector<nlohmann::json> bodies;
    for (const auto& request : server_->requests())
      if (request.method == "POST" && request.path == "/v1/advertdetails")
        bodies.push_back(nlohmann::json::parse(request.body)["List"]);
    return bodies;
  };
  auto adverts = run({"adverts", "--text", "Wohnung", "--pages", "2"});
  ASSERT_EQ(adverts.status, 0) << adverts.err;
  // The second page is asked for while the first is stored, and nothing after it.
  const auto pages = pageRequests();
  // Exactly two page requests means no third page was fetched after "--pages 2" was used up.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].size(), 20u);
  EXPECT_EQ(pages[1].size(), 20u);
  const auto lines = linesOf(adverts.out);
  ASSERT_EQ(lines.size(), 40u) << adverts.out;
  // Forty distinct first fields show that no advert is printed twice across the two pages.
  std::set<std::string> distinct;
  for (const auto& line : lines) distinct.insert(firstField(line));
  EXPECT_EQ(distinct.size(), 40u);
  // The same order as the search's result ids (after its "total" line).
  const auto searchLines = linesOf(ids.out);
  // Each printed line is checked against two things: the search's own output and the page request
  // it came from.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(firstField(lines[i]), searchLines[i + 1]) << i;
    EXPECT_EQ(firstField(lines[i]), std::to_string(pages[i / 20][i % 20].get<int>())) << i;
  }
}

// Runs a search first. The following bare adverts command has to name that search on standard
// error and run it.
TEST_F(KivanoCliSession, AdvertsWithoutOptionsSaysWhichSavedSearchItRuns) {
  ASSERT_EQ(run({"search", "--text", "Golf"}).status, 0);
  auto again = run({"adverts"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("running the saved search"), std::string::npos) << again.err;
  EXPECT_NE(again.err.find("Golf"), std::string::npos) << again.err;
  // With an option the search is the one asked for, and nothing is said.
  auto asked = run({"adverts", "--text", "Wohnung"});
  ASSERT_EQ(asked.status, 0) << asked.err;
  EXPECT_EQ(asked.err.find("saved search"), std::string::npos) << asked.err;
}

// The title shown by show is compared with the title column the listing printed for the same
// advert, and the advert must then head the output of viewed.
TEST_F(KivanoCliSession, ShowPrintsTheAdvertAndAddsItToTheViewingHistory) {
  auto adverts = run({"adverts", "--text", "Wohnung"});
  ASSERT_EQ(adverts.status, 0) << adverts.err;
  const auto lines = linesOf(adverts.out);
  // At least two lines are needed because the second advert, lines[1], is the one shown.
  ASSERT_GE(lines.size(), 2u);
  const auto id = firstField(lines[1]);
  // Cuts out the second tab-separated column. For "5010\tTitle\t…" the id has 4 characters, so the
  // title starts at 5 and runs up to the next tab. With no second tab, find gives npos and the
  // rest of the line is taken.
  const auto title = lines[1].substr(id.size() + 1, lines[1].find('\t', id.size() + 1) - id.size() - 1);
  auto shown = run({"show", id});
  ASSERT_EQ(shown.status, 0) << shown.err;
  ASSERT_FALSE(linesOf(shown.out).empty());
  EXPECT_EQ(linesOf(shown.out).front(), title);
  auto viewed = run({"viewed"});
  ASSERT_EQ(viewed.status, 0) << viewed.err;
  ASSERT_FALSE(linesOf(viewed.out).empty());
  // Only one advert was shown in this folder, so the history's first entry must be that advert.
  EXPECT_EQ(firstField(linesOf(viewed.out).front()), id);
}

// A yes/no attribute must print as the stored entry; it must not fall back to the "no" text when
// the number is absent.
TEST_F(KivanoCliSession, ShowPrintsAStoredYesAsYes) {
  // 4001 holds Balkon (a yes/no attribute) as its entry "Ja", with no number.
  auto shown = run({"--language", "de", "show", "4001"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  const auto lines = linesOf(shown.out);
  // The line must match whole, so "Balkon: Ja" with any extra text after it would fail.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Balkon: Ja"), lines.end()) << shown.out;
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "Balkon: Nein"), lines.end()) << shown.out;
}

// A refused login must leave no trace: exit 1 with the back-end's 401 in the message, no password
// in the keychain file, and the member command still reporting no session.
TEST_F(KivanoCliSession, AWrongPasswordExitsOneAndStoresNothing) {
  auto wrong = run({"login", standin::kMemberMax.username}, "not-the-password\n");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("401"), std::string::npos) << wrong.err;
  // The keychain file is searched for the wrong password; the test needs it not to be there.
  const auto keychain = clitest::readAll(data_.path() / "Keychain" / "keychain.json");
  EXPECT_EQ(keychain.find("not-the-password"), std::string::npos);
  auto member = run({"member"});
  // The whole output is compared, so any extra line would also fail.
  EXPECT_EQ(member.out, "not logged in\n");
  // The password never comes from the command line.
  EXPECT_EQ(run({"login"}).status, 2);
}

// Credentials too long for the request header they travel in are refused with the reason, before
// anything is sent; up to the bound they are sent (here: a wrong password, 401).
TEST_F(KivanoCliSession, ATooLongPasswordOrUserNameIsRefusedWithTheReason) {
  // Exactly the limit that the messages below name, 4096 bytes. One more byte is refused, this
  // many are sent.
  const std::string bound(4096, 'p');
  // Each case gives the user name, the standard input, the expected exit status (2 for a refusal
  // before sending, 1 for the back-end's answer) and a text standard error must contain.
  const struct {
    const char* name;
    std::string username;
    std::string input;
    int status;
    std::string says;
  } cases[] = {
      {"a password of 1 MB", "max", std::string(1u << 20, 'p') + "\n", 2,
       "the password is longer than 4096 bytes"},
      {"a password of 1 MB without a line end", "max", std::string(1u << 20, 'p'), 2,
       "the password is longer than 4096 bytes"},
      {"a password one byte too long", "max", bound + "p\r\n", 2, "the password is longer than 4096 bytes"},
      {"a user name of 5000 bytes", std::string(5000, 'u'), "max-secret\n", 2,
       "the user name is longer than 4096 bytes"},
      {"a password at the bound", "max", bound + "\r\n", 1, "401"},
  };
  // The limit counts only the password's own bytes, not the line end. Bound plus "\r\n" is 4098
  // bytes on input but is sent, and the back-end refuses it with 401. Bound plus "p\r\n" holds
  // 4097 password bytes and is refused with exit 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the request log so the Authorization check below sees only this case's requests.
    server_->clearRequests();
    auto login = run({"login", c.username}, c.input);
    // Standard error is cut to 400 characters in the failure text, since a bad case could echo up
    // to a megabyte of input.
    EXPECT_EQ(login.status, c.status) << login.err.substr(0, 400);
    EXPECT_NE(login.err.find(c.says), std::string::npos) << login.err.substr(0, 400);
    // The refusal must be the program's own reason, not a dropped connection caused by sending an
    // oversized header.
    EXPECT_EQ(login.err.find("no reply"), std::string::npos) << login.err.substr(0, 400);
    // Only refused cases (exit 2) are checked for requests. The case at the bound does send its
    // credentials.
    if (c.status == 2) {
      for (const auto& request : server_->requests())
        EXPECT_FALSE(request.hasHeader("Authorization")) << request.path << ": nothing is sent";
    }
    // Every case, refused or answered with 401, leaves the folder with no stored login.
    EXPECT_EQ(run({"member"}).out, "not logged in\n");
  }
}

// The favourite must come from the back-end, not from the folder that added it: a second, empty
// data folder logs in as the same member and syncs.
TEST_F(KivanoCliSession, FavouritesAddedHereAreFoundBySyncInAFreshFolder) {
  login();
  auto add = run({"favourites", "add", "5010"});
  ASSERT_EQ(add.status, 0) << add.err;
  ASSERT_FALSE(linesOf(add.out).empty());
  EXPECT_EQ(firstField(linesOf(add.out).front()), "5010");

  // A folder with no local favourites, so 5010 can only arrive through the sync.
  testsupport::TempDir fresh;
  auto again = run(fresh.path(), {"login", standin::kMemberMax.username}, std::string(standin::kMemberMax.password) + "\n");
  ASSERT_EQ(again.status, 0) << again.err;
  auto synced = run(fresh.path(), {"favourites", "sync"});
  ASSERT_EQ(synced.status, 0) << synced.err;
  std::set<std::string> ids;
  for (const auto& line : linesOf(synced.out)) ids.insert(firstField(line));
  EXPECT_TRUE(ids.count("5010")) << synced.out;
}

// Two favourites added one after the other come newest first from a sync in a fresh folder; a sync
// whose reply holds entries without an advert id is refused (exit 1) and the folder's favourites stay.
TEST_F(KivanoCliSession, SyncListsTheNewestFavouriteFirstAndRefusesUnreadableEntries) {
  // Sync order newest first, and a refused sync leaves the folder's stored list untouched.
  login();
  // Clears the member's favourites first, so the sync below can be compared with exactly the two
  // added here.
  ASSERT_EQ(run({"favourites", "clear"}).status, 0);
  const auto adverts = server_->store().advertIds();
  ASSERT_GE(adverts.size(), 2u);
  // adverts[0] is added first, so it is the older favourite.
  const std::string older = std::to_string(adverts[0]), newer = std::to_string(adverts[1]);
  for (const auto& id : {older, newer}) {
    auto add = run({"favourites", "add", id});
    ASSERT_EQ(add.status, 0) << add.err;
  }
  testsupport::TempDir fresh;
  auto again = run(fresh.path(), {"login", standin::kMemberMax.username}, std::string(standin::kMemberMax.password) + "\n");
  ASSERT_EQ(again.status, 0) << again.err;
  auto synced = run(fresh.path(), {"favourites", "sync"});
  ASSERT_EQ(synced.status, 0) << synced.err;
  std::vector<std::string> ids;
  for (const auto& line : linesOf(synced.out)) ids.push_back(firstField(line));
  // The sync lists the later addition first, which is the reverse of the order they were added in.
  EXPECT_EQ(ids, (std::vector<std::string>{newer, older})) << synced.out;

  // One entry taken from the store's own favourites reply, so the scripted reply below holds one
  // readable entry beside entries with no advert id: a number, a null and an object without one.
  const auto readable = server_->store().favoritesJson(standin::kMemberMax.id).at(0);
  // From here on, GET favorites answers with this body instead of the store's own reply.
  server_->script("GET", "favorites",
                  {.body = nlohmann::json::array({readable, 7, nullptr, nlohmann::json{{"Title", "no id"}}}).dump()});
  auto refused = run(fresh.path(), {"favourites", "sync"});
  // One readable entry among unreadable ones is not enough: the whole reply is refused.
  EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
  EXPECT_NE(refused.err.find("status 1000"), std::string::npos) << refused.err;
  // The plain favourites command lists the folder's own list without a sync, and it still holds
  // the two entries from the first sync.
  auto listed = run(fresh.path(), {"favourites"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  ids.clear();
  for (const auto& line : linesOf(listed.out)) ids.push_back(firstField(line));
  EXPECT_EQ(ids, (std::vector<std::string>{newer, older})) << listed.out;
}

// A saved search job is listed with its criteria while logged in. After logout the jobs command
// fails with exit 1 instead of listing anything.
TEST_F(KivanoCliSession, ASavedSearchIsListedAndLoggingOutForgetsIt) {
  login();
  auto add = run({"jobs", "add", "Golf", "--text", "Golf", "--category", "113"});
  ASSERT_EQ(add.status, 0) << add.err;
  auto listed = run({"jobs"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("Golf"), std::string::npos) << listed.out;
  // The criteria summary: the category path of 113 and the term.
  EXPECT_NE(listed.out.find(": Golf"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find(" > "), std::string::npos) << listed.out;
  ASSERT_EQ(run({"logout"}).status, 0);
  EXPECT_EQ(run({"jobs"}).status, 1);
}

// A saved search whose reply was lost: said so, and the same command again leaves one job.
TEST_F(KivanoCliSession, ASearchJobWhoseReplyWasLostIsSaidAndTheSameCommandAgainLeavesOneJob) {
  // A job stored by the back-end whose reply never arrives must not turn into two jobs when the
  // user runs the same command again.
  login();
  auto golfJobs = [&] {
    int n = 0;
    for (const auto& job : server_->store().searchJobsJson(standin::kMemberMax.id))
      n += job["Name"] == "Golf GTI";
    return n;
  };
  ASSERT_EQ(golfJobs(), 0);
  // Every reply lost, also to the post sent again under its key on a new connection.
  standin::ScriptedReply lost;
  lost.fault = standin::Fault::CloseConnection;
  lost.afterOwnHandling = true;
  server_->script("POST", "searchjobs", lost);
  const std::vector<std::string> command = {"jobs", "add", "Golf GTI", "--text", "GTI", "--category", "113"};
  auto first = run(command);
  EXPECT_EQ(first.status, 1);
  EXPECT_NE(first.err.find("the reply to saving the search job was lost"), std::string::npos) << first.err;
  // Proves the failed run did reach the back-end, which is what makes the second run a possible
  // duplicate.
  ASSERT_EQ(golfJobs(), 1) << "the back-end stored it";
  // Replies flow again for the second run.
  server_->clearScript("POST", "searchjobs");
  auto again = run(command);
  ASSERT_EQ(again.status, 0) << again.err;
  // The repeated command lands on the job the first run made instead of adding another.
  EXPECT_EQ(golfJobs(), 1) << "no second job";
  EXPECT_NE(again.out.find("Golf GTI"), std::string::npos) << again.out;
}

TEST_F(KivanoCliSession, MailAndFeedbackReachTheBackEnd) {
  auto mail = run({"mail", "us", "--name", "Eva", "--email", "eva@example.invalid", "--message", "Hallo"});
  ASSERT_EQ(mail.status, 0) << mail.err;
  auto feedback = run({"feedback", "--rating", "4", "--message", "Gut"});
  ASSERT_EQ(feedback.status, 0) << feedback.err;
  // A rating of 4 is taken above and 9 is refused.
  EXPECT_EQ(run({"feedback", "--rating", "9", "--message", "x"}).status, 2);
  EXPECT_EQ(run({"mail", "owner", "--message", "x"}).status, 2);  // an owner mail needs the advert
}


// The price's grouping follows --language only. Each of three environment locales is combined with
// each of three languages, and all give the same text.
TEST_F(KivanoCliSession, PricesAreGroupedInTheLanguageOfTheAppWhateverTheLocaleOfTheEnvironment) {
  int id = 0;
  for (int candidate : server_->store().advertIds()) {
    // The store is assumed to hold an advert for every id it lists; the dereference does not
    // check.
    if (server_->store().advert(candidate)->price == 3300) {
      id = candidate;
      break;
    }
  }
  ASSERT_GT(id, 0);
  const struct {
    const char* language;
    const char* price;
  } cases[] = {
      {"de", "CHF 3\u2019300.-"},
      {"fr", "CHF 3\u202F300.-"},  // Swiss French groups with a narrow no-break space
      {"it", "CHF 3\u2019300.-"},
  };
  for (const char* locale : {"C.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(locale) + " " + c.language);
      auto shown = runIn(locale, {"--language", c.language, "show", std::to_string(id)});
      ASSERT_EQ(shown.status, 0) << shown.err;
      // The ": " before and the line end after make the price the whole value at the end of its
      // line, so a longer or differently grouped number cannot match.
      EXPECT_NE(shown.out.find(std::string(": ") + c.price + "\n"), std::string::npos) << shown.out;
    }
  }
  // An advert without a price gets no price line, as the advert page gets no price row.
  int unpriced = 0;
  for (int candidate : server_->store().advertIds()) {
    if (server_->store().advert(candidate)->price == 0) {
      unpriced = candidate;
      break;
    }
  }
  ASSERT_GT(unpriced, 0);
  // No --language option here; the check is only that no "CHF" appears anywhere in the output.
  auto shown = run({"show", std::to_string(unpriced)});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out.find("CHF"), std::string::npos) << shown.out;
}

// The advert's lines join a name and its value with the language's colon: French sets a narrow no-break
// space before it.
TEST_F(KivanoCliSession, AnAdvertsLinesTakeTheColonOfTheLanguage) {
  // Any advert with a price works, since both the price line and the seller line are looked for.
  int id = 0;
  for (int candidate : server_->store().advertIds()) {
    if (server_->store().advert(candidate)->price > 0) {
      id = candidate;
      break;
    }
  }
  ASSERT_GT(id, 0);
  const struct {
    const char* language;
    const char* price;
    const char* seller;
  } cases[] = {
      {"de", "\nPreis: CHF ", "\nVerk\u00E4ufer: "},
      {"fr", "\nPrix\u202F: CHF ", "\nVendeur\u202F: "},
      {"it", "\nPrezzo: CHF ", "\nVenditore: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    auto shown = run({"--language", c.language, "show", std::to_string(id)});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find(c.price), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find(c.seller), std::string::npos) << shown.out;
    // In French no ordinary space may come before the colon, so the narrow no-break space must be
    // the one used.
    if (std::string(c.language) == "fr") {
      EXPECT_EQ(shown.out.find(" : "), std::string::npos) << shown.out;
    }
  }
}

// A complete advert for category 4101 (flats to rent), whose mandatory attributes are the listing type,
// the price type and the price.
std::vector<std::string> completeAdvert(const std::string& title, const std::string& photo) {
  // Only the title and the photo path change between callers. Tests that need a variant remove or
  // append words on the returned vector.
  return {"post",        "--category", "4101",  "--type",      "6",         "--title",   title,
          "--description", "Ruhige Wohnung nahe am See, ab sofort frei.", "--price-type", "15219", "--price", "3300",
          "--attribute", "28=3.5",   "--zip",   "8001",        "--city",    "Zürich",    "--photo", photo};
}

class KivanoCliPosting : public KivanoCliSession {
 protected:
  // Writes the sample JPEG for this seed, overwriting a file of the same name. Tests later compare
  // stored pictures with makeSampleJpeg of the same seed, so the seed picks the bytes to expect.
  std::string writePhoto(const std::string& name, unsigned seed) {
    const auto path = scratch_ / name;
    std::ofstream(path, std::ios::binary) << standin::makeSampleJpeg(seed);
    return path.string();
  }
  // Counts every advert in the store, not only the member's. An unchanged count is how the tests
  // show that a run created nothing.
  std::size_t advertCount() { return server_->store().advertIds().size(); }
  // Posts the complete advert and answers its id.
  int post(const std::string& title) {
    // EXPECT, not ASSERT, so a failed post still returns; the caller's ASSERT_GT on the id stops
    // the test.
    auto posted = run(completeAdvert(title, writePhoto("first.jpg", 3)));
    EXPECT_EQ(posted.status, 0) << posted.err;
    const auto lines = linesOf(posted.out);
    EXPECT_EQ(lines.size(), 1u) << posted.out;
    // std::atoi reads the leading digits of the only line; no output gives 0, which callers
    // reject.
    return lines.empty() ? 0 : std::atoi(lines.front().c_str());
  }
};

// The saved advert belongs to the logged-in member, carries the given fields and one picture byte
// for byte the same as the file, and the own command lists it under its title.
TEST_F(KivanoCliPosting, APostedAdvertWithAPhotoIsPublishedAndListedAsOwn) {
  login();
  const int id = post("Helle Wohnung mit Balkon");
  ASSERT_GT(id, 0);

  const auto stored = server_->store().advert(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->userId, standin::kMemberMax.id);
  EXPECT_EQ(stored->title, "Helle Wohnung mit Balkon");
  EXPECT_EQ(stored->categoryId, 4101);
  EXPECT_EQ(stored->price, 3300);
  EXPECT_EQ(stored->zip, "8001");
  EXPECT_EQ(stored->state, 10);  // activated after the upload
  ASSERT_EQ(stored->pictures.size(), 1u);
  const auto picture = server_->store().picture(stored->pictures.front().first, 1);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->second, standin::makeSampleJpeg(3));

  auto own = run({"own"});
  ASSERT_EQ(own.status, 0) << own.err;
  bool listed = false;
  for (const auto& line : linesOf(own.out))
    if (firstField(line) == std::to_string(id)) listed = line.find("Helle Wohnung mit Balkon") != std::string::npos;
  EXPECT_TRUE(listed) << own.out;
}

// The back-end stores the insert and its reply is lost on the way (the connection closes): the command
// says so and names `own`; the same command again lands on the advert the first made and publishes it,
// also when the stand-in was restarted between the two (its insert keys are kept with its data).
TEST_F(KivanoCliPosting, AnInsertWhoseReplyWasLostIsSaidAndTheSameCommandAgainLeavesOneAdvert) {
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "the stand-in restarted between" : "the same stand-in");
    testsupport::TempDir standinData;
    auto startStandin = [&] {
      if (server_) server_->stop();
      standin::StandinOptions options;
      options.dataDir = standinData.path();
      options.advertCount = 40;
      server_ = std::make_unique<standin::BackendStandin>(options);
      std::string error;
      ASSERT_TRUE(server_->start(&error)) << error;
    };
    startStandin();
    // The second pass does not log in again; it runs with what the first pass left in the
    // fixture's data folder.
    if (!restart) login();
    // Each pass has its own title, so titled() never counts the other pass's advert.
    const std::string title = restart ? "Wohnung nach dem Neustart" : "Wohnung ohne Antwort";
    const auto words = completeAdvert(title, writePhoto("lost.jpg", 7));
    // The ids of every stored advert carrying this pass's title. More than one would mean a
    // duplicate insert.
    auto titled = [&] {
      std::vector<int> ids;
      for (const int id : server_->store().advertIds())
        if (auto stored = server_->store().advert(id); stored && stored->title == title) ids.push_back(id);
      return ids;
    };
    // Every reply lost, also to the insert sent again under its key on a new connection.
    standin::ScriptedReply lost;
    lost.fault = standin::Fault::CloseConnection;
    lost.afterOwnHandling = true;
    server_->script("POST", "advertdetails/insert", lost);

    // Every insert is answered by a closed connection, including the repeat under the same key, so
    // the run has to fail while the advert is already stored.
    auto first = run(words);
    EXPECT_EQ(first.status, 1);
    EXPECT_NE(first.err.find("the reply to the save was lost"), std::string::npos) << first.err;
    EXPECT_NE(first.err.find(
                  "no reply from the back-end (status 0); the advert may have been saved (kivano-cli own "
                  "lists yours)"),
              std::string::npos)
        << first.err;
    // The message must not claim the save failed, since the back-end did store it.
    EXPECT_EQ(first.err.find("could not be saved"), std::string::npos) << first.err;
    const auto made = titled();
    ASSERT_EQ(made.size(), 1u) << "the back-end stored it";
    const auto firstKey = server_->requests().back().header("Idempotency-Key");
    ASSERT_TRUE(firstKey);

    // In the restart pass the replacement starts on the same data folder, so the stored advert and
    // its insert key survive.
    if (restart) startStandin();
    server_->clearScript("POST", "advertdetails/insert");
    // Clears the log so the key check below sees only the repeated command's inserts.
    server_->clearRequests();
    auto again = run(words);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(linesOf(again.out), std::vector<std::string>{std::to_string(made[0])});
    EXPECT_EQ(titled(), made) << "no second advert";
    EXPECT_EQ(server_->store().advert(made[0])->state, 10) << "published";
    std::vector<std::string> keys;
    for (const auto& request : server_->requests())
      if (request.path == "/v1/advertdetails/insert")
        keys.push_back(request.header("Idempotency-Key").value_or(""));
    // Exactly one insert went out, carrying the first run's key: the program kept the key from the
    // failed run and used it again.
    EXPECT_EQ(keys, std::vector<std::string>{*firstKey});

    // Once through, the command has no key left: posting it again is a new advert.
    ASSERT_EQ(run(words).status, 0);
    EXPECT_EQ(titled().size(), 2u);
    server_->stop();
  }
}

// --draft keeps the stored state at 6 instead of the 10 the published tests expect, while the
// photo is still uploaded.
TEST_F(KivanoCliPosting, ADraftIsSavedButNotPublished) {
  login();
  auto words = completeAdvert("Entwurf einer Wohnung hier", writePhoto("draft.jpg", 5));
  words.push_back("--draft");
  auto posted = run(words);
  ASSERT_EQ(posted.status, 0) << posted.err;
  // std::atoi stops at the line end, so the id printed on the first line is parsed.
  const auto stored = server_->store().advert(std::atoi(posted.out.c_str()));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->state, 6);
  EXPECT_EQ(stored->pictures.size(), 1u);
}

// The uploaded bytes end at the JPEG's end marker. A file cut before that marker is refused
// without creating an advert.
TEST_F(KivanoCliPosting, APhotoIsSentUpToItsEndMarkerAndACutOneIsRefused) {
  login();
  const std::string jpeg = standin::makeSampleJpeg(7);
  // Another file's content after the JPEG's end marker stays on the device.
  const auto appended = scratch_ / "appended.jpg";
  std::ofstream(appended, std::ios::binary) << jpeg << "PK\x03\x04 the rest of another file";
  auto posted = run(completeAdvert("Helle Wohnung mit Balkon", appended.string()));
  ASSERT_EQ(posted.status, 0) << posted.err;
  const auto stored = server_->store().advert(std::atoi(posted.out.c_str()));
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->pictures.size(), 1u);
  const auto picture = server_->store().picture(stored->pictures.front().first, 1);
  ASSERT_TRUE(picture);
  // The stored picture equals the plain JPEG, so the appended bytes were dropped before upload.
  EXPECT_EQ(picture->second, jpeg);

  const auto cut = scratch_ / "cut.jpg";
  // Keeps the first 30% of the bytes (for example 300 of 1000), which removes the end marker.
  std::ofstream(cut, std::ios::binary) << jpeg.substr(0, jpeg.size() * 3 / 10);
  const std::size_t before = advertCount();
  auto refused = run(completeAdvert("Helle Wohnung mit Balkon", cut.string()));
  EXPECT_EQ(refused.status, 1) << refused.out;
  // The advert count is unchanged, so the refusal came before any insert.
  EXPECT_EQ(advertCount(), before) << "nothing sent";
}

// The edit changes the title and price, replaces photo 1 with a new one, and leaves every field it
// does not name as posted.
TEST_F(KivanoCliPosting, EditChangesTheFieldsAndThePhotosOfTheOwnAdvert) {
  login();
  const int id = post("Helle Wohnung mit Balkon");
  ASSERT_GT(id, 0);
  const std::size_t before = advertCount();

  auto edited = run({"edit", std::to_string(id), "--title", "Sonnige Wohnung mit Seesicht", "--price", "3150",
                     "--remove-photo", "1", "--photo", writePhoto("second.jpg", 9)});
  ASSERT_EQ(edited.status, 0) << edited.err;
  // The edit prints only the advert's id and a line end.
  EXPECT_EQ(edited.out, std::to_string(id) + "\n");
  EXPECT_EQ(advertCount(), before);  // the same advert, updated
  const auto stored = server_->store().advert(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->title, "Sonnige Wohnung mit Seesicht");
  EXPECT_EQ(stored->price, 3150);
  EXPECT_EQ(stored->description, "Ruhige Wohnung nahe am See, ab sofort frei.");  // untouched fields stay
  EXPECT_EQ(stored->zip, "8001");
  // One photo removed and one added leaves exactly one, and it is the new file's bytes.
  ASSERT_EQ(stored->pictures.size(), 1u);
  const auto picture = server_->store().picture(stored->pictures.front().first, 1);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->second, standin::makeSampleJpeg(9));

  auto shown = run({"show", std::to_string(id)});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(linesOf(shown.out).front(), "Sonnige Wohnung mit Seesicht");
}

// Every case is refused with exit 1, the listed sentences on standard error and nothing on
// standard output. The advert count stays the same throughout.
TEST_F(KivanoCliPosting, FailuresExitOneWithTheReasonAndSendNothing) {
  login();
  const std::string photo = writePhoto("ok.jpg", 1);
  const std::string notAPicture = (scratch_ / "notes.txt").string();
  std::ofstream(notAPicture) << "not a picture";
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::vector<std::string> expected;  // in standard error
  };
  // Returns a copy with the extra words appended.
  auto with = [&](std::vector<std::string> words, const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
  };
  // Returns a copy without the option and the value word after it.
  auto without = [&](std::vector<std::string> words, const std::string& option) {
    auto it = std::find(words.begin(), words.end(), option);
    words.erase(it, it + 2);
    return words;
  };
  // The valid base that each case removes options from or adds options to.
  const auto complete = completeAdvert("Helle Wohnung mit Balkon", photo);
  std::vector<Case> cases = {
      {"a one-word title and a short description",
       with(without(without(complete, "--title"), "--description"),
            {"--title", "Kurz", "--description", "zu kurz"}),
       {"did not pass the validation", "  • Der Titel ist zu kurz oder zu lang.\n",
        "  • Der Titel braucht mindestens drei Wörter.\n",
        "  • Die Beschreibung braucht mindestens drei Wörter"}},
      {"no address",
       without(without(complete, "--zip"), "--city"),
       {"did not pass the validation", "• Bitte geben Sie eine gültige Postleitzahl ein.",
        "• Bitte geben Sie einen Ort ein.", "• Bitte wählen Sie ein Land."}},
      {"a mandatory attribute missing",
       without(complete, "--type"),
       {"did not pass the validation", "• Bitte wählen Sie den Inseratetyp."}},
      {"no category",
       without(complete, "--category"),
       {"did not pass the validation", "• Bitte wählen Sie eine Rubrik."}},
      {"a price without a price type",
       without(complete, "--price-type"),
       {"did not pass the validation", "  • Bitte wählen Sie die Preisart.\n"}},
      {"a company name longer than the back-end keeps",
       {"post", "--category", "14", "--type", "1", "--title", "Pflegefachperson mit Erfahrung gesucht",
        "--description", "Wir suchen eine Pflegefachperson ab sofort.", "--attribute", "38=3801",
        "--attribute", "40=" + std::string(4001, 'x'), "--zip", "8001", "--city", "Zürich"},
       {"did not pass the validation", "  • «Firma» ist zu lang: höchstens 4000 Zeichen.\n"}},
      {"a photo that does not exist",
       with(complete, {"--photo", (scratch_ / "missing.jpg").string()}),
       {"the photo " + (scratch_ / "missing.jpg").string() + " cannot be posted: no such file"}},
      {"a photo that is not a picture",
       with(complete, {"--photo", notAPicture}),
       {"cannot be posted: not a picture"}},
      {"an unknown category",
       with(without(complete, "--category"), {"--category", "99999"}),
       {"there is no category 99999"}},
      {"a value of another attribute",
       with(without(complete, "--price-type"), {"--price-type", "1"}),
       {"1 is not a value of attribute 207"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = advertCount();
    // --language de goes first, so the validation sentences come in German and match the expected
    // texts.
    auto r = run(with({"--language", "de"}, c.words));
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    // Standard output stays empty, so no advert id is printed for a refused post.
    EXPECT_TRUE(r.out.empty()) << r.out;
    for (const auto& part : c.expected) EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
    // The failed checks read as the app's box reads them, never as their keys.
    EXPECT_EQ(r.err.find("#"), std::string::npos) << r.err;
    // State 21 says that every precondition passed: not a line among the failures.
    EXPECT_EQ(r.err.find("SuccessAdvertOnlyValidated"), std::string::npos) << r.err;
    // Only the back-end's own verdict needed a request, and it stored nothing.
    EXPECT_EQ(advertCount(), before);
  }
  // The sentences follow the app's language.
  auto french = run(with({"--language", "fr"}, without(without(complete, "--zip"), "--city")));
  EXPECT_EQ(french.status, 1);
  EXPECT_NE(french.err.find("  • Veuillez indiquer une localité.\n"), std::string::npos) << french.err;
  // Exit 2 rather than 1: the option's value cannot be read at all, so the command stops as a
  // usage error.
  EXPECT_EQ(run({"post", "--price", "a lot"}).status, 2);
  EXPECT_EQ(run({"post", "--contact", "pigeon"}).status, 2);
  // An edit without an advert id is also a usage error.
  EXPECT_EQ(run({"edit"}).status, 2);

  // The back-end's verdict on a save it refused: its lines, read as the app's box reads them.
  server_->script("POST", "advertdetails/insert",
                  {.status = 400,
                   .body = R"({"State":6,"AdvertValidationError":0,"AddressContactValidationError":0,)"
                           R"("AddressLocationValidationError":0,"ContactTypeValid":true,)"
                           R"("AttributeGroupValidationErrors":[28]})"});
  const std::size_t before = advertCount();
  auto refused = run(with({"--language", "de"}, complete));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("the back-end refused the advert (HTTP 400):\n  • Kivano hat das Inserat nicht "
                             "angenommen.\n  • Bitte füllen Sie «Zimmer» aus.\n"),
            std::string::npos)
      << refused.err;
  // The scripted refusal stored nothing.
  EXPECT_EQ(advertCount(), before);
}

// A car (category 113) is posted with its title like any other advert, and edited again.
TEST_F(KivanoCliPosting, ACarAdvertIsPostedWithItsTitleAndEdited) {
  // The car advert carries its own title and keeps it; the later price edit leaves the title and
  // the published state 10 as they were.
  login();
  auto posted = run({"--language", "de", "post", "--category", "113", "--type", "1", "--title", "Audi A4 Avant CLI",
                     "--description", "Gepflegter Kombi aus erster Hand, frisch ab Service.", "--price-type",
                     "15219", "--price", "18500", "--attribute", "30=3001", "--zip", "8001", "--city", "Zürich",
                     "--photo", writePhoto("car.jpg", 7)});
  ASSERT_EQ(posted.status, 0) << posted.err;
  const int id = std::atoi(posted.out.c_str());
  ASSERT_GT(id, 0) << posted.out;
  auto stored = server_->store().advert(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->categoryId, 113);
  EXPECT_EQ(stored->title, "Audi A4 Avant CLI");
  EXPECT_EQ(stored->state, 10);

  // Only --price is given, so every other field must come back as stored.
  auto edited = run({"edit", std::to_string(id), "--price", "17900"});
  ASSERT_EQ(edited.status, 0) << edited.err;
  stored = server_->store().advert(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->price, 17900);
  EXPECT_EQ(stored->title, "Audi A4 Avant CLI");
  EXPECT_EQ(stored->state, 10);
}



using testsupport::heldValues;
using testsupport::valuesButThePrice;

// The body of the one request of that method and path the command sent.
nlohmann::json onlyBody(const standin::BackendStandin& server, const std::string& path) {
  // Collects the JSON bodies of every recorded POST to the path and expects exactly one. With none
  // it returns an empty object; with several it returns the first, after the failure is recorded.
  std::vector<nlohmann::json> bodies;
  for (const auto& request : server.requests())
    if (request.method == "POST" && request.path == path)
      bodies.push_back(nlohmann::json::parse(request.body));
  EXPECT_EQ(bodies.size(), 1u) << path;
  return bodies.empty() ? nlohmann::json::object() : bodies.front();
}

// One value of each attribute type, given with --attribute: sent, held and shown as the form does.
TEST_F(KivanoCliPosting, EachAttributeTypeIsSentStoredAndShownAsGiven) {
  // Each attribute value from the shared table is checked three ways: the text sent in the
  // insert's "Attributes", the value the store holds, and the line show prints.
  login();
  // The table's categories are walked one by one, with a separate post for each.
  for (const auto& [categoryId, steps] : testsupport::advertValueCategories()) {
    SCOPED_TRACE("category " + std::to_string(categoryId));
    std::vector<std::string> words = {"--language",
                                      "de",
                                      "post",
                                      "--category",
                                      std::to_string(categoryId),
                                      "--type",
                                      categoryId == 410 ? "6" : "1",
                                      "--title",
                                      "Gepflegtes Angebot aus erster Hand",
                                      "--description",
                                      "Sofort verfugbar, Anfragen gerne per Formular.",
                                      "--zip",
                                      "8001",
                                      "--city",
                                      "Zürich"};
    // Category 14 posts without a price type or price; every other category gets both.
    if (categoryId != 14) words.insert(words.end(), {"--price-type", "15219", "--price", "1500"});
    std::vector<testsupport::AdvertValueCase> cases;
    // Gathers this category's cases and gives each one as its own --attribute option.
    for (const auto& c : testsupport::advertValueCases()) {
      if (c.categoryId != categoryId) continue;
      cases.push_back(c);
      words.insert(words.end(), {"--attribute", std::to_string(c.attributeId) + "=" + c.cliValue});
    }
    // Clears the log so onlyBody finds this category's single insert.
    server_->clearRequests();
    auto posted = run(words);
    ASSERT_EQ(posted.status, 0) << posted.err;
    const int id = std::atoi(posted.out.c_str());
    const auto body = onlyBody(*server_, "/v1/advertdetails/insert");
    const auto stored = server_->store().advert(id);
    ASSERT_TRUE(stored) << posted.out;
    auto shown = run({"--language", "de", "show", std::to_string(id)});
    ASSERT_EQ(shown.status, 0) << shown.err;
    const auto lines = linesOf(shown.out);
    for (const auto& c : cases) {
      SCOPED_TRACE("type " + std::to_string(c.type) + ", attribute " + std::to_string(c.attributeId));
      EXPECT_EQ(body["Attributes"].value(std::to_string(c.attributeId), "<none>"), c.sent)
          << body["Attributes"].dump();
      EXPECT_EQ(heldValues(*stored, c.attributeId), c.held);
      const std::string line = std::string(c.name) + ": " + c.shown;
      // The "name: shown" line must appear as a whole line of show.
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << shown.out;
    }
  }
  // Several entries of a multiple choice, each given once, are one line of show.
  auto both = run({"--language",
                   "de",
                   "post",
                   "--category",
                   "113",
                   "--type",
                   "1",
                   "--title",
                   "Audi A3 mit zwei Treibstoffen",
                   "--description",
                   "Gepflegter Wagen aus erster Hand.",
                   "--price-type",
                   "15219",
                   "--price",
                   "9000",
                   "--attribute",
                   "30=3001",
                   "--attribute",
                   "32=3202",
                   "--attribute",
                   "32=3201",
                   "--attribute",
                   "32=3202",
                   "--zip",
                   "8001",
                   "--city",
                   "Zürich"});
  ASSERT_EQ(both.status, 0) << both.err;
  const auto twoFuels = server_->store().advert(std::atoi(both.out.c_str()));
  ASSERT_TRUE(twoFuels);
  // 3202 was given twice and 3201 once. The store holds each entry once, in the order first given:
  // 3202, then 3201.
  EXPECT_EQ(heldValues(*twoFuels, 32), (std::vector<testsupport::HeldValue>{{3202}, {3201}}));
  // The output up to its first line end is the new advert's id.
  auto shown = run({"--language", "fr", "show", both.out.substr(0, both.out.find('\n'))});
  // French joins the entries of one multiple choice with ", " on a single line.
  EXPECT_NE(shown.out.find("\nCarburant\u202F: Diesel, Essence\n"), std::string::npos) << shown.out;
}

// An edit of the price alone sends every other value again as the back-end holds it.
TEST_F(KivanoCliPosting, AnEditOfThePriceSendsEveryOtherValueAsStored) {
  // Each stored-advert case is saved straight into the store, bypassing the program, and
  // activated. A price-only edit must then send every other value exactly as held.
  login();
  for (const auto& c : testsupport::storedAdvertCases()) {
    SCOPED_TRACE("category " + std::to_string(c.categoryId));
    const nlohmann::json advert = testsupport::storedAdvertBody(c, standin::kMemberMax.id);
    // A status of 201 is required, and the new id is read from the body's "Id", 0 if missing.
    const auto saved = server_->store().saveAdvert(standin::kMemberMax.id, advert, true);
    ASSERT_EQ(saved.status, 201) << saved.body.dump();
    const int id = saved.body.value("Id", 0);
    // The advert is made active in the store before the edit, which compares against this state.
    ASSERT_EQ(server_->store().setAdvertState(standin::kMemberMax.id, id, true).status, 200);
    const auto before = server_->store().advert(id);
    ASSERT_TRUE(before);
    // Clears the log so onlyBody sees only the edit's update.
    server_->clearRequests();
    auto edited = run({"edit", std::to_string(id), "--price", "19900"});
    ASSERT_EQ(edited.status, 0) << edited.err;
    const auto body = onlyBody(*server_, "/v1/advertdetails/update");
    // Attribute "1" carries the price as text with six decimals: 19900 becomes "19900.000000".
    EXPECT_EQ(body["Attributes"].value("1", "<none>"), "19900.000000");
    for (const auto& value : c.values)
      EXPECT_EQ(body["Attributes"].value(std::to_string(value.attributeId), "<none>"), value.sent)
          << "attribute " << value.attributeId << ": " << body["Attributes"].dump();
    // The case's values plus the price, with no extra attribute sent.
    EXPECT_EQ(body["Attributes"].size(), c.values.size() + 1) << body["Attributes"].dump();
    const auto after = server_->store().advert(id);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->price, 19900);
    EXPECT_EQ(valuesButThePrice(*after), valuesButThePrice(*before));
  }
  // Max's sample Audi: two fuels, and a colour the back-end holds as a text.
  const auto audi = server_->store().advert(5013);
  ASSERT_TRUE(audi);
  ASSERT_EQ(heldValues(*audi, 32).size(), 2u);
  auto edited = run({"edit", "5013", "--price", "21000"});
  ASSERT_EQ(edited.status, 0) << edited.err;
  const auto after = server_->store().advert(5013);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->price, 21000);
  EXPECT_EQ(valuesButThePrice(*after), valuesButThePrice(*audi));
  auto shown = run({"--language", "de", "show", "5013"});
  const auto lines = linesOf(shown.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Treibstoff: Diesel, Benzin"), lines.end()) << shown.out;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Farbe: Blau"), lines.end()) << shown.out;
}

// An attribute the category does not have, and the id of another attribute's entry, are refused before
// anything is sent: the back-end would keep the one where no form shows it, the other as another value or
// as a text.
TEST_F(KivanoCliPosting, PostRefusesAnAttributeOfAnotherCategoryAndAnEntryOfAnotherAttribute) {
  // Both kinds of mistake are refused before any POST leaves: an attribute the category lacks, and
  // an entry id that belongs to another attribute.
  login();
  const auto flat = completeAdvert("Helle Wohnung mit Parkplatz", writePhoto("flat.jpg", 4));
  const std::vector<std::string> car = {"post",
                                        "--category",
                                        "113",
                                        "--type",
                                        "1",
                                        "--title",
                                        "Audi A4 Avant zu verkaufen",
                                        "--description",
                                        "Gepflegter Kombi aus erster Hand.",
                                        "--price-type",
                                        "15219",
                                        "--price",
                                        "18000",
                                        "--attribute",
                                        "30=3001",
                                        "--zip",
                                        "8001",
                                        "--city",
                                        "Zürich"};
  // Returns a copy with one more --attribute option.
  auto with = [](std::vector<std::string> words, const std::string& attribute) {
    words.insert(words.end(), {"--attribute", attribute});
    return words;
  };
  const struct {
    const char* name;
    std::vector<std::string> words;
    const char* message;
  } cases[] = {
      {"a date the flats do not have", with(flat, "36=2027-03-01"),
       "category 4101 has no attribute 36 (Verfügbar ab)"},
      {"a fuel the flats do not have", with(flat, "32=3202"),
       "category 4101 has no attribute 32 (Treibstoff)"},
      {"a colour given the fuel's Diesel", with(car, "34=3202"), "3202 is not a value of attribute 34"},
      {"a fuel given the colour's Schwarz", with(car, "32=3401"), "3401 is not a value of attribute 32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = advertCount();
    server_->clearRequests();
    std::vector<std::string> words = {"--language", "de"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    auto r = run(words);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(advertCount(), before);
    // Not even a validation request: no POST of any kind was recorded.
    for (const auto& request : server_->requests()) EXPECT_NE(request.method, "POST") << request.path;
  }
  // Its own entry, or a text, the colour takes.
  auto colour = run(with(car, "34=3401"));
  EXPECT_EQ(colour.status, 0) << colour.err;
}

// A back-end whose reply gives some of an own advert's values in a form kivano-cli cannot send back as
// they are held: `show` prints the advert without them, and an edit names them and sends nothing, as the
// save would delete them.
class KivanoCliHostileValues : public KivanoCliPosting,
                               public ::testing::WithParamInterface<testsupport::HostileValuesCase> {};

// Only the advertdetails replies are rewritten for the sample advert, so the store still holds the
// true values. What show prints and what the edit refuses come from the altered reply alone.
TEST_P(KivanoCliHostileValues, ShowLeavesThemOutAndAnEditNamesThemAndSendsNothing) {
  const auto& c = GetParam();
  login();
  const auto before = server_->store().advert(testsupport::kSampleAudi);
  ASSERT_TRUE(before);
  // Each GET advertdetails reply body goes through the case's rewrite before it reaches the
  // program.
  server_->rewriteReplies("GET", "advertdetails", [rewrite = c.rewrite](const std::string& body) {
    return testsupport::rewriteAdvertValues(body, testsupport::kSampleAudi, rewrite);
  });
  auto shown = run({"--language", "de", "show", std::to_string(testsupport::kSampleAudi)});
  ASSERT_EQ(shown.status, 0) << shown.err;
  const auto lines = linesOf(shown.out);
  const std::string label = std::string(c.attributeName) + ": ";
  // The rfind with position 0 tests whether the line starts with the label.
  const auto line =
      std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.rfind(label, 0) == 0; });
  // A null shown value means the attribute must be absent from show's output entirely.
  if (c.shown) {
    EXPECT_TRUE(line != lines.end() && *line == label + c.shown) << shown.out;
  } else {
    EXPECT_EQ(line, lines.end()) << shown.out;
  }
  // The rest of the advert as the back-end holds it.
  for (const char* other : {"Marke: Audi", "Treibstoff: Diesel, Benzin", "Farbe: Blau"}) {
    // Skips the expected line that belongs to the rewritten attribute, whose form this case
    // changes.
    if (std::string(other).rfind(label, 0) != 0) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), other), lines.end()) << other << "\n" << shown.out;
    }
  }

  server_->clearRequests();
  auto edited =
      run({"--language", "de", "edit", std::to_string(testsupport::kSampleAudi), "--price", "21000"});
  // The edit names the attribute as "Name (id)", states that nothing was sent, and leaves price
  // and values in the store as they were.
  EXPECT_EQ(edited.status, 1) << edited.out << edited.err;
  EXPECT_NE(edited.err.find(std::string(c.attributeName) + " (" + std::to_string(c.attributeId) + ")"),
            std::string::npos)
      << edited.err;
  EXPECT_NE(edited.err.find("nothing was sent"), std::string::npos) << edited.err;
  for (const auto& request : server_->requests()) EXPECT_NE(request.method, "POST") << request.path;
  const auto after = server_->store().advert(testsupport::kSampleAudi);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->price, before->price);
  EXPECT_EQ(valuesButThePrice(*after), valuesButThePrice(*before));
}

// Each case's name becomes the test name.
INSTANTIATE_TEST_SUITE_P(Replies, KivanoCliHostileValues,
                         ::testing::ValuesIn(testsupport::hostileValuesCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// An own advert whose back-end holds a value with no value (a null number, a missing entry, an empty day)
// or only in another type's field ("achtzig" as the living space): `show` gives it as no value, never a
// made-up 0, "Nein" or day; `edit --price` sends nothing for a value that holds nothing (the back-end keeps
// it without one) and names a value that cannot go back as held, exit 1, nothing sent.
class KivanoCliHeldValueForms : public KivanoCliPosting,
                                public ::testing::WithParamInterface<testsupport::HeldFormCase> {};

// A planted advert is saved and activated in the store, and then its advertdetails replies are
// rewritten into the case's held form. Whether the price edit is refused or goes out depends on
// the case's named flag.
TEST_P(KivanoCliHeldValueForms, AnEditOfThePriceSendsNothingForNoValueAndNamesAValueItCannotSendBack) {
  const auto& c = GetParam();
  login();
  const auto saved = server_->store().saveAdvert(
      standin::kMemberMax.id, testsupport::storedAdvertBody(testsupport::plantedAdvert(c), standin::kMemberMax.id),
      true);
  ASSERT_EQ(saved.status, 201) << saved.body.dump();
  const int id = saved.body.value("Id", 0);
  ASSERT_EQ(server_->store().setAdvertState(standin::kMemberMax.id, id, true).status, 200);
  const auto before = server_->store().advert(id);
  ASSERT_TRUE(before);
  // Rewrites only this advert's replies; the store keeps what was saved.
  server_->rewriteReplies("GET", "advertdetails",
                          [id, c](const std::string& body) { return testsupport::rewriteHeldForm(body, id, c); });

  auto shown = run({"--language", "de", "show", std::to_string(id)});
  ASSERT_EQ(shown.status, 0) << shown.err;
  const auto lines = linesOf(shown.out);
  const std::string label = std::string(c.attributeName) + ": ";
  const auto line =
      std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.rfind(label, 0) == 0; });
  if (c.shown) {
    EXPECT_TRUE(line != lines.end() && *line == label + c.shown) << shown.out;
  } else {
    EXPECT_EQ(line, lines.end()) << shown.out;
  }

  server_->clearRequests();
  auto edited = run({"--language", "de", "edit", std::to_string(id), "--price", "19900"});
  const auto after = server_->store().advert(id);
  ASSERT_TRUE(after);
  // For a named case: exit 1, the attribute named, no POST, price unchanged.
  if (c.named) {
    EXPECT_EQ(edited.status, 1) << edited.out << edited.err;
    EXPECT_NE(edited.err.find(std::string(c.attributeName) + " (" + std::to_string(c.attributeId) + ")"),
              std::string::npos)
        << edited.err;
    EXPECT_NE(edited.err.find("nothing was sent"), std::string::npos) << edited.err;
    for (const auto& request : server_->requests()) EXPECT_NE(request.method, "POST") << request.path;
    EXPECT_EQ(after->price, before->price);
  } else {
    ASSERT_EQ(edited.status, 0) << edited.err;
    const auto body = onlyBody(*server_, "/v1/advertdetails/update");
    const auto& attributes = body["Attributes"];
    const auto key = std::to_string(c.attributeId);
    // A case with no sent text must leave the attribute's key out of the update altogether.
    if (c.sent) {
      EXPECT_EQ(attributes.value(key, "<none>"), c.sent) << attributes.dump();
    } else {
      EXPECT_FALSE(attributes.contains(key)) << attributes.dump();
    }
    EXPECT_EQ(attributes.value("1", "<none>"), "19900.000000");
    EXPECT_EQ(after->price, 19900);
  }
  // In both branches the other values and this attribute's own held values stay as they were
  // before the edit.
  EXPECT_EQ(valuesButThePrice(*after), valuesButThePrice(*before));
  EXPECT_EQ(heldValues(*after, c.attributeId), heldValues(*before, c.attributeId));
}

// Each case's name becomes the test name.
INSTANTIATE_TEST_SUITE_P(Replies, KivanoCliHeldValueForms, ::testing::ValuesIn(testsupport::heldFormCases()),
                         [](const auto& info) { return std::string(info.param.name); });


// Prices, numbers and days as a member writes them, in each language the CLI speaks: a blank or an
// apostrophe between groups of three, either decimal mark, "12.-", a day of any year from 0001 to 9999.
// Each is sent and held as the value it names; any other text is refused whole with a line naming what
// the value needs, and nothing is sent (a price once had to be "1250", "85.5" went out as 85 and
// 9999-12-31 was held as 1816-03-29).
TEST_F(KivanoCliPosting, NumbersAndDaysAreSentAsWrittenOrRefusedWhole) {
  // Each accepted form is checked for the insert's text, the stored value and the day line of
  // show. Each refused form must fail with its message and send no insert.
  login();
  // Builds a category 410 post in the given language with the given price text and one --attribute
  // option per entry.
  auto flat = [](const std::string& language, const std::string& price, std::vector<std::string> attributes) {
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
                                      "--price-type",
                                      "15219",
                                      "--price",
                                      price,
                                      "--zip",
                                      "8001",
                                      "--city",
                                      "Zürich"};
    for (auto& attribute : attributes) words.insert(words.end(), {"--attribute", std::move(attribute)});
    return words;
  };
  const struct {
    const char* language;
    const char* price;
    std::vector<std::string> attributes;
    double sentPrice;
    std::vector<std::pair<const char*, const char*>> sent;  // the insert's "Attributes"
    // nullptr means the case gives no day, so show is not run for it.
    const char* shownDay;                                   // show's "Verfügbar ab" line
  } taken[] = {
      {"de",
       "1 250",
       {"29=1 000", "28=3,5", "36=9999-12-31"},
       1250,
       {{"29", "1000"}, {"28", "3.500000"}, {"36", "9999-12-31T00:00:00"}},
       "Verfügbar ab: 31.12.9999"},
      {"fr",
       "1 250,50",
       {"29=85.-", "28=4.5", "36=0001-01-01"},
       1250.5,
       {{"29", "85"}, {"28", "4.500000"}, {"36", "0001-01-01T00:00:00"}},
       "Disponible dès\u202F: 01.01.0001"},
      {"it",
       "1\u202F250,50",
       {"36=2300-01-01"},
       1250.5,
       {{"36", "2300-01-01T00:00:00"}},
       "Disponibile dal: 01.01.2300"},
      {"de",
       "1'250.50",
       {"29= 85 ", "36=1600-02-29"},
       1250.5,
       {{"29", "85"}, {"36", "1600-02-29T00:00:00"}},
       "Verfügbar ab: 29.02.1600"},
      {"fr",
       "12.-",
       {"36=2262-04-12"},
       12,
       {{"36", "2262-04-12T00:00:00"}},
       "Disponible dès\u202F: 12.04.2262"},
      {"it", " 12,50 ", {}, 12.5, {}, nullptr},
  };
  // The first case's advert holds 9999-12-31 and is edited further down.
  int farthest = 0;
  for (const auto& c : taken) {
    SCOPED_TRACE(std::string(c.language) + " \"" + c.price + "\"");
    server_->clearRequests();
    auto posted = run(flat(c.language, c.price, c.attributes));
    ASSERT_EQ(posted.status, 0) << posted.err;
    const int id = std::atoi(posted.out.c_str());
    if (!farthest) farthest = id;
    const auto body = onlyBody(*server_, "/v1/advertdetails/insert");
    // -1 stands out when "Price" is missing. As an example, "1 250,50" in French is sent as
    // 1250.5.
    EXPECT_DOUBLE_EQ(body.value("Price", -1.0), c.sentPrice) << body.dump();
    for (const auto& [attribute, value] : c.sent)
      EXPECT_EQ(body["Attributes"].value(attribute, "<none>"), value) << body["Attributes"].dump();
    const auto stored = server_->store().advert(id);
    ASSERT_TRUE(stored);
    EXPECT_DOUBLE_EQ(stored->price, c.sentPrice);
    for (const auto& [attribute, value] : c.sent) {
      // The day is held as exactly one value whose last field is the sent text, for example
      // "9999-12-31T00:00:00".
      if (std::string(attribute) == "36") {
        EXPECT_EQ(heldValues(*stored, 36),
                  (std::vector<testsupport::HeldValue>{{0, std::nullopt, std::nullopt, value}}));
      }
    }
    if (c.shownDay) {
      auto shown = run({"--language", c.language, "show", std::to_string(id)});
      const auto lines = linesOf(shown.out);
      EXPECT_NE(std::find(lines.begin(), lines.end(), c.shownDay), lines.end()) << shown.out;
    }
  }
  // An edit of the price sends the far day back as it is held.
  server_->clearRequests();
  // The price is given grouped with a blank, "1 300", and goes out as 1300, while the far day
  // returns unchanged.
  auto edited = run({"edit", std::to_string(farthest), "--price", "1 300"});
  ASSERT_EQ(edited.status, 0) << edited.err;
  const auto update = onlyBody(*server_, "/v1/advertdetails/update");
  EXPECT_DOUBLE_EQ(update.value("Price", -1.0), 1300);
  EXPECT_EQ(update["Attributes"].value("36", "<none>"), "9999-12-31T00:00:00") << update["Attributes"].dump();
  EXPECT_EQ(heldValues(*server_->store().advert(farthest), 36),
            (std::vector<testsupport::HeldValue>{{0, std::nullopt, std::nullopt, "9999-12-31T00:00:00"}}));

  const struct {
    const char* price;
    std::vector<std::string> attributes;
    int status;
    const char* said;
  } refused[] = {
      {"ca. 500", {}, 2, "--price needs a number, e.g. 3300, 1 250 or 12.50, not \"ca. 500\""},
      {"1,250.50", {}, 2, "--price needs a number"},
      {"1e3", {}, 2, "--price needs a number"},
      {"500 CHF", {}, 2, "--price needs a number"},
      {"CHF 1 250.-", {}, 2, "--price needs a number"},
      {"12 50", {}, 2, "--price needs a number"},
      {"1  250", {}, 2, "--price needs a number"},
      {",", {}, 2, "--price needs a number"},
      {"-5", {}, 2, "--price needs a number from 0 to 10000000, not \"-5\""},
      {"1.250", {}, 2, "--price needs an amount with at most two decimals (thousands grouped with a blank"},
      {"1500", {"28=3.125"}, 1, "attribute 28 needs a number with at most two decimals"},
      {"1500", {"29=1.000"}, 1,
       "attribute 29 needs a whole number (thousands grouped with a blank or an apostrophe: 1 250 or 1'250), not "
       "\"1.000\""},
      {"1500", {"29=85.5"}, 1, "attribute 29 needs a whole number, not \"85.5\""},
      {"1500", {"29=1 250"}, 1, "attribute 29 needs a number from 0 to 1000, not \"1 250\""},
      {"1500", {"29=ca. 85"}, 1, "attribute 29 needs a number, e.g. 1250 or 1 250, not \"ca. 85\""},
      {"1500", {"28=3 \u00BD"}, 1, "attribute 28 needs a number"},
      {"1500", {"36=0000-01-01"}, 1, "attribute 36 needs a day as yyyy-mm-dd, from 0001-01-01 to 9999-12-31"},
      {"1500", {"36=10000-01-01"}, 1, "attribute 36 needs a day as yyyy-mm-dd"},
      {"1500", {"36=2027-02-29"}, 1, "attribute 36 needs a day as yyyy-mm-dd"},
      {"1500", {"36=01.03.2027"}, 1, "attribute 36 needs a day as yyyy-mm-dd"},
      {"1500", {"36=2027-03-01T00:00:00"}, 1, "attribute 36 needs a day as yyyy-mm-dd"},
  };
  // Price texts are refused with exit 2 as usage errors, attribute texts with exit 1. Examples:
  // "1.250" has three decimals, "29=1 250" is well formed but above 1000, and "36=2027-02-29" is
  // not a leap day, while 1600-02-29 was accepted above.
  for (const auto& c : refused) {
    SCOPED_TRACE(std::string("\"") + c.price + "\" " + (c.attributes.empty() ? "" : c.attributes.front()));
    const std::size_t before = advertCount();
    server_->clearRequests();
    auto r = run(flat("de", c.price, c.attributes));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(advertCount(), before);
    for (const auto& request : server_->requests())
      EXPECT_EQ(request.path.find("advertdetails/insert"), std::string::npos) << "nothing is sent";
  }
}

// A price is an amount to the cent in every language, posted or edited: a third digit after the mark is
// refused whole, exit 2 and nothing sent ("1.250" and "1,250" were once published as CHF 1.25, "12.345"
// held as 12.345 and "0.004" published as a price); two decimals go as they are.
TEST_F(KivanoCliPosting, APriceIsAnAmountToTheCentPostedOrEdited) {
  // Five prices with a third decimal are refused in each of three languages, exit 2 and nothing
  // sent, while "12.34" is posted in each. The last posted advert is then used for the edits.
  login();
  auto flat = [](const std::string& language, const std::string& price) {
    return std::vector<std::string>{"--language", language, "post", "--category", "410", "--type", "6", "--title",
                                    "Helle Wohnung mit Balkon", "--description",
                                    "Drei Zimmer, hell und ruhig gelegen.", "--price-type", "15219", "--price",
                                    price, "--zip", "8001", "--city", "Zürich"};
  };
  // Fails if any recorded request went to the insert or the update.
  auto nothingSent = [this] {
    for (const auto& request : server_->requests()) {
      EXPECT_EQ(request.path.find("advertdetails/insert"), std::string::npos) << "nothing is sent";
      EXPECT_EQ(request.path.find("advertdetails/update"), std::string::npos) << "nothing is sent";
    }
  };
  int id = 0;
  for (const char* language : {"de", "fr", "it"}) {
    // A third digit after the mark is refused whichever mark it is, so "1,250" fails in French and
    // "1.250" fails in German.
    for (const char* price : {"1.250", "1,250", "12.345", "0.004", "1'250.505"}) {
      SCOPED_TRACE(std::string(language) + " \"" + price + "\"");
      const std::size_t before = advertCount();
      server_->clearRequests();
      auto r = run(flat(language, price));
      EXPECT_EQ(r.status, 2) << r.err;
      EXPECT_NE(r.err.find("--price needs an amount with at most two decimals (thousands grouped with a blank or "
                           "an apostrophe: 1 250 or 1'250), not \"" +
                           std::string(price) + "\""),
                std::string::npos)
          << r.err;
      EXPECT_EQ(advertCount(), before);
      nothingSent();
    }
    // Declared after the inner loop, it labels the rest of this language's pass.
    SCOPED_TRACE(language);
    server_->clearRequests();
    auto posted = run(flat(language, "12.34"));
    ASSERT_EQ(posted.status, 0) << posted.err;
    // Overwritten for each language, so the edits below use the advert posted in Italian.
    id = std::atoi(posted.out.c_str());
    const auto body = onlyBody(*server_, "/v1/advertdetails/insert");
    EXPECT_DOUBLE_EQ(body.value("Price", -1.0), 12.34);
    // The price goes out both as the number 12.34 and as the text "12.340000" under attribute "1".
    EXPECT_EQ(body["Attributes"].value("1", "<none>"), "12.340000");
    EXPECT_DOUBLE_EQ(server_->store().advert(id)->price, 12.34);
  }
  // An edit reads the price as a post does.
  for (const char* price : {"1.250", "12.345"}) {
    SCOPED_TRACE(std::string("edit \"") + price + "\"");
    server_->clearRequests();
    auto r = run({"--language", "de", "edit", std::to_string(id), "--price", price});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("--price needs an amount with at most two decimals"), std::string::npos) << r.err;
    nothingSent();
    // The refused edit left the stored price at 12.34.
    EXPECT_DOUBLE_EQ(server_->store().advert(id)->price, 12.34);
  }
  server_->clearRequests();
  // French "1 250,05" is accepted and sent as 1250.05.
  auto edited = run({"--language", "fr", "edit", std::to_string(id), "--price", "1 250,05"});
  ASSERT_EQ(edited.status, 0) << edited.err;
  EXPECT_DOUBLE_EQ(onlyBody(*server_, "/v1/advertdetails/update").value("Price", -1.0), 1250.05);
  EXPECT_DOUBLE_EQ(server_->store().advert(id)->price, 1250.05);
}

// A post without a login stops with "log in first", and an edit of another member's advert is
// refused and leaves its title as stored.
TEST_F(KivanoCliPosting, OnlyAMemberPostsAndOnlyOwnAdvertsAreEdited) {
  auto loggedOut = run(completeAdvert("Helle Wohnung mit Balkon", writePhoto("a.jpg", 2)));
  EXPECT_EQ(loggedOut.status, 1);
  EXPECT_NE(loggedOut.err.find("log in first"), std::string::npos) << loggedOut.err;

  login();
  int foreign = 0;
  // Finds the first stored advert that belongs to another member.
  for (int id : server_->store().advertIds()) {
    if (server_->store().advert(id)->userId != standin::kMemberMax.id) {
      foreign = id;
      break;
    }
  }
  ASSERT_GT(foreign, 0);
  const auto title = server_->store().advert(foreign)->title;
  auto r = run({"edit", std::to_string(foreign), "--title", "Nicht meine Anzeige hier"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is not one of yours"), std::string::npos) << r.err;
  EXPECT_EQ(server_->store().advert(foreign)->title, title);
}

}  // namespace
