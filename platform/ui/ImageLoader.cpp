#include "platform/ui/ImageLoader.h"

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QImageIOHandler>
#include <QImageReader>
#include <QUrl>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/SerialQueue.h"
#include "platform/ThreadCheck.h"
#include "platform/http/HttpSession.h"
#include "platform/http/Redactor.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/detail/BoundedDecode.h"
#include "platform/ui/detail/DecodeSize.h"
#include "platform/ui/detail/ImageData.h"
#include "platform/ui/detail/ImageFormat.h"

namespace ui {

namespace {

// Every loader decodes on one thread of its own, so the network thread and the main thread never do.
platform::SerialQueue& decodeQueue() {
  // The network thread, which runs until the process ends, hands downloads to it.
  static auto* queue = new platform::SerialQueue("ui.imageloader.decode");
  static platform::SerialQueue::StopAtExit stopper{*queue};
  return *queue;
}

std::shared_ptr<ImageLoader>& sharedSlot() {
  static std::shared_ptr<ImageLoader> loader;
  return loader;
}

// "http://" or "https://" (any case) and a host.
bool isWebAddress(const std::string& url) {
  auto startsWith = [&url](std::string_view prefix) {
    if (url.size() <= prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  const std::size_t hostAt = startsWith("http://") ? 7 : startsWith("https://") ? 8 : 0;
  return hostAt != 0 && url.find_first_of("/?#", hostAt) != hostAt;
}

// The key of a local picture among the loads: "file://" and the path as given (never a web address, so
// never one of a download). It is read where it lies: no download, no disk cache, and no memory cache
// either, since a file may be replaced under the same name.
constexpr std::string_view kLocalKeyPrefix = "file://";
bool isLocalKey(const std::string& key) { return key.rfind(kLocalKeyPrefix, 0) == 0; }
std::string localKey(const std::filesystem::path& file) { return std::string(kLocalKeyPrefix) + file.string(); }
std::filesystem::path localPathOf(const std::string& key) { return key.substr(kLocalKeyPrefix.size()); }

// Whether `path` (absolute, without "." or "..") lies below one of `folders` (as they are spelled and as
// their links resolve).
bool liesWithin(const std::filesystem::path& path, const std::vector<std::filesystem::path>& folders) {
  const std::string& p = path.native();
  for (const auto& folder : folders) {
    std::error_code ec;
    for (const auto& root : {folder.lexically_normal(), std::filesystem::weakly_canonical(folder, ec)}) {
      std::string r = root.native();
      while (r.size() > 1 && r.back() == '/') r.pop_back();
      if (r.empty() || !root.is_absolute()) continue;
      if (p.size() > r.size() + 1 && p.compare(0, r.size(), r) == 0 && (r == "/" || p[r.size()] == '/')) return true;
    }
  }
  return false;
}

// Reads one of the app's own picture files into `bytes`; why not, otherwise. Nothing outside `folders` is
// opened: the path and the folders it lies in (their links resolved) are checked first; the file is opened
// without following a link in its place and without waiting for a FIFO's writer, must be a regular file
// whose real path still lies there, and is read to at most kMaxPictureFileBytes. Decoding thread.
std::string readOwnPicture(const std::filesystem::path& file, const std::vector<std::filesystem::path>& folders,
                           const std::function<void(const std::filesystem::path&)>& onOpen, std::string& bytes) {
  bytes.clear();
  const auto name = file.filename();
  if (!file.is_absolute() || name.empty() || name == "." || name == "..") return "not a file path";
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::weakly_canonical(file.parent_path(), ec);
  const std::filesystem::path path = parent / name;
  if (ec || !liesWithin(path, folders)) return "not one of the app's own files";
  if (onOpen) onOpen(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? "a link, not a file" : "no file";
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return "not a regular file";
  // Where the open landed, should a folder on the way have been swapped for a link meanwhile.
  char real[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), real, sizeof real - 1);
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof real - 1) ||
      !liesWithin(std::filesystem::path(std::string(real, static_cast<std::size_t>(length))), folders))
    return "not one of the app's own files";
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxPictureFileBytes) return "the picture is larger than the limit";
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return "the file cannot be read";
    if (n == 0) break;
    if (bytes.size() + static_cast<std::size_t>(n) > kMaxPictureFileBytes) {
      bytes.clear();
      return "the picture is larger than the limit";
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return {};
}

// The bytes each cache folder holds, as its last scan counted them plus what was written since. Decoding
// thread only; left to the process's end like that thread. Scanning a folder of thousands of files after
// every download cost more than the download.
std::map<std::filesystem::path, std::uintmax_t>& diskTotals() {
  static auto* totals = new std::map<std::filesystem::path, std::uintmax_t>;
  return *totals;
}

// Once the cache folder's files are over `limit` bytes, removes the oldest written first until they are at
// most three quarters of it: a full cache is listed again only after a quarter of its size was written,
// not at each picture (a folder of thousands of files listed at every thumbnail a page stored). Decoding
// thread.
void trimDisk(const std::filesystem::path& dir, std::size_t limit) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    diskTotals()[dir] = 0;
    return;
  }
  struct File {
    std::filesystem::file_time_type written;
    std::uintmax_t size;
    std::filesystem::path path;
  };
  std::vector<File> files;
  std::uintmax_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::error_code e;
    if (!entry.is_regular_file(e) || entry.path().extension() != ".img") continue;
    const auto size = entry.file_size(e);
    const auto written = entry.last_write_time(e);
    if (e) continue;
    files.push_back({written, size, entry.path()});
    total += size;
  }
  if (total > limit) {
    const std::uintmax_t lowWater = limit - limit / 4;
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.written < b.written; });
    for (const auto& file : files) {
      if (total <= lowWater) break;
      std::error_code e;
      if (std::filesystem::remove(file.path, e)) total -= file.size;
    }
  }
  diskTotals()[dir] = total;
}

