#include "tools/cli/CliSession.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "app/startup/StartUp.h"
#include "kit/db/DVDatabaseManager.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "platform/MainQueue.h"
#include "platform/SafeJson.h"

namespace cli {

bool startUp(const GlobalOptions& options, std::string& error, bool printsTexts) {
  app::StartUpOptions startUp{.dataDir = options.dataDir,
                              .baseUrl = options.baseUrl,
                              .language = options.language,
                              .configFile = options.configFile,
                              .logFileName = "kivano-cli.log",
                              .notice = [](const std::string& line) { std::cerr << "kivano-cli: " << line << "\n"; },
                              .textsAtFirstUse = !printsTexts};
  return app::startUp(startUp, error) != nullptr;
}

kit::DVOperationObserverAdapterPtr recordingAdapter(Outcome& outcome) {
  return kit::makeObserver({
      .success =
          [&outcome](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t status) {
            outcome.finished = true;
            outcome.succeeded = true;
            outcome.status = status;
          },
      .failure =
          [&outcome](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t status,
                     const kit::DVOptionalError& error) {
            outcome.finished = true;
            outcome.status = status;
            outcome.error = error;
          },
      .cancellation =
          [&outcome] {
            outcome.finished = true;
            outcome.cancelled = true;
          },
  });
}

Cancel cancelOperation(const kit::DVJsonRequestOperationPtr& operation) {
  return [weak = std::weak_ptr<kit::DVJsonRequestOperation>(operation)] {
    auto running = weak.lock();
    if (!running || running->isFinished() || running->isCancelled()) return false;
    running->cancel();
    return true;
  };
}

bool waitUntil(const std::function<bool()>& done, double seconds, const Cancel& cancel) {
  auto& queue = platform::MainQueue::shared();
  if (queue.runUntil(done, seconds)) return true;
  // The cancellation reaches the model (which lets go of the operation) and the observers through the
  // main queue.
  if (cancel && cancel()) queue.runUntil(done, kit::DVJsonRequestOperation::timeoutInterval());
  return false;
}

bool waitFor(Outcome& outcome, const Cancel& cancel) {
  const double limit = 2 * kit::DVJsonRequestOperation::timeoutInterval() + 1;
  if (waitUntil([&] { return outcome.finished; }, limit, cancel)) return true;
  outcome.timedOut = true;
  return false;
}

std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080 to U+009F: the C1 controls (CSI and OSC among them).
      const auto code = static_cast<unsigned char>(text[++i]);
      out += "\\u00";
      out += kHex[code >> 4];
      out += kHex[code & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool replyLost(std::int32_t status) {
  return status == 0 || status == 504 || status == kit::DVOperationStatusRejected ||
         (status >= 200 && status < 300);
}

bool storageRefused(const Outcome& outcome) {
  if (!outcome.finished || outcome.timedOut || outcome.cancelled) return false;
  if (outcome.error && outcome.error->code == kit::kDVErrorCodeStorageNotWritten) return true;
  return outcome.status == kit::DVOperationStatusRejected &&
         kit::DVDatabaseManager::sharedDatabaseManager().userDataDatabaseRefusesWrites();
}

std::string advertRowFailure(std::int32_t advertId) {
  if (kit::DVDatabaseManager::sharedDatabaseManager().userDataDatabaseRefusesWrites())
    return "advert " + std::to_string(advertId) +
           " could not be kept on this device: its storage is full or cannot be written";
  return "no user database";
}

std::string describeFailure(const Outcome& outcome) {
  if (!outcome.finished || outcome.timedOut) return "no outcome before the time-out";
  if (outcome.cancelled) return "the request was cancelled";
  // The reply came; the device could not keep it. Waiting does not help while the storage is full.
  if (storageRefused(outcome)) {
    std::string line = "this device's storage is full or cannot be written";
    if (outcome.error && !outcome.error->localizedDescription.empty())
      line += " (" + printable(outcome.error->localizedDescription.substr(0, 200)) + ")";
    return line;
  }
  switch (outcome.status) {
    case 0:
      return "no reply from the back-end (status 0)";
    case 504:
      return "the request timed out (status 504)";
    case 1000: {
      // The model says why it refused the reply (a log-in without its member, a value of the wrong type).
      std::string line = "the reply was refused (status 1000)";
      if (outcome.error && !outcome.error->localizedDescription.empty())
        line += ": " + printable(outcome.error->localizedDescription.substr(0, 200));
      return line;
    }
    default:
      break;
  }
  // A success status with a failure: the head came, the body did not make a reply (cut off, undecodable,
  // over the size cap, not JSON). Saying "answered HTTP 200" would read as success.
  if (outcome.status >= 200 && outcome.status < 300) {
    std::string line = "the reply could not be read (HTTP " + std::to_string(outcome.status) + ")";
    if (outcome.error && !outcome.error->localizedDescription.empty())
      line += ": " + printable(outcome.error->localizedDescription.substr(0, 200));
    return line;
  }
  std::string line = "the back-end answered HTTP " + std::to_string(outcome.status);
  if (outcome.error) {
    const auto& info = *outcome.error->userInfo;
    if (info.is_object() && info.contains(kit::kDVJsonBodyKey)) {
      const auto& body = info[kit::kDVJsonBodyKey];
      for (const char* key : {"Message", "message", "Error", "error"}) {
        if (body.is_object() && body.contains(key) && body[key].is_string()) {
          line += ": " + printable(body[key].get<std::string>());
          return line;
        }
      }
      if (!body.is_null()) line += ": " + printable(platform::dumpJson(body));
    }
  }
  return line;
}

}  // namespace cli
