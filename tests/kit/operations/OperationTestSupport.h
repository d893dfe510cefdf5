/*
 * Gives the operation tests a way to watch and drive requests against a local HTTP server.
 * Recorder builds an observer adapter whose callbacks append short texts to one list and count
 * terminal outcomes, and the test then pumps the main queue with waitForTerminals until enough
 * outcomes have arrived. The reader targets are the deserialization delegates that the operations
 * call on their reply queue. They keep their counters in atomics and the rest behind a mutex,
 * because the test reads them from the main thread. installRoutes puts the shared routes on a
 * LoopbackServer, and drainOperations runs between tests so that no reply crosses into the next
 * one.
 */
#pragma once

// Shared pieces of the operation tests: a recording adapter, reply-reading targets and a loopback
// back-end with the routes the tests use.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/operations/DVOperationObserverAdapter.h"
#include "platform/FlatJson.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "tests/platform/http/LoopbackServer.h"
#include "tests/support/Patience.h"

namespace optest {

// Records every callback as a text ("start", "progress:1:50", "success:200", "failure:401", "cancel").
struct Recorder {
  // Every callback appends here, in arrival order; the prefix given to adapter tells apart the
  // events of several operations that share one Recorder.
  std::vector<std::string> events;
  // Set by the failure callback only, so a later success leaves an earlier error in place.
  kit::DVOptionalError lastError;
  // Set by both success and failure, so it holds the target of the latest of those two outcomes.
  std::shared_ptr<kit::DVOperationTarget> lastTarget;
  // Counts success, failure and cancel callbacks; start and progress do not count, so one finished
  // operation adds exactly one.
  int terminals = 0;
  // Sticky: once any progress or terminal callback runs off the main thread it stays true; the
  // start callback is not checked.
  bool offMainThread = false;

  // The lambdas capture this, so the Recorder must outlive every operation holding the adapter.
  // Example: with prefix "b:" a 200 reply records "b:start" and "b:success:200".
  kit::DVOperationObserverAdapterPtr adapter(const std::string& prefix = "") {
    auto mainCheck = [this] {
      if (!platform::MainQueue::shared().isMainThread()) offMainThread = true;
    };
    return kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
        [this, prefix] { events.push_back(prefix + "start"); },
        [this, prefix, mainCheck](std::int32_t type, std::int32_t percent) {
          mainCheck();
          events.push_back(prefix + "progress:" + std::to_string(type) + ":" + std::to_string(percent));
        },
        [this, prefix, mainCheck](const std::shared_ptr<kit::DVOperationTarget>& target, std::int32_t status) {
          mainCheck();
          lastTarget = target;
          ++terminals;
          events.push_back(prefix + "success:" + std::to_string(status));
        },
        [this, prefix, mainCheck](const std::shared_ptr<kit::DVOperationTarget>& target, std::int32_t status,
                                  const kit::DVOptionalError& error) {
          mainCheck();
          lastTarget = target;
          lastError = error;
          ++terminals;
          events.push_back(prefix + "failure:" + std::to_string(status));
        },
        [this, prefix, mainCheck] {
          mainCheck();
          ++terminals;
          events.push_back(prefix + "cancel");
        });
  }

  // Pumps the main queue, where the callbacks are expected to land, until terminals reaches count
  // or the time runs out, and passes on what runUntil returns.
  bool waitForTerminals(int count, double seconds = testsupport::kPatienceSeconds) {
    return platform::MainQueue::shared().runUntil([&] { return terminals >= count; }, seconds);
  }

