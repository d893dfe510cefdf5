/*
 * Runs the favourites and search-jobs commands against the context's lists for a logged-in member.
 * Each command checks its words before it looks for the member, then starts one list operation
 * through runOperation, which hangs a recording observer on the list for that operation's kind and
 * waits for the outcome. A lost reply, a device that could not write and a plain failure each get
 * their own message and exit status 1. On success the list as the device now holds it is printed
 * to out, so the printed lines come from the local list rather than from the reply itself.
 */
#include "tools/cli/MemberListCommands.h"

#include "tools/cli/Args.h"
#include "tools/cli/CliSession.h"
#include "tools/cli/CommandTable.h"
#include "tools/cli/Commands.h"
#include "kit/localization/DVLocalization.h"
#include "kit/operations/DVOperationTypes.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteEntry.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"
#include "velmo/models/member/VLMember.h"
#include "velmo/models/search/VLSearchParameters.h"
#include "velmo/models/searchjobs/VLSearchJob.h"
#include "velmo/models/searchjobs/VLSearchJobList.h"

namespace cli {

namespace {

// Null, with the log-in hint already written to err, when there is no context, no member model or
// a logged-out member; callers only need to return 1.
std::shared_ptr<velmo::VLMember> loggedInMember(std::ostream& err) {
  auto context = velmo::VLContext::current();
  auto member = context ? context->currentMember() : nullptr;
  if (!member || !member->isLoggedIn()) {
    err << "kivano-cli: log in first (kivano-cli login USER)\n";
    return nullptr;
  }
  return member;
}

using Favourites = velmo::VLAdvertDetailFavoriteList;
using Jobs = velmo::VLSearchJobList;

// Starts one operation of the model with a recording observer around it and waits for its outcome.
template <class Model, class Start>
Outcome runOperation(const std::shared_ptr<Model>& model,
                     void (Model::*add)(const kit::DVOperationObserverAdapterPtr&),
                     void (Model::*remove)(const kit::DVOperationObserverAdapterPtr&), Start start) {
  Outcome outcome;
  // The observer is attached before start() runs, so an operation that answers at once is still
  // recorded in outcome.
  auto observation = observeOutcome(model, add, remove, outcome);
  // A start that sends nothing either answered at once (the observers already heard it) or was refused.
  auto operation = start();
  // A null operation that nothing marked finished was refused at the start; marking it finished
  // keeps the wait below from being entered.
  if (!operation && !outcome.finished) outcome.finished = true;
  // Only a running operation is waited for, and the wait is handed a cancel bound to that
  // operation.
  if (!outcome.finished) waitFor(outcome, cancelOperation(operation));
  return outcome;
}

// One failure line shared by the list operations; it returns the exit status 1 so that callers can
// return it directly.
int failed(std::ostream& err, const char* what, const Outcome& outcome) {
  err << "kivano-cli: " << what << " failed: " << describeFailure(outcome) << "\n";
  return 1;
}

// Every favourite, newest first; the title where the advert is stored on the device (a favourite added
// from the command line may not be).
void printFavourites(velmo::VLAdvertDetailFavoriteList& list, std::ostream& out) {
  // Null entries are skipped; each printed line is the id, a tab and the title.
  for (const auto& entry : list.favoriteEntries()) {
    if (!entry) continue;
    const auto id = entry->advertDetailId().value();
    // When no advert with this id is stored on the device, the line keeps the id with an empty
    // title.
    auto advert = velmo::VLAdvertDetail::getById(id);
    out << id << '\t' << printable(advert ? advert->title().value_or("") : std::string()) << "\n";
  }
}

// An add or removal whose reply was lost: the back-end may have done it. The favourites are read again and
// the words say what the back-end holds; the command succeeds when that is what it asked for.
int lostFavouriteReply(const std::shared_ptr<velmo::VLAdvertDetailFavoriteList>& list, std::int32_t id, bool adding,
                       const Outcome& outcome, std::ostream& out, std::ostream& err) {
  // This line is left without a line end: the re-read below finishes it either with the re-read's
  // failure or with what the back-end holds.
  err << "kivano-cli: the reply to " << (adding ? "adding" : "removing") << " favourite " << id
      << " was lost: " << describeFailure(outcome);
  // The re-read is the same operation as favourites sync, so contains() below is asked of a list
  // read from the back-end after the lost request.
  const Outcome reread = runOperation(list, &Favourites::addObserverForGetAdvertDetailFavoritesOperation,
                                      &Favourites::removeObserverForGetAdvertDetailFavoritesOperation,
                                      [&] { return list->asyncUpdateFavorites(); });
  if (!reread.succeeded) {
    err << "; it may have been " << (adding ? "added" : "removed")
        << " (kivano-cli favourites sync lists yours), and reading the favourites again failed: "
        << describeFailure(reread) << "\n";
    return 1;
  }
  const bool held = list->contains(velmo::AdvertId(id));
  err << "; read again, the back-end " << (held ? "holds it among" : "does not hold it among") << " the favourites\n";
  printFavourites(*list, out);
  // Status 0 only when the re-read matches the request: for example, a lost add of 12 that the
  // back-end now holds gives 0, while a lost removal of 12 that is still held gives 1.
  return held == adding ? 0 : 1;
}

// Null when the word is missing or Args::toInt refuses it; the usage messages built from this call
// for a whole number, 1 or more.
std::optional<std::int32_t> idArgument(const std::vector<std::string>& words, std::size_t index) {
  return index < words.size() ? Args::toInt(words[index], 1) : std::nullopt;
}

}  // namespace

int runFavourites(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  // No words means list; add and remove take exactly one id and every other action none, so
  // "favourites add" and "favourites list 3" are both refused as usage errors.
  const std::string action = words.empty() ? "list" : words[0];
  const bool takesId = action == "add" || action == "remove";
  if ((takesId && words.size() != 2) || (!takesId && words.size() > 1) ||
      (action != "list" && action != "add" && action != "remove" && action != "clear" && action != "sync"))
    return usageError(err, "favourites [add ID | remove ID | clear | sync]");
  std::optional<std::int32_t> id;
  // The id is checked before the log-in, so a bad id is reported as a usage error even when nobody
  // is logged in.
  if (takesId && !(id = idArgument(words, 1)))
    return usageError(err, "favourites " + action + " needs an advert id (a whole number, 1 or more), not \"" +
                               printable(words[1]) + "\"");
  auto member = loggedInMember(err);
  if (!member) return 1;
  // loggedInMember has already found a context, so current() is used here without a null check.
  auto list = velmo::VLContext::current()->advertDetailFavoriteList();
  if (!list) return err << "kivano-cli: no favourites list\n", 1;
  Outcome outcome;
  if (action == "add") {
    outcome = runOperation(list, &Favourites::addObserverForAddAdvertDetailFavoriteOperation,
                           &Favourites::removeObserverForAddAdvertDetailFavoriteOperation,
                           [&] { return list->asyncAddToFavorites(velmo::AdvertId(*id)); });
    // replyLost is tested before the plain failure, so a lost reply takes the re-read path instead
    // of failed().
    if (!outcome.succeeded && replyLost(outcome)) return lostFavouriteReply(list, *id, true, outcome, out, err);
    if (!outcome.succeeded) return failed(err, "adding the favourite", outcome);
    // The back-end took it; the device's row is written after (a full or read-only data folder fails).
    if (!list->contains(velmo::AdvertId(*id))) {
      err << "kivano-cli: favourite " << *id << " saved on the server, not on this device (its data could not be written)\n";
      return 1;
    }
  } else if (action == "remove") {
    outcome = runOperation(list, &Favourites::addObserverForRemoveAdvertDetailFavoriteOperation,
                           &Favourites::removeObserverForRemoveAdvertDetailFavoriteOperation,
                           [&] { return list->asyncRemoveFromFavorites(velmo::AdvertId(*id)); });
    if (!outcome.succeeded && replyLost(outcome)) return lostFavouriteReply(list, *id, false, outcome, out, err);
    if (!outcome.succeeded) return failed(err, "removing the favourite", outcome);
    // Mirror of the add check: after a removal the back-end accepted, an id still in the device's
    // list means the local write failed.
    if (list->contains(velmo::AdvertId(*id))) {
      err << "kivano-cli: favourite " << *id
          << " removed on the server, not on this device (its data could not be written)\n";
      return 1;
    }
  } else if (action == "clear") {
    outcome = runOperation(list, &Favourites::addObserverForRemoveAllFavoritesOperation,
                           &Favourites::removeObserverForRemoveAllFavoritesOperation,
                           [&] { return list->asyncRemoveAllFavorites(); });
    // clear and sync have no lost-reply path; any failure goes straight to failed().
    if (!outcome.succeeded) return failed(err, "removing all favourites", outcome);
  } else if (action == "sync") {
    outcome = runOperation(list, &Favourites::addObserverForGetAdvertDetailFavoritesOperation,
                           &Favourites::removeObserverForGetAdvertDetailFavoritesOperation,
                           [&] { return list->asyncUpdateFavorites(); });
    if (!outcome.succeeded) return failed(err, "reading the favourites", outcome);
  }
  // list reaches this point with no operation started and prints only what the device already
  // holds.
  printFavourites(*list, out);
  // Beside the listing, not in it: the member's count elsewhere may be larger than the lines above.
  if (list->isFull())
    err << "kivano-cli: this device keeps the " << Favourites::kMaximumEntries
        << " newest favourites; any older ones are held only on the server\n";
  return 0;
}

int runJobs(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  const std::string action = words.empty() ? "list" : words[0];
  const bool takesId = action == "enable" || action == "disable" || action == "remove";
  if (action != "list" && action != "sync" && action != "add" && action != "clear" && !takesId)
    return usageError(err, "jobs [sync | add NAME [search options] | enable ID | disable ID | remove ID | clear]");
  std::optional<std::int32_t> id;
  // For enable, disable and remove, more than one word after the action is refused here with the
  // count; no word at all is refused by the id check that follows.
  if (takesId && words.size() > 2)
    return usageError(err, "jobs " + action + " takes one search-job id, not " + std::to_string(words.size() - 1));
  // The "not ..." part is added only when a word was given: "jobs enable x" shows the refused "x",
  // while "jobs enable" gets only the short message.
  if (takesId && !(id = idArgument(words, 1)))
    return usageError(err, "jobs " + action + " needs a search-job id" +
                               (words.size() < 2 ? "" : " (a whole number, 1 or more), not \"" + printable(words[1]) + "\""));
  SearchOptions options;
  std::string name;
  if (action == "add") {
    // add takes its name from the first word and hands every following word to parseSearchOptions.
    if (words.size() < 2) return usageError(err, "jobs add needs a name");
    name = words[1];
    std::string error;
    if (!parseSearchOptions({words.begin() + 2, words.end()}, options, error, false)) return usageError(err, error);
  } else if (!takesId && words.size() > 1) {
    return usageError(err, "jobs " + action + " takes no arguments");
  }
  auto member = loggedInMember(err);
  if (!member) return 1;
  auto context = velmo::VLContext::current();
  auto jobs = context->searchJobList();
  if (!jobs) return err << "kivano-cli: no search-job list\n", 1;

  // Searches only the jobs the device holds now, with no sync first, which is why an unknown id
  // suggests running jobs sync.
  auto findJob = [&](std::int32_t jobId) -> velmo::VLSearchJob::Ptr {
    for (auto& job : jobs->searchJobsSortedByDateCreatedDesc())
      if (job->id() == jobId) return job;
    return nullptr;
  };
  Outcome outcome;
  // list starts no operation; sync reads the back-end first, then both print the device's jobs
  // below.
  if (action == "sync" || action == "list") {
    if (action == "sync") {
      outcome = runOperation(jobs, &Jobs::addObserverForUpdateSearchJobsOperation,
                           &Jobs::removeObserverForUpdateSearchJobsOperation,
                             [&] { return jobs->asyncUpdateSearchJobs(); });
      if (!outcome.succeeded) return failed(err, "reading the search jobs", outcome);
    }
  } else if (action == "add") {
    // The job is made from the "default" list's search, as the results screen saves it.
    auto list = context->advertDetailList();
    auto search = list ? list->searchParameters() : nullptr;
    if (!search) return err << "kivano-cli: no search to save\n", 1;
    // The default list's search is cleared and refilled from the options, then the list is saved,
    // so its stored search is replaced by this job's search as a side effect.
    search->clear();
    applySearchOptions(*search, options);
    list->save();
    // The job is tied to the logged-in member's id and is switched on before it is sent.
    auto job = velmo::VLSearchJob::searchJobWithName(name, search, velmo::MemberId(member->id()));
    job->setIsEnabled(true);
    outcome = runOperation(jobs, &Jobs::addObserverForAddSearchJobOperation,
                           &Jobs::removeObserverForAddSearchJobOperation,
                           [&] { return jobs->asyncAddSearchJob(job); });
    // The back-end saved it and answered; this device could not store the answer.
    if (!outcome.succeeded && storageRefused(outcome)) {
      err << "kivano-cli: search job \"" << printable(name)
          << "\" saved on the server, not on this device (its data could not be written); kivano-cli jobs sync "
             "lists it once the device has room\n";
      return 1;
    }
    // A wait given up counts as a lost reply too: the back-end may have saved it meanwhile. The same
    // command is safe to run again only while the device keeps the key this post carried.
    if (!outcome.succeeded && (outcome.timedOut || (!outcome.cancelled && replyLost(outcome.status)))) {
      // The second half of the message depends on whether the job list still holds the insert key
      // of this post.
      err << "kivano-cli: the reply to saving the search job was lost: " << describeFailure(outcome)
          << "; it may have been saved (kivano-cli jobs sync lists yours)"
          << (jobs->insertKeyIsKept(job) ? ", and the same command again saves it once"
                                         : "; this device could not keep the post's insert key, so look there "
                                           "before you save it again")
          << "\n";
      return 1;
    }
    // Any other failure, including a cancelled wait, gets the plain message.
    if (!outcome.succeeded) return failed(err, "saving the search job", outcome);
  } else if (action == "clear") {
    outcome = runOperation(jobs, &Jobs::addObserverForRemoveAllSearchJobsOperation,
                           &Jobs::removeObserverForRemoveAllSearchJobsOperation,
                           [&] { return jobs->asyncRemoveAllSearchJobs(); });
    if (!outcome.succeeded) return failed(err, "removing the search jobs", outcome);
  } else {
    // enable, disable and remove act on a job object from the device's list; an unknown id returns
    // 1 before any request is sent.
    auto job = findJob(*id);
    if (!job) return err << "kivano-cli: no search job " << *id << " (try kivano-cli jobs sync)\n", 1;
    if (action == "remove") {
      outcome = runOperation(jobs, &Jobs::addObserverForRemoveSearchJobOperation,
                           &Jobs::removeObserverForRemoveSearchJobOperation,
                             [&] { return jobs->asyncRemoveSearchJob(job); });
    } else {
      // The enabled flag is set on the local job object first, and asyncUpdateSearchJob then sends
      // that changed job.
      job->setIsEnabled(action == "enable");
      outcome = runOperation(jobs, &Jobs::addObserverForUpdateJobsOperation,
                           &Jobs::removeObserverForUpdateJobsOperation,
                             [&] { return jobs->asyncUpdateSearchJob(job); });
    }
    // remove, enable and disable share one failure message.
    if (!outcome.succeeded) return failed(err, "changing the search job", outcome);
  }
  // Each job with the rows that describe its search, as the saved-search list shows them.
  for (const auto& job : jobs->searchJobsSortedByDateCreatedDesc()) {
    // Tab-separated id, name and on or off, followed by one indented line for each criterion,
    // whose label and value are joined by the shared localization.
    out << job->id() << '\t' << printable(job->name().value_or("")) << '\t' << (job->isEnabled() ? "on" : "off")
        << "\n";
    for (const auto& [label, value] : job->createSearchCriteriaDictionary())
      out << "  " << kit::DVLocalization::sharedLocalization().labelAndValue(printable(label), printable(value)) << "\n";
  }
  return 0;
}

}  // namespace cli