// Writes a downloaded picture to its cache file and keeps the folder within `limit`: the folder is scanned at
// the run's first write, and again only when the running count passes the limit. Decoding thread.
void storeOnDisk(const std::filesystem::path& file, const std::string& bytes, std::size_t limit) {
  const auto dir = file.parent_path();
  std::error_code ec;
  const std::uintmax_t replaced = std::filesystem::file_size(file, ec);  // a picture fetched anew
  // Not synced: a cache file cut short by a crash fails its check or its decode when read, and is dropped
  // and fetched again; the wait for the disk delayed every downloaded picture's delivery.
  if (!platform::Paths::ensurePrivateDirectory(dir) || !platform::Paths::writeFileAtomically(file, bytes, 0600, false)) {
    platform::log("ImageLoader: could not write the cache file " + file.string());
    return;
  }
  auto& totals = diskTotals();
  const auto known = totals.find(dir);
  if (known == totals.end()) {
    trimDisk(dir, limit);
    return;
  }
  known->second = known->second - std::min(known->second, ec ? 0 : replaced) + bytes.size();
  if (known->second > limit) trimDisk(dir, limit);
}

void logFailure(const std::string& url, const std::string& why) {
  platform::log("ImageLoader: could not load " + platform::http::Redactor::url(url) + ": " + why);
}

// A decoded picture with what the memory cache needs to know of it: the picture's own size (upright) and
// whether it was decoded smaller than that.
struct DecodedPicture {
  ImagePtr image;
  QSize full;
  bool reduced = false;
};

DecodedPicture decodeBytes(const std::string& bytes, QSizeF fit, std::string* problem);

// Where the bytes of a load came from, which says what follows their decode.
enum class BytesSource { LocalFile, DiskCache, Network };

// What the other threads of one load share with the main thread.
struct Flight {
  std::atomic<bool> cancelled{false};
  std::mutex mutex;
  std::shared_ptr<platform::http::HttpTask> task;

