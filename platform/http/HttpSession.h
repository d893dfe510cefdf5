#pragma once

#include <cstdint>
#include <functional>
#include <atomic>
#include <memory>

#include "platform/http/HttpTypes.h"

namespace platform {
class MainQueue;
}

namespace platform::http {

// A transfer in flight; cancel() may be called from any thread.
class HttpTask {
 public:
  virtual ~HttpTask() = default;
  virtual void cancel() = 0;
  virtual std::uint64_t identifier() const = 0;
};

// The transport: a curl multi handle with many transfers at once, driven by one network thread.
// Commands (add, cancel) go through a thread-safe queue that wakes the thread. A session attached to
// a main queue lets that queue's thread drive the transfers it sends itself while it waits for its
// tasks, so that a request and its reply wake no other thread; transfers it leaves waiting while it
// is busy for more than a few milliseconds go over to the network thread.
class HttpSession {
 public:
  // All callbacks run on the thread that drives the transfer (the network thread, or the attached main
  // queue's thread while it waits); keep them short.
  struct Callbacks {
    // Bytes of the body handed to the connection so far, and the body's length.
    std::function<void(std::int64_t sent, std::int64_t expected)> uploadProgress;
    // Bytes of the reply body received so far (as sent, before decoding), and the announced
    // Content-Length or -1 when not announced.
    std::function<void(std::int64_t received, std::int64_t expected)> downloadProgress;
    // Called exactly once per send(): with a reply, or with response.error set
    // (kHttpErrorCancelled after cancel()).
    std::function<void(HttpResponse response)> completion;
  };

  // The process-wide session, made on first use and kept until the process ends.
  static HttpSession& shared();
  // shutDown() of the shared session, at the program's end; one made only afterwards is shut down as
  // it is made.
  static void shutDownShared();

  // Reply bodies are held whole until handed over. Past `freeShare` bytes, a body draws on the budget
  // that all the transfers in flight share; the one whose next bytes would exceed it fails as too large
  // (kHttpErrorDataLengthExceedsMaximum), so that several endless replies at once cannot each fill a
  // request's cap.
  struct ReplyBudget {
    std::size_t freeShare = 4u * 1024u * 1024u;
    std::size_t total = 2 * HttpRequest::kDefaultMaxResponseBytes;
  };

  HttpSession();
  explicit HttpSession(ReplyBudget budget);
  ~HttpSession();  // shutDown()
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  std::shared_ptr<HttpTask> send(HttpRequest request, Callbacks callbacks);
  // The same for a request the caller keeps: it is only read, by the network thread, until the
  // completion returned, so it must not change meanwhile.
  std::shared_ptr<HttpTask> send(std::shared_ptr<const HttpRequest> request, Callbacks callbacks);

  // Runs `call` on the thread that drives the transfers, at its next turn, once the transfers queued
  // before it went to their connections: a reply kept for later is read there as one that just came,
  // with what was sent meanwhile already on its way. Counted as foreground work until it returned;
  // never run once the session is shut down.
  void callAfterSending(std::function<void()> call);

  // Lets `queue`'s thread drive the transfers it sends from then on (see above). The shared session is
  // attached to the shared main queue. Detached when the session is destroyed, which must then happen
  // on the queue's thread.
  void attachToMainQueue(MainQueue& queue);
  // How long transfers the attached queue's thread took may wait while that thread is busy before the
  // network thread takes them over: 5 ms unless set. Tests that must not depend on how soon a loaded
  // machine schedules the queue's thread set it long (or short). Infinite: never, for a program whose
  // queue thread waits for every transfer it sends (the command-line program); the network thread is
  // then started only when another thread sends, or for prepare().
  void setMainTakeOverDelay(double seconds);
  // The longest the network thread waits for its transfers when no time-out is due sooner: 1 s unless
  // set. Tests that prove a time-out wakes it by itself set it far longer, so that the proof does not
  // rest on how soon a loaded machine runs the thread.
  void setLongestWait(double seconds);

  // Cancels whatever is in flight or queued without calling back, joins the network thread and detaches
  // from the main queue (on its thread, as the destructor). Later transfers are dropped without calling
  // back. The shared session, which is never destroyed, is shut down by the program at its end, before
  // anything its callbacks reach is gone.
  void shutDown();

  // curl is loaded at the first transfer. A program that will send soon has the network thread load it
  // now, while it does other work. The network thread starts at its first use, not with the session.
  void prepare();

  // Transfers queued or in flight, each counted until its completion returned.
  std::size_t activeCount() const;
  // The same without background transfers (HttpRequest::background): what a screen may still wait for.
  std::size_t foregroundCount() const;
  // A foreground reply whose reading goes on after its completion returned (on the reply queue) keeps
  // foregroundCount() up from the begin to the end, so a wait for the screen does not end in between.
  void beginForegroundReading();
  void endForegroundReading();

  struct Impl;  // the network thread's state (defined in the .cpp)

 private:
  std::shared_ptr<Impl> impl_;
};

// Counts requests in flight for the activity indicator; safe from any thread.
class NetworkActivityIndicator {
 public:
  static NetworkActivityIndicator& shared();
  void setEnabled(bool enabled);
  bool isEnabled() const;
  void increment();
  void decrement();
  int activityCount() const;
  // True while enabled and at least one request runs.
  bool isNetworkActivityIndicatorVisible() const;

 private:
  std::atomic<bool> enabled_{false};
  std::atomic<int> count_{0};
};

// Whether the network can be reached. The platform has no watcher of its own; the status starts
// unknown and is set by whoever knows better (tests, the shell).
enum class NetworkReachabilityStatus { Unknown = -1, NotReachable = 0, Reachable = 1 };

class NetworkReachability {
 public:
  static NetworkReachability& shared();
  NetworkReachabilityStatus status() const;
  // Posts "NetworkReachabilityDidChange" (NotificationCenter, synchronously) when the status changes.
  void setStatus(NetworkReachabilityStatus status);
  bool isReachable() const { return status() == NetworkReachabilityStatus::Reachable; }

 private:
  std::atomic<int> status_{static_cast<int>(NetworkReachabilityStatus::Unknown)};
};

// Posted with the NetworkReachability as sender.
struct NetworkReachabilityDidChangeNotification {
  static constexpr const char* kName = "NetworkReachabilityDidChange";
  NetworkReachabilityStatus status = NetworkReachabilityStatus::Unknown;
};

}  // namespace platform::http
