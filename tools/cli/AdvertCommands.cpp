#include "tools/cli/AdvertCommands.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <utility>
#include <vector>

#include "app/toolbox/AdvertDetailHelper.h"
#include "app/toolbox/CategoryHelper.h"
#include "app/toolbox/Helper.h"
#include "kit/formatters/DVCommonFormattersProvider.h"
#include "kit/localization/DVLocalization.h"
#include "tools/cli/Args.h"
#include "tools/cli/CliSession.h"
#include "tools/cli/CommandTable.h"
#include "tools/cli/Commands.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLAdvertDetailAttribute.h"
#include "velmo/models/adverts/VLUser.h"
#include "velmo/models/history/VLSearchHistoryList.h"
#include "velmo/models/lists/VLAdvertDetailHistoryList.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/manager/VLAdvertManager.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/member/VLMember.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace cli {

namespace {

std::shared_ptr<velmo::VLContext> context() { return velmo::VLContext::current(); }

std::string text(std::string_view key) { return kit::DVLocalization::sharedLocalization().localizedTextForKey(key); }

// "label: value" with the language's colon.
std::string labelled(std::string_view label, std::string_view value) {
  return kit::DVLocalization::sharedLocalization().labelAndValue(label, value);
}

// One advert as a line of the lists: id, title, price text, location, separated by tabs. The texts are
// escaped, so that a line break or a tab in a title never makes a line or a field of its own.
void printAdvertLine(std::ostream& out, const velmo::VLAdvertDetail& advert) {
  out << advert.id() << '\t' << printable(advert.title().value_or("")) << '\t' << shownPrice(advert.price())
      << '\t' << printable(advert.location().value_or("")) << "\n";
}

// Fetches the list's next page and waits for it. Fails with the model's status.
bool fetchPage(const std::shared_ptr<velmo::VLAdvertDetailList>& list, Outcome& outcome) {
  using List = velmo::VLAdvertDetailList;
  auto observation = observeOutcome(list, &List::addObserverForGetAdvertDetailsOperation,
                                    &List::removeObserverForGetAdvertDetailsOperation, outcome);
  list->asyncGetAdvertDetails();
  // The first page of a new search starts with the ids request; the page follows by itself.
  const auto running = [&list] { return list->getAdvertDetailsOperation() || list->getAdvertDetailsIdsOperation(); };
  if (running())
    waitFor(outcome, [&list, running] {
      const bool any = running();
      list->asynCancelGetAdvertDetails();
      return any;
    });
  else
    outcome.finished = outcome.succeeded = true;
  return outcome.succeeded;
}

// Pages through a list: `pages` pages (0: all), each advert printed as read. Progress on a terminal.
int printPages(velmo::VLAdvertDetailList& list, std::int32_t pages, std::ostream& out, std::ostream& err) {
  const bool progress = isatty(STDERR_FILENO);
  std::size_t printed = 0;
  for (std::int32_t page = 0; pages == 0 || page < pages; ++page) {
    if (page > 0 && !list.hasMoreUnfetchedAdverts()) break;
    // The page after this one is asked for as soon as this one is printed: its request goes out
    // with this one's. The last page asks for nothing more.
    list.setReadAhead(pages == 0 || page + 1 < pages);
    Outcome outcome;
    if (!fetchPage(std::static_pointer_cast<velmo::VLAdvertDetailList>(list.shared_from_this()), outcome)) {
      err << "kivano-cli: the advert page failed: " << describeFailure(outcome) << "\n";
      return 1;
    }
    const auto adverts = list.advertsFrom(printed);
    for (const auto& advert : adverts)
      if (advert) printAdvertLine(out, *advert);
    printed += adverts.size();
    if (progress) err << "\r" << list.offset() << " / " << list.totalCount() << std::flush;
  }
  if (progress) err << "\n";
  list.setReadAhead(false);
  return 0;
}

std::optional<std::int32_t> advertIdArgument(const std::vector<std::string>& words, const char* name,
                                             std::ostream& err, int& status) {
  Args args(words);
  args.positionals(1, 1);
  std::string line;
  std::int32_t id = 0;
  if (!args.parseWithId(name, "an advert id", id, line)) {
    status = usageError(err, line);
    return std::nullopt;
  }
  return id;
}

// As the advert page shows it: a value that could not be read, or an entry that is not one of its
// attribute's own, shows nothing ("-").
std::string attributeValueText(const std::shared_ptr<velmo::VLAdvertDetailAttribute>& value) {
  const auto text = app::AdvertDetailHelper::valueOfAdvertDetailAttribute(value);
  return app::Helper::isEmptyText(text) ? "-" : *text;
}

// Runs one of the advert's own operations (activate, deactivate, delete) and waits for it.
template <class Add, class Remove, class Start, class Running>
int advertAction(std::int32_t id, const char* what, Add add, Remove remove, Start start, Running running,
                 std::ostream& out, std::ostream& err) {
  auto member = context() ? context()->currentMember() : nullptr;
  if (!member || !member->isLoggedIn()) {
    err << "kivano-cli: log in first (kivano-cli login USER)\n";
    return 1;
  }
  auto advert = velmo::VLAdvertDetail::advertDetailWithId(velmo::AdvertId(id));
  if (!advert) return err << "kivano-cli: " << advertRowFailure(id) << "\n", 1;
  Outcome outcome;
  {
    auto observation = observeOutcome(advert, add, remove, outcome);
    ((*advert).*start)();
    waitFor(outcome, cancelRunning(advert, running));
  }
  if (!outcome.succeeded) {
    err << "kivano-cli: " << what << " failed: " << describeFailure(outcome) << "\n";
    return 1;
  }
  out << what << " " << id << ": done\n";
  return 0;
}

}  // namespace

