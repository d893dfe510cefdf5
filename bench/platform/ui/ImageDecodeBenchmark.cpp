// Decoding a 1600x1200 JPEG through the image loader (on its decoding thread, the result handed back to the
// main queue) beside QImageReader alone on the calling thread, the two alternating in one loop; medians and
// their ratio are printed (target: within 1.2x).

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/MainQueue.h"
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

}  // namespace