  std::string terminal() const {
    // Walks from the newest event back and skips any text containing "progress" or "start". For
    // {start, progress:1:50, success:200} it returns "success:200"; with no terminal event yet it
    // returns an empty string.
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      if (it->find("progress") == std::string::npos && it->find("start") == std::string::npos) return *it;
    }
    return {};
  }

  // Without upload and download progress, whose count depends on how the bytes travel.
  std::vector<std::string> withoutTransferProgress() const {
    // Only events that begin with types 0 or 1 are dropped, so {start, progress:1:30,
    // progress:2:50, success:200} becomes {start, progress:2:50, success:200}. The match is at
    // position 0, so an event recorded with a prefix stays.
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.rfind("progress:0:", 0) != 0 && e.rfind("progress:1:", 0) != 0) out.push_back(e);
    return out;
  }

  std::vector<std::string> withoutProgress() const {
    // Drops every event that contains "progress" anywhere, prefixed ones included.
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.find("progress") == std::string::npos) out.push_back(e);
    return out;
  }
};

// Waits until no transfer runs and the reply queue is idle, then runs what reached the main queue, so
// no reply of one test is still travelling when the next one starts (or when the process ends).
inline void drainOperations() {
  // The order matters. First the transfers must end, then the reply queue must finish what they
  // handed it, and only then can runPending run the main-queue work that queue posted. If the wait
  // times out the drain goes on anyway, since the result is not checked.
  platform::MainQueue::shared().runUntil([] { return platform::http::HttpSession::shared().activeCount() == 0; }, testsupport::kPatienceSeconds);
  // An empty block run synchronously returns only after every block queued on the reply queue
  // before it has run.
  kit::DVJsonRequestOperation::responseQueue().sync([] {});
  platform::MainQueue::shared().runPending();
}

// Picks what ReaderTarget does after recording a reply: commit, fail with an error, throw, or
// cancel its own operation before committing.
enum class ReaderMode { Accept, Refuse, Throw, CancelInside };

// A target that reads replies on the reply queue and records what it saw.
class ReaderTarget : public kit::DVDeserializationDelegate {
 public:
  // A plain field, so set it before the operation starts; the reader reads it on the reply queue.
  ReaderMode mode = ReaderMode::Accept;
  // calls and commits are atomic because the reply queue bumps them while the test thread reads
  // them.
  std::atomic<int> calls{0};
  std::atomic<int> commits{0};
  // Starts true and is cleared for good by any call that does not run on the queue labelled
  // kResponseQueueLabel.
  std::atomic<bool> onReplyQueue{true};
  // Guards names and lastData, the fields that are not atomic; it is mutable so a const reader can
  // lock it too.
  mutable std::mutex mutex;
  std::vector<std::string> names;
  nlohmann::json lastData;

  bool deserializeForOperationNamed(const std::string& operationName, std::int32_t, const nlohmann::json& data,
                                    const platform::http::HeaderMap&, kit::DVJsonRequestOperation* operation,
                                    kit::DVOptionalError& error,
                                    const std::function<void(std::int32_t)>& progressBlock) override {
    ++calls;
    if (platform::SerialQueue::currentLabel() != kit::DVJsonRequestOperation::kResponseQueueLabel) onReplyQueue = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      names.push_back(operationName);
      lastData = data;
    }
    // Reported in every mode, before the branch, so even a refusing or throwing reader leaves one
    // progress report of 50.
    progressBlock(50);
    switch (mode) {
      case ReaderMode::Accept:
        // commits counts only the commit blocks that were actually run; operation may be null
        // here, hence the check.
        if (operation) operation->commitUnlessCancelled([this] { ++commits; });
        return true;
      case ReaderMode::Refuse:
        // Returning false with the error set is the refusal path; the code 77 and its text let a
        // test recognise this error among others.
        error = platform::http::HttpError::make(77, "refused by reader");
        return false;
      case ReaderMode::Throw:
        // at() raises a nlohmann::json exception for any reply without a "missing" member, so for
        // the routes installed here the comparison is never reached.
        return data.at("missing").get<int>() > 0;  // throws
      case ReaderMode::CancelInside:
        // Cancels from inside the reader and then asks to commit, so a test can see whether
        // commits moves after a cancel made on the reply queue.
        operation->cancel();
        operation->commitUnlessCancelled([this] { ++commits; });
        return true;
    }
    // Reached only for a mode value outside the four enumerators.
    return true;
  }
};