  void cancel() {
    cancelled = true;
    std::shared_ptr<platform::http::HttpTask> t;
    {
      std::lock_guard lock(mutex);
      t = task;
    }
    if (t) t->cancel();
  }
};

}  // namespace

struct ImageLoader::Impl : std::enable_shared_from_this<ImageLoader::Impl> {
  Options options;

  // Memory cache, least recently used first.
  struct Entry {
    std::string url;
    ImagePtr image;
    std::size_t cost;
    QSize full;  // the picture's own size
    bool reduced = false;  // decoded smaller than that, for the views that asked then
  };
  std::list<Entry> lru;
  std::unordered_map<std::string, std::list<Entry>::iterator> byUrl;
  std::size_t cost = 0;

  struct Request {
    std::string url;
    Completion completion;
    std::weak_ptr<View> view;
    const View* viewKey = nullptr;
    bool whole = false;  // Decode::Whole
  };
  std::map<Token, Request> requests;
  std::map<const View*, Token> byView;
  Token nextToken = 1;

  // One download (or disk read) per URL, whoever asks for it: the requests waiting for it, in order.
  struct Load {
    std::shared_ptr<Flight> flight;
    std::vector<Token> tokens;
  };
  std::map<std::string, Load> loads;

  // The refused addresses already logged: a list that shows the same hostile address in every cell and at
  // every reload writes it once. Bounded: forgotten all at once when full.
  std::set<std::string> refusedLogged;

  // Not loaded, with why: the placeholder stays and the completion hears of it. Main thread.
  void refuse(const std::string& url, const std::string& why, const Completion& completion) {
    if (url.empty()) {
      logFailure(url, why);
    } else if (refusedLogged.insert(url).second) {
      if (refusedLogged.size() > 256) refusedLogged = {url};
      logFailure(url, why);
    }
    if (completion) completion({nullptr, ImageCacheType::None, url, why});
  }

  static std::size_t costOf(const Image& image) {
    return static_cast<std::size_t>(image.pixelWidth()) * static_cast<std::size_t>(image.pixelHeight()) * 4;
  }

  // What a view of that size shows the picture at, in pixels; empty while the view has no size yet.
  static QSizeF pixelsFor(const View& view) {
    const Size size = view.bounds().size;
    if (size.width <= 0 || size.height <= 0) return {};
    const double scale = Device::current().scale > 0 ? Device::current().scale : 1;
    return {size.width * scale, size.height * scale};
  }

  // Whether the cached decode is as large as a view of `fit` pixels needs (an empty fit takes any), or as
  // the whole picture within the cap.
  static bool covers(const Entry& entry, QSizeF fit, bool whole) {
    if (!entry.reduced || (!whole && fit.isEmpty())) return true;
    const QSize needed = detail::decodeSize(entry.full, whole ? QSizeF() : fit, kMaxDecodedPixels);
    return entry.image->pixelWidth() >= needed.width() && entry.image->pixelHeight() >= needed.height();
  }

  const Entry* memoryEntry(const std::string& url, QSizeF fit, bool whole = false) {
    auto it = byUrl.find(url);
    if (it == byUrl.end() || !covers(*it->second, fit, whole)) return nullptr;
    lru.splice(lru.end(), lru, it->second);
    return &*it->second;
  }
  ImagePtr memoryLookup(const std::string& url, QSizeF fit) {
    const Entry* entry = memoryEntry(url, fit);
    return entry ? entry->image : nullptr;
  }

  void trimMemory() {
    while (cost > options.memoryLimitBytes && !lru.empty()) {
      cost -= lru.front().cost;
      byUrl.erase(lru.front().url);
      lru.pop_front();
    }
  }

