#include "app/services/LocalTagManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <optional>

#include "app/services/PingSender.h"
#include "platform/CoalescedWrite.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/SafeJson.h"
#include "platform/http/HttpClient.h"
#include "platform/ui/Application.h"

namespace app {

using Json = nlohmann::json;

namespace {

// A queue file past this size was not written by a bounded queue: it is replaced rather than parsed.
constexpr std::size_t kMaxQueueFileBytes = 16u * 1024u * 1024u;
// Room a batch keeps for its envelope around the hits (the container id and the keys): a hit larger than
// a batch less this could never be sent.
constexpr std::size_t kEnvelopeRoom = 512;

// The collector will not take the batch however often it is sent: a client error other than a time-out
// (408) or a request to slow down (429).
bool refusedForGood(int status) { return status >= 400 && status < 500 && status != 408 && status != 429; }

}  // namespace

struct LocalTagManager::State {
  struct Hit {
    std::uint64_t id;
    std::string json;  // the hit's compact JSON, as it is sent and stored
  };
  Json layer = Json::object();
  std::deque<Hit> hits;
  std::size_t queuedBytes = 0;
  std::uint64_t nextHitId = 1;
  double interval = 0;
  std::uint64_t timerGeneration = 0;  // a new schedule replaces the running timer
  bool dispatching = false;
  int failures = 0;           // batches in a row that did not get through
  bool dirty = false;         // the file lags behind the queue
  std::size_t dropped = 0;    // hits dropped since that was last logged
  std::size_t writes = 0;
  std::string containerId;
  std::string previewUrl;
  platform::Subscription willTerminate;
};

// The queue file's latest text, written by whichever thread the write runs on. A write that fails keeps
// its text for the next flush to ask again, unless a newer text came meanwhile.
struct LocalTagManager::QueueFile {
  explicit QueueFile(std::filesystem::path path) : path(std::move(path)) {}

  void write() {
    std::string text;
    std::uint64_t taken = 0;
    {
      std::lock_guard lock(mutex);
      if (!pending) return;
      text = *pending;
      taken = generation;
    }
    platform::Paths::ensurePrivateDirectory(path.parent_path());
    const bool written = platform::Paths::writeFileAtomically(path, text);
    std::lock_guard lock(mutex);
    if (written && generation == taken) pending.reset();
    // Once per run of failures: the hits are in memory only, and an end of the app now loses them.
    if (!written && !failing)
      platform::log("Tag manager: the queue file " + path.string() +
                    " could not be written (storage full?); its hits are kept in memory only until it can be");
    failing = !written;
  }
  void set(std::string text) {
    std::lock_guard lock(mutex);
    pending = std::move(text);
    ++generation;
  }
  bool unwritten() {
    std::lock_guard lock(mutex);
    return pending.has_value();
  }

