#include "platform/http/HttpSession.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/http/CurlGlobal.h"

namespace platform::http {
namespace {

double steadyNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && !CaseInsensitiveLess{}(a, b) && !CaseInsensitiveLess{}(b, a);
}

bool isEncoded(const HeaderMap& headers) {
  auto it = headers.find("Content-Encoding");
  return it != headers.end() && !it->second.empty() && !sameName(it->second, "identity");
}

// On the thread that makes the first session, before its network thread runs. The TLS library then
// registers no teardown at process exit: such a teardown freed its tables while a set-up could still be
// running on the network thread (a start-up that failed at once crashed inside it), and only costs a
// short command time; the process gives the memory back anyway. And curl's set-up ends with the exit
// handlers, before the libraries are unloaded: a network thread that had not begun it by then (a
// process that ended at once) crashed inside it, while the libraries' teardown ran.
void processSetUp() {
  static std::once_flag once;
  std::call_once(once, [] {
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    std::atexit(endCurlGlobalInit);
  });
}

// Every call into curl goes through the library loaded at the first transfer.
const CurlLibrary& libcurl() { return curlLibrary(); }

HttpError errorForCurlCode(CURLcode code, const char* detail) {
  int mapped = kHttpErrorUnknown;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: mapped = kHttpErrorTimedOut; break;
    case CURLE_URL_MALFORMAT: mapped = kHttpErrorBadURL; break;
    case CURLE_UNSUPPORTED_PROTOCOL: mapped = kHttpErrorUnsupportedURL; break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: mapped = kHttpErrorCannotFindHost; break;
    case CURLE_COULDNT_CONNECT: mapped = kHttpErrorCannotConnectToHost; break;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_SEND_FAIL_REWIND:
    case CURLE_PARTIAL_FILE: mapped = kHttpErrorNetworkConnectionLost; break;
    case CURLE_BAD_CONTENT_ENCODING: mapped = kHttpErrorCannotDecodeContentData; break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR: mapped = kHttpErrorServerCertificateUntrusted; break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER: mapped = kHttpErrorSecureConnectionFailed; break;
    default: break;
  }
  std::string text = libcurl().easy_strerror(code);
  if (detail && *detail) text += std::string(": ") + detail;
  HttpError error = HttpError::make(mapped, text);
  (*error.userInfo)["curlCode"] = static_cast<int>(code);
  return error;
}

}  // namespace

constexpr int kMaxConnectionsPerHost = 6;
// Far above any real reply's header (a few hundred bytes); curl itself refuses a single longer line.
constexpr std::size_t kMaxResponseHeaderBytes = 256u * 1024u;

// The options a transfer sets, or not, depending on its request (every other option is set by every
// transfer alike). A kept handle whose last transfer had the same shape is configured again without
// a reset, as a plain libcurl client reuses its handle: the reset would free and rebuild the handle's
// option state for every request. A handle of another shape is reset first, so nothing of an earlier
// request (a body, a CA file, a progress callback) carries over.
//
// The reset also gives a handle back its allowance of resends: libcurl sends a request again by itself
// when a kept-alive connection it went out on closes before any reply, at most five times, counted per
// handle and set back to zero only by curl_easy_reset (libcurl 7.88). Without the reset a kept handle
// would fail its sixth such request ever ("Connection died, tried 5 times before giving up"). So a
// handle whose transfer was sent more than once (libcurl calls the pre-request callback before each
// sending), or failed, is reset before its next use: the others were never resent and still hold their
// whole allowance.
struct HandleShape {
  std::string method;
  bool hasBody = false;
  std::string caInfoPath;
  bool connectTo = false;
  double connectTimeout = 0;
  bool progress = false;
  bool operator==(const HandleShape&) const = default;
};

// What the transfers of a session hold of their replies (guarded by the session's driveMutex).
struct HeldReplies {
  HttpSession::ReplyBudget budget;
  std::size_t held = 0;
};

struct Transfer {
  std::uint64_t id = 0;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;  // set on `easy`; kept with the handle when the transfer ends
  std::string acceptEncoding;        // offered on `easy`, likewise
  curl_slist* connectToList = nullptr;
  std::shared_ptr<const HttpRequest> request;  // shared with the caller, never copied
  HttpSession::Callbacks callbacks;
  HttpResponse response;
  std::size_t uploadOffset = 0;
  bool resendRefused = false;  // onSeek or onPreRequest kept libcurl from sending the request again
  int sendings = 0;            // the times the request went to a connection (onPreRequest)
  bool opened = false;         // a connection was opened for it since its last sending (onSocket)
  bool lastOnKept = false;     // its last sending went out on a connection kept from before
  bool replyBegan = false;     // a reply's first line came
  bool sentAgain = false;      // the session sent it again on a new connection (see sendsAgain)
  std::int64_t received = 0;
  HandleShape shape;
  bool configured = false;  // every option of `shape` was set on `easy`
  // The reply body as it arrives (see onWrite), `bodyBytes` in all.
  std::vector<std::string> chunks;
  std::size_t firstChunkBytes = 0;  // the first piece's size limit: a megabyte, or the announced length
  std::size_t bodyBytes = 0;
  bool tooLarge = false;
  bool overBudget = false;
  // The current reply's header block: its bytes so far, whether its blank line came, and whether it
  // outgrew kMaxResponseHeaderBytes.
  std::size_t headerBytes = 0;
  bool headerDone = false;
  bool headerTooLarge = false;
  // The session's count of reply bytes its transfers hold; set once the transfer runs.
  HeldReplies* sessionReplies = nullptr;
  double lastActivity = 0;
  double startedAt = 0;  // when the session took it: the request's deadline counts from here
  char errorBuffer[CURL_ERROR_SIZE] = {0};

  ~Transfer() {
    if (easy) libcurl().easy_cleanup(easy);
    if (headerList) libcurl().slist_free_all(headerList);
    if (connectToList) libcurl().slist_free_all(connectToList);
  }
};

