/*
 * Maps each command name to its usage lines and its runner, and parses the words of the simpler
 * commands here before calling their run functions. A command is found by exact name with
 * findCommand, and its run is called with that command's own words. Each runner returns an exit
 * status. When the words do not parse, it returns 2 through usageError, which prints the message
 * and then the whole usage text built from this same table. The demo login is process-wide state
 * in a function-local optional, so the demo command sees it only if setDemoLogin ran first.
 */
#include "tools/cli/CommandTable.h"

#include "tools/cli/Args.h"
#include "tools/cli/AdvertCommands.h"
#include "tools/cli/Commands.h"
#include "tools/cli/Demo.h"
#include "tools/cli/InsertionCommands.h"
#include "tools/cli/MemberCommands.h"
#include "tools/cli/MemberListCommands.h"
#include "tools/cli/MessageCommands.h"

namespace cli {

namespace {

// A function-local static is made on the first call, whatever the order of static initialisation.
// It is the single slot that setDemoLogin writes and demoLogin reads for the whole run.
std::optional<DemoLogin>& demoLoginSlot() {
  static std::optional<DemoLogin> login;
  return login;
}

// Returns a copy of the slot, which is empty when setDemoLogin was never called.
std::optional<DemoLogin> demoLogin() { return demoLoginSlot(); }

// Every local runner follows one pattern. It declares the positionals it accepts, then parses. On
// failure it returns usageError with a fixed message instead of the parser's own error text. Only
// after a clean parse does it call the run function, whose status it returns unchanged.
int init(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  Args args(words);
  std::string error;
  if (!args.parse(error)) return usageError(err, "init takes no arguments");
  return runInit(out, err);
}

int counts(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  Args args(words);
  // Zero or one positional. A present one must convert through Args::toInt, or the word itself is
  // named in the usage error. Without it the category stays empty.
  args.positionals(0, 1);
  std::string error;
  if (!args.parse(error)) return usageError(err, "counts takes at most one category id");
  std::optional<std::int32_t> category;
  if (!args.positional().empty()) {
    category = Args::toInt(args.positional()[0], 0);
    if (!category) return usageError(err, "not a category id: " + args.positional()[0]);
  }
  return runCounts(category, out, err);
}

int search(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  SearchOptions options;
  std::string error;
  // Passes false so no other words are accepted: any word that is no search option becomes a usage
  // error carrying the parser's message, such as "unknown search option --pages".
  if (!parseSearchOptions(words, options, error, false)) return usageError(err, error);
  return runSearch(options, out, err);
}

int history(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  Args args(words);
  std::string error;
  if (!args.parse(error)) return usageError(err, "history takes no arguments");
  return runHistory(out, err);
}

int places(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  Args args(words);
  // Exactly one positional. Because || stops at a failed parse, positional()[0] is only read after
  // parse has made sure it exists.
  args.positionals(1, 1);
  std::string error;
  // An empty zip starts no lookup: waiting for its outcome would only end at the time-out.
  if (!args.parse(error) || args.positional()[0].empty()) return usageError(err, "places needs one zip code");
  return runPlaces(args.positional()[0], out, err);
}

int demo(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  Args args(words);
  std::string error;
  if (!args.parse(error)) return usageError(err, "demo takes no arguments");
  // Passes whatever setDemoLogin stored, which may be nothing.
  return runSessionDemo(demoLogin(), out, err);
}

}  // namespace

// Replaces any earlier login; both strings are moved into the slot.
void setDemoLogin(std::string username, std::string password) {
  demoLoginSlot() = DemoLogin{std::move(username), std::move(password)};
}

// Built once on the first call and never changed. Its order is the order of the usage text and of
// findCommand's scan. Commands with richer parsing point straight at their run functions; the rest
// point at the local wrappers above.
const std::vector<CommandSpec>& commandTable() {
  static const std::vector<CommandSpec> table = {
      {"init", "  init                      start-up only; prints the databases and their user versions\n", &init},
      {"counts", "  counts [CATEGORY]         hit counts per category, most hits first\n", &counts},
      {"search",
       "  search [--text T] [--category N] [--sort FIELD] [--asc|--desc] [--where ZIP_OR_CITY]\n"
       "         [--radius KM] [--filter QUERY]\n"
       "                            result ids of a search; the search lands in the search history\n",
       &search},
      {"history", "  history                   the search history, newest first\n", &history},
      {"places", "  places ZIP                places whose zip code begins with ZIP\n", &places},
      {"adverts", "  adverts [search options] [--pages N]\n"
                  "                            the adverts of a search, N pages (default 1): id, title, price, place\n",
       &runAdverts},
      {"show", "  show ID                   an advert's detail; it lands in the viewing history\n", &runShow},
      {"viewed", "  viewed                    the viewing history, newest first\n", &runViewed},
      {"seller", "  seller USERID [--pages N] a seller's adverts (all pages unless --pages)\n", &runSeller},
      {"own", "  own                       the logged-in member's own adverts: id, title, state\n", &runOwn},
      {"post",
       "  post --category N --title T --description D [--type ENTRY] [--price P] [--price-type ENTRY]\n"
       "       [--attribute ID=VALUE]... [--zip Z --city C] [--country ch|de] [--street S] [--phone P]\n"
       "       [--contact form|phone|both] [--photo FILE]... [--draft]\n"
       "                            post a new advert (ENTRY: a value id of the listing type 208 or the\n"
       "                            price type 207; VALUE: a value id, a number, yyyy-mm-dd or a text);\n"
       "                            prints its id\n",
       &runPost},
      {"edit",
       "  edit ID [--title T] [--description D] [--price P] [--price-type ENTRY] [--photo FILE]...\n"
       "       [--remove-photo N]...\n"
       "                            change an own advert and publish it again\n",
       &runEdit},
      {"activate", "  activate ID               publish an own advert again\n", &runActivate},
      {"deactivate", "  deactivate ID             pause an own advert\n", &runDeactivate},
      {"delete", "  delete ID                 delete an own advert\n", &runDelete},
      {"login", "  login USER                log in; the password is read from standard input\n", &runLogin},
      {"logout", "  logout                    log out (local: the member's favourites and search jobs are dropped)\n",
       &runLogout},
      {"member", "  member                    logged in or not, the user name and the three counts\n", &runMember},
      {"token", "  token                     the auto-login token of the logged-in member\n", &runToken},
      {"favourites", "  favourites [add ID | remove ID | clear | sync]\n"
                     "                            the member's favourites (newest first), changed on the server first\n",
       &runFavourites},
      {"jobs", "  jobs [sync | add NAME [search options] | enable ID | disable ID | remove ID | clear]\n"
               "                            the member's saved searches\n",
       &runJobs},
      {"mail",
       "  mail owner|us|abuse [--advert ID] [--name N] [--email E] --message M [--copy]\n"
       "                            a mail to an advert's seller, to support, or an abuse report\n",
       &runMail},
      {"feedback", "  feedback --rating N --message M [--email E]\n"
                   "                            feedback about the app (rating 0 to 5)\n",
       &runFeedback},
      {"demo",
       "  demo                      a whole session: counts, search, an advert, log-in (as the\n"
       "                            embedded stand-in's demo member),\n"
       "                            a favourite, a saved search, an advert posted\n"
       "                            with a photo, a mail, log-out\n",
       &demo},
  };
  return table;
}

const CommandSpec* findCommand(const std::string& name) {
  // A linear scan with an exact whole-name comparison, so a prefix such as "sea" finds nothing and
  // the result is null.
  for (const auto& command : commandTable())
    if (name == command.name) return &command;
  return nullptr;
}

std::string usageText() {
  std::string text =
      "usage: kivano-cli [--data-dir DIR] [--base-url URL] [--language de|fr|it|en] [--config FILE] COMMAND\n"
      "Without --base-url (and no back-end chosen before for the data folder) a command talks to the\n"
      "embedded back-end stand-in, whose data lives in the data folder's \"standin\"; the first line on\n"
      "standard error names the back-end.\n"
      "commands:\n";
  // Appends in table order. Each usage string ends with its own line feed.
  for (const auto& command : commandTable()) text += command.usage;
  return text;
}

int usageError(std::ostream& err, const std::string& message) {
  // The message goes on one line first, then the full usage text. Every runner's usage error
  // returns the 2 given here.
  err << "kivano-cli: " << message << "\n" << usageText();
  return 2;
}

}  // namespace cli
