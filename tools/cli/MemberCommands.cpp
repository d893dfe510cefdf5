#include "tools/cli/MemberCommands.h"

#include <unistd.h>

#include <iostream>
#include <string>

#include "tools/cli/Args.h"
#include "tools/cli/CliSession.h"
#include "tools/cli/CommandTable.h"
#include "kit/operations/DVOperationTypes.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/member/VLAutoLoginToken.h"
#include "velmo/models/member/VLMember.h"

namespace cli {

namespace {

std::shared_ptr<velmo::VLMember> currentMember() {
  auto context = velmo::VLContext::current();
  return context ? context->currentMember() : nullptr;
}

bool noArguments(const std::vector<std::string>& words, const char* name, std::ostream& err, int& status) {
  Args args(words);
  std::string error;
  if (args.parse(error)) return true;
  status = usageError(err, std::string(name) + " takes no arguments");
  return false;
}

// The user name and the password travel in one request header ("Authorization", in base64), which
// servers commonly take up to 8 KB: longer ones are refused here, with the reason, instead of a request
// the back-end drops without a reply.
constexpr std::size_t kMaxCredentialBytes = 4096;

// The password: the first line of standard input, without its line end. Never an argument, so that it
// stays out of the shell history and the process list. Read up to just past the bound (endless input
// ends the read): `tooLong` when the line is longer.
std::optional<std::string> readPassword(std::ostream& err, bool& tooLong) {
  if (isatty(STDIN_FILENO)) err << "password: " << std::flush;
  std::string line;
  char c = 0;
  bool ended = false;
  while (line.size() <= kMaxCredentialBytes + 1 && std::cin.get(c)) {
    if (c == '\n') {
      ended = true;
      break;
    }
    line.push_back(c);
  }
  if (line.empty() && !ended) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  tooLong = line.size() > kMaxCredentialBytes;
  return line;
}

}  // namespace

int runLogin(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  Args args(words);
  args.positionals(1, 1);
  std::string error;
  if (!args.parse(error))
    return usageError(err, args.lacksPositional()
                               ? "login needs a user name (the password is read from standard input)"
                               : "login takes one user name (the password is read from standard input): " + error);
  auto member = currentMember();
  if (!member) return err << "kivano-cli: no member model\n", 1;
  // The app offers the log-in only to a logged-out member; a second name would hide the first's keychain item.
  if (member->isLoggedIn()) {
    err << "kivano-cli: already logged in as " << printable(member->username().value_or(""))
        << " (kivano-cli logout first)\n";
    return 1;
  }
  const auto& username = args.positional()[0];
  if (username.size() > kMaxCredentialBytes)
    return usageError(err, "the user name is longer than " + std::to_string(kMaxCredentialBytes) + " bytes");
  bool tooLong = false;
  auto password = readPassword(err, tooLong);
  if (!password || password->empty()) return usageError(err, "login reads the password from standard input");
  if (tooLong)
    return usageError(err, "the password is longer than " + std::to_string(kMaxCredentialBytes) + " bytes");

  member->setUsername(username);
  member->setPassword(*password);
  Outcome outcome;
  {
    using M = velmo::VLMember;
    auto observation =
        observeOutcome(member, &M::addObserverForLoginOperation, &M::removeObserverForLoginOperation, outcome);
    if (!member->asyncLogin()) outcome.finished = true;
    waitFor(outcome, cancelRunning(member, &M::loginOperation));
  }
  if (!outcome.succeeded && outcome.error && outcome.error->code == kit::kDVErrorCodeStorageNotWritten) {
    // The back-end accepted the name and password; this device could not keep the log-in.
    err << "kivano-cli: not logged in: the back-end accepted the log-in, but " << describeFailure(outcome) << "\n";
    return 1;
  }
  if (!outcome.succeeded) {
    // The back-end refuses a wrong name or password by the status of the reply.
    const bool wrongCredentials = outcome.finished && (outcome.status == 401 || outcome.status == 403);
    err << "kivano-cli: the log-in failed: " << (wrongCredentials ? "wrong user name or password (" : "")
        << describeFailure(outcome) << (wrongCredentials ? ")" : "") << "\n";
    return 1;
  }
  out << "logged in as " << printable(member->username().value_or("")) << " (member " << member->id() << ")\n";
  return 0;
}

int runLogout(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  int status = 0;
  if (!noArguments(words, "logout", err, status)) return status;
  auto member = currentMember();
  if (!member) return err << "kivano-cli: no member model\n", 1;
  if (!member->isLoggedIn()) {
    out << "not logged in\n";
    return 0;
  }
  const auto name = printable(member->username().value_or(""));
  if (!member->logout()) {
    err << "kivano-cli: the log-out of " << name
        << " could not be written to this device (its storage is full or cannot be written); the next start "
           "finishes it\n";
    return 1;
  }
  out << "logged out " << name << "\n";
  return 0;
}

int runMember(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  int status = 0;
  if (!noArguments(words, "member", err, status)) return status;
  auto member = currentMember();
  if (!member) return err << "kivano-cli: no member model\n", 1;
  if (!member->isLoggedIn()) {
    out << "not logged in\n";
    return 0;
  }
  out << "logged in as " << printable(member->username().value_or("")) << " (member " << member->id() << ")\n"
      << "favourites: " << member->favoritesCount() << "\n"
      << "search jobs: " << member->searchJobsCount() << "\n"
      << "adverts: " << member->activeAdvertsCount() << "\n";
  return 0;
}

int runToken(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  int status = 0;
  if (!noArguments(words, "token", err, status)) return status;
  auto member = currentMember();
  if (!member || !member->isLoggedIn()) {
    err << "kivano-cli: log in first (kivano-cli login USER)\n";
    return 1;
  }
  auto token = velmo::VLAutoLoginToken::create();
  Outcome outcome;
  {
    using T = velmo::VLAutoLoginToken;
    auto observation = observeOutcome(token, &T::addObserverForGetAutoLoginTokenOperation,
                                      &T::removeObserverForGetAutoLoginTokenOperation, outcome);
    if (!token->asyncGetAutoLoginToken()) outcome.finished = true;
    waitFor(outcome, cancelRunning(token, &T::getAutoLoginTokenOperation));
  }
  if (!outcome.succeeded || !token->token()) {
    err << "kivano-cli: the auto-login token request failed: " << describeFailure(outcome) << "\n";
    return 1;
  }
  out << printable(*token->token()) << "\n";
  return 0;
}

}  // namespace cli