// Who calls into the multi handle. Transfers sent from the main queue's thread, while that thread
// waits for its tasks itself, are driven by it while it waits: the request goes out and the reply is
// read without waking another thread, as with a plain blocking transfer. Everything else, and whatever
// the main thread leaves waiting while it is busy, is driven by the network thread.
enum class Driver { None, Main, Network };

struct HttpSession::Impl : std::enable_shared_from_this<HttpSession::Impl>, MainQueue::IdleDriver {
  struct Command {
    bool cancel = false;
    std::uint64_t id = 0;
    std::unique_ptr<Transfer> transfer;
    std::function<void()> call;  // callAfterSending
  };

  // How long transfers the main thread took may wait while it runs something else, before the network
  // thread takes them over (setMainTakeOverDelay).
  static constexpr double kDefaultMainGraceSeconds = 0.005;
  std::atomic<double> mainGraceSeconds{kDefaultMainGraceSeconds};
  // The network thread's longest wait for activity (setLongestWait).
  std::atomic<double> longestWaitSeconds{1.0};

  std::mutex mutex;
  std::condition_variable networkWake;
  std::vector<Command> commands;  // a vector: swapping out an empty one allocates nothing
  bool stopped = false;
  bool setUpWanted = false;  // prepare() asked for curl before the first transfer
  bool ending = false;       // the set-up was refused: the process is ending
  std::uint64_t nextId = 1;
  std::atomic<std::size_t> active{0};
  std::atomic<std::size_t> foreground{0};  // the active ones that are not background
  CURLM* multi = nullptr;
  std::thread thread;  // started at its first use: a program whose main thread drives alone needs none
  MainQueue* mainQueue = nullptr;
  Driver driver = Driver::None;
  bool mainDriving = false;     // the main thread is inside driveWhileIdle()
  bool networkWatching = false;  // the network thread waits with a time-out, watching the main thread
  double mainSince = 0;          // when the main thread took the transfers, or last stopped driving them

  // Held by whichever thread calls into the multi handle; it guards the members below.
  std::mutex driveMutex;
  std::map<std::uint64_t, std::unique_ptr<Transfer>> transfers;
  // Finished easy handles kept for the next transfers (making one costs more than a loopback request's
  // own work), with the shape of the transfer that last configured them; none when that one failed.
  // The header list and offered encodings stay with a handle configured for a shape: the next request
  // with the same headers (most of them: the client's defaults) sends them without building them again.
  struct IdleHandle {
    CURL* easy;
    std::optional<HandleShape> shape;
    curl_slist* headerList;
    std::string acceptEncoding;
  };
  std::vector<IdleHandle> idleHandles;
  static constexpr std::size_t kMaxIdleHandles = 8;
  HeldReplies replies;
  std::string lineBuffer;  // a header line being built or compared

  // Gives `t` a handle: a kept one last configured for `t`'s shape as it is, with its header list (true),
  // or another kept one reset, or a new one (false).
  bool takeHandle(Transfer& t) {
    for (auto it = idleHandles.rbegin(); it != idleHandles.rend(); ++it) {
      if (it->shape == t.shape) {
        t.easy = it->easy;
        t.headerList = it->headerList;
        t.acceptEncoding = std::move(it->acceptEncoding);
        idleHandles.erase(std::next(it).base());
        return true;
      }
    }
    if (idleHandles.empty()) {
      t.easy = libcurl().easy_init();
      return false;
    }
    IdleHandle& last = idleHandles.back();
    t.easy = last.easy;
    libcurl().slist_free_all(last.headerList);
    idleHandles.pop_back();
    libcurl().easy_reset(t.easy);
    return false;
  }

  void recycleHandle(IdleHandle idle) {
    if (!idle.easy) return;
    if (!idle.shape) {
      // Its options are unknown: it is reset before its next use, and the list is no longer set on it.
      libcurl().slist_free_all(idle.headerList);
      idle.headerList = nullptr;
    }
    if (idleHandles.size() < kMaxIdleHandles) {
      idleHandles.push_back(std::move(idle));
    } else {
      libcurl().easy_cleanup(idle.easy);
      libcurl().slist_free_all(idle.headerList);
    }
  }

