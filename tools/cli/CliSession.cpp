#include "tools/cli/CliSession.h"

#include <iostream>

#include "app/startup/StartUp.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "platform/MainQueue.h"

namespace cli {

bool startUp(const GlobalOptions& options, std::string& error) {
  app::StartUpOptions startUp{.dataDir = options.dataDir,
                              .baseUrl = options.baseUrl,
                              .language = options.language,
                              .configFile = options.configFile,
                              .logFileName = "kivano-cli.log",
                              .notice = [](const std::string& line) { std::cerr << "kivano-cli: " << line << "\n"; }};
  return app::startUp(startUp, error) != nullptr;
}

DVOperationObserverAdapterPtr recordingAdapter(Outcome& outcome) {
  return DVOperationObserverAdapter::observerAdapterWithStartBlock(
      nullptr, nullptr,
      [&outcome](const std::shared_ptr<DVOperationTarget>&, std::int32_t status) {
        outcome.finished = true;
        outcome.succeeded = true;
        outcome.status = status;
      },
      [&outcome](const std::shared_ptr<DVOperationTarget>&, std::int32_t status,
                 const DVOptionalError& error) {
        outcome.finished = true;
        outcome.status = status;
        outcome.error = error;
      },
      [&outcome] {
        outcome.finished = true;
        outcome.cancelled = true;
      });
}

bool waitFor(const Outcome& outcome) {
  const double limit = DVJsonRequestOperation::timeoutInterval() + 10;
  return platform::MainQueue::shared().runUntil([&] { return outcome.finished; }, limit);
}

std::string describeFailure(const Outcome& outcome) {
  if (!outcome.finished) return "no outcome before the time-out";
  if (outcome.cancelled) return "the request was cancelled";
  switch (outcome.status) {
    case 0:
      return "no reply from the back-end (status 0)";
    case 504:
      return "the request timed out (status 504)";
    case 1000:
      return "the reply was refused (status 1000)";
    default:
      break;
  }
  std::string line = "the back-end answered HTTP " + std::to_string(outcome.status);
  if (outcome.error) {
    const auto& info = outcome.error->userInfo;
    if (info.is_object() && info.contains(kDVJsonBodyKey)) {
      const auto& body = info[kDVJsonBodyKey];
      for (const char* key : {"Message", "message", "Error", "error"}) {
        if (body.is_object() && body.contains(key) && body[key].is_string()) {
          line += ": " + body[key].get<std::string>();
          return line;
        }
      }
      if (!body.is_null()) line += ": " + body.dump();
    }
  }
  return line;
}

}  // namespace cli
