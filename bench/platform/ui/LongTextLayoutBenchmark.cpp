// A search job's criteria holding a long search text, laid out as the detail lays it out (a column of
// 124 points on the phone: the whole text's height, then the lines of one screen painted), beside plain
// QTextLayout doing the same in this binary: the text broken into lines at that width for the height, the
// lines within a screen drawn. Both paint into the same kind of image, nothing measured before (the
// measurer's caches emptied before each round: the first opening of the job). "ratio" is ours over
// plain Qt.
// - BM_UnbrokenTextSideBySide/N: N characters without a place to break, on both sides. Qt looks through
//   the rest of such a word again for each of its lines (time quadratic in N); the measurer hands it the
//   word in pieces.
// - BM_MegabyteSideBySide/0 and /1: a megabyte, ours without a break (/0) or in words (/1), beside plain
//   Qt with the megabyte in words: what an ordinary text of that length costs Qt.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QString>
#include <QTextLayout>
#include <cmath>
#include <string>

#include "bench/kit/db/SideBySide.h"
#include "platform/ui/Font.h"
#include "platform/ui/Painter.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/detail/FontEntry.h"
#include "platform/ui/detail/PainterImpl.h"

namespace {

constexpr double kColumn = 124;  // the criteria's value column on the phone
constexpr double kScreen = 568;

// Letters and numbers without a place to break, no two lines alike.
std::string unbroken(std::size_t length) {
  std::string out;
  for (std::size_t i = 0; out.size() < length; ++i) out += "x" + std::to_string(i);
  out.resize(length);
  return out;
}

std::string words(std::size_t length) {
  std::string out;
  for (std::size_t i = 0; out.size() < length; ++i) out += "Wort" + std::to_string(i % 1000) + " ";
  out.resize(length - 1);
  return out + "z";
}

const ui::Font& font() {
  static const ui::Font light = ui::Font::named("HelveticaNeue-Light", 14);
  return light;
}

// Ours: the height of the whole text at the column's width, then a screen's lines painted.
double measurerLayout(const std::string& text, QImage& image) {
  const auto& measurer = ui::TextMeasurer::standard();
  ui::detail::clearStandardTextLayouts();
  const double height = measurer.boundingSize(text, font(), kColumn).height;
  const double line = measurer.lineHeight(font());
  const auto lines = measurer.layout(text, font(), kColumn, static_cast<int>(std::ceil(kScreen / line)),
                                     ui::LineBreakMode::Clip);
  image.fill(Qt::white);
  QPainter qp(&image);
  ui::detail::PainterImpl impl{&qp};
  ui::Painter painter(&impl);
  double y = 0;
  for (const auto& l : lines) {
    painter.drawTextLine(l.text, {0, y, kColumn, line}, font(), ui::Color::black());
    y += line;
  }
  return height;
}

// Plain Qt: one QTextLayout of the text broken into lines at the column's width, a screen's lines drawn.
double plainLayout(const QString& text, QImage& image) {
  QTextLayout layout(text, ui::detail::qfont(font()));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  double y = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(kColumn);
    line.setPosition(QPointF(0, y));
    y += font().lineHeight();
  }
  layout.endLayout();
  image.fill(Qt::white);
  QPainter qp(&image);
  qp.setPen(Qt::black);
  layout.draw(&qp, QPointF(0, 0), {}, QRectF(0, 0, kColumn, kScreen));
  return std::ceil(y);
}

void sideBySide(benchmark::State& state, const std::string& ours, const std::string& plain) {
  const QString qplain = QString::fromStdString(plain);
  QImage image(static_cast<int>(kColumn), static_cast<int>(kScreen), QImage::Format_ARGB32_Premultiplied);
  double ourHeight = 0, plainHeight = 0;
  benchsupport::sideBySide(state, [&] { ourHeight = measurerLayout(ours, image); },
                           [&] { plainHeight = plainLayout(qplain, image); });
  state.counters["our_height"] = ourHeight;
  state.counters["plain_height"] = plainHeight;
}

void BM_UnbrokenTextSideBySide(benchmark::State& state) {
  const std::string text = unbroken(static_cast<std::size_t>(state.range(0)));
  sideBySide(state, text, text);
}
BENCHMARK(BM_UnbrokenTextSideBySide)->Arg(4096)->Arg(16384)->Arg(65536)->Iterations(6)->Unit(benchmark::kMillisecond);

void BM_MegabyteSideBySide(benchmark::State& state) {
  const std::string plain = words(1 << 20);
  sideBySide(state, state.range(0) == 0 ? unbroken(1 << 20) : plain, plain);
}
BENCHMARK(BM_MegabyteSideBySide)->Arg(0)->Arg(1)->Iterations(6)->Unit(benchmark::kMillisecond);

}  // namespace