  const std::filesystem::path path;
  std::mutex mutex;
  std::optional<std::string> pending;
  std::uint64_t generation = 0;
  bool failing = false;  // the last write failed
  platform::CoalescedWrite writes{[this] { write(); }};
};

LocalTagManager::LocalTagManager(ServiceConfiguration::TagManager configuration, std::shared_ptr<PingSender> sender,
                                 std::filesystem::path queueFile, platform::SerialQueue* fileWrites)
    : configuration_(std::move(configuration)),
      sender_(std::move(sender)),
      queueFile_(std::move(queueFile)),
      state_(std::make_unique<State>()),
      file_(std::make_unique<QueueFile>(queueFile_)) {
  state_->interval = configuration_.dispatchInterval;
  file_->writes.setQueue(fileWrites);
  if (std::error_code error; queueFile_.empty() || !std::filesystem::exists(queueFile_, error)) return;
  std::string content;
  const Json saved = platform::Paths::readFile(queueFile_, content, kMaxQueueFileBytes) ? platform::parseJson(content)
                                                                                         : Json();
  if (saved.is_array()) {
    for (const auto& hit : saved)
      if (hit.is_object()) enqueue(platform::dumpJson(hit));
    // What was read is on disk already; only a queue cut to its bounds is written again.
    state_->dirty = state_->dropped > 0;
  } else {
    platform::log("Tag manager: the queue file " + queueFile_.string() + " is not a queue of hits; it is replaced");
    state_->dirty = true;
  }
  reportDropped();
}

LocalTagManager::~LocalTagManager() { flush(); }

std::shared_ptr<LocalTagManager> LocalTagManager::create(ServiceConfiguration::TagManager configuration,
                                                         std::shared_ptr<PingSender> sender,
                                                         std::filesystem::path queueFile,
                                                         platform::SerialQueue* fileWrites) {
  auto manager = std::make_shared<LocalTagManager>(std::move(configuration), std::move(sender), std::move(queueFile),
                                                   fileWrites);
  manager->schedule();
  if (fileWrites) {
    // Handed to the write queue while it still runs: the program stops it before its services end, and
    // a write left for this manager's end would sync the disk on the main thread.
    std::weak_ptr<LocalTagManager> weak = manager;
    manager->state_->willTerminate = platform::NotificationCenter::shared().subscribe<ui::Application::WillTerminateNotification>(
        [weak](const ui::Application::WillTerminateNotification&) {
          if (auto self = weak.lock()) self->flush();
        });
  }
  return manager;
}

void LocalTagManager::schedule() {
  if (state_->interval <= 0) return;
  // A collector that does not answer is asked again later and later, not every interval.
  const double delay =
      std::min(std::max(kMaxRetryInterval, state_->interval),
               state_->interval * std::pow(2.0, std::min(state_->failures, 16)));
  const std::uint64_t generation = ++state_->timerGeneration;
  std::weak_ptr<LocalTagManager> weak = weak_from_this();
  platform::MainQueue::shared().postAfter(delay, [weak, generation] {
    auto self = weak.lock();
    if (!self || self->state_->timerGeneration != generation) return;
    self->tick();
  });
}

void LocalTagManager::tick() {
  std::weak_ptr<LocalTagManager> weak = weak_from_this();
  drain([weak] {
    if (auto self = weak.lock()) {
      self->flush();
      self->schedule();
    }
  });
}

void LocalTagManager::drain(std::function<void()> done) {
  std::weak_ptr<LocalTagManager> weak = weak_from_this();
  sendBatch([weak, done = std::move(done)](Outcome outcome) mutable {
    auto self = weak.lock();
    if (!self) return;
    if ((outcome == Outcome::Sent || outcome == Outcome::Dropped) && !self->state_->hits.empty())
      return self->drain(std::move(done));
    done();
  });
}

void LocalTagManager::setDispatchInterval(double seconds) {
  state_->interval = seconds;
  schedule();
}

void LocalTagManager::setPreviewUrl(const std::string& url) { state_->previewUrl = url; }

void LocalTagManager::openContainer(const std::string& containerId, ContainerCallback available) {
  state_->containerId = containerId;
  auto fallback = std::make_shared<TagContainer>(TagContainer{containerId, "default"});
  if (!sender_ || configuration_.endpoint.host.empty()) {
    if (available) available(fallback);
    return;
  }
  platform::http::HttpRequest request;
  request.url = configuration_.endpoint.url("/gtm/container?id=" +
                                            platform::http::HttpClient::percentEscape(containerId));
  if (!state_->previewUrl.empty()) {
    request.url += "&preview=" + platform::http::HttpClient::percentEscape(state_->previewUrl);
  }
  request.timeoutInterval = 10;
  request.repeatable = true;  // a read
  // A container that cannot be fetched is replaced by the default one, as the client's open type asks.
  sender_->send(std::move(request), [available, fallback](const platform::http::HttpResponse& response) {
    if (!available) return;
    const Json body = platform::parseJson(response.body);
    auto container = fallback;
    if (response.status / 100 == 2 && body.is_object() && body.contains("containerId") &&
        body["containerId"] == fallback->containerId) {
      const auto version = body.find("version");
      container = std::make_shared<TagContainer>(TagContainer{
          fallback->containerId, version != body.end() && version->is_string() ? version->get<std::string>() : ""});
    }
    platform::MainQueue::shared().post([available, container] { available(container); });
  });
}

void LocalTagManager::push(const Json& update) {
  if (!update.is_object()) return;
  for (const auto& [key, value] : update.items()) state_->layer[key] = value;
  if (!update.contains("event")) return;
  enqueue(platform::dumpJson(Json{{"event", update["event"]}, {"push", update}, {"dataLayer", state_->layer}}));
}

void LocalTagManager::enqueue(std::string hit) {
  if (hit.size() + kEnvelopeRoom > kMaxBatchBytes) {
    ++state_->dropped;  // no batch could carry it
    return;
  }
  state_->queuedBytes += hit.size();
  state_->hits.push_back({state_->nextHitId++, std::move(hit)});
  state_->dirty = true;
  trim();
}

void LocalTagManager::trim() {
  auto& hits = state_->hits;
  while (!hits.empty() && (hits.size() > kMaxQueuedHits || state_->queuedBytes > kMaxQueuedBytes)) {
    state_->queuedBytes -= hits.front().json.size();
    hits.pop_front();
    ++state_->dropped;
  }
}

void LocalTagManager::reportDropped() {
  if (state_->dropped == 0) return;
  platform::log("Tag manager: " + std::to_string(state_->dropped) +
                " hits dropped, the oldest first (the queue keeps at most " + std::to_string(kMaxQueuedHits) +
                " hits and " + std::to_string(kMaxQueuedBytes / 1024) + " kB, a hit at most a batch's " +
                std::to_string(kMaxBatchBytes / 1024) + " kB)");
  state_->dropped = 0;
}

Json LocalTagManager::get(const std::string& key) const {
  const auto it = state_->layer.find(key);
  return it == state_->layer.end() ? Json() : *it;
}

std::size_t LocalTagManager::queuedHitCount() const { return state_->hits.size(); }

std::size_t LocalTagManager::queueFileWrites() const { return state_->writes; }

void LocalTagManager::flush() {
  reportDropped();
  if (queueFile_.empty()) return;
  if (state_->dirty) {
    std::string text;
    text.reserve(state_->queuedBytes + state_->hits.size() + 2);
    text += '[';
    for (const auto& hit : state_->hits) {
      if (text.size() > 1) text += ',';
      text += hit.json;
    }
    text += ']';
    file_->set(std::move(text));
    state_->dirty = false;
  } else if (!file_->unwritten()) {
    return;
  }
  file_->writes.ask();
  // Written, or handed to the write queue; a failed write stays for the next flush.
  if (!file_->unwritten() || file_->writes.queue()) ++state_->writes;
}

void LocalTagManager::removeThrough(std::uint64_t lastHit) {
  // Hits pushed while the batch was on its way stay queued for the next one; those the bound dropped
  // meanwhile are gone already.
  auto& hits = state_->hits;
  while (!hits.empty() && hits.front().id <= lastHit) {
    state_->queuedBytes -= hits.front().json.size();
    hits.pop_front();
  }
  state_->dirty = true;
}

void LocalTagManager::dispatch(DispatchCompletion completion) {
  std::weak_ptr<LocalTagManager> weak = weak_from_this();
  sendBatch([weak, completion = std::move(completion)](Outcome outcome) {
    // An explicit dispatch comes when the app may end soon (it goes to the background): what the batch
    // changed is written at once.
    if (auto self = weak.lock(); self && outcome != Outcome::NothingSent) self->flush();
    if (completion) completion(outcome == Outcome::Sent);
  });
}

void LocalTagManager::sendBatch(std::function<void(Outcome)> done) {
  auto& hits = state_->hits;
  if (hits.empty() || state_->dispatching || !sender_ || configuration_.endpoint.host.empty()) {
    done(Outcome::NothingSent);
    return;
  }
  std::string body = "{\"containerId\":" + platform::dumpJson(Json(state_->containerId)) + ",\"hits\":[";
  const std::size_t closing = 2;  // "]}"
  std::size_t count = 0;
  std::uint64_t last = 0;
  for (const auto& hit : hits) {
    if (count > 0 && body.size() + 1 + hit.json.size() + closing > kMaxBatchBytes) break;
    if (count > 0) body += ',';
    body += hit.json;
    last = hit.id;
    ++count;
  }
  body += "]}";
  if (body.size() > kMaxBatchBytes) {
    // One hit with an envelope too large for any batch (a container id of hundreds of characters).
    removeThrough(last);
    ++state_->dropped;
    done(Outcome::Dropped);
    return;
  }
  state_->dispatching = true;
  platform::http::HttpRequest request;
  request.method = "POST";
  request.url = configuration_.endpoint.url("/gtm/collect");
  request.headers["Content-Type"] = "application/json; charset=utf-8";
  request.body = std::move(body);
  request.timeoutInterval = 20;
  std::weak_ptr<LocalTagManager> weak = weak_from_this();
  sender_->send(std::move(request),
                [weak, last, count, done = std::move(done)](const platform::http::HttpResponse& response) {
                  const bool sent = !response.error && response.status / 100 == 2;
                  const int status = response.status;
                  platform::MainQueue::shared().post([weak, last, count, status, sent, done] {
                    auto self = weak.lock();
                    if (!self) return;
                    auto& state = *self->state_;
                    state.dispatching = false;
                    Outcome outcome = Outcome::Kept;
                    if (sent) {
                      self->removeThrough(last);
                      state.failures = 0;
                      outcome = Outcome::Sent;
                    } else if (refusedForGood(status)) {
                      self->removeThrough(last);
                      state.failures = 0;
                      platform::log("Tag manager: a batch of " + std::to_string(count) +
                                    " hits was refused with status " + std::to_string(status) + "; it is dropped");
                      outcome = Outcome::Dropped;
                    } else {
                      ++state.failures;
                    }
                    done(outcome);
                  });
                });
}

}  // namespace app
