// Per-request cost of the operation path (factory, network thread, reply queue, main queue) against
// plain libcurl doing the same GET on a reused handle (same headers, same offered encodings, the reply
// parsed as JSON), on a loopback server. BM_OperationSideBySide runs one operation and one plain GET
// alternately and reports the ratio (target <= 1.3), each side writing its request and reply to a log file
// of its own as the programs do (every line appended and flushed at once); BM_SessionSideBySide does the
// same for the transport alone, with the log dropped (the dumps are built only for a log that keeps them).

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string_view>
#include <nlohmann/json.hpp>

#include "bench/kit/db/SideBySide.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "tests/platform/http/LoopbackServer.h"

namespace {

testsupport::LoopbackServer& server() {
  static testsupport::LoopbackServer* instance = [] {
    auto* s = new testsupport::LoopbackServer(256);
    s->server().Get("/v1/ping", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"ok":true})", "application/json");
    });
    s->start();
    platform::MainQueue::shared().bindToCurrentThread();
    platform::discardLog();
    // curl's global set-up runs on the session's network thread: one request through the session
    // first, so the plain handles below are made after it.
    bool done = false;
    platform::http::HttpRequest ping;
    ping.url = s->base() + "ping";
    ping.repeatable = true;
    platform::http::HttpSession::Callbacks callbacks;
    callbacks.completion = [&done](platform::http::HttpResponse) { done = true; };
    platform::http::HttpSession::shared().send(std::move(ping), std::move(callbacks));
    platform::MainQueue::shared().runUntil([&done] { return done; }, 60);
    return s;
  }();
  return *instance;
}

class Reader : public kit::DVDeserializationDelegate {
 public:
  bool deserializeForOperationNamed(const std::string&, std::int32_t, const nlohmann::json& data,
                                    const platform::http::HeaderMap&, kit::DVJsonRequestOperation*, kit::DVOptionalError&,
                                    const std::function<void(std::int32_t)>&) override {
    return data.is_object();
  }
};

// Runs `count` operations at once and pumps the main queue until all ended; false unless all succeeded.
bool runOperations(platform::http::HttpClient& client, const std::shared_ptr<Reader>& target, int count) {
  int done = 0;
  int succeeded = 0;
  auto adapter = kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
      nullptr, nullptr,
      [&](const auto&, std::int32_t) {
        ++done;
        ++succeeded;
      },
      [&](const auto&, std::int32_t, const auto&) { ++done; }, [&] { ++done; });
  for (int i = 0; i < count; ++i) {
    auto operation = kit::DVJsonRequestOperation::operationNamed("ping", target, client, kit::DVHttpMethodGet, "ping", 0,
                                                                 std::nullopt, nullptr, adapter);
    operation->mutableRequest().repeatable = true;  // a read, as the app marks its reads
    operation->start();
  }
  platform::MainQueue::shared().runUntil([&] { return done == count; }, 60);
  return succeeded == count;
}

