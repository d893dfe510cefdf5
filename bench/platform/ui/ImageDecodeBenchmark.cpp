// Decoding a 1600x1200 JPEG through the image loader (on its decoding thread, the result handed back to the
// main queue) beside QImageReader alone on the calling thread, the two alternating in one loop; medians and
// their ratio are printed (target: within 1.2x). And a 7900x4000 JPEG decoded for a view of the advert
// page and within the cap, beside QImageReader reading it whole: time, the bytes kept and the process's
// peak memory.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/MainQueue.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageLoader.h"

namespace {

using Clock = std::chrono::steady_clock;

// A photo-like picture: gradients and fine detail, so the JPEG is of a realistic size (about 400 KB).
std::string makePhotoJpeg() {
  QImage image(1600, 1200, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 1600, 1200);
  g.setColorAt(0, QColor(40, 90, 160));
  g.setColorAt(0.5, QColor(200, 180, 120));
  g.setColorAt(1, QColor(30, 70, 30));
  p.fillRect(image.rect(), g);
  unsigned seed = 7;
  for (int i = 0; i < 4000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int x = static_cast<int>(seed % 1600), y = static_cast<int>((seed >> 11) % 1200);
    p.fillRect(x, y, 3 + static_cast<int>(seed % 17), 2 + static_cast<int>((seed >> 5) % 9),
               QColor::fromRgb(seed & 0xFFFFFF));
  }
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 85);
  return bytes.toStdString();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_JpegDecodeOffMainThreadSideBySide(benchmark::State& state) {
  const std::string jpeg = makePhotoJpeg();
  std::vector<double> loader, plain;
  for (auto _ : state) {
    const auto a = Clock::now();
    QByteArray data = QByteArray::fromRawData(jpeg.data(), static_cast<qsizetype>(jpeg.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    benchmark::DoNotOptimize(image.constBits());
    const auto b = Clock::now();
    bool done = false;
    ui::ImageLoader::decodeAsync(jpeg, [&done](ui::ImagePtr decoded, std::string) {
      benchmark::DoNotOptimize(decoded);
      done = true;
    });
    platform::MainQueue::shared().runUntil([&done] { return done; }, 10);
    const auto c = Clock::now();
    plain.push_back(std::chrono::duration<double>(b - a).count());
    loader.push_back(std::chrono::duration<double>(c - b).count());
    state.SetIterationTime(std::chrono::duration<double>(c - b).count());
  }
  const double l = median(loader), q = median(plain);
  state.counters["loader_ms"] = l * 1e3;
  state.counters["qimagereader_ms"] = q * 1e3;
  state.counters["ratio"] = q > 0 ? l / q : 0;
  std::printf("1600x1200 JPEG (%zu bytes) decode median: loader off the main thread %.2f ms, QImageReader %.2f ms, "
              "ratio %.2f (target <= 1.2)\n",
              jpeg.size(), l * 1e3, q * 1e3, q > 0 ? l / q : 0);
}
BENCHMARK(BM_JpegDecodeOffMainThreadSideBySide)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

// The peak resident memory of the process so far, in MB.
double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Measured in this order, the loader's two decodes first: the process's peak only grows, so each step's
// rise is what that step needed beyond all before it.
void BM_HugeJpegDecodedAtTheShownSizeSideBySide(benchmark::State& state) {
  std::string jpeg;
  {
    QImage image(7900, 4000, QImage::Format_Grayscale8);
    image.fill(40);
    QPainter p(&image);
    unsigned seed = 7;
    for (int i = 0; i < 20000; ++i) {
      seed = seed * 1103515245u + 12345u;
      p.fillRect(static_cast<int>(seed % 7900), static_cast<int>((seed >> 11) % 4000), 5 + static_cast<int>(seed % 40),
                 4 + static_cast<int>((seed >> 5) % 30), QColor::fromRgb(seed & 0xFFFFFF));
    }
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    jpeg = bytes.toStdString();
  }
  std::vector<double> page, capped, plain, plainShown;
  double pageRise = 0, cappedRise = 0, plainRise = 0;
  std::size_t pageBytes = 0, cappedBytes = 0, plainBytes = 0;
  for (auto _ : state) {
    // The peer of the view's decode: plain QImageReader asked for the shown size, which lets the JPEG
    // reader decode at a fraction of the full size as the loader does. First in every other round.
    auto decodeShownPlain = [&] {
      const auto a = Clock::now();
      QByteArray data = QByteArray::fromRawData(jpeg.data(), static_cast<qsizetype>(jpeg.size()));
      QBuffer buffer(&data);
      buffer.open(QIODevice::ReadOnly);
      QImageReader reader(&buffer);
      reader.setScaledSize(reader.size().scaled(QSize(320, 240), Qt::KeepAspectRatio));
      QImage image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
      benchmark::DoNotOptimize(image.constBits());
      plainShown.push_back(std::chrono::duration<double>(Clock::now() - a).count());
    };
    if (plainShown.size() % 2 == 0) decodeShownPlain();
    double before = peakMegabytes();
    auto a = Clock::now();
    auto shown = ui::ImageLoader::decode(jpeg, nullptr, {320, 240});
    page.push_back(std::chrono::duration<double>(Clock::now() - a).count());
    pageBytes = static_cast<std::size_t>(shown->pixelWidth()) * static_cast<std::size_t>(shown->pixelHeight()) * 4;
    pageRise = std::max(pageRise, peakMegabytes() - before);
    if (page.size() > plainShown.size()) decodeShownPlain();

    before = peakMegabytes();
    a = Clock::now();
    auto whole = ui::ImageLoader::decode(jpeg);
    capped.push_back(std::chrono::duration<double>(Clock::now() - a).count());
    cappedBytes = static_cast<std::size_t>(whole->pixelWidth()) * static_cast<std::size_t>(whole->pixelHeight()) * 4;
    cappedRise = std::max(cappedRise, peakMegabytes() - before);
    whole.reset();

    before = peakMegabytes();
    a = Clock::now();
    QByteArray data = QByteArray::fromRawData(jpeg.data(), static_cast<qsizetype>(jpeg.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(0);
    QImage image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    benchmark::DoNotOptimize(image.constBits());
    plain.push_back(std::chrono::duration<double>(Clock::now() - a).count());
    plainBytes = static_cast<std::size_t>(image.sizeInBytes());
    plainRise = std::max(plainRise, peakMegabytes() - before);
    state.SetIterationTime(page.back());
  }
  const double mb = 1024.0 * 1024.0;
  state.counters["page_ms"] = median(page) * 1e3;
  state.counters["capped_ms"] = median(capped) * 1e3;
  state.counters["qimagereader_ms"] = median(plain) * 1e3;
  state.counters["qimagereader_shown_ms"] = median(plainShown) * 1e3;
  state.counters["ratio_shown"] = median(plainShown) > 0 ? median(page) / median(plainShown) : 0;
  state.counters["page_kept_mb"] = static_cast<double>(pageBytes) / mb;
  state.counters["capped_kept_mb"] = static_cast<double>(cappedBytes) / mb;
  state.counters["qimagereader_kept_mb"] = static_cast<double>(plainBytes) / mb;
  std::printf("7900x4000 JPEG (%zu bytes): for a 320x240 view %.1f ms, %.2f MB kept, peak +%.1f MB; within the cap "
              "%.1f ms, %.1f MB kept, peak +%.1f MB; QImageReader whole %.1f ms, %.1f MB kept, peak +%.1f MB; "
              "kept ratio (cap / whole) %.3f; QImageReader at the shown size %.1f ms (the view's decode %.2fx)\n",
              jpeg.size(), median(page) * 1e3, static_cast<double>(pageBytes) / mb, pageRise, median(capped) * 1e3,
              static_cast<double>(cappedBytes) / mb, cappedRise, median(plain) * 1e3,
              static_cast<double>(plainBytes) / mb, plainRise,
              plainBytes ? static_cast<double>(cappedBytes) / static_cast<double>(plainBytes) : 0,
              median(plainShown) * 1e3, state.counters["ratio_shown"].value);
}
BENCHMARK(BM_HugeJpegDecodedAtTheShownSizeSideBySide)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