  // Loads curl and makes its global set-up and the multi handle, on the first thread to need them: the
  // network thread at its first transfer (or prepare()), or the main thread driving its own. False when
  // there is no multi handle: the process is ending and the set-up was refused, or curl is unavailable
  // (what is queued has then failed).
  bool ensureSetUp() {
    std::string why;
    const CurlSetUp globalSetUp = curlGlobalInit(&why);
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (multi) return true;
      if (globalSetUp == CurlSetUp::Ending) {
        ending = true;
        return false;
      }
      if (globalSetUp == CurlSetUp::Ready) {
        multi = libcurl().multi_init();
        if (multi) {
          // Like the phone platform's URL system: a few kept-alive connections per host, further
          // transfers wait for one of them instead of flooding the server with connection attempts.
          libcurl().multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(kMaxConnectionsPerHost));
          return true;
        }
        why = "The HTTP library could not be set up: no multi handle.";
      } else {
        why = "The HTTP library could not be loaded: " + why;
      }
    }
    failQueued(why);
    return false;
  }

  // Without curl nothing can be sent: what is queued fails at once with the reason, as every later
  // request will, instead of waiting for ever.
  void failQueued(const std::string& text) {
    std::vector<Command> batch;
    {
      std::lock_guard<std::mutex> lock(mutex);
      batch.swap(commands);
      if (driver != Driver::None) driver = Driver::None;
    }
    for (auto& command : batch) {
      if (command.cancel || !command.transfer) continue;
      command.transfer->response.error = HttpError::make(kHttpErrorUnknown, text);
      (*command.transfer->response.error->userInfo)["url"] = command.transfer->request->url;
      deliver(std::move(command.transfer));
    }
  }

  ~Impl() {
    transfers.clear();
    for (const auto& idle : idleHandles) {
      libcurl().easy_cleanup(idle.easy);
      libcurl().slist_free_all(idle.headerList);
    }
    if (multi) libcurl().multi_cleanup(multi);
  }

  // Caller holds `mutex`. The thread waits for that lock before it looks at anything; once stopped, the
  // thread is never started (again), and stop() joins it outside the lock.
  void startThreadLocked() {
    if (stopped || thread.joinable()) return;
    thread = std::thread([this] { run(); });
  }

  // Whether the network thread takes the main thread's transfers over when it stays busy (an infinite
  // delay: never, and no thread is started to watch).
  bool takesOver() const { return std::isfinite(mainGraceSeconds.load()); }

  // `fromMainThread`: sent on the main queue's thread, which will wait for it (see Driver).
  void push(Command command, bool fromMainThread) {
    std::lock_guard<std::mutex> lock(mutex);
    if (stopped) return;
    commands.push_back(std::move(command));
    switch (driver) {
      case Driver::Network:
        if (multi) libcurl().multi_wakeup(multi);
        break;
      case Driver::None:
        if (fromMainThread) {
          driver = Driver::Main;
          mainSince = steadyNow();
          // The network thread watches (without taking part) in case the main thread blocks instead.
          if (takesOver()) {
            startThreadLocked();
            if (!networkWatching) networkWake.notify_one();
          }
        } else {
          driver = Driver::Network;
          startThreadLocked();
          networkWake.notify_one();
        }
        break;
      case Driver::Main:
        if (fromMainThread) break;  // taken when the main thread next waits
        if (mainDriving) {
          if (multi) libcurl().multi_wakeup(multi);
        } else {
          // The main thread is busy: another thread's request does not wait for it.
          driver = Driver::Network;
          startThreadLocked();
          networkWake.notify_one();
        }
        break;
    }
  }

  void stop() {
    decltype(commands) unsent;  // their callbacks go outside the lock, never called
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopped = true;
      unsent.swap(commands);
      if (multi) libcurl().multi_wakeup(multi);
    }
    networkWake.notify_all();
    if (thread.joinable()) thread.join();
    std::lock_guard<std::mutex> drive(driveMutex);
    for (auto& [id, transfer] : transfers) libcurl().multi_remove_handle(multi, transfer->easy);
    transfers.clear();
  }

  static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    const std::size_t after = t->bodyBytes + bytes;
    // Counted after decoding, so a small compressed bomb is stopped as early as an endless reply.
    if (after > t->request->maxResponseBytes) {
      t->tooLarge = true;
      dropBody(*t);
      return 0;  // curl ends the transfer with a write error
    }
    // Beyond a small share, the replies in flight draw on one budget: several endless replies at once
    // hold no more than it between them, instead of a cap each.
    if (HeldReplies* replies = t->sessionReplies;
        replies && after > replies->budget.freeShare && replies->held + bytes > replies->budget.total) {
      t->overBudget = true;
      dropBody(*t);
      return 0;
    }
    // In pieces of at most a megabyte, joined once the reply is whole: a single growing buffer would
    // double past the cap (up to 63 MB for a 32 MB body) and hold the old and the new copy while it grows.
    const auto limit = [t] { return t->chunks.size() == 1 ? t->firstChunkBytes : kChunkBytes; };
    for (std::size_t offset = 0; offset < bytes;) {
      if (t->chunks.empty()) {
        t->chunks.emplace_back();
        // A reply that announced its length comes whole into one piece reserved at that length: nothing to
        // join, so a large reply is never held twice. Otherwise the first piece grows with the reply, so a
        // small reply takes no more than it needs.
        t->firstChunkBytes = std::max(kChunkBytes, announcedBodyBytes(*t));
        if (t->firstChunkBytes > kChunkBytes) t->chunks.back().reserve(t->firstChunkBytes);
      } else if (t->chunks.back().size() >= limit()) {
        t->chunks.emplace_back();
        t->chunks.back().reserve(kChunkBytes);
      }
      std::string& chunk = t->chunks.back();
      const std::size_t n = std::min(bytes - offset, limit() - chunk.size());
      chunk.append(data + offset, n);
      offset += n;
    }
    t->bodyBytes = after;
    if (t->sessionReplies) t->sessionReplies->held += bytes;
    t->lastActivity = steadyNow();
    return bytes;
  }

  static constexpr std::size_t kChunkBytes = 1u << 20;

  // The body's length as its Content-Length gives it, when that is what arrives (no encoding, which
  // changes the size) and within the reply's cap; 0 otherwise. Read at the body's first bytes, when the
  // header is whole.
  static std::size_t announcedBodyBytes(Transfer& t) {
    curl_off_t length = -1;
    if (isEncoded(t.response.headers) ||
        libcurl().easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length <= 0 ||
        static_cast<std::uint64_t>(length) > t.request->maxResponseBytes)
      return 0;
    return static_cast<std::size_t>(length);
  }

  // A body that will not be a reply is not kept until the transfer is handed over.
  static void dropBody(Transfer& t) {
    if (t.sessionReplies) t.sessionReplies->held -= t.bodyBytes;
    t.bodyBytes = 0;
    std::vector<std::string>().swap(t.chunks);
  }

  // The pieces become the reply's body, each freed as soon as it was copied.
  static void joinBody(Transfer& t) {
    if (t.chunks.size() == 1) {
      t.response.body = std::move(t.chunks.front());
    } else if (!t.chunks.empty()) {
      t.response.body.reserve(t.bodyBytes);
      for (auto& chunk : t.chunks) {
        t.response.body += chunk;
        std::string().swap(chunk);
      }
    }
    std::vector<std::string>().swap(t.chunks);
  }

  // Download progress counts bytes as they come off the wire, the same measure as the announced
  // Content-Length (a compressed body decodes to another size).
  static int onTransferInfo(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (downloaded > t->received) {
      t->received = static_cast<std::int64_t>(downloaded);
      t->lastActivity = steadyNow();
      curl_off_t length = -1;
      if (libcurl().easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
      t->callbacks.downloadProgress(t->received, static_cast<std::int64_t>(length));
    }
    return 0;
  }

  static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    t->lastActivity = steadyNow();
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.substr(0, 5) == "HTTP/") {
      t->replyBegan = true;
      // A new response starts (after an interim 1xx or a redirect): only the last one counts.
      t->response.headers.clear();
      t->headerBytes = bytes;
      t->headerDone = false;
      return bytes;
    }
    // Endless header lines would grow the header map without bound: they end the transfer.
    t->headerBytes += bytes;
    if (t->headerBytes > kMaxResponseHeaderBytes) {
      t->headerTooLarge = true;
      return 0;  // curl ends the transfer with a write error
    }
    if (line.empty()) {
      t->headerDone = true;
      return bytes;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return bytes;
    const std::string_view name = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    auto& headers = t->response.headers;
    auto it = headers.lower_bound(name);
    if (it == headers.end() || headers.key_comp()(name, it->first)) {
      headers.emplace_hint(it, std::string(name), std::string(value));
    } else {
      it->second.append(", ").append(value);
    }
    return bytes;
  }

  static std::size_t onRead(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t room = size * count;
    const std::size_t left = t->request->body.size() - t->uploadOffset;
    const std::size_t n = std::min(room, left);
    if (n > 0) {
      std::memcpy(buffer, t->request->body.data() + t->uploadOffset, n);
      t->uploadOffset += n;
      t->lastActivity = steadyNow();
      if (t->callbacks.uploadProgress) {
        t->callbacks.uploadProgress(static_cast<std::int64_t>(t->uploadOffset),
                                    static_cast<std::int64_t>(t->request->body.size()));
      }
    }
    return n;
  }

  static int onSeek(void* user, curl_off_t offset, int origin) {
    auto* t = static_cast<Transfer*>(user);
    if (origin != SEEK_SET || offset < 0 || static_cast<std::size_t>(offset) > t->request->body.size()) {
      return CURL_SEEKFUNC_CANTSEEK;
    }
    // libcurl sends a request again by itself when a kept-alive connection closes before any reply
    // byte came, rewinding the body it already sent. A request that is not repeatable goes out on a new
    // connection and never meets that; should libcurl still want to send it again, the server may have
    // acted on it (stored an advert) and only the reply was lost: it is never sent twice, its failure is
    // reported instead and the caller decides.
    if (t->uploadOffset > 0 && !t->request->repeatable) {
      t->resendRefused = true;
      return CURL_SEEKFUNC_CANTSEEK;
    }
    t->uploadOffset = static_cast<std::size_t>(offset);
    return CURL_SEEKFUNC_OK;
  }

  // Before each sending of the request on a connection, the first and any libcurl makes again by itself.
  static int onPreRequest(void* user, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(user);
    // A request that may not reach the server twice is never sent a second time, whatever led libcurl to it.
    if (t->sendings > 0 && !t->request->repeatable) {
      t->resendRefused = true;
      return CURL_PREREQFUNC_ABORT;
    }
    ++t->sendings;
    t->lastOnKept = !std::exchange(t->opened, false);
    // Each sending reads the body from its start. libcurl rewinds it only when some of it was written: a
    // body it had read for a sending that failed before writing a byte would otherwise be missing from the
    // next one, which would then wait for ever with its head sent and the body announced.
    t->uploadOffset = 0;
    return CURL_PREREQFUNC_OK;
  }

  // A socket libcurl made for a new connection of the transfer.
  static int onSocket(void* user, curl_socket_t, curlsocktype purpose) {
    if (purpose == CURLSOCKTYPE_IPCXN) static_cast<Transfer*>(user)->opened = true;
    return CURL_SOCKOPT_OK;
  }

  static HandleShape shapeOf(const Transfer& t) {
    const HttpRequest& r = *t.request;
    HandleShape shape;
    shape.method = r.method;
    shape.hasBody = !r.body.empty();
    shape.caInfoPath = r.caInfoPath;
    shape.connectTo = !r.connectTo.empty();
    shape.connectTimeout = r.connectTimeout;
    shape.progress = static_cast<bool>(t.callbacks.downloadProgress);
    return shape;
  }

  // Configures the easy handle. The options that follow from the transfer's shape alone are set only on
  // a handle not configured for that shape already (`sameShape`: its last transfer had this shape and
  // set them; a handle of another shape was reset). False when the request cannot be expressed.
  bool configure(Transfer& t, bool sameShape) {
    CURL* e = t.easy;
    const HttpRequest& r = *t.request;
    bool ok = true;
    auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    set(libcurl().easy_setopt(e, CURLOPT_URL, r.url.c_str()));
    set(libcurl().easy_setopt(e, CURLOPT_PRIVATE, &t));
    set(libcurl().easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer));
    set(libcurl().easy_setopt(e, CURLOPT_WRITEDATA, &t));
    set(libcurl().easy_setopt(e, CURLOPT_HEADERDATA, &t));
    set(libcurl().easy_setopt(e, CURLOPT_PREREQDATA, &t));
    set(libcurl().easy_setopt(e, CURLOPT_SOCKOPTDATA, &t));
    // What may not reach the server twice never meets a kept-alive connection that its server is just
    // closing (see HttpRequest::repeatable): libcurl would send it again by itself. Its connection is not
    // kept either: the next such request opens its own, and idle ones would pile up (each holds one of a
    // server's workers while it waits).
    const long fresh = r.repeatable ? 0L : 1L;
    set(libcurl().easy_setopt(e, CURLOPT_FRESH_CONNECT, fresh));
    set(libcurl().easy_setopt(e, CURLOPT_FORBID_REUSE, fresh));
    if (t.shape.progress) set(libcurl().easy_setopt(e, CURLOPT_XFERINFODATA, &t));
    if (!r.connectTo.empty()) {
      // Empty host and port on the left: every host and port of this transfer goes there.
      t.connectToList = libcurl().slist_append(t.connectToList, ("::" + r.connectTo).c_str());
      set(libcurl().easy_setopt(e, CURLOPT_CONNECT_TO, t.connectToList));
    }
    const std::string& method = r.method;
    const bool sendsBody = method != "HEAD" && !(method == "GET" && r.body.empty()) &&
                           (!r.body.empty() || method == "POST" || method == "PUT");
    if (sendsBody) {
      set(libcurl().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size())));
      set(libcurl().easy_setopt(e, CURLOPT_READDATA, &t));
      set(libcurl().easy_setopt(e, CURLOPT_SEEKDATA, &t));
    }
    if (!sameShape) {
      set(libcurl().easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
      set(libcurl().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"));
      // The back-end never redirects. Following one would hand the signed headers (API key, device id,
      // token) and the body to whatever host the Location names, so a 3xx is the reply as it is.
      set(libcurl().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L));
      // Peers and host names are always verified.
      set(libcurl().easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
      set(libcurl().easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
      if (!r.caInfoPath.empty()) set(libcurl().easy_setopt(e, CURLOPT_CAINFO, r.caInfoPath.c_str()));
      if (r.connectTimeout > 0) {
        set(libcurl().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connectTimeout * 1000.0 + 0.5)));
      }
      set(libcurl().easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onWrite));
      set(libcurl().easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::onHeader));
      set(libcurl().easy_setopt(e, CURLOPT_PREREQFUNCTION, &Impl::onPreRequest));
      set(libcurl().easy_setopt(e, CURLOPT_SOCKOPTFUNCTION, &Impl::onSocket));
      if (t.shape.progress) {
        set(libcurl().easy_setopt(e, CURLOPT_NOPROGRESS, 0L));
        set(libcurl().easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Impl::onTransferInfo));
      }
      if (method == "HEAD") {
        set(libcurl().easy_setopt(e, CURLOPT_NOBODY, 1L));
      } else if (method == "GET" && r.body.empty()) {
        set(libcurl().easy_setopt(e, CURLOPT_HTTPGET, 1L));
      } else if (sendsBody) {
        set(libcurl().easy_setopt(e, CURLOPT_POST, 1L));
        set(libcurl().easy_setopt(e, CURLOPT_READFUNCTION, &Impl::onRead));
        set(libcurl().easy_setopt(e, CURLOPT_SEEKFUNCTION, &Impl::onSeek));
        if (method != "POST") set(libcurl().easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str()));
      } else {
        set(libcurl().easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str()));
      }
    }

    // Decoding of gzip and deflate is always on; the caller's "Accept-Encoding" is what is offered,
    // "gzip, deflate" when it gives none. No "Expect: 100-continue" round trip, and no form content
    // type that the caller did not ask for. The handle's list from its last transfer is kept when it
    // holds exactly these lines.
    std::string_view acceptEncoding;
    bool hasContentType = false;
    curl_slist* node = t.headerList;
    bool sameLines = sameShape && node;
    auto matches = [&node](std::string_view line) {
      if (!node || line != node->data) return false;
      node = node->next;
      return true;
    };
    for (const auto& [name, value] : r.headers) {
      if (sameName(name, "Accept-Encoding")) {
        acceptEncoding = value;
        continue;
      }
      if (sameName(name, "Content-Type")) hasContentType = true;
      if (sameLines) sameLines = matches(headerLine(name, value));
    }
    if (acceptEncoding.empty()) acceptEncoding = "gzip, deflate";
    if (sameLines) sameLines = matches("Expect:") && (hasContentType || matches("Content-Type:")) && !node;
    if (!sameLines) {
      libcurl().slist_free_all(std::exchange(t.headerList, nullptr));
      for (const auto& [name, value] : r.headers) {
        if (sameName(name, "Accept-Encoding")) continue;
        t.headerList = libcurl().slist_append(t.headerList, headerLine(name, value).c_str());
      }
      t.headerList = libcurl().slist_append(t.headerList, "Expect:");
      if (!hasContentType) t.headerList = libcurl().slist_append(t.headerList, "Content-Type:");
      set(libcurl().easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList));
    }
    if (!sameShape || acceptEncoding != t.acceptEncoding) {
      t.acceptEncoding = acceptEncoding;
      set(libcurl().easy_setopt(e, CURLOPT_ACCEPT_ENCODING, t.acceptEncoding.c_str()));
    }
    t.configured = ok;
    return ok;
  }

  // "Name: value", or "Name;" for a header sent empty, in a buffer reused for every line.
  const std::string& headerLine(const std::string& name, const std::string& value) {
    lineBuffer.assign(name);
    if (value.empty()) {
      lineBuffer += ';';
    } else {
      lineBuffer += ": ";
      lineBuffer += value;
    }
    return lineBuffer;
  }

  void finish(std::uint64_t id, std::optional<HttpError> error) {
    auto it = transfers.find(id);
    if (it == transfers.end()) return;
    std::unique_ptr<Transfer> t = std::move(it->second);
    transfers.erase(it);
    joinBody(*t);
    long status = 0;
    libcurl().easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    char* url = nullptr;
    libcurl().easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &url);
    t->response.status = static_cast<int>(status);
    t->response.url = url ? url : t->request->url;
    // A reply of any status proves the network works; failures say nothing certain (the server may be
    // down while the network is up), so they leave the status as it was.
    if (status > 0) NetworkReachability::shared().setStatus(NetworkReachabilityStatus::Reachable);
    if (t->headerTooLarge) {
      error = HttpError::make(kHttpErrorDataLengthExceedsMaximum, "The reply's header is larger than " +
                                                                      std::to_string(kMaxResponseHeaderBytes) +
                                                                      " bytes.");
    } else if (t->tooLarge) {
      error = HttpError::make(
          kHttpErrorDataLengthExceedsMaximum,
          "The reply is larger than " + std::to_string(t->request->maxResponseBytes) + " bytes.");
    } else if (t->overBudget) {
      error = HttpError::make(kHttpErrorDataLengthExceedsMaximum,
                              "The replies in flight hold more than " +
                                  std::to_string(t->sessionReplies->budget.total) + " bytes.");
    } else if (!error && t->response.body.empty() && isEncoded(t->response.headers)) {
      // Bytes arrived but nothing decoded from them (e.g. a cut gzip stream): not an empty reply.
      curl_off_t wire = 0;
      if (libcurl().easy_getinfo(t->easy, CURLINFO_SIZE_DOWNLOAD_T, &wire) == CURLE_OK && wire > 0) {
        error = HttpError::make(kHttpErrorCannotDecodeContentData,
                                "The reply's encoded body could not be decoded.");
      }
    }
    t->response.error = std::move(error);
    if (t->response.error) {
      (*t->response.error->userInfo)["url"] = t->request->url;
    }
    libcurl().multi_remove_handle(multi, t->easy);
    deliver(std::move(t));
  }

  void deliver(std::unique_ptr<Transfer> t) {
    // The body leaves the session's count with the reply (those that never ran were never counted).
    if (t->sessionReplies) t->sessionReplies->held -= t->bodyBytes;
    const bool background = t->request->background;
    // Reset before its next use unless it was sent once and answered (see HandleShape).
    const bool keepsOptions = t->configured && t->sendings <= 1 && !t->response.error;
    auto completion = std::move(t->callbacks.completion);
    HttpResponse response = std::move(t->response);
    NetworkActivityIndicator::shared().decrement();
    // Released once it returned, so that what it holds is let go before the transfer counts as ended.
    if (completion) std::exchange(completion, nullptr)(std::move(response));
    // The handle is kept and the transfer freed after the reply was handed over: the reader waits for
    // the reply, not for that.
    IdleHandle idle{std::exchange(t->easy, nullptr), std::nullopt, std::exchange(t->headerList, nullptr),
                    std::move(t->acceptEncoding)};
    if (keepsOptions) idle.shape = std::move(t->shape);
    t.reset();
    recycleHandle(std::move(idle));
    // Counted until its completion returned, so "nothing active" also means no completion still runs
    // or holds anything.
    if (!background) foreground.fetch_sub(1);
    active.fetch_sub(1);
  }

  // Adds queued transfers, moves every transfer on, hands over finished ones and ends idle ones.
  // Returns how many transfers ended. The caller holds driveMutex.
  std::size_t service() {
    std::size_t ended = 0;
    std::vector<Command> batch;
    {
      std::lock_guard<std::mutex> lock(mutex);
      batch.swap(commands);
    }
    std::vector<std::function<void()>> calls;
    for (auto& command : batch) {
      if (command.call) {
        calls.push_back(std::move(command.call));
        continue;
      }
      if (command.cancel) {
        if (transfers.count(command.id)) ++ended;
        finish(command.id, HttpError::make(kHttpErrorCancelled, "cancelled"));
        continue;
      }
      std::unique_ptr<Transfer> t = std::move(command.transfer);
      t->shape = shapeOf(*t);
      const bool sameShape = takeHandle(*t);
      t->lastActivity = t->startedAt = steadyNow();
      t->sessionReplies = &replies;
      if (!t->easy || !configure(*t, sameShape) || libcurl().multi_add_handle(multi, t->easy) != CURLM_OK) {
        t->response.error = HttpError::make(kHttpErrorBadURL, "The request could not be made: " + t->request->url);
        deliver(std::move(t));
        ++ended;
        continue;
      }
      const std::uint64_t id = t->id;
      transfers.emplace(id, std::move(t));
    }

    int running = 0;
    libcurl().multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = libcurl().multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      libcurl().easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
      if (!t) continue;
      CURLcode code = message->data.result;
      // libcurl takes a reply whose connection ended within its head (after a "Content-Length: 0", say) for a
      // whole one: the head never ended, so it is a reply cut mid-way.
      const bool headCut = code == CURLE_OK && !t->headerDone;
      if (headCut) code = CURLE_PARTIAL_FILE;
      std::optional<HttpError> error;
      long sent = 0;
      if (code == CURLE_OUT_OF_MEMORY && !t->headerDone &&
          libcurl().easy_getinfo(t->easy, CURLINFO_REQUEST_SIZE, &sent) == CURLE_OK && sent > 0) {
        // curl takes in a header line of at most CURL_MAX_HTTP_HEADER bytes and reports a longer one as
        // being out of memory: the reply's fault, said as such.
        error = HttpError::make(kHttpErrorDataLengthExceedsMaximum,
                                "A line of the reply's header is longer than " +
                                    std::to_string(CURL_MAX_HTTP_HEADER) + " bytes.");
      } else if (sendsAgain(*t, code)) {
        continue;
      } else if (((code == CURLE_SEND_FAIL_REWIND || code == CURLE_ABORTED_BY_CALLBACK) && t->resendRefused) ||
                 (!t->request->repeatable && lostBeforeReply(*t, code))) {
        error = HttpError::make(kHttpErrorNetworkConnectionLost,
                                "The connection closed after the request was sent and before any reply: the "
                                "server may have acted on it, so it is not sent again by itself.");
        (*error->userInfo)["curlCode"] = static_cast<int>(code);
      } else if (headCut) {
        error = errorForCurlCode(code, "the connection ended within the reply's head");
      } else if (code != CURLE_OK) {
        error = errorForCurlCode(code, t->errorBuffer);
      }
      finish(t->id, std::move(error));
      ++ended;
    }

    // Idle time-outs (no byte sent or received for the request's interval) and deadlines.
    const double now = steadyNow();
    std::vector<std::uint64_t> expired;
    for (const auto& [id, t] : transfers)
      if (secondsLeft(*t, now) <= 0) expired.push_back(id);
    for (std::uint64_t id : expired) {
      finish(id, HttpError::make(kHttpErrorTimedOut, "The request timed out."));
      ++ended;
    }
    // After the transfers queued with them were handed to curl and sent as far as they could be.
    for (auto& call : calls) {
      std::exchange(call, nullptr)();
      foreground.fetch_sub(1);
      ++ended;
    }
    return ended;
  }

  // The connection closed, or was reset, before any of the reply came.
  static bool lostBeforeReply(const Transfer& t, CURLcode code) {
    return (code == CURLE_GOT_NOTHING || code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR) &&
           !t.replyBegan;
  }

  // The connection ended under the transfer: closed or reset before, while or after the request went,
  // or in the middle of its reply.
  static bool connectionEnded(CURLcode code) {
    return code == CURLE_GOT_NOTHING || code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR ||
           code == CURLE_PARTIAL_FILE;
  }

  // A repeatable request whose last sending went out on a kept-alive connection that ended under it goes out
  // once more on a new connection: a server, a load balancer or a NAT ended an idle connection just as the
  // request went, or cut it while the reply came. Whatever of a reply came is dropped. libcurl sends it
  // again by itself in some such cases (a kept connection closed before any reply), but not in all (a reset
  // met while it was already sending again, its five resends spent on other closing kept connections, a
  // reply cut mid-way). Once only, and not after a new connection that ended too: that is the server's
  // answer. True when it was sent.
  bool sendsAgain(Transfer& t, CURLcode code) {
    if (!t.request->repeatable || t.sentAgain || !t.lastOnKept || !connectionEnded(code)) return false;
    libcurl().multi_remove_handle(multi, t.easy);
    t.sentAgain = true;
    t.uploadOffset = 0;
    t.received = 0;
    t.response.headers.clear();
    dropBody(t);
    t.headerBytes = 0;
    t.headerDone = false;
    t.replyBegan = false;
    t.errorBuffer[0] = '\0';
    t.lastActivity = steadyNow();
    return libcurl().easy_setopt(t.easy, CURLOPT_FRESH_CONNECT, 1L) == CURLE_OK &&
           libcurl().multi_add_handle(multi, t.easy) == CURLM_OK;
  }

  // Until the transfer's idle time-out or deadline, whichever comes first; a large number without either.
  static double secondsLeft(const Transfer& t, double now) {
    double left = std::numeric_limits<double>::max();
    if (const double interval = t.request->timeoutInterval; interval > 0)
      left = std::min(left, t.lastActivity + interval - now);
    if (const double deadline = t.request->deadline; deadline > 0) left = std::min(left, t.startedAt + deadline - now);
    return left;
  }

  // Waits at most `capSeconds` for the transfers' sockets, the next idle time-out or curl's own timer,
  // or a wake-up (a command, or a task for the main thread). The caller holds driveMutex.
  void waitForActivity(double capSeconds) {
    const double now = steadyNow();
    double wait = capSeconds;
    for (const auto& [id, t] : transfers) wait = std::min(wait, std::max(secondsLeft(*t, now), 0.0));
    long curlWait = -1;
    libcurl().multi_timeout(multi, &curlWait);
    int waitMs = static_cast<int>(wait * 1000.0) + 1;
    if (curlWait >= 0) waitMs = std::min<int>(waitMs, static_cast<int>(curlWait));
    libcurl().multi_poll(multi, nullptr, 0, waitMs, nullptr);
  }

  bool sentFromWaitingMainThread() {
    MainQueue* queue = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex);
      queue = mainQueue;
    }
    return queue && queue->waitsForIdleDriverHere();
  }

  // The network thread's turn: drives until nothing is queued or in flight.
  void driveUntilIdle() {
    std::lock_guard<std::mutex> drive(driveMutex);
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopped) return;
        if (commands.empty() && transfers.empty()) {
          driver = Driver::None;
          return;
        }
      }
      if (service() > 0 || transfers.empty()) continue;
      waitForActivity(longestWaitSeconds.load());
    }
  }

  void run() {
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopped) {
      // Asked to have curl ready before the first transfer.
      if (setUpWanted && !multi) {
        setUpWanted = false;
        lock.unlock();
        ensureSetUp();
        lock.lock();
        if (ending) return;  // the process is ending: nothing will be sent any more
        continue;
      }
      const double grace = mainGraceSeconds.load();
      if (driver == Driver::Main && !mainDriving && steadyNow() - mainSince >= grace) {
        // The main thread is busy elsewhere, or blocked: its transfers do not wait for it.
        driver = Driver::Network;
      }
      if (driver == Driver::Network) {
        networkWatching = false;
        lock.unlock();
        // curl is loaded and set up at the first transfer this thread drives.
        if (ensureSetUp()) driveUntilIdle();
        lock.lock();
        if (ending) return;
      } else if (driver == Driver::Main && std::isfinite(grace)) {
        networkWatching = true;
        networkWake.wait_for(lock, std::chrono::duration<double>(grace));
      } else {
        networkWatching = false;
        networkWake.wait(lock);
      }
    }
  }

  // The main thread's turn while it has no task to run: one wait on the transfers it took, then
  // their progress handed over on this thread.
  bool driveWhileIdle(double seconds) override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (stopped || driver != Driver::Main) return false;
      mainDriving = true;
    }
    if (!ensureSetUp()) {
      std::lock_guard<std::mutex> lock(mutex);
      mainDriving = false;
      return false;
    }
    {
      std::lock_guard<std::mutex> drive(driveMutex);
      if (service() == 0 && !transfers.empty()) {
        waitForActivity(std::max(seconds, 0.0));
        service();
      }
    }
    std::lock_guard<std::mutex> lock(mutex);
    mainDriving = false;
    mainSince = steadyNow();
    if (commands.empty() && transfers.empty()) driver = Driver::None;
    return true;
  }

  void interruptIdle() override {
    std::lock_guard<std::mutex> lock(mutex);
    if (multi) libcurl().multi_wakeup(multi);
  }
};

