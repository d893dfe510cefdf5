/*
 * Writes crash reports from a signal handler and posts them on a later start. install() copies the
 * report path prefix and the version into static buffers and registers onFatalSignal, on an
 * alternate stack, for the fatal signals. The handler writes "crash-<pid>.txt" with only open,
 * write, close and unlink, then re-raises with the default action. postPendingReports collects
 * those files, deletes the empty ones, posts the rest one request each and deletes every one the
 * server accepted. A shared tally answers the completion once the last response has arrived.
 */
#include "app/services/LocalCrashReporter.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/services/PingSender.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/SafeJson.h"

namespace app {
namespace {

// A signal handler can reach nothing but static storage, so what it needs is prepared here at install.
struct HandlerState {
  // Filled only by install, so the handler reads them without allocating.
  char prefix[1024] = {0};   // "<dir>/crash-"
  char version[128] = {0};
  bool installed = false;
};
HandlerState g_handler;
alignas(16) char g_alternateStack[64 * 1024];

// Only these signals get the handler; any other keeps its existing disposition.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Decimal digits of a non-negative number into `out`; returns the end.
char* appendNumber(char* out, long long value) {
  // Digits are collected backwards and copied out reversed, so 1234 writes "1234"; the do-while
  // still writes "0" for zero.
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 23);
  while (n > 0) *out++ = digits[--n];
  return out;
}

// Stops at the text's end or at `end`, whichever comes first, and writes no terminator; callers
// add it.
char* appendText(char* out, const char* text, const char* end) {
  while (*text && out < end) *out++ = *text++;
  return out;
}

void onFatalSignal(int signal) {
  char path[1100] = {};
  // The prefix stops 40 chars short of the buffer's end, so the pid and ".txt" still fit: prefix
  // "/r/crash-" and pid 812 give "/r/crash-812.txt".
  char* p = appendText(path, g_handler.prefix, path + sizeof path - 40);
  p = appendNumber(p, static_cast<long long>(getpid()));
  p = appendText(p, ".txt", path + sizeof path - 1);
  *p = '\0';
  // Mode 0600 keeps the report to the app's user; O_TRUNC replaces a leftover file of the same
  // pid.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) {
    char report[512] = {};
    // The 480 bound leaves room in the 512-byte buffer for the closing newline after
    // "signal=…\nversion=…\ntime=…".
    char* r = appendText(report, "signal=", report + 480);
    r = appendNumber(r, signal);
    r = appendText(r, "\nversion=", report + 480);
    r = appendText(r, g_handler.version, report + 480);
    r = appendText(r, "\ntime=", report + 480);
    r = appendNumber(r, static_cast<long long>(::time(nullptr)));
    *r++ = '\n';
    const ssize_t written = ::write(fd, report, static_cast<std::size_t>(r - report));
    // A report the disk had no room for is no report: none is left rather than an empty one.
    if (::close(fd) != 0 || written != r - report) ::unlink(path);
  }
  // End as the signal would have ended the process without us.
  struct sigaction fallback {};
  // Restoring the default action and raising again ends the process with the same signal, as it
  // would have ended without this handler.
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

}  // namespace

LocalCrashReporter::LocalCrashReporter(ServiceConfiguration::Keyed configuration, std::shared_ptr<PingSender> sender,
                                       std::filesystem::path reportsDir, std::string appVersion)
    : configuration_(std::move(configuration)),
      sender_(std::move(sender)),
      reportsDir_(std::move(reportsDir)),
      appVersion_(std::move(appVersion)) {}

