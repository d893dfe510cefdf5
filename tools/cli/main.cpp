// kivano-cli: the Kivano client's models from the command line.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/MainQueue.h"
#include "tools/cli/CliSession.h"
#include "tools/cli/Commands.h"
#include "tools/standin/BackendStandin.h"

namespace {

constexpr const char* kUsage =
    "usage: kivano-cli [--data-dir DIR] [--base-url URL] [--language de|fr|it|en] [--config FILE] COMMAND\n"
    "commands:\n"
    "  init                      start-up only; prints the databases and their user versions\n"
    "  counts [CATEGORY]         hit counts per category, most hits first\n"
    "  search [--text T] [--category N] [--sort FIELD] [--asc|--desc] [--where ZIP_OR_CITY]\n"
    "         [--radius KM] [--filter QUERY]\n"
    "                            result ids of a search; the search lands in the search history\n"
    "  history                   the search history, newest first\n"
    "  places ZIP                places whose zip code begins with ZIP\n"
    "  demo                      start a back-end stand-in (unless --base-url is given) and show\n"
    "                            the home screen's counts, a keyword search and a place lookup\n";

bool parseInt(const std::string& text, std::int32_t& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

int usageError(const std::string& message) {
  std::cerr << "kivano-cli: " << message << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  platform::MainQueue::shared().bindToCurrentThread();
  std::vector<std::string> args(argv + 1, argv + argc);
  cli::GlobalOptions global;
  size_t i = 0;
  auto value = [&](const std::string& flag, std::optional<std::string>& into) {
    if (i + 1 >= args.size()) return false;
    into = args[++i];
    (void)flag;
    return true;
  };
  for (; i < args.size(); ++i) {
    const auto& a = args[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (a == "--data-dir") {
      if (!value(a, global.dataDir)) return usageError("--data-dir needs a folder");
    } else if (a == "--base-url") {
      if (!value(a, global.baseUrl)) return usageError("--base-url needs a URL");
    } else if (a == "--language") {
      if (!value(a, global.language)) return usageError("--language needs de, fr, it or en");
    } else if (a == "--config") {
      if (!value(a, global.configFile)) return usageError("--config needs a file");
    } else if (a.rfind("--", 0) == 0) {
      return usageError("unknown option " + a);
    } else {
      break;
    }
  }
  if (i >= args.size()) return usageError("no command");
  const std::string command = args[i++];
  std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());

  // The demo brings its own back-end unless one is named.
  std::unique_ptr<standin::BackendStandin> standin;
  if (command == "demo" && !global.baseUrl) {
    standin::StandinOptions options;
    if (global.configFile) options.configFile = *global.configFile;
    standin = std::make_unique<standin::BackendStandin>(options);
    std::string error;
    if (!standin->start(&error)) {
      std::cerr << "kivano-cli: the back-end stand-in did not start: " << error << "\n";
      return 1;
    }
    global.baseUrl = standin->baseUrl();
  }

  std::string error;
  if (command != "init" && command != "counts" && command != "search" && command != "history" &&
      command != "places" && command != "demo")
    return usageError("unknown command " + command);
  // Checked before the start-up: an empty zip would only be refused after the request time-out.
  if (command == "places" && (rest.size() != 1 || rest[0].empty()))
    return usageError("places needs one zip code");
  if (!cli::startUp(global, error)) {
    std::cerr << "kivano-cli: start-up failed: " << error << "\n";
    return 1;
  }

  if (command == "init") {
    if (!rest.empty()) return usageError("init takes no arguments");
    return cli::runInit(std::cout, std::cerr);
  }
  if (command == "counts") {
    std::optional<std::int32_t> category;
    if (rest.size() > 1) return usageError("counts takes at most one category id");
    if (rest.size() == 1) {
      std::int32_t id = 0;
      if (!parseInt(rest[0], id) || id < 0) return usageError("not a category id: " + rest[0]);
      category = id;
    }
    return cli::runCounts(category, std::cout, std::cerr);
  }
  if (command == "search") {
    cli::SearchOptions options;
    for (size_t k = 0; k < rest.size(); ++k) {
      const auto& a = rest[k];
      auto next = [&](std::string& into) {
        if (k + 1 >= rest.size()) return false;
        into = rest[++k];
        return true;
      };
      std::string v;
      std::int32_t n = 0;
      if (a == "--text") {
        if (!next(v)) return usageError("--text needs a text");
        options.text = v;
      } else if (a == "--category") {
        if (!next(v) || !parseInt(v, n) || n < 0) return usageError("--category needs a category id");
        options.category = n;
      } else if (a == "--sort") {
        if (!next(v)) return usageError("--sort needs a field (rel, pri, dat, km)");
        options.sortField = v;
      } else if (a == "--asc") {
        options.ascending = true;
      } else if (a == "--desc") {
        options.ascending = false;
      } else if (a == "--where") {
        if (!next(v)) return usageError("--where needs a zip code or a city");
        options.where = v;
      } else if (a == "--radius") {
        if (!next(v) || !parseInt(v, n) || n < 0) return usageError("--radius needs kilometres");
        options.radius = n;
      } else if (a == "--filter") {
        if (!next(v)) return usageError("--filter needs a query string");
        options.filter = v;
      } else {
        return usageError("unknown search option " + a);
      }
    }
    return cli::runSearch(options, std::cout, std::cerr);
  }
  if (command == "history") {
    if (!rest.empty()) return usageError("history takes no arguments");
    return cli::runHistory(std::cout, std::cerr);
  }
  if (command == "places") {
    return cli::runPlaces(rest[0], std::cout, std::cerr);
  }
  if (!rest.empty()) return usageError("demo takes no arguments");
  return cli::runDemo(std::cout, std::cerr);
}
