// The screens' budgets, each measured beside plain Qt doing the same in this binary:
// - flinging the real results list through 500 results with their thumbnails, a frame at a time (the
//   scroll step, the main thread's work that arrived since the last frame, layout, the frame painted into
//   an image and the repaint the step posted), interleaved frame by frame with a plain QListView whose
//   delegate draws the same pictures and texts from a picture cache of the app's size; each side pays its
//   own repaint, what the other left posted is delivered between the frames (BM_FlingResultsSideBySide;
//   budget: median frame at most 1.3x plain Qt, p99 under 8 ms);
// - a tap on a result to the advert page painted with its first gallery picture, beside a plain Qt page
//   built for the same advert's texts and picture (BM_TapToAdvertPage; main-thread CPU and wall, the
//   stand-in's round trips taken out of the app's wall; budget: at most 1.5x the plain page);
// - resident memory after paging 500 results, flinging through them and opening 50 adverts with their
//   galleries, against plain libcurl, the JSON library and plain Qt doing the same (the same requests,
//   a QListView with a picture cache of the app's cap flung through once, the same 50 adverts opened as
//   plain pages) (BM_MemoryApp, BM_MemoryPlainList; budget: at most 2x plain Qt). Run each memory
//   benchmark in a process of its own (--benchmark_filter=BM_MemoryApp/), alternating which goes first:
//   in one process the second reuses the first's freed heap. The heap is left as the C library has it,
//   as in the app.
// The screens run as in the screen tests: offscreen, the application in test mode (no animations), a fresh
// data folder, and the in-process stand-in serving 600 generated adverts with pictures over kept-alive
// connections. The main queue is pumped through Qt's loop, as in the app, so transfers and picture decoding
// run on their own threads. Pin it to two CPUs for the budget figures: taskset -c 2,3.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/resource.h>
#include <time.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QListView>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <list>
#include <memory>
#include <nlohmann/json.hpp>
#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/screens/Screens.h"
#include "app/screens/detail/AdvertDetailCollectionViewController.h"
#include "app/screens/detail/sections/DetailAttributeView.h"
#include "app/screens/detail/sections/DetailDescriptionView.h"
#include "app/screens/detail/sections/DetailSectionStyle.h"
#include "app/screens/search/AdvertSearchResultsViewController.h"
#include "app/services/AdtechBannerViewMaker.h"
#include "app/services/Services.h"
#include "app/services/TrackerManager.h"
#include "app/shell/ScreenEnvironment.h"
#include "app/shell/theme/KivanoTheme.h"
#include "app/toolbox/AdvertDetailHelper.h"
#include "app/toolbox/Helper.h"
#include "bench/kit/db/SideBySide.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "platform/http/HttpSession.h"
#include "platform/ui/Application.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"
#include "tests/support/TestSupport.h"
#include "tests/support/context/FreshContext.h"
#include "tests/support/fakes/RecordingPingSender.h"
#include "tests/support/fakes/RecordingTagManager.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/lists/VLAdvertDetailList.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kResults = 500;
constexpr int kAdvertsOpened = 50;
constexpr double kFlingStep = 48;  // points per frame: a fling of about 2900 points a second at 60 frames
// The picture size the results list asks for (medium, 320 x 240).
constexpr int kThumbnailSize = 3;
// The picture size an advert page's gallery asks for (large).
constexpr int kPagePictureSize = 2;
// The image caches' bounds the app sets at start-up (AppDelegate::configureCacheLimits).
constexpr std::size_t kAppImageMemoryCap = 4u * 1024u * 1024u;
constexpr std::size_t kAppImageDiskCap = 32u * 1024u * 1024u;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The process's minor page faults so far (pages touched for the first time: a fresh heap, a new image).
long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

long residentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4;
}

// Plain libcurl on one kept-alive handle: the bare round trip, and the picture bytes for the plain list.
class PlainHttp {
 public:
  PlainHttp() : curl_(curl_easy_init()) {}
  ~PlainHttp() { curl_easy_cleanup(curl_); }
  PlainHttp(const PlainHttp&) = delete;
  PlainHttp& operator=(const PlainHttp&) = delete;

  // A GET with these headers ("Name: value"); `encodings` offered as the app offers them, and decoded.
  std::optional<std::string> get(const std::string& url, const std::vector<std::string>& headers,
                                 const std::string& encodings) {
    curl_slist* list = nullptr;
    for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl_, CURLOPT_ACCEPT_ENCODING, encodings.empty() ? nullptr : encodings.c_str());
    auto body = get(url);
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl_, CURLOPT_ACCEPT_ENCODING, nullptr);
    curl_slist_free_all(list);
    return body;
  }

  std::optional<std::string> get(const std::string& url) {
    std::string body;
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* out) {
      static_cast<std::string*>(out)->append(data, size * n);
      return size * n;
    });
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body);
    long status = 0;
    if (curl_easy_perform(curl_) != CURLE_OK) return std::nullopt;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) return std::nullopt;
    return body;
  }

 private:
  CURL* curl_;
};

// One result as the plain list shows it; its picture's bytes lie in a file, as the app's disk cache
// keeps them.
struct PlainRow {
  QString title;
  QString price;
  QString pictureFile;  // empty: no picture
};

// The plain list's decoded pictures, within the app's memory cap for its image cache, the least recently
// shown dropped first. A picture is decoded from its file before the frame that shows it and outside the
// frame's time, as the app decodes its pictures off the main thread.
class PlainPictureCache {
 public:
  PlainPictureCache(const std::vector<PlainRow>* rows, std::size_t capBytes) : rows_(rows), cap_(capBytes) {}

  // The picture of the row, when it is held (it becomes the most recently shown).
  const QPixmap* find(int row) const {
    auto it = index_.find(row);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->second;
  }
  void ensure(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_->size() || find(row)) return;
    const auto& file = (*rows_)[static_cast<std::size_t>(row)].pictureFile;
    if (file.isEmpty()) return;
    QPixmap picture = QPixmap::fromImage(QImage(file));
    const std::size_t cost = static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(picture.height()) * 4;
    while (!order_.empty() && bytes_ + cost > cap_) {
      const auto& oldest = order_.back();
      bytes_ -= static_cast<std::size_t>(oldest.second.width()) * static_cast<std::size_t>(oldest.second.height()) * 4;
      index_.erase(oldest.first);
      order_.pop_back();
    }
    order_.emplace_front(row, std::move(picture));
    index_[row] = order_.begin();
    bytes_ += cost;
  }
  std::size_t bytes() const { return bytes_; }

 private:
  const std::vector<PlainRow>* rows_;
  std::size_t cap_;
  std::size_t bytes_ = 0;
  mutable std::list<std::pair<int, QPixmap>> order_;
  std::unordered_map<int, std::list<std::pair<int, QPixmap>>::iterator> index_;
};

