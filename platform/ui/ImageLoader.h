#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"

namespace ui {

class ImageView;
class View;

// Where a loaded picture came from.
enum class ImageCacheType { None, Memory, Disk };

// Pictures by URL: fetched through platform/http, decoded off the main thread at the size the views waiting
// for them show them (never more than kMaxDecodedPixels, the whole picture when a view has no size yet),
// kept in a memory cache (least recently used, bounded by pixel bytes; a view that shows a picture larger
// than the cached decode gets it decoded again) and a disk cache (the downloaded bytes, one file per URL,
// written only once they decoded; once past its limit, trimmed oldest first to three quarters of it). A
// load into an image view shows the placeholder at once and replaces the view's earlier load, so a reused
// cell never shows the picture of its previous row. A broken download (an error status, a truncated or
// undecodable body, one over the size limit, one past the idle time-out or the overall deadline) leaves
// the placeholder, writes one log line and stores nothing.
// A URL is a web address (http, https): addresses come from replies and services, and none of them makes
// the loader read anything on this device. The app's own picture files go through setLocalImage. Main
// thread only; completions run on the main thread.
class ImageLoader {
 public:
  struct Result {
    ImagePtr image;  // null on failure
    ImageCacheType cacheType = ImageCacheType::None;
    std::string url;
    std::string error;  // why it failed; empty on success
  };
  using Completion = std::function<void(const Result& result)>;
  using Token = std::uint64_t;  // 0: nothing in flight

  struct Options {
    std::filesystem::path cacheDir;  // created on first write
    std::size_t memoryLimitBytes = 64u * 1024u * 1024u;
    std::size_t diskLimitBytes = 256u * 1024u * 1024u;  // the oldest files go first beyond it
    std::size_t maxDownloadBytes = 12u * 1024u * 1024u;  // far above any advert picture
    double timeoutSeconds = 30;  // idle: no byte for this long
    // Overall: a load not done this long after it started fails, however steadily its bytes trickle in
    // (a view never waits for ever). On the main queue's clock; 0: none.
    double deadlineSeconds = 60;
    // Hosts (lower case, no port) whose pictures a local stand-in serves under their own URLs: their
    // requests connect to `connectTo` ("host:port") while the URL and Host header stay. Empty: every
    // host as named.
    std::vector<std::string> routedHosts{};
    std::string connectTo{};
    // The folders of the app's own picture files (setLocalImage); no file elsewhere is ever opened.
    std::vector<std::filesystem::path> localFolders{};
    // Told of each file the loader opens to read a picture (a cache file, a local picture), before it is
    // opened, on the thread that opens it: for tests that watch what is read.
    std::function<void(const std::filesystem::path& file)> onOpen{};
  };

  // The loader of the process, caching under "<data folder>/ImageCache", its local pictures in the data
  // folder and the shipped resources; setShared replaces it (tests).
  static ImageLoader& shared();
  static void setShared(std::shared_ptr<ImageLoader> loader);

  explicit ImageLoader(Options options);
  ~ImageLoader();  // what is in flight is cancelled without completions
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  // Sets Options::routedHosts and connectTo for the loads that start from now on.
  void routeHosts(std::vector<std::string> hosts, std::string connectTo);

  // How large a picture is decoded for a view: just large enough to cover the view, or whole (up to the
  // cap) for a view that zooms into it.
  enum class Decode { ForTheView, Whole };
  // Cancels the view's earlier load, shows the placeholder and loads the URL into the view. A picture in the
  // memory cache is set (and the completion called) before this returns. The view is held weakly. Anything
  // but a web address is no picture: the placeholder stays, the completion hears why and the address is
  // logged once.
  void setImage(ImageView& view, const std::string& url, ImagePtr placeholder, Completion completion = {},
                Decode decode = Decode::ForTheView);
  // The same for one of the app's own picture files (a photo the member picked), read where it lies each
  // time (a file may be replaced under its name; nothing is cached): only a regular file inside one of
  // Options::localFolders, not a link, FIFO or device, at most kMaxPictureFileBytes, decoded within the
  // bounds of a download. Anything else leaves the placeholder (logged).
  void setLocalImage(ImageView& view, const std::filesystem::path& file, ImagePtr placeholder,
                     Completion completion = {}, Decode decode = Decode::ForTheView);
  // Cancels the view's load; its completion is not called.
  void cancel(const View& view);

  // A load without a view (web addresses only, as setImage); 0 when answered before returning.
  Token load(const std::string& url, Completion completion);
  void cancel(Token token);

  // What the caches hold for the URL, without touching the network (the disk lookup reads and decodes here,
  // to cover `fitPixels` when given, else whole up to the cap); null for anything but a web address.
  ImagePtr memoryImage(const std::string& url) const;
  ImagePtr diskImage(const std::string& url, Size fitPixels = {}) const;
  std::filesystem::path diskPath(const std::string& url) const;
  void clearMemory();
  // New bounds: the memory cache drops its least recently used pictures at once; the disk cache, when over
  // its new limit, its oldest files: at once (on the decoding thread, after the writes already queued there)
  // when its folder was counted in this run, else at the first picture written to it, which counts it. The
  // folder is not listed for this call alone: the app sets its limits as it starts.
  void setCacheLimits(std::size_t memoryBytes, std::size_t diskBytes);
  // Empties the disk cache on the decoding thread; a picture being written there goes as well.
  void clearDisk();
  // Waits until the disk work queued so far (cache writes, trims, clears) is done.
  static void waitForDiskWork();
  // Ends the decoding thread for good at the program's end: a decode under way finishes, what is queued
  // (decodes, cache writes) is dropped, and loads and decodes asked for later never complete.
  static void stopDecoding();
  std::size_t memoryCost() const;
  // Loads in flight.
  std::size_t pendingCount() const;

  // Decodes picture bytes (JPEG, PNG, GIF, BMP, WebP); null with the reason for anything else, including a
  // JPEG without its end marker (a cut-off download that the decoder would otherwise fill with grey). The
  // picture comes upright, scaled down to just cover `fitPixels` when given, and within kMaxDecodedPixels.
  static ImagePtr decode(const std::string& bytes, std::string* problem = nullptr, Size fitPixels = {});
  // The same on the loaders' decoding thread; the result is handed to the main queue.
  static void decodeAsync(std::string bytes, std::function<void(ImagePtr image, std::string problem)> done);

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace ui