namespace {
class Task final : public HttpTask {
 public:
  Task(std::weak_ptr<HttpSession::Impl> impl, std::uint64_t id) : impl_(std::move(impl)), id_(id) {}
  void cancel() override {
    if (auto impl = impl_.lock()) {
      HttpSession::Impl::Command command;
      command.cancel = true;
      command.id = id_;
      impl->push(std::move(command), impl->sentFromWaitingMainThread());
    }
  }
  std::uint64_t identifier() const override { return id_; }

 private:
  std::weak_ptr<HttpSession::Impl> impl_;
  std::uint64_t id_;
};
}  // namespace

namespace {
// Whether the program's end has shut the shared session down, and the session once made. Never
// destroyed, like the session.
struct SharedSession {
  std::mutex mutex;
  bool ended = false;
  HttpSession* session = nullptr;
};
SharedSession& sharedSession() {
  static auto* shared = new SharedSession();
  return *shared;
}
}  // namespace

HttpSession& HttpSession::shared() {
  // Kept until the process ends so that replies in flight never meet a destroyed session.
  static HttpSession* session = [] {
    auto* made = new HttpSession();
    made->attachToMainQueue(MainQueue::shared());
    auto& state = sharedSession();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.session = made;
    if (state.ended) made->shutDown();
    return made;
  }();
  return *session;
}