// The screens against the stand-in, brought up once for all benchmarks, as the screen tests do.
class Session {
 public:
  // `results`: how many results of the home search the list is paged to; the stand-in generates enough
  // adverts for them (the home search finds about nine in ten).
  explicit Session(int results = kResults) : results_wanted_(results) {
    platform::MainQueue::shared().clear();
    standin::StandinOptions options;
    options.apiKey = "test-key";
    options.sharedSecret = "test-secret";
    options.advertCount = results <= kResults ? 600 : results * 112 / 100;
    options.threads = 8;
    standin_ = std::make_unique<standin::BackendStandin>(options);
    std::string error;
    if (!standin_->start(&error)) {
      std::fprintf(stderr, "the stand-in did not start: %s\n", error.c_str());
      std::exit(1);
    }
    platform::UserDefaults::standard().setString("preferredBaseUrl", standin_->baseUrl());
    context_.withClient(standin_->baseUrl(), "test-key", "test-secret").withLanguage(1);
    // As the app's data initialisation configures the client.
    context_.client()->setAdvertListPageSize(20);
    context_.client()->setAdvertDetailIdsToPrefetch(1000);
    ui::ImageLoader::shared().setCacheLimits(kAppImageMemoryCap, kAppImageDiskCap);

    tagManager_ = std::make_shared<app::RecordingTagManager>();
    app::Services::Options services;
    services.dataDir = data_.path();
    services.tagManager = tagManager_;
    services.pingSender = std::make_shared<app::RecordingPingSender>();
    services_ = std::make_shared<app::Services>(std::move(services));
    services_->tracker()->enableGoogleTagManager(true, std::nullopt, [] {});
    tagManager_->makeContainerAvailable();

    auto* application = ui::Application::shared();
    window_ = &application->window();
    driver_ = std::make_unique<ui::testing::Driver>(*window_);
    app::ScreenEnvironment::Parts parts;
    parts.theme = theme_;
    parts.tracker = services_->tracker();
    parts.window = window_;
    parts.noInternet = [] { return false; };
    parts.context = context_.get();
    parts.makeBannerView = app::adtechBannerViewMaker(services_, window_->bounds().width(), window_->bounds().height());
    parts.sharing = services_->sharing();
    env_ = app::makeScreenEnvironment(std::move(parts));
    pumpUntil([] { return false; }, 0.05);
  }

  ~Session() {
    window_->setRootViewController(nullptr);
    for (int round = 0; round < 10 && !idle(); ++round) pumpUntil([this] { return idle(); }, 5);
    env_.reset();
    services_.reset();
    platform::MainQueue::shared().clear();
    standin_->stop();
  }

  // Pumps as the app's Qt loop does (posted events, the main queue, layout) until `done` or the bound.
  // Between rounds the thread sleeps until its next event, as the app's loop does (a main-queue post, a
  // socket, a timer); the tick bounds the sleep for a condition that changes on another thread without
  // an event. (processEvents with a time limit never sleeps: the wait for the stand-in's reply was spent
  // polling, on the app's main-thread CPU and, on two CPUs, in the way of the transfer it waited for.)
  bool pumpUntil(const std::function<bool()>& done, double seconds) {
    auto& queue = platform::MainQueue::shared();
    const auto t0 = Clock::now();
    QTimer tick;
    tick.start(1);
    for (;;) {
      QApplication::sendPostedEvents();
      QApplication::processEvents(QEventLoop::AllEvents);
      queue.runPending();
      window_->layoutIfNeeded();
      if (done()) return true;
      if (secondsSince(t0) > seconds) return false;
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  }

  // No transfer in flight, no picture loading, nothing ready on the main queue.
  bool idle() {
    return platform::http::HttpSession::shared().activeCount() == 0 && ui::ImageLoader::shared().pendingCount() == 0 &&
           !platform::MainQueue::shared().hasReadyTasks();
  }
  void settle() {
    pumpUntil([this] { return idle(); }, 20);
    kit::DVJsonRequestOperation::responseQueue().sync([] {});
    driver_->runUntilIdle();
  }

  std::shared_ptr<velmo::VLAdvertDetailList> list() { return context_.client()->advertDetailList(); }

  // The results list of the home search (all adverts), paged until it holds 500 results; false with the
  // reason when the stand-in found fewer.
  bool openResults(std::string* why) {
    if (results_) return true;
    list()->save();
    results_ = std::make_shared<app::AdvertSearchResultsViewController>(env_);
    results_->listIsOpenedFromScreen = app::ListOpenedFromHomeKeyword;
    stack_ = std::make_shared<ui::NavigationController>(results_);
    window_->setRootViewController(stack_);
    window_->show();
    auto listDone = [this] { return !list()->getAdvertDetailsIdsOperation() && !list()->getAdvertDetailsOperation(); };
    settle();
    pumpUntil(listDone, 20);
    settle();
    total_ = list()->totalCount();
    auto& cv = results_->collectionView();
    while (itemCount() < results_wanted_ && results_->hasMorePages()) {
      const int before = itemCount();
      cv.layoutIfNeeded();
      const double end = cv.contentSize().height + cv.contentInset().bottom - cv.bounds().size.height;
      cv.setContentOffset({0, std::max(0.0, end)}, false);
      driver_->runUntilIdle();
      settle();
      pumpUntil(listDone, 20);
      settle();
      if (itemCount() == before) break;
    }
    cv.setContentOffset({0, 0}, false);
    settle();
    if (itemCount() < results_wanted_) {
      *why = "the search found " + std::to_string(total_) + " results, " + std::to_string(itemCount()) + " paged";
      return false;
    }
    return true;
  }

  int itemCount() {
    auto& cv = results_->collectionView();
    int n = 0;
    for (int s = 0; s < cv.numberOfSections(); ++s) n += cv.numberOfItems(s);
    return n;
  }

  // The texts and thumbnail bytes of the first 500 results, fetched with plain libcurl.
  struct PlainSource {
    std::string title, price, jpeg;
  };
  std::vector<PlainSource> plainSources() {
    std::vector<PlainSource> rows;
    PlainHttp http;
    for (int i = 0; i < kResults; ++i) {
      auto advert = list()->advertAtIndex(i);
      PlainSource row;
      if (advert) {
        row.title = advert->title().value_or("");
        if (advert->price() > 0.001) row.price = app::Helper::formattedPrice(advert->price());
        const auto pictures = app::AdvertDetailHelper::chooseSuitableImagesForAdvertDetail(advert, kThumbnailSize);
        if (!pictures.empty()) row.jpeg = http.get(pictures.front()).value_or("");
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  app::AdvertSearchResultsViewController& results() { return *results_; }
  ui::NavigationController& stack() { return *stack_; }
  ui::Window& window() { return *window_; }
  ui::testing::Driver& driver() { return *driver_; }
  const app::ScreenEnvironment& environment() const { return *env_; }
  standin::BackendStandin& standin() { return *standin_; }
  int total() const { return total_; }
  int resultsWanted() const { return results_wanted_; }

 private:
  int results_wanted_;
  testsupport::ScopedDataDir data_;
  testsupport::FreshContext context_;
  std::unique_ptr<standin::BackendStandin> standin_;
  std::shared_ptr<app::RecordingTagManager> tagManager_;
  std::shared_ptr<app::Services> services_;
  // The benchmark's theme, handed to its screens through the environment.
  std::shared_ptr<app::KivanoTheme> theme_ = std::make_shared<app::KivanoTheme>();
  app::ScreenEnvironmentPtr env_;
  ui::Window* window_ = nullptr;
  std::unique_ptr<ui::testing::Driver> driver_;
  std::shared_ptr<app::AdvertSearchResultsViewController> results_;
  std::shared_ptr<ui::NavigationController> stack_;
  int total_ = 0;
};

std::unique_ptr<Session> gSession;
// The session paged to `results` results; one of another size is brought down first.
Session& session(int results = kResults) {
  if (gSession && gSession->resultsWanted() != results) gSession.reset();
  if (!gSession) gSession = std::make_unique<Session>(results);
  return *gSession;
}

// ---- the plain list ----

class PlainModel : public QAbstractListModel {
 public:
  explicit PlainModel(const std::vector<PlainRow>* rows) : rows_(rows) {}
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : static_cast<int>(rows_->size()); }
  QVariant data(const QModelIndex&, int) const override { return {}; }

 private:
  const std::vector<PlainRow>* rows_;
};

// Draws a result as the app's cell lays it out: a card, the picture filling the left square (cropped to
// fill), two lines of title, the price below.
class PlainDelegate : public QStyledItemDelegate {
 public:
  PlainDelegate(const std::vector<PlainRow>* rows, const PlainPictureCache* pictures, int width, int rowHeight)
      : rows_(rows), pictures_(pictures), width_(width), rowHeight_(rowHeight) {}
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {width_, rowHeight_}; }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto& row = (*rows_)[static_cast<std::size_t>(index.row())];
    const QRect r = option.rect.adjusted(6, 3, -6, -3);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(QColor(220, 220, 220));
    painter->setBrush(Qt::white);
    painter->drawRoundedRect(r, 4, 4);
    const QRect thumb(r.left() + 1, r.top() + 1, 80, r.height() - 2);
    if (const QPixmap* picture = pictures_->find(index.row()); picture && !picture->isNull()) {
      const double sx = static_cast<double>(picture->width()) / thumb.width();
      const double sy = static_cast<double>(picture->height()) / thumb.height();
      const double s = std::min(sx, sy);
      const QRectF source((picture->width() - thumb.width() * s) / 2, (picture->height() - thumb.height() * s) / 2,
                          thumb.width() * s, thumb.height() * s);
      painter->drawPixmap(QRectF(thumb), *picture, source);
    }
    painter->setPen(QColor(40, 40, 40));
    QFont titleFont = option.font;
    painter->setFont(titleFont);
    painter->drawText(QRect(r.left() + 91, r.top() + 8, r.width() - 131, 34), Qt::TextWordWrap | Qt::AlignTop,
                      row.title);
    QFont priceFont = option.font;
    priceFont.setBold(true);
    painter->setFont(priceFont);
    painter->drawText(QRect(r.left() + 91, r.bottom() - 28, r.width() - 170, 20), Qt::AlignVCenter, row.price);
    painter->restore();
  }

 private:
  const std::vector<PlainRow>* rows_;
  const PlainPictureCache* pictures_;
  int width_;
  int rowHeight_;
};

// A QListView over the 500 rows, sized as the results list, its pictures' bytes in files and a picture
// cache of the app's size.
struct PlainList {
  testsupport::TempDir files;
  std::vector<PlainRow> rows;
  PlainModel model{&rows};
  PlainPictureCache pictures{&rows, kAppImageMemoryCap};
  std::unique_ptr<PlainDelegate> delegate;
  QListView view;
  int rowHeight;