  void remember(const std::string& url, const DecodedPicture& decoded) {
    const ImagePtr& image = decoded.image;
    if (auto it = byUrl.find(url); it != byUrl.end()) {
      // Two loads of one picture for views of different sizes: the larger decode serves both.
      if (it->second->full == decoded.full && it->second->image->pixelWidth() > image->pixelWidth()) return;
      cost -= it->second->cost;
      lru.erase(it->second);
      byUrl.erase(it);
    }
    const std::size_t c = costOf(*image);
    if (c > options.memoryLimitBytes) return;
    lru.push_back({url, image, c, decoded.full, decoded.reduced});
    byUrl[url] = std::prev(lru.end());
    cost += c;
    trimMemory();
  }

  std::filesystem::path pathFor(const std::string& url) const {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(url), QCryptographicHash::Sha256).toHex();
    return options.cacheDir / (hash.toStdString() + ".img");
  }

  Token start(const std::string& url, Completion completion, ImageView* view, bool whole = false) {
    const Token token = nextToken++;
    Request request;
    request.url = url;
    request.completion = std::move(completion);
    request.whole = whole;
    if (view) {
      request.view = view->weak_from_this();
      request.viewKey = view;
      byView[view] = token;
    }
    requests.emplace(token, std::move(request));
    // A load of the URL in flight takes the request along: a cell reloaded with its own picture, or two
    // cells showing one picture, start no second download.
    if (auto it = loads.find(url); it != loads.end()) {
      it->second.tokens.push_back(token);
      return token;
    }
    auto flight = std::make_shared<Flight>();
    loads[url] = Load{flight, {token}};
    fetch(url, flight);
    if (options.deadlineSeconds > 0) {
      std::weak_ptr<Impl> weak = weak_from_this();
      const double deadline = options.deadlineSeconds;
      platform::MainQueue::shared().postAfter(deadline, [weak, url, flight, deadline] {
        if (auto self = weak.lock()) self->expire(url, flight, deadline);
      });
    }
    return token;
  }

  // The load's deadline: one still in flight stops, and fails as a broken download does.
  void expire(const std::string& url, const std::shared_ptr<Flight>& flight, double deadline) {
    auto it = loads.find(url);
    if (it == loads.end() || it->second.flight != flight) return;  // done or cancelled
    flight->cancel();
    std::ostringstream why;
    why << "not loaded within " << deadline << " s";
    finish(url, flight, {}, ImageCacheType::None, why.str());
  }

  // Disk first (on the decoding thread), then the network; the bytes are decoded (decodeFor) at the size
  // the waiting views show them, and the outcome goes back to the main queue.
  void fetch(const std::string& url, const std::shared_ptr<Flight>& flight) {
    std::weak_ptr<Impl> weak = weak_from_this();
    if (isLocalKey(url)) {
      decodeQueue().async([weak, url, flight, folders = options.localFolders, onOpen = options.onOpen] {
        if (flight->cancelled) return;
        auto bytes = std::make_shared<std::string>();
        const std::string why = readOwnPicture(localPathOf(url), folders, onOpen, *bytes);
        if (!why.empty()) {
          deliver(weak, url, flight, {}, ImageCacheType::Disk, why);
          return;
        }
        decodeFor(weak, url, flight, std::move(bytes), BytesSource::LocalFile, {}, {});
      });
      return;
    }
    const auto file = pathFor(url);
    const Options opts = options;
    decodeQueue().async([weak, url, flight, file, opts] {
      if (flight->cancelled) return;
      auto bytes = std::make_shared<std::string>();
      std::error_code ec;
      const bool cached = std::filesystem::is_regular_file(file, ec);
      if (cached && opts.onOpen) opts.onOpen(file);
      if (cached && platform::Paths::readFile(file, *bytes, opts.maxDownloadBytes)) {
        decodeFor(weak, url, flight, std::move(bytes), BytesSource::DiskCache, file, opts);
        return;
      }
      download(weak, url, flight, file, opts);
    });
  }

  // The size the views waiting for the load show the picture at, the largest of them; empty (the whole
  // picture, up to the cap) when one of them has no size yet or a request has no view. Nothing when the
  // load was cancelled or ended meanwhile. Main thread.
  std::optional<QSizeF> fitFor(const std::string& url, const std::shared_ptr<Flight>& flight) const {
    auto it = loads.find(url);
    if (it == loads.end() || it->second.flight != flight) return std::nullopt;
    QSizeF fit(0, 0);
    for (const Token token : it->second.tokens) {
      auto request = requests.find(token);
      if (request == requests.end()) continue;
      if (!request->second.viewKey || request->second.whole) return QSizeF();
      auto view = request->second.view.lock();
      if (!view) continue;
      const QSizeF pixels = pixelsFor(*view);
      if (pixels.isEmpty()) return QSizeF();
      fit = fit.expandedTo(pixels);
    }
    return fit.isEmpty() ? QSizeF() : fit;
  }

  // With the bytes in hand (decoding thread): asks the main thread how large the waiting views are (their
  // layout has run by now) and decodes at that size back on the decoding thread. A cache file that no
  // longer decodes is dropped and fetched anew; a download is written to the disk cache once it decoded.
  static void decodeFor(std::weak_ptr<Impl> weak, std::string url, std::shared_ptr<Flight> flight,
                        std::shared_ptr<const std::string> bytes, BytesSource source, std::filesystem::path file,
                        Options opts) {
    platform::MainQueue::shared().post([weak, url = std::move(url), flight = std::move(flight), bytes = std::move(bytes),
                                        source, file = std::move(file), opts = std::move(opts)]() mutable {
      auto self = weak.lock();
      if (!self || flight->cancelled) return;
      const auto fit = self->fitFor(url, flight);
      if (!fit) return;
      decodeQueue().async([weak, url = std::move(url), flight = std::move(flight), bytes = std::move(bytes), source,
                           file = std::move(file), opts = std::move(opts), fit = *fit] {
        if (flight->cancelled) return;
        std::string why;
        DecodedPicture decoded = decodeBytes(*bytes, fit, &why);
        switch (source) {
          case BytesSource::LocalFile:
            deliver(weak, url, flight, std::move(decoded), ImageCacheType::Disk, why);
            return;
          case BytesSource::DiskCache:
            if (decoded.image) {
              deliver(weak, url, flight, std::move(decoded), ImageCacheType::Disk, {});
              return;
            }
            {
              std::error_code ec;
              std::filesystem::remove(file, ec);
            }
            download(weak, url, flight, file, opts);
            return;
          case BytesSource::Network:
            if (decoded.image) storeOnDisk(file, *bytes, opts.diskLimitBytes);
            deliver(weak, url, flight, std::move(decoded), ImageCacheType::None, why);
            return;
        }
      });
    });
  }

  static void download(std::weak_ptr<Impl> weak, const std::string& url,
                       const std::shared_ptr<Flight>& flight, const std::filesystem::path& file, const Options& opts) {
    platform::http::HttpRequest request;
    request.method = "GET";
    request.url = url;
    request.headers["Accept"] = "image/*";
    request.repeatable = true;  // a read
    if (!opts.connectTo.empty() && !opts.routedHosts.empty()) {
      const std::string host = QUrl(QString::fromStdString(url)).host().toLower().toStdString();
      if (std::find(opts.routedHosts.begin(), opts.routedHosts.end(), host) != opts.routedHosts.end())
        request.connectTo = opts.connectTo;
    }
    request.timeoutInterval = opts.timeoutSeconds;
    request.maxResponseBytes = opts.maxDownloadBytes;
    std::lock_guard lock(flight->mutex);
    if (flight->cancelled) return;
    platform::http::HttpSession::Callbacks callbacks;
    callbacks.completion = [weak, url, flight, file, opts](platform::http::HttpResponse response) {
      if (flight->cancelled) return;
      decodeQueue().async([weak, url, flight, file, opts, response = std::move(response)]() mutable {
        if (flight->cancelled) return;
        std::string why;
        if (response.error) {
          why = response.error->code == platform::http::kHttpErrorDataLengthExceedsMaximum
                    ? "the picture is larger than the limit"
                    : response.error->localizedDescription + " (" + std::to_string(response.error->code) + ")";
        } else if (response.status < 200 || response.status > 299) {
          why = "HTTP status " + std::to_string(response.status);
        } else if (response.body.empty()) {
          why = "the body is empty";
        }
        if (!why.empty()) {
          deliver(weak, url, flight, {}, ImageCacheType::None, why);
          return;
        }
        decodeFor(weak, url, flight, std::make_shared<const std::string>(std::move(response.body)), BytesSource::Network,
                  file, opts);
      });
    };
    flight->task = platform::http::HttpSession::shared().send(std::move(request), std::move(callbacks));
  }

  static void deliver(std::weak_ptr<Impl> weak, std::string url, std::shared_ptr<Flight> flight, DecodedPicture decoded,
                      ImageCacheType type, std::string why) {
    platform::MainQueue::shared().post([weak, url = std::move(url), flight = std::move(flight),
                                        decoded = std::move(decoded), type, why = std::move(why)] {
      if (auto self = weak.lock()) self->finish(url, flight, decoded, type, why);
    });
  }

  // The load of the URL ended: every request still waiting for it gets the outcome, in the order they came.
  void finish(const std::string& url, const std::shared_ptr<Flight>& flight, const DecodedPicture& decoded,
              ImageCacheType type, const std::string& why) {
    const ImagePtr& image = decoded.image;
    auto it = loads.find(url);
    if (it == loads.end() || it->second.flight != flight) return;  // cancelled meanwhile
    const std::vector<Token> tokens = std::move(it->second.tokens);
    loads.erase(it);
    if (!image) logFailure(url, why);
    else if (!isLocalKey(url)) remember(url, decoded);
    for (const Token token : tokens) {
      auto found = requests.find(token);
      if (found == requests.end()) continue;  // cancelled meanwhile
      Request request = std::move(found->second);
      requests.erase(found);
      if (request.viewKey) {
        if (auto v = byView.find(request.viewKey); v != byView.end() && v->second == token) byView.erase(v);
      }
      if (image && request.viewKey) {
        auto view = request.view.lock();
        if (!view) continue;
        static_cast<ImageView&>(*view).setImage(image);
      }
      if (request.completion) request.completion({image, type, request.url, why});
    }
  }

  void cancel(Token token) {
    auto it = requests.find(token);
    if (it == requests.end()) return;
    const std::string url = it->second.url;
    if (it->second.viewKey) {
      if (auto v = byView.find(it->second.viewKey); v != byView.end() && v->second == token) byView.erase(v);
    }
    requests.erase(it);
    auto load = loads.find(url);
    if (load == loads.end()) return;
    auto& tokens = load->second.tokens;
    tokens.erase(std::remove(tokens.begin(), tokens.end(), token), tokens.end());
    if (!tokens.empty()) return;
    // The last request let go. The download stops only if nobody asks for the URL again in this turn of
    // the main queue: a reload cancels and asks again at once, and must not start the download anew.
    std::weak_ptr<Impl> weak = weak_from_this();
    platform::MainQueue::shared().post([weak, url, flight = load->second.flight] {
      auto self = weak.lock();
      if (!self) return;
      auto again = self->loads.find(url);
      if (again == self->loads.end() || again->second.flight != flight || !again->second.tokens.empty()) return;
      flight->cancel();
      self->loads.erase(again);
    });
  }
};