void HttpSession::shutDownShared() {
  auto& state = sharedSession();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.ended = true;
  if (state.session) state.session->shutDown();
}

HttpSession::HttpSession() : HttpSession(ReplyBudget{}) {}

HttpSession::HttpSession(ReplyBudget budget) : impl_(std::make_shared<Impl>()) {
  impl_->replies.budget = budget;
  processSetUp();
}

HttpSession::~HttpSession() { shutDown(); }

void HttpSession::shutDown() {
  MainQueue* queue = nullptr;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    queue = std::exchange(impl_->mainQueue, nullptr);
  }
  if (queue) queue->setIdleDriver(nullptr);
  impl_->stop();
}

void HttpSession::attachToMainQueue(MainQueue& queue) {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->mainQueue = &queue;
  }
  queue.setIdleDriver(impl_.get());
}

void HttpSession::setMainTakeOverDelay(double seconds) {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->mainGraceSeconds = std::max(0.0, seconds);
    // Transfers the main thread took while nothing watched them are watched from now on.
    if (impl_->driver == Driver::Main && impl_->takesOver()) impl_->startThreadLocked();
  }
  // The network thread may be waiting out the old delay.
  impl_->networkWake.notify_all();
}

void HttpSession::setLongestWait(double seconds) { impl_->longestWaitSeconds = std::max(0.0, seconds); }