void BM_OperationSequential(benchmark::State& state) {
  platform::http::HttpClient client(server().base());
  auto target = std::make_shared<Reader>();
  for (auto _ : state) {
    if (!runOperations(client, target, 1)) {
      state.SkipWithError("operation failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OperationSequential)->Iterations(1000)->UseRealTime();

void BM_OperationConcurrent200(benchmark::State& state) {
  platform::http::HttpClient client(server().base());
  auto target = std::make_shared<Reader>();
  for (auto _ : state) {
    if (!runOperations(client, target, 200)) {
      state.SkipWithError("operation failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_OperationConcurrent200)->Iterations(5)->UseRealTime();

// The transport alone: the network thread and its command queue, without reply queue or main queue (a
// session of its own, attached to no main queue, so its network thread drives every transfer).
void BM_SessionSequential(benchmark::State& state) {
  platform::http::HttpRequest request;
  request.url = server().base() + "ping";
  request.repeatable = true;
  platform::http::HttpSession session;
  for (auto _ : state) {
    std::promise<void> done;
    platform::http::HttpSession::Callbacks callbacks;
    callbacks.completion = [&](platform::http::HttpResponse) { done.set_value(); };
    session.send(request, std::move(callbacks));
    done.get_future().wait();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SessionSequential)->Iterations(1000)->UseRealTime();

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// A log file as the programs keep theirs: each line appended and flushed at once, under a lock (lines come
// from any thread).
class FileLog {
 public:
  explicit FileLog(const std::filesystem::path& file) : stream_(file, std::ios::app | std::ios::binary) {}
  void write(std::string_view line) {
    std::lock_guard lock(mutex_);
    stream_.write(line.data(), static_cast<std::streamsize>(line.size()));
    stream_.put('\n');
    stream_.flush();
  }

 private:
  std::mutex mutex_;
  std::ofstream stream_;
};

// A folder of its own for a run's log files, removed with what is in it at the end.
struct LogFolder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kivano-bench-operations-" + std::to_string(::getpid()));
  LogFolder() { std::filesystem::create_directories(path); }
  ~LogFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  LogFolder(const LogFolder&) = delete;
  LogFolder& operator=(const LogFolder&) = delete;
};

// The baseline: the same GET from plain libcurl on one reused handle, with the headers the client sends
// and the encodings it offers, and the reply parsed as JSON as the operation does.
class PlainGet {
 public:
  // With a log, the request and the reply (status, headers, body) are written to it, one line each.
  PlainGet(const std::string& url, const platform::http::HeaderMap& headers, FileLog* log = nullptr)
      : easy_(curl_easy_init()), url_(url), log_(log) {
    for (const auto& [name, value] : headers) {
      headers_ = curl_slist_append(headers_, (name + ": " + value).c_str());
      requestHeaderLines_ += "\n" + name + ": " + value;
    }
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body_);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    if (log_) {
      curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &collect);
      curl_easy_setopt(easy_, CURLOPT_HEADERDATA, &replyHeaders_);
    }
  }
  ~PlainGet() {
    curl_easy_cleanup(easy_);
    curl_slist_free_all(headers_);
  }
  PlainGet(const PlainGet&) = delete;
  PlainGet& operator=(const PlainGet&) = delete;

  bool get() {
    body_.clear();
    replyHeaders_.clear();
    if (log_) log_->write("> GET " + url_ + requestHeaderLines_ + "\n");
    if (curl_easy_perform(easy_) != CURLE_OK) return false;
    if (log_) {
      long status = 0;
      curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
      log_->write("< GET " + url_ + "\n< " + std::to_string(status) + "\n" + replyHeaders_ + body_);
    }
    return nlohmann::json::parse(body_, nullptr, false).is_object();
  }

 private:
  CURL* easy_;
  std::string url_;
  FileLog* log_;
  curl_slist* headers_ = nullptr;
  std::string requestHeaderLines_;
  std::string replyHeaders_;
  std::string body_;
};

void BM_CurlEasyReusedHandle(benchmark::State& state) {
  platform::http::HttpClient client(server().base());
  PlainGet plain(server().base() + "ping", client.defaultHeaders());
  for (auto _ : state) {
    if (!plain.get()) state.SkipWithError("request failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurlEasyReusedHandle)->Iterations(1000)->UseRealTime();

void BM_OperationSideBySide(benchmark::State& state) {
  platform::http::HttpClient client(server().base());
  auto target = std::make_shared<Reader>();
  LogFolder folder;
  FileLog operationLog(folder.path / "operations.log"), plainLog(folder.path / "plain.log");
  PlainGet plain(server().base() + "ping", client.defaultHeaders(), &plainLog);
  // The operations' dumps go to their file as a program's console log goes to its log file.
  platform::setLogSink([&operationLog](std::string_view line) { operationLog.write(line); });
  bool failed = false;
  benchsupport::sideBySide(
      state, [&] { failed = !runOperations(client, target, 1) || failed; },
      [&] { failed = !plain.get() || failed; });
  platform::discardLog();
  std::error_code ec;
  state.counters["log_bytes_per_request"] =
      static_cast<double>(std::filesystem::file_size(folder.path / "operations.log", ec)) /
      static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["plain_log_bytes_per_request"] =
      static_cast<double>(std::filesystem::file_size(folder.path / "plain.log", ec)) /
      static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  state.counters["load"] = load[0];
  if (failed) state.SkipWithError("request failed");
}
BENCHMARK(BM_OperationSideBySide)->Iterations(3000)->UseRealTime();

// The transport alone, side by side with the same baseline: the shared session driven by the waiting
// main thread, the reply parsed as JSON in its completion. What BM_OperationSideBySide adds to this is
// the cost of the operation layers.
void BM_SessionSideBySide(benchmark::State& state) {
  platform::http::HttpClient client(server().base());
  PlainGet plain(server().base() + "ping", client.defaultHeaders());
  auto request = std::make_shared<platform::http::HttpRequest>();
  request->url = server().base() + "ping";
  request->headers = client.defaultHeaders();
  request->repeatable = true;
  std::shared_ptr<const platform::http::HttpRequest> shared = std::move(request);
  bool failed = false;
  benchsupport::sideBySide(
      state,
      [&] {
        bool done = false;
        platform::http::HttpSession::Callbacks callbacks;
        callbacks.completion = [&](platform::http::HttpResponse response) {
          done = true;
          failed = !nlohmann::json::parse(response.body, nullptr, false).is_object() || failed;
        };
        platform::http::HttpSession::shared().send(shared, std::move(callbacks));
        platform::MainQueue::shared().runUntil([&] { return done; }, 60);
      },
      [&] { failed = !plain.get() || failed; });
  if (failed) state.SkipWithError("request failed");
}
BENCHMARK(BM_SessionSideBySide)->Iterations(3000)->UseRealTime();

}  // namespace