ImageLoader& ImageLoader::shared() {
  KIVANO_ASSERT_MAIN_THREAD();
  auto& slot = sharedSlot();
  if (!slot) {
    const auto data = platform::Paths::dataDir();
    slot = std::make_shared<ImageLoader>(
        Options{.cacheDir = data / "ImageCache", .localFolders = {data, platform::Paths::resourcesDir()}});
  }
  return *slot;
}

void ImageLoader::setShared(std::shared_ptr<ImageLoader> loader) { sharedSlot() = std::move(loader); }

ImageLoader::ImageLoader(Options options) : impl_(std::make_shared<Impl>()) { impl_->options = std::move(options); }

ImageLoader::~ImageLoader() {
  for (auto& [url, load] : impl_->loads) load.flight->cancel();
}

void ImageLoader::setImage(ImageView& view, const std::string& url, ImagePtr placeholder, Completion completion,
                           Decode decode) {
  KIVANO_ASSERT_MAIN_THREAD();
  cancel(view);
  view.setImage(std::move(placeholder));
  if (!isWebAddress(url)) {
    impl_->refuse(url, url.empty() ? "no URL" : "not a web address", completion);
    return;
  }
  const bool whole = decode == Decode::Whole;
  const QSizeF fit = whole ? QSizeF() : Impl::pixelsFor(view);
  if (const auto* entry = impl_->memoryEntry(url, fit, whole)) {
    const ImagePtr image = entry->image;
    view.setImage(image);
    if (completion) completion({image, ImageCacheType::Memory, url, {}});
    // A smaller decode shown in a view that has no size yet: once its layout has run, a view that shows
    // the picture larger gets it decoded again at its size.
    if (entry->reduced && fit.isEmpty() && !whole) {
      std::weak_ptr<Impl> weak = impl_;
      std::weak_ptr<View> weakView = view.weak_from_this();
      platform::MainQueue::shared().post([weak, weakView, url, image] {
        auto self = weak.lock();
        auto shown = std::static_pointer_cast<ImageView>(weakView.lock());
        if (!self || !shown || shown->image() != image || self->byView.count(shown.get())) return;
        const QSizeF now = Impl::pixelsFor(*shown);
        if (now.isEmpty() || self->memoryLookup(url, now)) return;
        self->start(url, {}, shown.get());
      });
    }
    return;
  }
  impl_->start(url, std::move(completion), &view, whole);
}

