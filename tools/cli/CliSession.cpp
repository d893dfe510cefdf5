/*
 * Starts the application for the command line, records how one asynchronous operation ends in an
 * Outcome, and waits for it on the main queue with a cancellation as fallback. An observer made by
 * recordingAdapter fills the Outcome, waitFor runs the queue until it is finished or timed out,
 * and describeFailure, replyLost and storageRefused then read it. printable escapes any text
 * before it reaches the terminal.
 */
#include "tools/cli/CliSession.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "app/startup/StartUp.h"
#include "kit/db/DVDatabaseManager.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "platform/MainQueue.h"
#include "platform/SafeJson.h"
#include "platform/http/HttpTypes.h"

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

// The lambdas hold `outcome` by reference, so the Outcome must outlive the observer; only success
// sets `succeeded`, and each of the three callbacks sets `finished`, which waitFor polls.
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
  // The weak pointer does not keep the operation alive; false when it is gone, finished or already
  // cancelled, so waitUntil skips its second wait.
  return [weak = std::weak_ptr<kit::DVJsonRequestOperation>(operation)] {
    auto running = weak.lock();
    if (!running || running->isFinished() || running->isCancelled()) return false;
    running->cancel();
    return true;
  };
}

bool waitUntil(const std::function<bool()>& done, double seconds, const Cancel& cancel) {
  auto& queue = platform::MainQueue::shared();
  // After a cancel a second run of up to one request time-out lets the cancellation callbacks
  // arrive; the result is still false, even when `done` then holds.
  if (queue.runUntil(done, seconds)) return true;
  // The cancellation reaches the model (which lets go of the operation) and the observers through the
  // main queue.
  if (cancel && cancel()) queue.runUntil(done, kit::DVJsonRequestOperation::timeoutInterval());
  return false;
}

bool waitFor(Outcome& outcome, const Cancel& cancel) {
  // Two request time-outs plus one second: with a 30 second time-out the wait is 61 seconds.
  const double limit = 2 * kit::DVJsonRequestOperation::timeoutInterval() + 1;
  if (waitUntil([&] { return outcome.finished; }, limit, cancel)) return true;
  // Set even when the cancellation later finished the outcome, so describeFailure reports the
  // time-out first.
  outcome.timedOut = true;
  return false;
}

namespace {

// The length of the UTF-8 sequence that starts at `i`, or 0 when the bytes there are no valid one
// (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF, cut off).
std::size_t utf8SequenceAt(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  std::size_t length = 0;
  // Lead bytes C0, C1 and F5 to FF fail the ranges below; the narrowed second-byte range refuses
  // overlong forms after E0 and F0, surrogates after ED, and values past U+10FFFF after F4.
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

// A backslash is doubled, so an escape such as the two characters backslash and t, written for a
// tab, cannot be mistaken for text that held them.
std::string printable(std::string_view text, LineBreaks breaks) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  auto hex = [&out](const char* prefix, unsigned char c) {
    out += prefix;
    out += kHex[c >> 4];
    out += kHex[c & 15];
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if ((c == '\n' || c == '\r') && breaks == LineBreaks::Kept) {
      // CR LF is one break.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += '\n';
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      hex("\\x", c);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (const auto length = utf8SequenceAt(text, i); length == 0) {
      hex("\\x", c);
    } else if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      hex("\\u00", static_cast<unsigned char>(text[i + 1]));
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length - 1;
    }
  }
  return out;
}

bool replyLost(std::int32_t status) {
  // True for status 0, 504, the rejected status and any 2xx; other HTTP statuses such as 404 or
  // 500 give false.
  return status == 0 || status == 504 || status == kit::DVOperationStatusRejected ||
         (status >= 200 && status < 300);
}

namespace {

bool transportFailed(const Outcome& outcome, int code) {
  return outcome.error && outcome.error->domain == platform::http::kHttpErrorDomain && outcome.error->code == code;
}

}  // namespace

bool replyLost(const Outcome& outcome) {
  if (!outcome.finished || outcome.timedOut) return true;
  if (outcome.cancelled || outcome.succeeded || storageRefused(outcome)) return false;
  // With status 0 only a lost connection counts, so a refused certificate is not a lost reply.
  if (outcome.status == 0) return transportFailed(outcome, platform::http::kHttpErrorNetworkConnectionLost);
  return replyLost(outcome.status);
}

bool storageRefused(const Outcome& outcome) {
  if (!outcome.finished || outcome.timedOut || outcome.cancelled) return false;
  // Storage counts as refused on the explicit error code, or on a rejected status while the user
  // database refuses writes.
  if (outcome.error && outcome.error->code == kit::kDVErrorCodeStorageNotWritten) return true;
  return outcome.status == kit::DVOperationStatusRejected &&
         kit::DVDatabaseManager::sharedDatabaseManager().userDataDatabaseRefusesWrites();
}

std::string advertRowFailure(std::int32_t advertId) {
  // The text depends on the database's state when called, not when the row failed.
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
  // Time-out, cancellation and storage are checked first, so a rejected status caused by full
  // storage never reaches the status texts below.
  switch (outcome.status) {
    case 0:
      // The connection was refused for the certificate: the back-end is not who it says, or not known to be.
      if (transportFailed(outcome, platform::http::kHttpErrorServerCertificateUntrusted))
        return "the back-end's identity could not be verified, its certificate was refused (" +
               printable(outcome.error->localizedDescription.substr(0, 200)) + ")";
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
    // The first string under Message, message, Error or error wins, so {"message":"gone"} with 410
    // gives "the back-end answered HTTP 410: gone"; a body without one is dumped whole unless
    // null.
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