std::string shownPrice(double price) { return price > 0.001 ? app::Helper::formattedPrice(price) : std::string(); }

int runAdverts(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  SearchOptions options;
  std::vector<std::string> others;
  std::string error;
  if (!parseSearchOptions(words, options, error, true, &others)) return usageError(err, error);
  Args args(others);
  args.option("--pages");
  std::optional<std::int32_t> pages;
  if (!args.parse(error) || !args.intValue("--pages", pages, error, 0)) return usageError(err, "adverts: " + error);

  auto list = context()->advertDetailList();
  if (!list) return err << "kivano-cli: the advert list could not be loaded\n", 1;
  // A new search: the "default" list's search takes the form's criteria and starts from the beginning.
  list->resetAndSave();
  auto search = list->searchParameters();
  const bool noOptions = !options.text && !options.category && !options.sortField && !options.ascending &&
                         !options.where && !options.radius && !options.filter;
  // The reset stored the list, its search and filter; only options change them again. A search from
  // options is theirs alone, as `search` makes it: the reset keeps the last search's text and place.
  if (!noOptions) {
    search->clear();
    applySearchOptions(*search, options);
    list->save();
  }
  // Without options the saved search (the last one any command or the app ran) runs again: say which,
  // so that a run of an earlier "Golf" search is not taken for all adverts.
  if (noOptions) {
    const std::string query = search->toString();
    err << "kivano-cli: no search options: running the saved search " << (query.empty() ? "(all adverts)" : query)
        << "\n";
  }
  if (auto history = context()->searchHistoryList()) history->addToHistory(search->toString());
  return printPages(*list, pages.value_or(1), out, err);
}

int runSeller(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  Args args(words);
  args.positionals(1, 1).option("--pages");
  std::string error;
  std::optional<std::int32_t> pages;
  std::int32_t id = 0;
  if (!args.parseWithId("seller", "a member id", id, error)) return usageError(err, error);
  if (!args.intValue("--pages", pages, error, 0)) return usageError(err, "seller: " + error);
  const std::optional<std::int32_t> seller = id;
  auto list = context()->advertDetailMemberList();
  if (!list) return err << "kivano-cli: the advert list could not be loaded\n", 1;
  // The advert page binds the "member" list to the seller: the seller's id, the rest reset.
  list->resetAndSave();
  list->searchParameters()->setMemberId(*seller);
  list->save();
  return printPages(*list, pages.value_or(0), out, err);
}