void ImageLoader::setLocalImage(ImageView& view, const std::filesystem::path& file, ImagePtr placeholder,
                                Completion completion, Decode decode) {
  KIVANO_ASSERT_MAIN_THREAD();
  cancel(view);
  view.setImage(std::move(placeholder));
  if (file.empty()) {
    impl_->refuse({}, "no file", completion);
    return;
  }
  impl_->start(localKey(file), std::move(completion), &view, decode == Decode::Whole);
}

void ImageLoader::routeHosts(std::vector<std::string> hosts, std::string connectTo) {
  KIVANO_ASSERT_MAIN_THREAD();
  for (auto& host : hosts)
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  impl_->options.routedHosts = std::move(hosts);
  impl_->options.connectTo = std::move(connectTo);
}

void ImageLoader::cancel(const View& view) {
  KIVANO_ASSERT_MAIN_THREAD();
  if (auto it = impl_->byView.find(&view); it != impl_->byView.end()) impl_->cancel(it->second);
}

ImageLoader::Token ImageLoader::load(const std::string& url, Completion completion) {
  KIVANO_ASSERT_MAIN_THREAD();
  if (!isWebAddress(url)) {
    impl_->refuse(url, url.empty() ? "no URL" : "not a web address", completion);
    return 0;
  }
  if (auto image = impl_->memoryLookup(url, {})) {
    if (completion) completion({image, ImageCacheType::Memory, url, {}});
    return 0;
  }
  return impl_->start(url, std::move(completion), nullptr);
}