std::shared_ptr<HttpTask> HttpSession::send(HttpRequest request, Callbacks callbacks) {
  return send(std::make_shared<const HttpRequest>(std::move(request)), std::move(callbacks));
}

std::shared_ptr<HttpTask> HttpSession::send(std::shared_ptr<const HttpRequest> request, Callbacks callbacks) {
  auto transfer = std::make_unique<Transfer>();
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    transfer->id = impl_->nextId++;
  }
  const std::uint64_t id = transfer->id;
  transfer->request = request ? std::move(request) : std::make_shared<const HttpRequest>();
  transfer->callbacks = std::move(callbacks);
  impl_->active.fetch_add(1);
  if (!transfer->request->background) impl_->foreground.fetch_add(1);
  NetworkActivityIndicator::shared().increment();
  Impl::Command command;
  command.id = id;
  command.transfer = std::move(transfer);
  impl_->push(std::move(command), impl_->sentFromWaitingMainThread());
  return std::make_shared<Task>(impl_, id);
}

void HttpSession::callAfterSending(std::function<void()> call) {
  if (!call) return;
  impl_->foreground.fetch_add(1);
  Impl::Command command;
  command.call = std::move(call);
  impl_->push(std::move(command), impl_->sentFromWaitingMainThread());
}

void HttpSession::prepare() {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->multi) return;
    impl_->setUpWanted = true;
    impl_->startThreadLocked();
  }
  impl_->networkWake.notify_one();
}