// A target that asks for its replies as a flat document: records what came which way.
class FlatReaderTarget : public kit::DVFlatDeserializationDelegate {
 public:
  // calls counts the plain JSON path and flatCalls the flat one, so a test can tell which way the
  // reply was delivered.
  std::atomic<int> calls{0};
  std::atomic<int> flatCalls{0};
  mutable std::mutex mutex;
  std::string lastFlatData;  // the library's text of the value read flat

  bool deserializeForOperationNamed(const std::string&, std::int32_t, const nlohmann::json&,
                                    const platform::http::HeaderMap&, kit::DVJsonRequestOperation*,
                                    kit::DVOptionalError&, const std::function<void(std::int32_t)>&) override {
    ++calls;
    return true;
  }
  bool deserializeFlatForOperationNamed(const std::string&, std::int32_t, const platform::FlatJsonValue& data,
                                        const platform::http::HeaderMap&, kit::DVJsonRequestOperation* operation,
                                        kit::DVOptionalError&, const std::function<void(std::int32_t)>&) override {
    ++flatCalls;
    std::lock_guard<std::mutex> lock(mutex);
    // The flat value is converted back to the library type and dumped, so a test compares plain
    // text.
    lastFlatData = platform::toLibraryJson(data).dump();
    // Checks that the reader gets the very object the operation holds as flatBody, not a copy. A
    // null operation makes the check fail, since &data is never null.
    EXPECT_EQ(operation ? operation->flatBody() : nullptr, &data);
    return true;
  }
};

// A target that asks for its replies' text: records what came which way.
class TextReaderTarget : public kit::DVTextDeserializationDelegate {
 public:
  // calls counts the plain JSON path and textCalls the text one, so a test can tell which way the
  // reply came.
  std::atomic<int> calls{0};
  std::atomic<int> textCalls{0};
  mutable std::mutex mutex;
  std::string lastText;

  bool deserializeForOperationNamed(const std::string&, std::int32_t, const nlohmann::json&,
                                    const platform::http::HeaderMap&, kit::DVJsonRequestOperation*,
                                    kit::DVOptionalError&, const std::function<void(std::int32_t)>&) override {
    ++calls;
    return true;
  }
  bool deserializeTextForOperationNamed(const std::string&, std::int32_t, std::string_view text,
                                        const platform::http::HeaderMap&, kit::DVJsonRequestOperation* operation,
                                        kit::DVOptionalError&, const std::function<void(std::int32_t)>&) override {
    ++textCalls;
    std::lock_guard<std::mutex> lock(mutex);
    // Copied into a string so it lasts beyond the view, which only borrows its characters.
    lastText = std::string(text);
    // The view must point at the same characters as the operation's textBody, which shows the text
    // reached the reader without a copy.
    EXPECT_TRUE(operation && operation->textBody() && operation->textBody()->data() == text.data());
    return true;
  }
};

// A target that also writes the body of its PUT and POST requests.
class SerializingTarget : public ReaderTarget, public kit::DVSerializationDelegate {
 public:
  // What serializeForOperationNamed hands back as the request body; a test can change it before
  // the operation starts.
  nlohmann::json body = {{"fromTarget", true}, {"password", "hunter2"}};
  nlohmann::json serializeForOperationNamed(const std::string&, kit::DVJsonRequestOperation* operation, kit::DVOptionalError* error,
                                            const std::function<void(std::int32_t)>& progressBlock) override {
    // Both expectations state that this path passes neither an operation nor an error slot, so the
    // method has nowhere to report a failure.
    EXPECT_EQ(operation, nullptr);
    EXPECT_EQ(error, nullptr);
    // Two reports, 0 then 100, bracket the serialization so a test can find them among the
    // progress events.
    progressBlock(0);
    progressBlock(100);
    return body;
  }
};

// A plain target that reads nothing.
class PlainTarget : public kit::DVOperationTarget {};

