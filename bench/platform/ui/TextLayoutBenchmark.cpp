// An advert page's layout of a long description beside plain QTextLayout doing the same in this binary
// (BM_DescriptionLayoutSideBySide/4000 and /16000 characters; 4,000 is the longest the insertion takes):
// - the page: the whole text's height at the section's width (which decides the more / less button), then
//   the collapsed section's 216 points painted: its lines, the last one cut with "…", each drawn, as
//   the description section does through the standard measurer, with nothing measured before (the
//   measurer's cache emptied before each round: the first opening of an advert);
// - plain Qt: one QTextLayout of the text broken into lines at that width for the height, then the lines
//   within 216 points drawn.
// Both paint into the same kind of image. "ratio" is the page over plain Qt.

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

constexpr double kWidth = 300;      // the phone's description width (320 less the insets)
constexpr double kCollapsed = 216;  // the collapsed section's height

// A description in German words of everyday lengths, with a line break now and then.
std::string description(std::size_t characters) {
  static const char* const words[] = {"Verkaufe", "meinen", "gut", "erhaltenen", "Kinderwagen", "mit", "Zubehör,",
                                      "Regenschutz", "und", "Tasche.", "Abholung", "in", "Zürich", "oder",
                                      "Versand", "gegen", "Aufpreis.", "Nichtraucherhaushalt,", "keine", "Haustiere."};
  std::string out;
  for (std::size_t i = 0; ui::utf16Length(out) < characters; ++i) {
    if (!out.empty()) out += i % 40 == 0 ? "\n" : " ";
    out += words[(i * 7) % 20];
  }
  return out.substr(0, ui::utf8OffsetOfUtf16(out, characters));
}

void BM_DescriptionLayoutSideBySide(benchmark::State& state) {
  const std::string text = description(static_cast<std::size_t>(state.range(0)));
  const QString qtext = QString::fromStdString(text);
  const ui::Font font = ui::Font::named("HelveticaNeue-Light", 14);
  const auto& measurer = ui::TextMeasurer::standard();
  QImage image(static_cast<int>(kWidth), static_cast<int>(kCollapsed), QImage::Format_ARGB32_Premultiplied);
  double pageHeight = 0, plainHeight = 0;
  auto page = [&] {
    ui::detail::clearStandardTextLayouts();
    pageHeight = measurer.boundingSize(text, font, kWidth).height;
    const double line = measurer.lineHeight(font);
    const auto lines = measurer.layout(text, font, kWidth, static_cast<int>(std::floor(kCollapsed / line)));
    image.fill(Qt::white);
    QPainter qp(&image);
    ui::detail::PainterImpl impl{&qp};
    ui::Painter painter(&impl);
    double y = 0;
    for (const auto& l : lines) {
      painter.drawTextLine(l.text, {0, y, kWidth, line}, font, ui::Color::black());
      y += line;
    }
  };
  auto plain = [&] {
    // Paragraphs as the page has them: QTextLayout takes a line break for a line separator.
    double y = 0;
    image.fill(Qt::white);
    QPainter qp(&image);
    qp.setPen(Qt::black);
    qsizetype from = 0;
    while (from <= qtext.size()) {
      qsizetype to = qtext.indexOf(u'\n', from);
      if (to < 0) to = qtext.size();
      QTextLayout layout(qtext.mid(from, to - from), ui::detail::qfont(font));
      QTextOption option;
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      layout.setTextOption(option);
      const double top = y;
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(kWidth);
        line.setPosition(QPointF(0, y));
        y += font.lineHeight();
      }
      layout.endLayout();
      if (top < kCollapsed) layout.draw(&qp, QPointF(0, 0), {}, QRectF(0, 0, kWidth, kCollapsed));
      from = to + 1;
    }
    plainHeight = std::ceil(y);
  };
  benchsupport::sideBySide(state, page, plain);
  state.counters["page_height"] = pageHeight;
  state.counters["plain_height"] = plainHeight;
}
BENCHMARK(BM_DescriptionLayoutSideBySide)->Arg(4000)->Arg(16000)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