int runShow(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  int status = 2;
  auto id = advertIdArgument(words, "show", err, status);
  if (!id) return status;
  auto advert = velmo::VLAdvertDetail::advertDetailWithId(velmo::AdvertId(*id));
  if (!advert) return err << "kivano-cli: " << advertRowFailure(*id) << "\n", 1;
  Outcome outcome;
  {
    using A = velmo::VLAdvertDetail;
    auto observation = observeOutcome(advert, &A::addObserverForGetAdvertDetailOperation,
                                      &A::removeObserverForGetAdvertDetailOperation, outcome);
    if (!advert->asyncGetAdvertDetail()) outcome.finished = true;
    waitFor(outcome, cancelRunning(advert, &A::getAdvertDetailOperation));
  }
  if (!outcome.succeeded) {
    err << "kivano-cli: the advert could not be " << (storageRefused(outcome) ? "kept on this device" : "read")
        << ": " << describeFailure(outcome) << "\n";
    return 1;
  }
  if (auto history = context()->advertDetailHistoryList()) history->addToHistory(velmo::AdvertId(*id));

  // Every text of the advert is escaped; only the description keeps its line breaks.
  out << printable(advert->title().value_or("")) << "\n";
  if (auto price = shownPrice(advert->price()); !price.empty()) out << labelled(text("apps.price"), price) << "\n";
  if (auto path = app::CategoryHelper::getPathOfCategory(advert->category(), 0))
    out << labelled(text("apps.category"), printable(*path)) << "\n";
  // One line per attribute, in the order of its first value; the several values of one attribute (the
  // entries of a multiple choice) joined on it.
  std::vector<std::pair<std::shared_ptr<velmo::VLAdvertDetailAttribute>, std::string>> lines;
  for (const auto& value : advert->attributes()) {
    // As on the advert page: the price has its line above (none without a price), the price type none.
    if (!value || value->attributeId() == velmo::VLAdvertManager::kPriceAttributeId ||
        value->attributeId() == velmo::VLAdvertManager::kPriceTypeAttributeId)
      continue;
    // A value that could not be read, and an entry that is not one of its attribute's own, are left out.
    if (value->isUnreadable() || (value->attributeEntryId() > 0 && !value->inputText() && !value->ownEntry()))
      continue;
    const std::string text = attributeValueText(value);
    auto line = std::find_if(lines.begin(), lines.end(),
                             [&](const auto& l) { return l.first->attributeId() == value->attributeId(); });
    if (line == lines.end())
      lines.emplace_back(value, text);
    else if (line->second == "-")
      line->second = text;
    else if (text != "-")
      line->second += ", " + text;
  }
  for (const auto& [value, text] : lines) {
    auto attribute = value->attribute();
    out << labelled(printable(attribute ? attribute->name().value_or("?")
                                        : "#" + std::to_string(value->fields().attributeId)),
                    printable(text))
        << "\n";
  }
  out << "\n" << printable(advert->description().value_or(""), LineBreaks::Kept) << "\n\n";
  if (auto seller = advert->user()) {
    out << labelled(text("apps.seller"), printable(seller->username().value_or("-")));
    if (auto since = seller->registeredSince())
      out << " (" << kit::DVCommonFormattersProvider::sharedDVCommonFormattersProvider().shortDateFormatter()->stringFromDate(*since)
          << ")";
    out << "\n";
  }
  out << "pictures: " << advert->picturesOriginal().size() << "\n";
  if (auto link = advert->detailLink()) out << printable(*link) << "\n";
  return 0;
}

int runViewed(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  Args args(words);
  std::string error;
  if (!args.parse(error)) return usageError(err, "viewed takes no arguments");
  auto history = context()->advertDetailHistoryList();
  if (!history) return err << "kivano-cli: no viewing history\n", 1;
  for (std::int32_t id : history->advertDetailIdSortedByHistoryDateDesc()) {
    auto advert = velmo::VLAdvertDetail::getById(id);
    out << id << '\t' << printable(advert ? advert->title().value_or("") : std::string()) << "\n";
  }
  return 0;
}

int runOwn(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  Args args(words);
  std::string error;
  if (!args.parse(error)) return usageError(err, "own takes no arguments");
  auto member = context()->currentMember();
  if (!member || !member->isLoggedIn()) {
    err << "kivano-cli: log in first (kivano-cli login USER)\n";
    return 1;
  }
  auto list = context()->advertDetailLoggedMemberList();
  if (!list) return err << "kivano-cli: the advert list could not be loaded\n", 1;
  list->rewindAndSave();
  Outcome outcome;
  if (!fetchPage(list, outcome)) {
    err << "kivano-cli: the own adverts could not be " << (storageRefused(outcome) ? "kept on this device" : "read")
        << ": " << describeFailure(outcome) << "\n";
    return 1;
  }
  for (const auto& advert : list->adverts()) {
    if (!advert) continue;
    out << advert->id() << '\t' << printable(advert->title().value_or("")) << '\t'
        << printable(app::AdvertDetailHelper::advertStateName(advert->state()).value_or(std::to_string(advert->state())))
        << "\n";
  }
  return 0;
}

int runActivate(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  int status = 2;
  auto id = advertIdArgument(words, "activate", err, status);
  if (!id) return status;
  using A = velmo::VLAdvertDetail;
  return advertAction(*id, "activate", &A::addObserverForActivateAdvertOperation,
                      &A::removeObserverForActivateAdvertOperation, &A::asyncActivateAdvert,
                      &A::activateAdvertOperation, out, err);
}

int runDeactivate(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  int status = 2;
  auto id = advertIdArgument(words, "deactivate", err, status);
  if (!id) return status;
  using A = velmo::VLAdvertDetail;
  return advertAction(*id, "deactivate", &A::addObserverForDeactivateAdvertOperation,
                      &A::removeObserverForDeactivateAdvertOperation, &A::asyncDeactivateAdvert,
                      &A::deactivateAdvertOperation, out, err);
}

int runDelete(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  int status = 2;
  auto id = advertIdArgument(words, "delete", err, status);
  if (!id) return status;
  using A = velmo::VLAdvertDetail;
  return advertAction(*id, "delete", &A::addObserverForDeleteAdvertOperation,
                      &A::removeObserverForDeleteAdvertOperation, &A::asyncDeleteAdvert,
                      &A::deleteAdvertOperation, out, err);
}

}  // namespace cli
