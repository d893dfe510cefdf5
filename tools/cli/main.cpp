// kivano-cli: the Kivano client's models from the command line.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <iostream>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kit/db/DVDatabaseManager.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "app/startup/ShutDown.h"
#include "app/startup/StartUp.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/http/CurlGlobal.h"
#include "platform/http/HttpSession.h"
#include "tools/cli/CliSession.h"
#include "tools/cli/CommandTable.h"
#include "tools/cli/StandinProcess.h"
#include "tools/standin/BackendStandin.h"

int main(int argc, char** argv) {
  platform::MainQueue::shared().bindToCurrentThread();
  // Ends the workers (network, reply and database threads) on every way out, before main's objects go.
  app::ShutDown shutDown;
  // The requests' idle time-out in seconds (tests and slow networks).
  if (const char* timeout = std::getenv("KIVANO_REQUEST_TIMEOUT")) {
    const double seconds = std::atof(timeout);
    if (seconds > 0) kit::DVJsonRequestOperation::setTimeoutInterval(seconds);
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  cli::GlobalOptions global;
  size_t i = 0;
  auto value = [&](std::optional<std::string>& into) {
    if (i + 1 >= args.size()) return false;
    into = args[++i];
    return true;
  };
  for (; i < args.size(); ++i) {
    const auto& a = args[i];
    if (a == "--help" || a == "-h") {
      std::cout << cli::usageText();
      return 0;
    }
    if (a == "--data-dir") {
      if (!value(global.dataDir)) return cli::usageError(std::cerr, "--data-dir needs a folder");
    } else if (a == "--base-url") {
      if (!value(global.baseUrl)) return cli::usageError(std::cerr, "--base-url needs a URL");
    } else if (a == "--language") {
      if (!value(global.language)) return cli::usageError(std::cerr, "--language needs de, fr, it or en");
    } else if (a == "--config") {
      if (!value(global.configFile)) return cli::usageError(std::cerr, "--config needs a file");
    } else if (a.rfind("--", 0) == 0) {
      return cli::usageError(std::cerr, "unknown option " + a);
    } else {
      break;
    }
  }
  if (i >= args.size()) return cli::usageError(std::cerr, "no command");
  const std::string name = args[i++];
  const std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  const cli::CommandSpec* command = cli::findCommand(name);
  if (!command) return cli::usageError(std::cerr, "unknown command " + name);

  // Checked before the start-up: an empty zip would only be refused after the request time-out.
  if (name == "places" && (rest.size() != 1 || rest[0].empty()))
    return cli::usageError(std::cerr, "places needs one zip code");

  // Without a back-end named here or chosen before, the command talks to the embedded stand-in, whose
  // data lives in the data folder; it gets ready while the start-up opens the databases. Commands that
  // work on the device's own data start none.
  static const std::set<std::string> kOffline = {"init", "history", "viewed", "logout"};
  const bool offline = kOffline.count(name) > 0;
  // A command that sends loads curl, TLS and their thirty libraries first, while this is the process's
  // only thread: each page the loader writes then costs no flush of the other threads' CPUs, which on a
  // virtual machine cost more than the network thread's loading beside the start-up saved.
  if (!offline) platform::http::curlGlobalInit();
  std::optional<std::string> chosen;
  std::unique_ptr<cli::StandinProcess> standin;
  std::string error;
  if (!offline && !global.baseUrl) {
    const std::filesystem::path dataDir = global.dataDir ? std::filesystem::path(*global.dataDir) : platform::Paths::dataDir();
    chosen = app::chosenBaseUrl(dataDir);
    if (!chosen) {
      standin = std::make_unique<cli::StandinProcess>();
      if (!standin->launch((dataDir / "standin").string(), global.configFile, error)) {
        std::cerr << "kivano-cli: the back-end stand-in did not start: " << error << "\n";
        return 1;
      }
    }
  }

  // The main thread waits for every request a command sends, driving it meanwhile: nothing is left for a
  // network thread to take over, and none is started (its start and its wake-ups cost a command more
  // than the transfer handle it would have made beside the start-up). curl was loaded above.
  if (!offline) platform::http::HttpSession::shared().setMainTakeOverDelay(std::numeric_limits<double>::infinity());
  // Commands whose output is data only (ids, titles, prices, places) ask for no interface text.
  static const std::set<std::string> kNoTexts = {"adverts", "seller", "search", "history", "viewed"};
  if (!cli::startUp(global, error, kNoTexts.count(name) == 0)) {
    std::cerr << "kivano-cli: start-up failed: " << error << "\n";
    return 1;
  }
  // A command's log of the device's cache is copied back at its end (below), not by a thread of its own
  // when the command waits for a moment.
  kit::DVDatabaseManager::sharedDatabaseManager().setLogCheckpointWhenIdle(false);

  if (global.baseUrl && !offline) {
    std::cerr << "kivano-cli: back-end " << *global.baseUrl << "\n";
  } else if (chosen) {
    std::cerr << "kivano-cli: back-end " << *chosen << " (chosen before for this data folder)\n";
  } else if (standin) {
    if (!standin->waitUntilListening(error)) {
      std::cerr << "kivano-cli: the back-end stand-in did not start: " << error << "\n";
      return 1;
    }
    app::StartUpOptions standinUrl;
    standinUrl.baseUrl = standin->baseUrl();
    if (!app::applyBaseUrl(standinUrl, error)) {
      std::cerr << "kivano-cli: " << error << "\n";
      return 1;
    }
    std::cerr << "kivano-cli: back-end: the embedded stand-in at " << standin->baseUrl() << " (its data in "
              << (platform::Paths::dataDir() / "standin").string() << ")\n";
    cli::setDemoLogin(standin::kMemberMax.username, standin::kMemberMax.password);
  }
  const int status = command->run(rest, std::cout, std::cerr);
  // A log of the device's cache grown past its mark is copied back and emptied now, once, rather than
  // by one of the command's page stores; the next command then opens a small log.
  kit::DVDatabaseManager::sharedDatabaseManager().checkpointPendingLog();
  return status;
}