void LocalCrashReporter::install() {
  // Without a directory, or when it cannot be made private, nothing is installed and crashes leave
  // no report.
  if (reportsDir_.empty() || !platform::Paths::ensurePrivateDirectory(reportsDir_)) return;
  const std::string prefix = (reportsDir_ / "crash-").string();
  // A prefix that would not fit with its terminator installs nothing rather than a cut path.
  if (prefix.size() >= sizeof g_handler.prefix) return;
  g_handler = HandlerState{};
  std::memcpy(g_handler.prefix, prefix.data(), prefix.size());
  // The version is cut to 127 chars; the reset just above zeroed the buffer, so it stays
  // terminated.
  std::memcpy(g_handler.version, appVersion_.data(), std::min(appVersion_.size(), sizeof g_handler.version - 1));
  g_handler.installed = true;
  // A stack of its own, so a stack overflow still gets its report.
  stack_t stack{};
  stack.ss_sp = g_alternateStack;
  stack.ss_size = sizeof g_alternateStack;
  ::sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = &onFatalSignal;
  // SA_ONSTACK runs the handler on the alternate stack; SA_RESETHAND restores the default action
  // as the handler starts, so a second fault inside it ends the process.
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

// The earlier run's reports are gathered before this run's handler is installed.
void LocalCrashReporter::startWithAPIKey(const std::string&) {
  postPendingReports();
  install();
}

void LocalCrashReporter::postPendingReports(std::function<void(int taken)> completion) {
  std::vector<std::filesystem::path> reports;
  std::error_code ec;
  // A missing directory sets ec and yields no entries. Only names starting with "crash-" and
  // ending in ".txt" are taken.
  for (const auto& entry : std::filesystem::directory_iterator(reportsDir_, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("crash-", 0) == 0 && entry.path().extension() == ".txt") reports.push_back(entry.path());
  }
  struct Tally {
    std::atomic<int> pending{0};
    std::atomic<int> taken{0};
  };
  // Shared by every response callback, and those may run on other threads, hence the atomics;
  // finish posts the completion to the main queue with the count taken.
  auto tally = std::make_shared<Tally>();
  auto finish = [completion, tally] {
    platform::MainQueue::shared().post([completion, tally] {
      if (completion) completion(tally->taken.load());
    });
  };
  // With no report, no sender or no configured host, the completion still runs, with 0.
  if (reports.empty() || !sender_ || configuration_.endpoint.host.empty()) {
    finish();
    return;
  }
  // A crash on a full disk leaves a report with nothing in it: it tells nobody anything, and goes. One
  // that cannot be read now stays for a later start.
  std::vector<std::pair<std::filesystem::path, std::string>> texts;
  for (const auto& path : reports) {
    std::string text;
    if (!platform::Paths::readFile(path, text)) {
      platform::log("Crash reporter: " + path.filename().string() + " could not be read; it stays for a later start");
      continue;
    }
    if (text.empty()) {
      platform::log("Crash reporter: " + path.filename().string() +
                    " is empty (the crash could not write it); it is removed, not sent");
      std::error_code removeError;
      std::filesystem::remove(path, removeError);
      continue;
    }
    texts.emplace_back(path, std::move(text));
  }
  if (texts.empty()) {
    finish();
    return;
  }
  // pending is set before any request goes out, so an early response cannot reach zero while
  // requests remain uncounted.
  tally->pending = static_cast<int>(texts.size());
  for (const auto& [path, text] : texts) {
    platform::http::HttpRequest request;
    request.method = "POST";
    request.url = configuration_.endpoint.url("/crash/reports");
    request.headers["Content-Type"] = "application/json; charset=utf-8";
    request.headers["X-App-Key"] = configuration_.key;
    request.body = platform::dumpJson(nlohmann::json{{"report", text}, {"file", path.filename().string()}});
    request.timeoutInterval = 20;
    sender_->send(std::move(request), [path = path, tally, finish](const platform::http::HttpResponse& response) {
      // Only a 2xx without a transport error deletes the file and counts it. Any other response
      // leaves the file for a later start but still counts down, so finish runs once, after the
      // last response.
      if (!response.error && response.status / 100 == 2) {
        std::error_code removeError;
        std::filesystem::remove(path, removeError);
        ++tally->taken;
      }
      if (--tally->pending == 0) finish();
    });
  }
}

}  // namespace app