std::size_t HttpSession::activeCount() const { return impl_->active.load(); }
std::size_t HttpSession::foregroundCount() const { return impl_->foreground.load(); }

void HttpSession::beginForegroundReading() { impl_->foreground.fetch_add(1); }

void HttpSession::endForegroundReading() { impl_->foreground.fetch_sub(1); }

NetworkActivityIndicator& NetworkActivityIndicator::shared() {
  static NetworkActivityIndicator indicator;
  return indicator;
}
void NetworkActivityIndicator::setEnabled(bool enabled) { enabled_ = enabled; }
bool NetworkActivityIndicator::isEnabled() const { return enabled_; }
void NetworkActivityIndicator::increment() { count_.fetch_add(1); }
void NetworkActivityIndicator::decrement() {
  int current = count_.load();
  while (current > 0 && !count_.compare_exchange_weak(current, current - 1)) {
  }
}
int NetworkActivityIndicator::activityCount() const { return count_.load(); }
bool NetworkActivityIndicator::isNetworkActivityIndicatorVisible() const { return enabled_ && count_.load() > 0; }

NetworkReachability& NetworkReachability::shared() {
  static NetworkReachability reachability;
  return reachability;
}
NetworkReachabilityStatus NetworkReachability::status() const {
  return static_cast<NetworkReachabilityStatus>(status_.load());
}
void NetworkReachability::setStatus(NetworkReachabilityStatus status) {
  const int previous = status_.exchange(static_cast<int>(status));
  if (previous != static_cast<int>(status)) {
    NotificationCenter::shared().post(NetworkReachabilityDidChangeNotification{status}, this);
  }
}

}  // namespace platform::http