void ImageLoader::cancel(Token token) {
  KIVANO_ASSERT_MAIN_THREAD();
  impl_->cancel(token);
}

ImagePtr ImageLoader::memoryImage(const std::string& url) const {
  auto it = impl_->byUrl.find(url);
  return it == impl_->byUrl.end() ? nullptr : it->second->image;
}

ImagePtr ImageLoader::diskImage(const std::string& url, Size fitPixels) const {
  if (!isWebAddress(url)) return nullptr;
  std::error_code ec;
  const auto file = impl_->pathFor(url);
  if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
  // The whole picture is what the file decodes to: held in memory, it is not decoded again (an advert
  // page asks for its stand-by picture when it is built and again when its full advert arrives).
  const bool whole = !(fitPixels.width > 0 && fitPixels.height > 0) && platform::MainQueue::shared().isMainThread();
  if (whole)
    if (const auto* entry = impl_->memoryEntry(url, {}, true); entry && !entry->reduced) return entry->image;
  std::string bytes;
  if (impl_->options.onOpen) impl_->options.onOpen(file);
  if (!platform::Paths::readFile(file, bytes, impl_->options.maxDownloadBytes)) return nullptr;
  if (!whole) return decode(bytes, nullptr, fitPixels);
  auto decoded = decodeBytes(bytes, {}, nullptr);
  if (decoded.image && !decoded.reduced) impl_->remember(url, decoded);
  return decoded.image;
}