// The back-end routes of the operation tests, below "/v1/".
inline void installRoutes(testsupport::LoopbackServer& server) {
  auto& s = server.server();
  // Captures the body as a pointer, so it must be text that lives as long as the server; every
  // call below passes a literal.
  auto json = [](const char* body) {
    return [body](const httplib::Request&, httplib::Response& res) { res.set_content(body, "application/json; charset=utf-8"); };
  };
  s.Get("/v1/favorites", json("[]"));
  s.Get("/v1/x", json("{}"));
  s.Get("/v1/object", json(R"({"k":"v"})"));
  // Over a megabyte of tiny values.
  s.Get("/v1/large", [](const httplib::Request&, httplib::Response& res) {
    std::string body = "[0";
    // "[0", then 600,000 times ",0", then "]" gives 1,200,003 bytes, over the 1,048,576 of a
    // megabyte.
    for (int i = 0; i < 600000; ++i) body += ",0";
    res.set_content(body + "]", "application/json");
  });
  s.Post("/v1/echo", [](const httplib::Request& req, httplib::Response& res) {
    // Sends back the raw request body and its Content-Type inside a JSON object, so a test sees
    // exactly what the client wrote and how it labelled it.
    res.set_content(nlohmann::json{{"body", req.body}, {"contentType", req.get_header_value("Content-Type")}}.dump(),
                    "application/json");
  });
  s.Delete("/v1/item", json(R"({"x":1})"));
  // Status 200 with no content at all, unlike /v1/space, whose body is one space byte labelled as
  // plain text.
  s.Get("/v1/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
  s.Get("/v1/space", [](const httplib::Request&, httplib::Response& res) { res.set_content(" ", "text/plain"); });
  s.Get("/v1/html", [](const httplib::Request&, httplib::Response& res) { res.set_content("<html/>", "text/html"); });
  // A JSON content type over a body that does not parse.
  s.Get("/v1/badjson", json("{oops"));
  // A valid JSON document that is a bare string rather than an object or array.
  s.Get("/v1/scalar", json("\"ok\""));
  s.Get("/v1/unauth", [](const httplib::Request&, httplib::Response& res) {
    // A 401 that still carries a JSON body, so a failure can be checked for both status and
    // message.
    res.status = 401;
    res.set_content(R"({"Message":"Authorization has been denied"})", "application/json");
  });
  s.Get("/v1/gzip", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Encoding", "gzip");
    // Compressed by the server support so that the body matches the Content-Encoding header set
    // just above.
    res.set_content(testsupport::LoopbackServer::compress(R"({"packed":true})", true), "application/json");
  });
  s.Get("/v1/slow", [&server](const httplib::Request&, httplib::Response& res) {
    // Blocks this handler thread until the test releases the server; the lambda holds server by
    // reference, so the server must outlive every request.
    server.waitForRelease();
    res.set_content("{}", "application/json");
  });
  // A space every 20 ms for up to a minute: always within the idle time-out, never done. Stops when the
  // client hangs up.
  s.Get("/v1/trickle", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/json", [](std::size_t offset, httplib::DataSink& sink) {
      // Each write adds one byte, so offset counts the spaces sent: 3,000 writes of 20 ms each
      // make the minute, after which the reply is closed.
      if (offset >= 3000) {
        sink.done();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // Returning the write's result ends the stream once the client has gone and the write fails.
      return sink.write(" ", 1);
    });
  });
  s.Get("/v1/big", [](const httplib::Request&, httplib::Response& res) {
    // 1,000 bytes of JSON with a Content-Length, written in ten pieces.
    auto body = std::make_shared<std::string>("[\"" + std::string(996, 'a') + "\"]");
    res.set_content_provider(body->size(), "application/json",
                             [body](size_t offset, size_t length, httplib::DataSink& sink) {
                               // At most 100 bytes per call and never past the end: for offset 900
                               // and length 100 it writes 100, so there are ten calls in all, each
                               // followed by a 1 ms pause.
                               const size_t n = std::min<size_t>(100, std::min(length, body->size() - offset));
                               sink.write(body->data() + offset, n);
                               std::this_thread::sleep_for(std::chrono::milliseconds(1));
                               return true;
                             });
  });
}

}  // namespace optest