  PlainList(const std::vector<Session::PlainSource>& sources, QSize size, int rowHeight) : rowHeight(rowHeight) {
    for (const auto& source : sources) {
      PlainRow row{QString::fromStdString(source.title), QString::fromStdString(source.price), {}};
      if (!source.jpeg.empty()) {
        const auto path = files / (std::to_string(rows.size()) + ".jpg");
        std::ofstream(path, std::ios::binary) << source.jpeg;
        row.pictureFile = QString::fromStdString(path.string());
      }
      rows.push_back(std::move(row));
    }
    delegate = std::make_unique<PlainDelegate>(&rows, &pictures, size.width() - 2 * view.frameWidth(), rowHeight);
    view.setModel(&model);
    view.setItemDelegate(delegate.get());
    view.setUniformItemSizes(true);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // As the results list: no scroll bars, rows as wide as the list.
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setFixedSize(size);
    view.show();
    QApplication::sendPostedEvents();
  }
  int maximum() { return view.verticalScrollBar()->maximum(); }
  // The pictures of the rows a frame at y shows, decoded (not part of the frame's time: see the cache).
  void preparePictures(int y) {
    for (int row = y / rowHeight; row <= (y + view.height()) / rowHeight; ++row) pictures.ensure(row);
  }
  // One frame: the scroll step, the frame painted into an image as the app's snapshot makes it (grab, then
  // the same conversion), and the repaint the step posted.
  void frame(int y) {
    view.verticalScrollBar()->setValue(y);
    QImage shot = view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    benchmark::DoNotOptimize(shot);
    QApplication::sendPostedEvents();
  }
};

// One frame of the results list: the main thread's work that arrived since the last frame (pictures
// decoded, completions), the scroll step, layout, the frame painted, and the repaint the step posted.
void resultsFrame(Session& s, double y) {
  auto& cv = s.results().collectionView();
  platform::MainQueue::shared().runPending();
  cv.setContentOffset({0, y}, false);
  s.window().layoutIfNeeded();
  auto shot = s.window().snapshot(cv);
  benchmark::DoNotOptimize(shot);
  QApplication::sendPostedEvents();
}

// What a side left posted is delivered before the other side's frame and outside its time: each side
// pays its own repaint, never the other's.
void betweenFrames() { QApplication::sendPostedEvents(); }

double resultsMaximum(Session& s) {
  auto& cv = s.results().collectionView();
  cv.layoutIfNeeded();
  return std::max(0.0, cv.contentSize().height + cv.contentInset().bottom - cv.bounds().size.height);
}

void printFling(const char* what, const std::vector<double>& ms) {
  if (ms.empty()) return;
  const auto slow = std::count_if(ms.begin(), ms.end(), [](double t) { return t > 16; });
  std::printf("%s: %zu frames, p50 %.2f ms, p99 %.2f ms, max %.2f ms, %ld over 16 ms\n", what, ms.size(),
              benchsupport::quantile(ms, 0.5), benchsupport::quantile(ms, 0.99), benchsupport::quantile(ms, 1.0),
              static_cast<long>(slow));
}

void BM_FlingResultsSideBySide(benchmark::State& state) {
  auto& s = session();
  std::string why;
  if (!s.openResults(&why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  auto& cv = s.results().collectionView();
  const double oursMax = resultsMaximum(s);
  const int rowHeight = static_cast<int>(cv.contentSize().height / kResults + 0.5);
  PlainList plain(s.plainSources(), QSize(static_cast<int>(cv.bounds().size.width), static_cast<int>(cv.bounds().size.height)),
                  rowHeight);
  const int plainMax = plain.maximum();
  const int frames = static_cast<int>(oursMax / kFlingStep) + 1;
  std::vector<double> oursUs, plainUs;
  bool oursFirst = true;
  auto time = [](auto&& work) {
    betweenFrames();
    const auto t0 = Clock::now();
    work();
    return secondsSince(t0) * 1e6;
  };
  int run = 0;
  for (auto _ : state) {
    // One run from the top to the end, the two lists a frame each in turn (each first in every other
    // frame), frame f at f/frames of their length. The first run finds the pictures on the network,
    // the second in the caches.
    for (int frame = 0; frame < frames; ++frame) {
      const double f = static_cast<double>(frame) / (frames - 1);
      const double oursY = f * oursMax;
      const int plainY = static_cast<int>(f * plainMax + 0.5);
      plain.preparePictures(plainY);
      if (oursFirst) {
        oursUs.push_back(time([&] { resultsFrame(s, oursY); }));
        plainUs.push_back(time([&] { plain.frame(plainY); }));
      } else {
        plainUs.push_back(time([&] { plain.frame(plainY); }));
        oursUs.push_back(time([&] { resultsFrame(s, oursY); }));
      }
      oursFirst = !oursFirst;
      if (run == 0 && frame == frames / 3) {
        // A frame of each for a person to look at.
        s.driver().snapshot(cv, "bench-screens-fling-results");
        plain.view.grab().save(QString::fromStdString(
            (ui::testing::Driver::snapshotDir() / "bench-screens-fling-plain.png").string()));
      }
    }
    ++run;
  }
  benchsupport::report(state, oursUs, plainUs);
  std::vector<double> oursMs, plainMs;
  for (double us : oursUs) oursMs.push_back(us / 1000);
  for (double us : plainUs) plainMs.push_back(us / 1000);
  state.counters["p50_ms"] = benchsupport::quantile(oursMs, 0.5);
  state.counters["p99_ms"] = benchsupport::quantile(oursMs, 0.99);
  state.counters["max_ms"] = benchsupport::quantile(oursMs, 1.0);
  state.counters["plain_p99_ms"] = benchsupport::quantile(plainMs, 0.99);
  state.counters["ratio_p99"] = state.counters["plain_p99_ms"] > 0 ? state.counters["p99_ms"] / state.counters["plain_p99_ms"] : 0;
  state.counters["frames_per_run"] = frames;
  std::printf("\nfling through %d results (%d found), %.0f points a frame, %d frames a run, %d runs:\n", kResults,
              s.total(), kFlingStep, frames, run);
  printFling("  results list", oursMs);
  printFling("  plain QListView", plainMs);
  cv.setContentOffset({0, 0}, false);
  s.settle();
}

BENCHMARK(BM_FlingResultsSideBySide)->Iterations(2)->Unit(benchmark::kMillisecond);

// Counts the paint events of each side of the tap, apart for the repaint on screen and for the grab (which
// paints the widgets again, into the picture); a paint of the other side's window inside a side's time is
// counted as a stray.
class TapPaints : public QObject {
 public:
  enum class Phase { none, repaint, grab };
  struct Tally {
    long repaint = 0, grab = 0, strays = 0;
  };
  Phase phase = Phase::none;
  bool plainsTurn = false;       // whose time it is
  QWidget* plainWindow = nullptr;  // the plain page's window; every other window is the app's
  Tally app, plain;

  bool eventFilter(QObject* object, QEvent* event) override {
    if (phase != Phase::none && event->type() == QEvent::Paint && object->isWidgetType()) {
      const bool plainsWidget = static_cast<QWidget*>(object)->window() == plainWindow;
      Tally& side = plainsTurn ? plain : app;
      if (plainsWidget != plainsTurn) ++side.strays;
      else ++(phase == Phase::repaint ? side.repaint : side.grab);
    }
    return false;
  }
  void begin(bool plainSide, Phase p) {
    plainsTurn = plainSide;
    phase = p;
  }
};
TapPaints gTapPaints;

// Taps the result at `index` and waits until its advert page is painted with its pictures; the time and the
// requests it took. The list is brought to the result and left to settle first, untimed.
struct TapFigures {
  double wallMs = 0, mainCpuMs = 0, processCpuMs = 0;
  long minorFaults = 0;
  double snapshotCpuMs = 0;  // of mainCpuMs: the window drawn into an image
  int apiRequests = 0, pictureRequests = 0;
  std::shared_ptr<velmo::VLAdvertDetail> advert;  // the advert the page showed
  std::optional<standin::RecordedRequest> advertRequest;  // the app's request for the full advert
};

std::optional<TapFigures> tapAndOpen(Session& s, int index, const char* snapshotName = nullptr) {
  auto& screen = s.results();
  auto& cv = screen.collectionView();
  const auto path = screen.calcIndexPathForIndex(index);
  cv.scrollToItem(path, ui::ScrollPositionCenteredVertically, false);
  s.settle();
  auto* cell = cv.cellForItem(path);
  if (!cell) return std::nullopt;
  s.standin().clearRequests();
  // Painted: the page shows its advert complete (the full advert arrived), its pictures loaded, nothing
  // left to do on the main thread; then the frame is drawn.
  const auto pageShown = [&s] {
    auto* page = dynamic_cast<app::AdvertDetailCollectionViewController*>(s.stack().topViewController());
    if (!page || !page->lastDisplayedAdvertDetail() || !page->lastDisplayedAdvertDetail()->isFullyPopulated()) return false;
    return s.idle();
  };
  const double cpu0 = threadCpuSeconds();
  const double process0 = processCpuSeconds();
  const long faults0 = minorFaults();
  const auto t0 = Clock::now();
  gTapPaints.begin(false, TapPaints::Phase::repaint);
  s.driver().tap(*cell);
  const bool shown = s.pumpUntil(pageShown, 20);
  gTapPaints.phase = TapPaints::Phase::none;
  if (!shown) return std::nullopt;
  const double cpuShot = threadCpuSeconds();
  gTapPaints.begin(false, TapPaints::Phase::grab);
  auto shot = s.window().snapshot();
  benchmark::DoNotOptimize(shot);
  gTapPaints.phase = TapPaints::Phase::none;
  const double wall = secondsSince(t0);
  const double cpu = threadCpuSeconds() - cpu0;
  const double processCpu = processCpuSeconds() - process0;
  const long faults = minorFaults() - faults0;
  if (snapshotName) s.driver().snapshot(snapshotName);
  TapFigures figures;
  figures.minorFaults = faults;
  figures.wallMs = wall * 1e3;
  figures.mainCpuMs = cpu * 1e3;
  figures.processCpuMs = processCpu * 1e3;
  figures.snapshotCpuMs = (cpu0 + cpu - cpuShot) * 1e3;
  for (const auto& request : s.standin().requests()) {
    if (request.method == "GET" && request.path.rfind("/v1/advertdetails/", 0) == 0) figures.advertRequest = request;
    if (request.path.rfind("/v1/", 0) == 0) ++figures.apiRequests;
    if (request.path.rfind("/img/", 0) == 0) ++figures.pictureRequests;
  }
  if (auto* page = dynamic_cast<app::AdvertDetailCollectionViewController*>(s.stack().topViewController()))
    figures.advert = page->lastDisplayedAdvertDetail();
  // Back as the user goes back; the pager leaves on a delayed close, so the clock moves on.
  if (auto* page = dynamic_cast<app::AdvertDetailCollectionViewController*>(s.stack().topViewController()))
    page->backButtonTapped();
  s.driver().advance(1);
  s.settle();
  if (s.stack().viewControllers().size() != 1) return std::nullopt;
  return figures;
}

// The plain peer of a tap: for the same advert, plain libcurl on a kept-alive handle sends the request the
// app sent (its headers, signed afresh as the app signs: HMAC-MD5 of the date, in base64), the JSON library
// parses the reply, the page's picture is fetched and decoded at the size it shows (QImageReader with
// setScaledSize), and a window of the phone's size with a scroll area holding the picture, title, price,
// attribute rows and description in labels is laid out, painted and grabbed once. With `host` (a window of
// that size, shown and exposed beforehand, as the app's window is when a page is pushed into it) the scroll
// area goes into it and is painted on screen inside the page's time, the update request the platform would
// send delivered at once; without, a window of its own is shown and grabbed (never exposed, it throws its
// repaint away). All of it is timed, as the app's tap is: wall, the main thread's CPU and the process's CPU
// (the in-process stand-in serving the two requests included, as it is in the app's).
struct PlainPageFigures {
  double wallMs = 0, mainCpuMs = 0, processCpuMs = 0;
  long minorFaults = 0;
  double grabCpuMs = 0;     // of mainCpuMs: the window drawn into an image
  double repaintCpuMs = 0;  // of mainCpuMs: the page painted on screen (with a host)
  int pictures = 0;
  bool ok = false;
};

constexpr int kPlainPictureHeight = 218;

// A grab made an image in the steps ui::Window::snapshot takes: an opaque window kept in RGB32 (its alphas
// checked, the pixels not copied), anything translucent converted to the premultiplied format.
QImage grabbedAsTheAppGrabs(QPixmap pixmap) {
  QImage image = pixmap.toImage();
  pixmap = QPixmap();
  if (image.format() == QImage::Format_ARGB32_Premultiplied) {
    bool opaque = true;
    for (int y = 0; y < image.height() && opaque; ++y) {
      const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
      std::uint32_t all = 0xff000000u;
      for (int x = 0; x < image.width(); ++x) all &= line[x];
      opaque = (all >> 24) == 0xff;
    }
    if (opaque) image.reinterpretAsFormat(QImage::Format_RGB32);
  }
  if (image.format() == QImage::Format_RGB32) return image;
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The request headers the app sent, less the ones libcurl writes itself; the date and token signed now.
std::vector<std::string> plainHeaders(const standin::RecordedRequest& request, std::string& encodings) {
  std::string udid;
  for (const auto& [name, value] : request.headers)
    if (QString::fromStdString(name).compare("X-Udid", Qt::CaseInsensitive) == 0) udid = value;
  char date[64];
  const std::time_t now = std::time(nullptr);
  std::tm gmt{};
  gmtime_r(&now, &gmt);
  std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &gmt);
  const std::string key = udid + "-test-key-test-secret";
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_md5(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(date),
       std::strlen(date), mac, &length);
  unsigned char token[4 * EVP_MAX_MD_SIZE];
  EVP_EncodeBlock(token, mac, static_cast<int>(length));
  std::vector<std::string> headers;
  for (const auto& [name, value] : request.headers) {
    const QString lower = QString::fromStdString(name).toLower();
    if (lower == "host" || lower == "content-length" || lower == "connection" || lower == "x-request-date" ||
        lower == "x-token")
      continue;
    if (lower == "accept-encoding") {
      encodings = value;
      continue;
    }
    headers.push_back(name + ": " + value);
  }
  headers.push_back(std::string("X-Request-Date: ") + date);
  headers.push_back(std::string("X-Token: ") + reinterpret_cast<const char*>(token));
  return headers;
}

QString jsonText(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// `pictureUrl`: the picture the app's page shows for this advert (the size it asks for, or the one it falls
// back to), chosen untimed as the app chooses it.
PlainPageFigures plainPage(PlainHttp& http, const std::string& origin, const standin::RecordedRequest& appRequest,
                           std::int32_t advertId, const std::string& pictureUrl, QSize size,
                           QWidget* host = nullptr, const char* snapshotName = nullptr) {
  PlainPageFigures figures;
  double grabCpu = 0, repaintCpu = 0;
  QImage shot;
  const double cpu0 = threadCpuSeconds();
  const double process0 = processCpuSeconds();
  const long faults0 = minorFaults();
  const auto t0 = Clock::now();
  {
    std::string encodings;
    const auto headers = plainHeaders(appRequest, encodings);
    std::string url = origin + "/v1/advertdetails/" + std::to_string(advertId);
    if (!appRequest.query.empty()) url += "?" + appRequest.query;
    const auto body = http.get(url, headers, encodings);
    if (!body) return figures;
    const auto advert = nlohmann::json::parse(*body, nullptr, false);
    if (!advert.is_object()) return figures;
    QImage shownPicture;
    if (!pictureUrl.empty()) {
      if (auto bytes = http.get(pictureUrl)) {
        QByteArray data = QByteArray::fromRawData(bytes->data(), static_cast<qsizetype>(bytes->size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setScaledSize(reader.size().scaled(QSize(size.width() - 20, kPlainPictureHeight), Qt::KeepAspectRatio));
        shownPicture = reader.read();
        figures.pictures = shownPicture.isNull() ? 0 : 1;
      }
    }
    std::unique_ptr<QWidget> ownWindow;
    QWidget* window = host;
    if (!window) {
      ownWindow = std::make_unique<QWidget>();
      window = ownWindow.get();
      window->setFixedSize(size);
      auto* layout = new QVBoxLayout(window);
      layout->setContentsMargins(0, 0, 0, 0);
    }
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    window->layout()->addWidget(area);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(10, 8, 10, 8);
    auto* picture = new QLabel;
    picture->setFixedSize(size.width() - 20, kPlainPictureHeight);
    picture->setAlignment(Qt::AlignCenter);
    if (!shownPicture.isNull()) picture->setPixmap(QPixmap::fromImage(shownPicture));
    column->addWidget(picture);
    auto label = [&](const QString& text, int pixels, bool bold) {
      auto* l = new QLabel(text);
      QFont font = l->font();
      font.setPixelSize(pixels);
      font.setBold(bold);
      l->setFont(font);
      l->setWordWrap(true);
      column->addWidget(l);
    };
    label(jsonText(advert, "Title"), 19, true);
    const double price = advert.value("Price", 0.0);
    label(price > 0.001 ? QLocale(QLocale::German, QLocale::Switzerland).toString(price, 'f', 2) + " CHF" : QString(), 17,
          true);
    auto* grid = new QGridLayout;
    int r = 0;
    if (const auto values = advert.find("Attributes"); values != advert.end() && values->is_array()) {
      for (const auto& value : *values) {
        if (!value.is_object()) continue;
        grid->addWidget(new QLabel(QString::number(value.value("AttributeId", 0))), r, 0);
        QString shown = jsonText(value, "InputText");
        if (shown.isEmpty() && value.contains("InputNumber") && value["InputNumber"].is_number())
          shown = QString::number(value["InputNumber"].get<double>());
        if (shown.isEmpty()) shown = QString::number(value.value("AttributeEntryId", 0));
        auto* v = new QLabel(shown);
        v->setWordWrap(true);
        grid->addWidget(v, r++, 1);
      }
    }
    column->addLayout(grid);
    label(jsonText(advert, "Description"), 14, false);
    area->setWidget(content);
    if (host) {
      area->show();
      QApplication::sendPostedEvents();
      // Painted on screen, as the app's page is by its loop: the update request delivered now rather than
      // when the platform's update timer fires (posted events alone paint nothing).
      const double repaint0 = threadCpuSeconds();
      gTapPaints.begin(true, TapPaints::Phase::repaint);
      QEvent update(QEvent::UpdateRequest);
      QApplication::sendEvent(host, &update);
      repaintCpu = threadCpuSeconds() - repaint0;
    } else {
      window->show();
      QApplication::sendPostedEvents();
      window->repaint();
    }
    const double grab0 = threadCpuSeconds();
    gTapPaints.begin(true, TapPaints::Phase::grab);
    shot = grabbedAsTheAppGrabs(window->grab());
    benchmark::DoNotOptimize(shot);
    gTapPaints.phase = TapPaints::Phase::none;
    grabCpu = threadCpuSeconds() - grab0;
    QApplication::sendPostedEvents();
    if (host) delete area;  // taken down inside the time, as a window of its own is
  }
  figures.grabCpuMs = grabCpu * 1e3;
  figures.repaintCpuMs = repaintCpu * 1e3;
  figures.wallMs = secondsSince(t0) * 1e3;
  figures.mainCpuMs = (threadCpuSeconds() - cpu0) * 1e3;
  figures.processCpuMs = (processCpuSeconds() - process0) * 1e3;
  figures.minorFaults = minorFaults() - faults0;
  figures.ok = true;
  if (host) {
    // The emptied window painted untimed, so that nothing of this side is left for the app's loop.
    QApplication::sendPostedEvents();
    QEvent update(QEvent::UpdateRequest);
    QApplication::sendEvent(host, &update);
  }
  if (snapshotName)
    shot.save(QString::fromStdString((ui::testing::Driver::snapshotDir() / (std::string(snapshotName) + ".png")).string()));
  return figures;
}

// A tap on a result of a list paged to `state.range(0)` results (500, 5000, 20000: the stored adverts, the
// list's layout and the pager grow with it, and from some thousands on the picture cache on disk is full) beside the plain peer for the same advert, the two taking turns going
// first. Both sides' figures include the network, the JSON, the picture's decode, the page painted on screen
// (each into its own exposed window) and the same grab; the paint events of each are counted.
void BM_TapToAdvertPage(benchmark::State& state) {
  const int results = static_cast<int>(state.range(0));
  auto& s = session(results);
  std::string why;
  if (!s.openResults(&why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  PlainHttp http;
  const auto size = s.window().bounds().size;
  const QSize windowSize(static_cast<int>(size.width), static_cast<int>(size.height));
  // The plain pages' window, shown and exposed before the first tap as the app's is (the platform's expose
  // event comes through the event loop; a window not exposed throws its repaints away).
  QWidget plainWindow;
  plainWindow.setFixedSize(windowSize);
  new QVBoxLayout(&plainWindow);
  plainWindow.layout()->setContentsMargins(0, 0, 0, 0);
  plainWindow.show();
  s.pumpUntil([&] { return plainWindow.windowHandle() && plainWindow.windowHandle()->isExposed(); }, 5);
  if (!plainWindow.windowHandle() || !plainWindow.windowHandle()->isExposed()) {
    state.SkipWithError("the plain page's window was not exposed");
    return;
  }
  gTapPaints.app = {};
  gTapPaints.plain = {};
  gTapPaints.phase = TapPaints::Phase::none;
  gTapPaints.plainWindow = &plainWindow;
  qApp->installEventFilter(&gTapPaints);
  struct Uninstall {
    ~Uninstall() {
      qApp->removeEventFilter(&gTapPaints);
      gTapPaints.plainWindow = nullptr;
    }
  } uninstall;
  std::vector<TapFigures> taps;
  std::vector<PlainPageFigures> plainPages;
  std::optional<standin::RecordedRequest> appRequest;
  int i = 0;
  for (auto _ : state) {
    const int index = (i * 37 + (results > kResults ? results / 2 : 0)) % results;
    const auto advert = s.list()->advertAtIndex(index);
    const bool plainFirst = i % 2 == 1 && appRequest && advert;
    std::string pictureUrl;
    if (advert) {
      const auto pictures = app::AdvertDetailHelper::chooseSuitableImagesForAdvertDetail(advert, kPagePictureSize);
      if (!pictures.empty()) pictureUrl = pictures.front();
    }
    state.PauseTiming();
    if (plainFirst) {
      betweenFrames();
      plainPages.push_back(plainPage(http, s.standin().origin(), *appRequest, advert->id(), pictureUrl, windowSize,
                                     &plainWindow, i == 1 ? "bench-screens-advert-page-plain" : nullptr));
    }
    state.ResumeTiming();
    const auto figures = tapAndOpen(s, index, i == 1 ? "bench-screens-advert-page" : nullptr);
    ++i;
    if (!figures) {
      state.SkipWithError("the advert page did not open");
      return;
    }
    taps.push_back(*figures);
    if (!appRequest && figures->advertRequest) appRequest = figures->advertRequest;
    state.SetIterationTime(figures->wallMs / 1e3);
    state.PauseTiming();
    if (!plainFirst && appRequest && figures->advert) {
      betweenFrames();
      plainPages.push_back(plainPage(http, s.standin().origin(), *appRequest, figures->advert->id(), pictureUrl,
                                     windowSize, &plainWindow));
    }
    state.ResumeTiming();
  }
  std::vector<double> wallMs, cpuMs, processMs, shotMs, api, pics, faults;
  for (const auto& t : taps) {
    faults.push_back(static_cast<double>(t.minorFaults));
    wallMs.push_back(t.wallMs);
    cpuMs.push_back(t.mainCpuMs);
    processMs.push_back(t.processCpuMs);
    shotMs.push_back(t.snapshotCpuMs);
    api.push_back(t.apiRequests);
    pics.push_back(t.pictureRequests);
  }
  std::vector<double> plainWall, plainCpu, plainProcess, plainGrab, plainRepaint, plainPictures, plainFaults;
  for (const auto& p : plainPages) {
    if (!p.ok) {
      state.SkipWithError("the plain page's requests failed");
      return;
    }
    plainWall.push_back(p.wallMs);
    plainCpu.push_back(p.mainCpuMs);
    plainProcess.push_back(p.processCpuMs);
    plainGrab.push_back(p.grabCpuMs);
    plainRepaint.push_back(p.repaintCpuMs);
    plainPictures.push_back(p.pictures);
    plainFaults.push_back(static_cast<double>(p.minorFaults));
  }
  auto& c = state.counters;
  c["results"] = results;
  c["wall_ms"] = benchsupport::median(wallMs);
  c["wall_p90_ms"] = benchsupport::quantile(wallMs, 0.9);
  c["main_cpu_ms"] = benchsupport::median(cpuMs);
  c["process_cpu_ms"] = benchsupport::median(processMs);
  c["snapshot_cpu_ms"] = benchsupport::median(shotMs);
  c["api_requests"] = benchsupport::median(api);
  c["picture_requests"] = benchsupport::median(pics);
  c["plain_wall_ms"] = benchsupport::median(plainWall);
  c["plain_cpu_ms"] = benchsupport::median(plainCpu);
  c["plain_process_cpu_ms"] = benchsupport::median(plainProcess);
  c["plain_grab_cpu_ms"] = benchsupport::median(plainGrab);
  c["plain_repaint_cpu_ms"] = benchsupport::median(plainRepaint);
  // Minor page faults a page, the process's (the stand-in serving it included): memory touched afresh.
  c["app_faults"] = benchsupport::median(faults);
  c["plain_faults"] = benchsupport::median(plainFaults);
  // Paint events a page: on screen and in the grab, and of the other side's window inside a side's time.
  const double tapsMade = std::max<double>(1, static_cast<double>(taps.size()));
  const double plainMade = std::max<double>(1, static_cast<double>(plainPages.size()));
  c["app_repaint_paints"] = gTapPaints.app.repaint / tapsMade;
  c["app_grab_paints"] = gTapPaints.app.grab / tapsMade;
  c["plain_repaint_paints"] = gTapPaints.plain.repaint / plainMade;
  c["plain_grab_paints"] = gTapPaints.plain.grab / plainMade;
  c["stray_paints"] = static_cast<double>(gTapPaints.app.strays + gTapPaints.plain.strays);
  c["plain_pictures"] = std::accumulate(plainPictures.begin(), plainPictures.end(), 0.0);
  c["app_pictures"] = std::accumulate(pics.begin(), pics.end(), 0.0);
  c["ratio_wall"] = c["plain_wall_ms"] > 0 ? c["wall_ms"] / c["plain_wall_ms"] : 0;
  c["ratio_cpu"] = c["plain_process_cpu_ms"] > 0 ? c["process_cpu_ms"] / c["plain_process_cpu_ms"] : 0;
  c["ratio_main_cpu"] = c["plain_cpu_ms"] > 0 ? c["main_cpu_ms"] / c["plain_cpu_ms"] : 0;
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  c["load"] = load[0];
  std::printf("\ntap to advert page painted, %d results paged, %zu taps (load %.1f): the app wall median %.1f ms (p90 "
              "%.1f), process CPU %.1f ms, main thread %.1f ms (its snapshot %.1f), %.0f API requests and %.0f "
              "pictures a tap; the plain peer (same request, JSON, picture decoded at its shown size, page, grab) wall "
              "%.1f ms, process CPU %.1f ms, main thread %.1f ms (its grab %.1f); ratios: wall %.2fx, process CPU "
              "%.2fx, main thread %.2fx; paint events a page: app %.1f on screen + %.1f in the grab, plain %.1f on "
              "screen (%.2f ms) + %.1f in the grab, strays %.0f; minor page faults a page: app %.0f, plain %.0f\n",
              results, taps.size(), load[0], c["wall_ms"].value, c["wall_p90_ms"].value, c["process_cpu_ms"].value,
              c["main_cpu_ms"].value, c["snapshot_cpu_ms"].value, c["api_requests"].value, c["picture_requests"].value,
              c["plain_wall_ms"].value, c["plain_process_cpu_ms"].value, c["plain_cpu_ms"].value,
              c["plain_grab_cpu_ms"].value, c["ratio_wall"].value, c["ratio_cpu"].value, c["ratio_main_cpu"].value,
              c["app_repaint_paints"].value, c["app_grab_paints"].value, c["plain_repaint_paints"].value,
              c["plain_repaint_cpu_ms"].value, c["plain_grab_paints"].value, c["stray_paints"].value,
              c["app_faults"].value, c["plain_faults"].value);
}
BENCHMARK(BM_TapToAdvertPage)->Arg(kResults)->Arg(5000)->Arg(20000)->UseManualTime()->Iterations(kAdvertsOpened)->Unit(benchmark::kMillisecond);

// ---- memory: the same work on both sides, each in a process of its own ----

// The stand-in runs in this process: it serves every picture once before the first reading, so that its
// own buffers are grown already and the growth below is the program's (a worker thread that first serves
// later still adds its own). Both memory benchmarks start from here.
void warmStandin(Session& s) {
  PlainHttp http;
  const std::string origin = s.standin().origin();
  for (int id : s.standin().store().advertIds())
    if (auto advert = s.standin().store().advert(id))
      for (const auto& [pictureId, order] : advert->pictures)
        for (int size : {1, 3}) http.get(origin + "/img/" + std::to_string(pictureId) + "_" + std::to_string(size) + ".jpg");
}

// The figures both memory benchmarks report, resident growth from before the work began.
void reportMemory(benchmark::State& state, const char* what, long before, long paged, long flung, long halfway,
                  long after, double picturesMb) {
  state.counters["rss_growth_mb"] = (after - before) / 1024.0;
  // The process's own figures: what it held before the work and at its end, and its peak so far.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["rss_before_mb"] = before / 1024.0;
  state.counters["rss_end_mb"] = after / 1024.0;
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["rss_paging_mb"] = (paged - before) / 1024.0;
  state.counters["rss_fling_mb"] = (flung - before) / 1024.0;
  state.counters["rss_25_adverts_mb"] = (halfway - before) / 1024.0;
  state.counters["pictures_held_mb"] = picturesMb;
  state.counters["image_cache_cap_mb"] = static_cast<double>(kAppImageMemoryCap) / (1024.0 * 1024.0);
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  state.counters["load"] = load[0];
  std::printf("\nmemory, %s: resident %+.1f MB after paging 500 results, %+.1f MB after the fling, %+.1f MB after 25 "
              "adverts opened, %+.1f MB after 50; pictures held %.1f MB (cap %.0f MB in memory)\n",
              what, (paged - before) / 1024.0, (flung - before) / 1024.0, (halfway - before) / 1024.0,
              (after - before) / 1024.0, picturesMb, kAppImageMemoryCap / (1024.0 * 1024.0));
}

// Resident memory after paging 500 results, one fling through them and opening 50 adverts with their
// galleries, from before the results list was made.
void BM_MemoryApp(benchmark::State& state) {
  auto& s = session();
  warmStandin(s);
  const long before = residentKb();
  std::string why;
  if (!s.openResults(&why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  const long paged = residentKb();
  long flung = paged, halfway = paged;
  int pagePictures = 0;
  for (auto _ : state) {
    const double max = resultsMaximum(s);
    for (double y = 0; y <= max + kFlingStep; y += kFlingStep) resultsFrame(s, std::min(y, max));
    s.settle();
    flung = residentKb();
    for (int i = 0; i < kAdvertsOpened; ++i) {
      const auto tap = tapAndOpen(s, (i * 37) % kResults);
      if (!tap) {
        state.SkipWithError("the advert page did not open");
        return;
      }
      pagePictures += tap->pictureRequests;
      if (i + 1 == kAdvertsOpened / 2) halfway = residentKb();
    }
  }
  const long after = residentKb();
  auto& cv = s.results().collectionView();
  // The plain list takes the results list's size and row height from these.
  state.counters["list_width"] = cv.bounds().size.width;
  state.counters["list_height"] = cv.bounds().size.height;
  state.counters["row_height"] = static_cast<int>(cv.contentSize().height / s.itemCount() + 0.5);
  state.counters["results_found"] = s.total();
  state.counters["page_pictures"] = pagePictures;
  reportMemory(state, "results list", before, paged, flung, halfway, after,
               static_cast<double>(ui::ImageLoader::shared().memoryCost()) / (1024.0 * 1024.0));
}
BENCHMARK(BM_MemoryApp)->Iterations(1)->Unit(benchmark::kMillisecond);

// A POST of plain libcurl on a kept-alive handle, the reply parsed by the JSON library.
class PlainPost {
 public:
  PlainPost() : curl_(curl_easy_init()) {}
  ~PlainPost() { curl_easy_cleanup(curl_); }
  PlainPost(const PlainPost&) = delete;
  PlainPost& operator=(const PlainPost&) = delete;

  nlohmann::json post(const std::string& url, const std::vector<std::string>& headers, const std::string& encodings,
                      const std::string& body) {
    curl_slist* list = nullptr;
    for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
    list = curl_slist_append(list, "Content-Type: application/json; charset=utf-8");
    std::string reply;
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl_, CURLOPT_ACCEPT_ENCODING, encodings.empty() ? nullptr : encodings.c_str());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* out) {
      static_cast<std::string*>(out)->append(data, size * n);
      return size * n;
    });
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply);
    long status = 0;
    const bool sent = curl_easy_perform(curl_) == CURLE_OK;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(list);
    if (!sent || status != 200) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(reply, nullptr, false);
  }

 private:
  CURL* curl_;
};

// The address of an advert's first picture in one size, from the advert's JSON; empty when it has none.
std::string pictureAddress(const nlohmann::json& advert, int size) {
  const auto pictures = advert.find("Pictures");
  if (pictures == advert.end() || !pictures->is_array() || pictures->empty() || !pictures->front().is_array()) return {};
  for (const auto& entry : pictures->front())
    if (entry.is_object() && entry.value("Size", 0) == size && entry.contains("FilePath") && entry["FilePath"].is_string())
      return entry["FilePath"].get<std::string>();
  return {};
}

// The same work with plain libraries, in its own process: the home search's ids and 25 pages of 20
// adverts through plain libcurl (signed as the app signs), read by the JSON library and kept; each
// result's thumbnail fetched into a file (as the app's disk cache keeps them); a plain QListView of the
// results list's size, with a picture cache of the app's cap, flung through once; then the same 50
// adverts opened as plain pages (the advert fetched and read, its page picture fetched and decoded at its
// shown size, labels in a scroll area painted and grabbed; see plainPage).
void BM_MemoryPlainList(benchmark::State& state) {
  auto& s = session();
  warmStandin(s);
  const long before = residentKb();
  long paged = before, flung = before, halfway = before, after = before;
  double picturesMb = 0;
  int pagePictures = 0;
  const std::string origin = s.standin().origin();
  standin::RecordedRequest signing;
  signing.method = "GET";
  for (const auto& header : s.standin().signedHeaders("6F9619FF-8B86-D011-B42D-00C04FC964FF", std::chrono::system_clock::now()))
    signing.headers.push_back(header);
  signing.headers.emplace_back("Accept-Encoding", "gzip, deflate");
  const auto size = s.window().bounds().size;
  const QSize windowSize(static_cast<int>(size.width), static_cast<int>(size.height));
  for (auto _ : state) {
    PlainHttp http;
    PlainPost api;
    std::vector<nlohmann::json> adverts;
    {
      std::string encodings;
      const auto headers = plainHeaders(signing, encodings);
      const auto ids = api.post(origin + "/v1/search", headers, encodings,
                                R"({"CategoryId":0,"ResultRows":"1000","ResultStart":0})");
      const auto list = ids.is_object() ? ids.find("ObjectIds") : ids.end();
      if (!ids.is_object() || list == ids.end() || !list->is_array() || list->size() < kResults) {
        state.SkipWithError("the plain search found too few results");
        return;
      }
      state.counters["results_found"] = ids.value("TotalCount", 0);
      for (int page = 0; page < kResults / 20; ++page) {
        nlohmann::json body = {{"List", nlohmann::json::array()}};
        for (int i = page * 20; i < page * 20 + 20; ++i) body["List"].push_back((*list)[static_cast<std::size_t>(i)]);
        auto reply = api.post(origin + "/v1/advertdetails", headers, encodings, body.dump());
        if (!reply.is_array()) {
          state.SkipWithError("a plain page failed");
          return;
        }
        for (auto& advert : reply) adverts.push_back(std::move(advert));
      }
    }
    std::vector<Session::PlainSource> sources;
    for (const auto& advert : adverts) {
      Session::PlainSource row;
      row.title = advert.value("Title", std::string());
      const double price = advert.value("Price", 0.0);
      if (price > 0.001) row.price = app::Helper::formattedPrice(price);
      if (const auto address = pictureAddress(advert, kThumbnailSize); !address.empty())
        row.jpeg = http.get(address).value_or("");
      sources.push_back(std::move(row));
    }
    {
      // The results list's size and row height on the phone (BM_MemoryApp prints them).
      PlainList plain(sources, QSize(320, 504), 93);
      sources.clear();
      sources.shrink_to_fit();
      // Exposed and painted on screen, as the app's window is by its loop (its backing store made): the
      // platform's expose event comes through the event loop.
      QApplication::processEvents();
      state.counters["list_exposed"] = plain.view.windowHandle() && plain.view.windowHandle()->isExposed() ? 1 : 0;
      paged = residentKb();
      for (int y = 0; y <= plain.maximum() + static_cast<int>(kFlingStep); y += static_cast<int>(kFlingStep)) {
        plain.preparePictures(std::min(y, plain.maximum()));
        plain.frame(std::min(y, plain.maximum()));
      }
      // What the fling left to do (its last repaint), as the app's list settles after its fling.
      QApplication::processEvents();
      flung = residentKb();
      for (int i = 0; i < kAdvertsOpened; ++i) {
        const auto& advert = adverts[static_cast<std::size_t>((i * 37) % kResults)];
        const auto page = plainPage(http, origin, signing, advert.value("Id", 0), pictureAddress(advert, 1), windowSize);
        if (!page.ok) {
          state.SkipWithError("a plain advert page failed");
          return;
        }
        pagePictures += page.pictures;
        if (i + 1 == kAdvertsOpened / 2) halfway = residentKb();
      }
      after = residentKb();
      picturesMb = static_cast<double>(plain.pictures.bytes()) / (1024.0 * 1024.0);
    }
  }
  state.counters["page_pictures"] = pagePictures;
  reportMemory(state, "plain QListView and pages", before, paged, flung, halfway, after, picturesMb);
}
BENCHMARK(BM_MemoryPlainList)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // No keyring: the screens and the programs they start see no session bus, as in the tests.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kivano-bench-has-no-session-bus", 1);
  platform::MainQueue::shared().bindToCurrentThread();
  // The request and reply dumps of the console log would be most of the work measured.
  platform::discardLog();
  ui::Application app(argc, argv, {ui::Device::phone(), true});
  if (!app.ok()) return 1;
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  gSession.reset();
  return 0;
}