std::filesystem::path ImageLoader::diskPath(const std::string& url) const { return impl_->pathFor(url); }

void ImageLoader::clearMemory() {
  impl_->lru.clear();
  impl_->byUrl.clear();
  impl_->cost = 0;
}

void ImageLoader::setCacheLimits(std::size_t memoryBytes, std::size_t diskBytes) {
  KIVANO_ASSERT_MAIN_THREAD();
  impl_->options.memoryLimitBytes = memoryBytes;
  impl_->options.diskLimitBytes = diskBytes;
  impl_->trimMemory();
  // Only a folder counted in this run is trimmed now. The app sets its limits as it starts, and listing a
  // cache of thousands of files then made every start heavier; an uncounted folder is counted, and kept
  // within the new limit, at the first picture written to it.
  decodeQueue().async([dir = impl_->options.cacheDir, diskBytes] {
    const auto& totals = diskTotals();
    if (const auto known = totals.find(dir); known != totals.end() && known->second > diskBytes) trimDisk(dir, diskBytes);
  });
}

void ImageLoader::clearDisk() {
  KIVANO_ASSERT_MAIN_THREAD();
  decodeQueue().async([dir = impl_->options.cacheDir] { trimDisk(dir, 0); });
}

void ImageLoader::waitForDiskWork() {
  decodeQueue().sync([] {});
}

std::size_t ImageLoader::memoryCost() const { return impl_->cost; }
std::size_t ImageLoader::pendingCount() const { return impl_->requests.size(); }

ImagePtr ImageLoader::decode(const std::string& bytes, std::string* problem, Size fitPixels) {
  return decodeBytes(bytes, QSizeF(fitPixels.width, fitPixels.height), problem).image;
}

namespace {

DecodedPicture decodeBytes(const std::string& bytes, QSizeF fit, std::string* problem) {
  detail::BoundedPicture bounded;
  if (!detail::decodeBounded(bytes, fit, kMaxDecodedPixels, true, bounded, problem)) return {};
  DecodedPicture decoded;
  decoded.full = bounded.full;
  decoded.reduced = bounded.reduced;
  QImage image = std::move(bounded.image);
  // Opaque pictures stay in their decoded format; the painter takes both without a copy.
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  auto d = std::make_shared<detail::ImageData>();
  d->image = std::move(image);
  d->scale = 1;
  decoded.image = std::make_shared<Image>(std::move(d));
  return decoded;
}

}  // namespace

void ImageLoader::stopDecoding() { decodeQueue().stop(platform::SerialQueue::Queued::Drop); }

void ImageLoader::decodeAsync(std::string bytes, std::function<void(ImagePtr image, std::string problem)> done) {
  decodeQueue().async([bytes = std::move(bytes), done = std::move(done)]() mutable {
    std::string problem;
    auto image = decode(bytes, &problem);
    platform::MainQueue::shared().post(
        [done = std::move(done), image = std::move(image), problem = std::move(problem)] { done(image, problem); });
  });
}

}  // namespace ui
