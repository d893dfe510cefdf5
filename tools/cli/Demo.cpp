/*
 * Runs a scripted user session through the program's own commands, each into a string buffer, and
 * prints a short summary of what each returned. The tab-separated lines a command prints are split
 * here into their fields. The first hit's id from the results page is carried into the detail,
 * favourite and mail steps, and the posted advert's id is looked for in the member's own list.
 * With a login, the current member is logged in before the favourite, saved search, post and mail
 * steps and logged out at the end. A failing step ends the session with status 1, its message
 * already written to `err` by the command.
 */
#include "tools/cli/Demo.h"

#include <cstdlib>
#include <sstream>

#include "kit/localization/DVLocalization.h"
#include "platform/Paths.h"
#include "tools/cli/AdvertCommands.h"
#include "tools/cli/CliSession.h"
#include "tools/cli/Commands.h"
#include "tools/cli/InsertionCommands.h"
#include "tools/cli/MemberListCommands.h"
#include "tools/cli/MessageCommands.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/member/VLMember.h"

namespace cli {

namespace {

// The shared localization's text for a key, in the app's language.
std::string text(std::string_view key) { return kit::DVLocalization::sharedLocalization().localizedTextForKey(key); }

// ':' as it follows a word in the language.
std::string colon() { return kit::DVLocalization::sharedLocalization().highPunctuation(':'); }

// Runs one command of the program into a buffer; on failure its message goes to `err`.
bool step(int (*command)(const std::vector<std::string>&, std::ostream&, std::ostream&),
          const std::vector<std::string>& words, std::ostringstream& captured, std::ostream& err) {
  // Only exit status 0 counts as success; the command's normal output lands in `captured`, not in
  // the session's `out`, so the caller can reshape it.
  return command(words, captured, err) == 0;
}

// At most `most` lines of the text, split at '\n'; empty text gives none, and a trailing newline
// adds no empty line ("a\nb\nc" with 2 gives "a" and "b").
std::vector<std::string> lines(const std::string& textBlock, std::size_t most) {
  std::vector<std::string> result;
  std::istringstream in(textBlock);
  std::string line;
  while (result.size() < most && std::getline(in, line)) result.push_back(line);
  return result;
}

}  // namespace

// A non-zero status from the home screen step is passed on unchanged, and nothing after it runs.
int runSessionDemo(const std::optional<DemoLogin>& login, std::ostream& out, std::ostream& err) {
  // The home screen, a keyword search and a place lookup.
  if (int status = runDemo(out, err); status != 0) return status;

  // The results list: the first page of adverts of the same keyword.
  std::ostringstream page;
  // Each line of the adverts command is read as id, title and price separated by tabs; a line with
  // fewer fields leaves the rest empty.
  if (!step(&runAdverts, {"--text", "Wohnung"}, page, err)) return 1;
  out << "\n" << text("apps.hits") << colon() << "\n";
  std::optional<std::string> firstId;
  for (const auto& line : lines(page.str(), 5)) {
    std::istringstream fields(line);
    std::string id, title, price;
    std::getline(fields, id, '\t');
    std::getline(fields, title, '\t');
    std::getline(fields, price, '\t');
    // The first line's id is the advert that the detail, favourite and mail steps use.
    if (!firstId) firstId = id;
    // An empty price is left out together with its separating blanks.
    out << "  " << id << "  " << title << (price.empty() ? "" : "  " + price) << "\n";
  }
  // Without a hit, every later step lacks an advert id, so the session ends here with "-" and
  // status 0.
  if (!firstId) return out << "  -\n", 0;

  // The advert page of the first hit.
  std::ostringstream detail;
  if (!step(&runShow, {*firstId}, detail, err)) return 1;
  out << "\n" << text("apps.advertid") << " " << *firstId << colon() << "\n";
  // Only the first four lines of the detail are shown.
  for (const auto& line : lines(detail.str(), 4)) out << "  " << line << "\n";

  // Without a login the session ends successfully after the steps that only read.
  if (!login) {
    out << "\n(no demo member on this back-end: log-in, favourites, saved searches and mails are left out)\n";
    return 0;
  }
  auto context = velmo::VLContext::current();
  auto member = context->currentMember();
  // A member already logged in is logged out first, so the log-in below uses the given name and
  // password.
  if (member->isLoggedIn()) member->logout();
  member->setUsername(login->username);
  member->setPassword(login->password);
  Outcome outcome;
  {
    using M = velmo::VLMember;
    // The observation lives only in this block, so its observer is removed before `outcome` is
    // read; when no log-in operation starts, `finished` is set so waitFor does not wait for one.
    auto observation =
        observeOutcome(member, &M::addObserverForLoginOperation, &M::removeObserverForLoginOperation, outcome);
    if (!member->asyncLogin()) outcome.finished = true;
    waitFor(outcome, cancelRunning(member, &M::loginOperation));
  }
  if (!outcome.succeeded) return err << "kivano-cli: the demo log-in failed: " << describeFailure(outcome) << "\n", 1;
  out << "\nlogged in as " << login->username << " (member " << member->id() << ")\n";

  std::ostringstream favourites;
  if (!step(&runFavourites, {"add", *firstId}, favourites, err)) return 1;
  // Every line of the favourites command counts as one favourite, up to 1000.
  const auto favouriteCount = lines(favourites.str(), 1000).size();
  out << "favourite added: " << *firstId << " (" << favouriteCount
      << (favouriteCount == 1 ? " favourite)\n" : " favourites)\n");

  std::ostringstream jobs;
  if (!step(&runJobs, {"add", "Wohnung Zürich", "--text", "Wohnung", "--where", "8001"}, jobs, err)) return 1;
  const auto jobCount = lines(jobs.str(), 1000).size();
  out << "search saved: \"Wohnung Zürich\" (" << jobCount
      << (jobCount == 1 ? " saved search)\n" : " saved searches)\n");

  // An advert of the member's own, with the photo the build draws, then the member's own adverts.
  const std::string photo = (platform::Paths::resourcesDir() / "demo-photo.jpg").string();
  std::ostringstream posted;
  if (!step(&runPost,
            {"--category", "4101", "--type", "6", "--title", "Helle 3.5-Zimmer-Wohnung mit Balkon", "--description",
             "Ruhige Wohnung nahe am See, ab sofort frei.", "--price-type", "15219", "--price", "3300", "--attribute",
             "28=3.5", "--attribute", "29=85", "--zip", "8001", "--city", "Zürich", "--photo", photo},
            posted, err))
    return 1;
  // The post command's first line is the new advert's id; empty output leaves `ownId` empty, and
  // atoi then gives 0.
  const auto postedLines = lines(posted.str(), 1);
  const std::string ownId = postedLines.empty() ? std::string() : postedLines.front();
  // The posted advert is read back to show its title, price and how many photos were taken.
  if (auto advert = velmo::VLAdvertDetail::getById(std::atoi(ownId.c_str()))) {
    const auto photos = advert->picturesOriginal().size();
    out << "advert posted: " << ownId << "  " << printable(advert->title().value_or("")) << "  "
        << shownPrice(advert->price()) << "  (" << photos << (photos == 1 ? " photo)" : " photos)")
        << "\n";
  }
  // The member's own adverts, as the member area lists them: the new one among them.
  std::ostringstream own;
  if (!step(&runOwn, {}, own, err)) return 1;
  const auto ownLines = lines(own.str(), 1000);
  for (const auto& line : ownLines) {
    // A prefix test: only the row whose first field is exactly the posted id, so id 12 does not
    // match a row of 123; with no match nothing is printed.
    if (line.rfind(ownId + "\t", 0) != 0) continue;
    std::istringstream fields(line);
    std::string id, title, state;
    std::getline(fields, id, '\t');
    std::getline(fields, title, '\t');
    std::getline(fields, state, '\t');
    out << "own adverts: " << ownLines.size() << ", among them " << id << "  " << title << "  " << state << "\n";
  }

  std::ostringstream mail;
  // The mail goes to the seller of the first hit, not to the member's own advert.
  if (!step(&runMail,
            {"owner", "--advert", *firstId, "--name", login->username, "--email", "demo@example.invalid", "--message",
             "Ist die Wohnung noch frei?"},
            mail, err))
    return 1;
  out << "mail to the seller of " << *firstId << ": sent\n";

  // The member is left logged out once the session is over.
  member->logout();
  out << "logged out\n";
  return 0;
}

}  // namespace cli
