#include <gmock/gmock.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "UiTestSupport.h"
#include "tests/support/TestSupport.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Painter.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/detail/FontEntry.h"
#include "platform/ui/detail/PainterImpl.h"
#include "platform/ui/detail/TextShaping.h"

using testing::ElementsAre;
using uitest::UiTest;

namespace {

const ui::FixedAdvanceTextMeasurer kTen(10, 20);  // every cluster is 10 points wide, lines 20 high
const ui::Font kFont = ui::Font::system(14);

std::vector<std::string> texts(const std::vector<ui::TextLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.text);
  return out;
}

TEST(TextMeasurer, BreaksAtSpacesAndTruncatesTheLastAllowedLine) {
  struct Case {
    const char* name;
    const char* text;
    double width;
    int maxLines;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"fits on one line", "Hallo Welt", 100, 0, {"Hallo Welt"}},
      {"wraps at the space", "Hallo Welt", 60, 0, {"Hallo", "Welt"}},
      {"two lines, text left over", "eins zwei drei vier", 60, 2, {"eins", "zwei…"}},
      {"a long word breaks between characters", "Kleinanzeigen", 50, 0, {"Klein", "anzei", "gen"}},
      {"hard line breaks", "a\nb\n\nc", 100, 0, {"a", "b", "", "c"}},
      {"one line, tail truncated", "Velovermietung", 60, 1, {"Velov…"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(texts(kTen.layout(c.text, kFont, c.width, c.maxLines)), c.expected) << c.name;
}

TEST(TextMeasurer, NonAsciiClustersCountOnceAndTruncateWhole) {
  EXPECT_EQ(ui::clusterBoundaries("äé½").size(), 3u);
  EXPECT_EQ(ui::clusterBoundaries("e\xCC\x81").size(), 1u) << "e + combining acute is one cluster";
  EXPECT_EQ(ui::clusterBoundaries("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD").size(), 1u) << "thumbs up with a skin tone";
  EXPECT_EQ(ui::clusterBoundaries("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9").size(), 1u) << "a ZWJ sequence";
  EXPECT_EQ(kTen.widthOf("Zürich ½ 👍🏽", kFont), 100);
  EXPECT_EQ(kTen.truncate("Zürich👍🏽👍🏽", kFont, 50), "Züri…");
  EXPECT_EQ(kTen.truncate("👍🏽👍🏽👍🏽👍🏽", kFont, 30), "👍🏽👍🏽…") << "never half an emoji";
  EXPECT_EQ(kTen.truncate("abcdefgh", kFont, 50, ui::LineBreakMode::TruncateHead), "…efgh");
  EXPECT_EQ(kTen.truncate("abcdefgh", kFont, 50, ui::LineBreakMode::TruncateMiddle), "ab…gh");
  EXPECT_EQ(ui::utf16Length("ä👍"), 3u);
  EXPECT_EQ(ui::utf8OffsetOfUtf16("ä👍x", 3), 6u);
}

// Counts what a layout measures: the bytes of every run given to widthOf.
class CountingMeasurer final : public ui::FixedAdvanceTextMeasurer {
 public:
  CountingMeasurer() : FixedAdvanceTextMeasurer(10, 20) {}
  double widthOf(std::string_view text, const ui::Font& font) const override {
    measured += text.size();
    return FixedAdvanceTextMeasurer::widthOf(text, font);
  }
  mutable std::size_t measured = 0;
};

// Words of two to nine letters, like a description's, `bytes` long.
std::string prose(std::size_t bytes) {
  std::string out;
  for (std::size_t i = 0; out.size() < bytes; ++i) {
    if (!out.empty()) out += ' ';
    out.append(2 + (i * 7) % 8, static_cast<char>('a' + i % 26));
  }
  out.resize(bytes);
  return out;
}

TEST(TextMeasurer, BreakingAParagraphMeasuresItsTextAFewTimesNotOncePerLine) {
  const std::string text = prose(20000);
  CountingMeasurer m;
  const auto lines = m.layout(text, kFont, 300, 0, ui::LineBreakMode::WordWrap);
  EXPECT_GT(lines.size(), 600u);
  EXPECT_LE(m.measured, 3 * text.size()) << "measuring the rest of the paragraph for every line is quadratic";
  m.measured = 0;
  const auto three = m.layout(text, kFont, 300, 3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[1].text, lines[1].text);
  EXPECT_LE(m.measured, 4000u) << "three lines need the start of the text only";
}

// A button's title or a bar's label is measured at every layout and paint of its view: the width of a
// short text is kept by font, a changed text or another font is measured afresh.
TEST(TextMeasurer, TheStandardMeasurerKeepsTheWidthOfAShortTextByFont) {
  const auto& m = ui::TextMeasurer::standard();
  const ui::Font light = ui::Font::named("HelveticaNeue-Light", 14);
  const ui::Font medium = ui::Font::named("HelveticaNeue-Medium", 14);
  auto shaped = [] { return ui::detail::shapedTextUnits(); };
  const std::string title = "Verkäufer kontaktieren (kept width)";
  const double width = m.widthOf(title, light);
  EXPECT_GT(width, 0);
  std::size_t before = shaped();
  EXPECT_EQ(m.widthOf(title, light), width);
  EXPECT_EQ(shaped(), before) << "measured again";
  EXPECT_NE(m.widthOf(title, medium), width) << "another font is another width";
  EXPECT_GT(shaped(), before);
  before = shaped();
  EXPECT_GT(m.widthOf(title + "!", light), width);
  EXPECT_GT(shaped(), before) << "another text is measured";
}

TEST(TextMeasurer, TheStandardMeasurerShapesALongTextOnceForItsHeightLayoutAndPaint) {
  const auto& m = ui::TextMeasurer::standard();
  const ui::Font font = ui::Font::named("HelveticaNeue-Light", 14);
  const std::string description = prose(16000);
  auto shaped = [] { return ui::detail::shapedTextUnits(); };
  std::size_t before = shaped();
  const double height = m.boundingSize(description, font, 300).height;
  const auto all = m.layout(description, font, 300, 0, ui::LineBreakMode::WordWrap);
  EXPECT_NEAR(height, std::ceil(m.lineHeight(font) * static_cast<double>(all.size())), 1);
  EXPECT_LE(shaped() - before, 2 * description.size()) << "one pass over the text";
  // The collapsed section paints twelve of those lines, the last cut: the breaking is not done again.
  before = shaped();
  const auto twelve = m.layout(description, font, 300, 12);
  ASSERT_EQ(twelve.size(), 12u);
  EXPECT_EQ(twelve[10].text, all[10].text);
  EXPECT_EQ(twelve[11].text.substr(twelve[11].text.size() - 3), "\xE2\x80\xA6");
  EXPECT_LT(shaped() - before, 1000u) << "only the last line's truncation";
  before = shaped();
  EXPECT_EQ(m.layout(description, font, 300, 12).size(), 12u);
  EXPECT_EQ(shaped(), before) << "a second paint measures nothing";

  // A 1 MB title in two lines needs only its start.
  const std::string title = prose(1 << 20);
  before = shaped();
  const auto two = m.layout(title, ui::Font::named("HelveticaNeue-Medium", 19), 300, 2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_LT(shaped() - before, 40000u);
}

// A list paints the same titles at every frame of a scroll: a line is shaped at its first paint only, and
// its kept glyphs land on the same pixels as Qt's own drawing of the text, in each alignment. Only a
// centred or right-aligned line is measured as well (which shapes it once more); a left-aligned one is not.
TEST(Painter, ALinePaintedAgainIsNotShapedAgainAndLooksAsQtDrawsIt) {
  const ui::Font font = ui::Font::named("HelveticaNeue-Light", 17);
  const ui::Rect rect{10, 5.5, 300, 30};
  const std::pair<ui::TextAlignment, std::string> cases[] = {
      {ui::TextAlignment::Left, "Velo Zürich, 3 Gänge – wie neu"},
      {ui::TextAlignment::Center, "CHF 1'250.–"},
      {ui::TextAlignment::Right, "Genève · 12.12.2026"},
  };
  auto blank = [] {
    QImage image(320, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
  };
  for (const auto& [alignment, text] : cases) {
    auto ours = [&] {
      QImage image = blank();
      QPainter qp(&image);
      ui::detail::PainterImpl impl(&qp);
      ui::Painter painter(&impl);
      painter.drawTextLine(text, rect, font, ui::Color::black(), alignment);
      return image;
    };
    const std::size_t before = ui::detail::paintShapedUnits();
    const QImage first = ours();
    const std::size_t units = static_cast<std::size_t>(QString::fromStdString(text).size());
    EXPECT_EQ(ui::detail::paintShapedUnits() - before, alignment == ui::TextAlignment::Left ? units : 2 * units)
        << text;
    EXPECT_EQ(ui::detail::shapedLine(text, font)->width.has_value(), alignment != ui::TextAlignment::Left)
        << text << ": measured only where the alignment needs the width";
    const std::size_t shaped = ui::detail::paintShapedUnits();
    const QImage again = ours();
    EXPECT_EQ(ui::detail::paintShapedUnits(), shaped) << text << ": painted again without shaping";
    EXPECT_TRUE(again == first) << text;

    QImage qt = blank();
    {
      QPainter qp(&qt);
      const QString s = QString::fromStdString(text);
      const QFont& f = ui::detail::qfont(font);
      const double width = QFontMetricsF(f).horizontalAdvance(s);
      const double x = alignment == ui::TextAlignment::Center  ? rect.midX() - width / 2
                       : alignment == ui::TextAlignment::Right ? rect.maxX() - width
                                                               : rect.x();
      qp.setFont(f);
      qp.setPen(Qt::black);
      qp.drawText(QPointF(x, rect.y() + font.ascender()), s);
    }
    EXPECT_TRUE(first == qt) << text << ": the kept glyphs draw where Qt draws the text";
    EXPECT_FALSE(first == blank()) << text;
  }
}

TEST(TextMeasurer, StandardLinesFitTheirWidthAndALimitKeepsTheUnlimitedBreaks) {
  const auto& m = ui::TextMeasurer::standard();
  const ui::Font font = ui::Font::named("HelveticaNeue-Light", 14);
  // Long enough that the limited layouts are given the text in pieces.
  const std::string text = prose(30000);
  const auto all = m.layout(text, font, 250, 0, ui::LineBreakMode::WordWrap);
  std::string joined;
  for (const auto& line : all) {
    EXPECT_LE(line.width, 250.01) << line.text;
    EXPECT_NEAR(line.width, m.widthOf(line.text, font), 0.5) << line.text;
    joined += line.text;
  }
  std::string letters = text;
  std::erase(letters, ' ');
  std::erase(joined, ' ');
  EXPECT_EQ(joined, letters) << "every word on a line, none lost";
  for (std::size_t limit : {1u, 2u, 40u, 90u, 91u, 150u, 400u}) {
    SCOPED_TRACE(limit);
    const auto some = m.layout(text, font, 250, static_cast<int>(limit), ui::LineBreakMode::WordWrap);
    ASSERT_EQ(some.size(), limit);
    for (std::size_t i = 0; i + 1 < limit; ++i) EXPECT_EQ(some[i].text, all[i].text);
    EXPECT_EQ(some.back().text.rfind(all[limit - 1].text.substr(0, 2), 0), 0u) << "the last line, cut";
    EXPECT_LE(some.back().width, 250.01);
  }
  // Malformed UTF-8 (stray continuation bytes, a cut sequence): one replacement character a byte.
  const std::string malformed = std::string(10000, '\x80') + "\xE2\x82";
  EXPECT_EQ(m.layout(malformed, font, 100, 3).size(), 3u);
  EXPECT_GT(m.layout(malformed, font, 100, 0, ui::LineBreakMode::WordWrap).size(), 50u);
}

// Qt's own lines of one paragraph broken at the width, trailing blanks left out: what the standard
// measurer must give, however it hands the text to Qt.
std::vector<std::string> qtLines(const std::string& text, const ui::Font& font, double width) {
  const QString s = QString::fromStdString(text);
  QTextLayout layout(s, ui::detail::qfont(font));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  std::vector<std::string> out;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    QString part = s.mid(line.textStart(), line.textLength());
    while (!part.isEmpty() && (part.back() == u' ' || part.back() == u'\t')) part.chop(1);
    out.push_back(part.toStdString());
  }
  layout.endLayout();
  return out;
}

// A word longer than a line is broken by characters. Qt looks through the rest of such a word again for
// each of its lines, which for a megabyte without a break took minutes; the measurer hands Qt such a word
// apart from its paragraph, and gives the same lines as Qt's breaking of the whole paragraph, kept here
// short enough for Qt to break whole: the words before it keep their line, the word begins the next, its
// rest shares a line with the words after it, blanks that begin a paragraph stay with it.
TEST(TextMeasurer, LinesAroundAWordLongerThanALineAreQtsOwn) {
  const auto& m = ui::TextMeasurer::standard();
  const std::string longWord(1500, 'a');
  const std::string url = "https://www.example.invalid/" + std::string(700, 'k') + "/inserat?id=" + std::string(400, '7');
  std::string accents;
  for (int i = 0; i < 400; ++i) accents += i % 3 ? "\xC3\xA4" : "e\xCC\x81";  // ä, and e with a combining acute
  std::string hebrew;
  for (int i = 0; i < 600; ++i) hebrew += "\xD7\x90";  // alef
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"a long word alone", longWord},
      {"words, a long word, words", prose(700) + " " + longWord + " " + prose(700)},
      {"its rest shares a line with the words after it", std::string(1300, 'b') + " zu verkaufen, fast neu"},
      {"two long words in a row", std::string(800, 'c') + " " + std::string(900, 'd') + " Ende"},
      {"blanks before a long word", "   " + longWord + " Ende"},
      {"a long address", "Details unter " + url + " oder per Telefon"},
      {"clusters of two code points", "Vorher " + accents + " nachher"},
      {"right to left", "Text " + hebrew + " Text"},
      {"a long word no wider than the line", std::string(400, 'i') + " i"},
  };
  for (const double width : {124.0, 300.0, 2000.0}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
      for (const auto& face : {"HelveticaNeue-Light", "HelveticaNeue-Medium"}) {
        const ui::Font font = ui::Font::named(face, 14);
        const auto expected = qtLines(c.text, font, width);
        // A limited layout first (as a label of a few lines paints): those lines, the last one cut; then
        // all of them, the breaking going on from where the limited one stopped.
        ui::detail::clearStandardTextLayouts();
        const auto three = m.layout(c.text, font, width, 3, ui::LineBreakMode::WordWrap);
        for (std::size_t i = 0; i + 1 < three.size(); ++i) EXPECT_EQ(three[i].text, expected[i]);
        const auto all = m.layout(c.text, font, width, 0, ui::LineBreakMode::WordWrap);
        EXPECT_EQ(texts(all), expected) << face;
        for (const auto& line : all) EXPECT_LE(line.width, width + 0.01) << line.text;
      }
    }
  }
}

// Emoji sequences: a family and the rainbow flag (zero-width joiners), a flag (two regional indicators), a
// keycap, a thumb with a skin tone.
const std::string kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
const std::string kRainbowFlag = "\U0001F3F3\uFE0F\u200D\U0001F308";
const std::string kSwissFlag = "\U0001F1E8\U0001F1ED";
const std::string kKeycapOne = "1\uFE0F\u20E3";
const std::string kThumb = "\U0001F44D\U0001F3FD";

TEST(TextMeasurer, EmojiSequencesAreOneClusterThatIsNeverBrokenOrCut) {
  for (const auto& sequence : {kFamily, kRainbowFlag, kSwissFlag, kKeycapOne, kThumb})
    EXPECT_EQ(ui::clusterBoundaries(sequence).size(), 1u) << sequence;
  EXPECT_EQ(ui::clusterBoundaries(kSwissFlag + kSwissFlag).size(), 2u) << "regional indicators pair up";
  EXPECT_EQ(ui::clusterBoundaries("\u0915\u093F").size(), 1u) << "a Devanagari letter with its vowel sign";
  const std::string four = kRainbowFlag + kRainbowFlag + kRainbowFlag + kRainbowFlag;
  EXPECT_EQ(kTen.truncate(four, kFont, 30), kRainbowFlag + kRainbowFlag + "\xE2\x80\xA6");
  EXPECT_EQ(texts(kTen.layout(kFamily + kFamily + kFamily, kFont, 20, 0)),
            (std::vector<std::string>{kFamily + kFamily, kFamily}));
  // Laid out by the loaded faces at the width of two: whole sequences on each line.
  const auto& m = ui::TextMeasurer::standard();
  const ui::Font font = ui::Font::system(24);
  const double one = m.widthOf("\U0001F308", font);
  const std::string many = kFamily + kRainbowFlag + kKeycapOne + kSwissFlag + kFamily + kRainbowFlag;
  for (const auto& line : m.layout(many, font, 2 * one + 1, 0, ui::LineBreakMode::WordWrap)) {
    EXPECT_EQ(ui::clusterBoundaries(line.text).size(), 2u) << line.text;
    EXPECT_NEAR(line.width, 2 * one, 1) << line.text;
  }
}

TEST(TextMeasurer, QtMetricsMeasureTheLoadedRobotoFaces) {
  const auto& m = ui::TextMeasurer::standard();
  const ui::Font light = ui::Font::named("HelveticaNeue-Light", 14);
  const ui::Font medium = ui::Font::named("HelveticaNeue-Medium", 14);
  EXPECT_GT(m.widthOf("Kleinanzeigen", light), 60);
  EXPECT_LT(m.widthOf("Kleinanzeigen", light), 120);
  EXPECT_GT(m.widthOf("Kleinanzeigen", medium), m.widthOf("Kleinanzeigen", light)) << "the faces differ";
  EXPECT_GT(m.widthOf("äöü½👍", ui::Font::system(14)), 0);
}

// French texts set a narrow no-break space (U+202F) before "?", ":", ";" and "!": the loaded faces have its
// glyph and draw it as a blank no wider than a word space (Roboto gives it a word space's width), and a line
// never breaks there, so the mark stays on the line of its word.
TEST(TextMeasurer, ANarrowNoBreakSpaceIsDrawnNarrowAndHoldsItsMarkToTheWord) {
  const auto& m = ui::TextMeasurer::standard();
  const std::string narrow = "\u202F";
  for (const char* face : {"HelveticaNeue-Light", "HelveticaNeue", "HelveticaNeue-Medium"}) {
    SCOPED_TRACE(face);
    const ui::Font font = ui::Font::named(face, 14);
    EXPECT_TRUE(QFontMetricsF(ui::detail::qfont(font)).inFont(QChar(0x202F))) << "the face has the glyph";
    const double mark = m.widthOf("?", font);
    EXPECT_GT(m.widthOf(narrow + "?", font), mark);
    EXPECT_LE(m.widthOf(narrow + "?", font), m.widthOf(" ?", font));
    const std::string text = "Mot de passe oubli\u00E9" + narrow + "?";
    const double upToTheWord = m.widthOf("Mot de passe oubli\u00E9", font);
    EXPECT_THAT(texts(m.layout(text, font, upToTheWord + 1, 0, ui::LineBreakMode::WordWrap)),
                ElementsAre("Mot de passe", "oubli\u00E9" + narrow + "?"));
  }
}

// A text laid out as it is drawn, whoever wrote it: each way of writing a line break breaks the line (a
// blank where one line shows), a tab is a blank, and an embedding or override is closed where it opens,
// so it turns nothing around.
TEST(TextMeasurer, LineBreaksTabsAndDirectionalOverridesAreLaidOutAsTheyShow) {
  const std::string rlo = "\u202E", lro = "\u202D", rle = "\u202B", lre = "\u202A", pdf = "\u202C";
  struct Case {
    std::string text;
    std::vector<std::string> lines;  // wrapped at 200 points
    std::string oneLine;             // on a line of its own, unwrapped
  };
  const Case cases[] = {
      {"a\rb", {"a", "b"}, "a b"},
      {"a\r\nb", {"a", "b"}, "a b"},
      {"a\nb", {"a", "b"}, "a b"},
      {"a\u2028b\u2029c", {"a", "b", "c"}, "a b c"},
      {"a\r\rb", {"a", "", "b"}, "a  b"},
      {"a\tb", {"a b"}, "a b"},
      {"Yak " + rlo + "-.0051 FHC", {"Yak " + rlo + pdf + "-.0051 FHC"}, "Yak " + rlo + pdf + "-.0051 FHC"},
      {lro + "x" + rle + "y" + lre + "z", {lro + pdf + "x" + rle + pdf + "y" + lre + pdf + "z"},
       lro + pdf + "x" + rle + pdf + "y" + lre + pdf + "z"},
      {"plain text", {"plain text"}, "plain text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(texts(kTen.layout(c.text, kFont, 200, 0)), c.lines);
    EXPECT_EQ(texts(kTen.layout(c.text, kFont, 0, 1)), std::vector<std::string>{c.oneLine});
    EXPECT_EQ(kTen.truncate(c.text, kFont, 1000), c.oneLine);
  }
}

TEST(Font, SameRequestSameIdentityAndUnknownFamiliesAreLogged) {
  EXPECT_EQ(ui::Font::named("HelveticaNeue-Light", 14), ui::Font::named("HelveticaNeue-Light", 14));
  EXPECT_NE(ui::Font::named("HelveticaNeue-Light", 14), ui::Font::named("HelveticaNeue-Light", 13));
  EXPECT_EQ(ui::Font::named("HelveticaNeue-Medium", 12).weight(), ui::FontWeight::Medium);
  EXPECT_EQ(ui::Font::named("HelveticaNeue", 12).weight(), ui::FontWeight::Regular);
  platform::LogCapture capture;
  const ui::Font odd = ui::Font::named("ComicSans-Bold", 12);
  EXPECT_TRUE(capture.contains("ComicSans-Bold"));
  EXPECT_EQ(odd.weight(), ui::FontWeight::Bold);
  EXPECT_TRUE(ui::FontLibrary::isLoaded());
}

class Labels : public UiTest {};

TEST_F(Labels, TruncatesToTheLinesThatFit) {
  auto label = std::make_shared<ui::Label>(ui::Rect{0, 0, 60, 40});
  label->setMeasurer(&kTen);
  label->setNumberOfLines(0);
  label->setText("eins zwei drei vier");
  EXPECT_THAT(label->displayedLines(), ElementsAre("eins", "zwei…")) << "40 points hold two 20-point lines";
  label->setNumberOfLines(1);
  EXPECT_THAT(label->displayedLines(), ElementsAre("eins…"));
  EXPECT_EQ(label->sizeThatFits({0, 0}), (ui::Size{190, 20}));
  label->setNumberOfLines(0);
  EXPECT_EQ(label->sizeThatFits({60, 0}), (ui::Size{40, 80}));
}

// Letters and numbers without a place where a line may break, `bytes` long, no two lines alike:
// "x0x1x2x3…".
std::string unbrokenText(std::size_t bytes) {
  std::string out;
  for (std::size_t i = 0; out.size() < bytes; ++i) out += "x" + std::to_string(i);
  out.resize(bytes);
  return out;
}

// The text given to a label comes from anywhere, a back-end's reply among others; a label of one or two
// lines lays out, measures and paints a megabyte (without a break, in words, or not even UTF-8) at the
// cost of the lines it shows: the shaper and Qt's line breaking look at a few thousand characters of it.
TEST_F(Labels, AMegabyteInALabelOfAFewLinesCostsWhatItsLinesShow) {
  const ui::Font font = ui::Font::named("HelveticaNeue-Medium", 14);
  const double lineHeight = ui::TextMeasurer::standard().lineHeight(font);
  const std::string unbroken = unbrokenText(1 << 20);
  const std::string words = prose(1 << 20);
  const std::string malformed(1 << 20, '\x80');  // stray continuation bytes: a replacement character each
  const struct {
    const char* name;
    int lines;
    ui::LineBreakMode mode;
    std::string ellipsisAt;  // "start", "end" or "inside"
  } labels[] = {
      {"one line cut at the end", 1, ui::LineBreakMode::TruncateTail, "end"},
      {"one line cut at the start", 1, ui::LineBreakMode::TruncateHead, "start"},
      {"one line cut in the middle", 1, ui::LineBreakMode::TruncateMiddle, "inside"},
      {"two lines", 2, ui::LineBreakMode::TruncateTail, "end"},
  };
  const std::string ellipsis = "\xE2\x80\xA6";
  for (const auto* text : {&unbroken, &words, &malformed}) {
    for (const auto& l : labels) {
      SCOPED_TRACE(std::string(l.name) + (text == &unbroken ? ", no break" : text == &words ? ", words" : ", malformed"));
      ui::detail::clearStandardTextLayouts();
      const std::size_t shaped = ui::detail::shapedTextUnits(), scanned = ui::detail::lineBreakScanUnits(),
                        painted = ui::detail::paintShapedUnits();
      auto label = std::make_shared<ui::Label>(ui::Rect{0, 0, 280, std::ceil(l.lines * lineHeight)});
      label->setFont(font);
      label->setNumberOfLines(l.lines);
      label->setLineBreakMode(l.mode);
      label->setText(*text);
      EXPECT_EQ(label->sizeThatFits({280, 0}).height, std::ceil(l.lines * lineHeight));
      EXPECT_GT(label->sizeThatFits({0, 0}).width, 0.9 * ui::TextMeasurer::kWidestLine) << "wider than a window";
      const auto lines = label->displayedLines();
      QImage image(280, static_cast<int>(std::ceil(l.lines * lineHeight)), QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::white);
      {
        QPainter qp(&image);
        ui::detail::PainterImpl impl(&qp);
        ui::Painter painter(&impl);
        label->drawRect(painter, label->bounds());
      }
      const std::size_t work = (ui::detail::shapedTextUnits() - shaped) + (ui::detail::lineBreakScanUnits() - scanned) +
                               (ui::detail::paintShapedUnits() - painted);
      EXPECT_LT(work, 64u * 1024) << "UTF-16 units shaped and looked through, for " << text->size();
      ASSERT_EQ(lines.size(), static_cast<std::size_t>(l.lines));
      for (const auto& line : lines)
        EXPECT_LE(ui::TextMeasurer::standard().widthOf(line, font), 280.01) << line.substr(0, 80);
      const std::string& cut = lines.back();
      const std::size_t at = cut.find(ellipsis);
      ASSERT_NE(at, std::string::npos) << cut.substr(0, 80);
      EXPECT_EQ(at == 0 ? "start" : at + 3 == cut.size() ? "end" : "inside", l.ellipsisAt);
      // What shows of the text is its own start and end, whole characters.
      const std::string trimmed = text->substr(0, text->find_last_not_of(' ') + 1);
      if (l.lines == 1) {
        EXPECT_EQ(trimmed.rfind(cut.substr(0, at), 0), 0u) << cut.substr(0, 80);
        EXPECT_TRUE(trimmed.ends_with(cut.substr(at + 3))) << cut.substr(0, 80);
      } else {
        EXPECT_EQ(text->rfind(lines.front(), 0), 0u) << lines.front();
      }
    }
  }
}

// A label of unlimited lines (an advert's description) shows all of its text, also a word without a break
// that takes thousands of lines: broken by characters, every line as full as it can be, at a cost linear
// in the text (the same as for the text in words).
TEST_F(Labels, ALabelOfUnlimitedLinesShowsAllOfALongWordAtACostLinearInIt) {
  const ui::Font font = ui::Font::named("HelveticaNeue-Light", 14);
  const auto& m = ui::TextMeasurer::standard();
  const double width = 124;  // a search job's criteria column on the phone
  const std::string unbroken = unbrokenText(128 * 1024);
  const std::string words = prose(128 * 1024);
  for (const auto* text : {&unbroken, &words}) {
    SCOPED_TRACE(text == &unbroken ? "no break" : "words");
    ui::detail::clearStandardTextLayouts();
    const std::size_t shaped = ui::detail::shapedTextUnits(), scanned = ui::detail::lineBreakScanUnits();
    auto label = std::make_shared<ui::Label>(ui::Rect{10, 0, width, 0});
    label->setFont(font);
    label->setNumberOfLines(0);
    label->setText(*text);
    const ui::Size size = label->sizeThatFits({width, 0});
    label->setFrame({10, 0, width, size.height});
    const auto lines = label->displayedLines();
    EXPECT_LE(ui::detail::shapedTextUnits() - shaped, 3 * text->size());
    EXPECT_LE(ui::detail::lineBreakScanUnits() - scanned, 3 * text->size())
        << "Qt looked through the rest of the word again for every line";
    ASSERT_GT(lines.size(), 1000u);
    EXPECT_EQ(size.height, std::ceil(m.lineHeight(font) * static_cast<double>(lines.size())));
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto& line = lines[i];
      EXPECT_LE(m.widthOf(line, font), width + 0.01) << i;
      if (text == &unbroken && i + 1 < lines.size()) {
        EXPECT_GT(m.widthOf(line + lines[i + 1].substr(0, 1), font), width) << "line " << i << " could hold more";
      }
      joined += line;
    }
    std::string letters = *text;
    std::erase(letters, ' ');
    std::erase(joined, ' ');
    EXPECT_EQ(joined, letters) << "the whole text shows";
  }
}

// A label as tall as thousands of lines (an advert's whole description, a search job's criteria) in a
// window: a paint shapes the lines that show in it, not all of them, and what shows is drawn as before.
TEST_F(Labels, ATallLabelShapesOnlyTheLinesThatShowInTheWindow) {
  auto screen = recorder("Screen");
  window().setRootViewController(screen);
  std::string text;
  for (int i = 0; text.size() < 64 * 1024; ++i) text += "Zeile" + std::to_string(i) + " ";
  auto label = std::make_shared<ui::Label>(ui::Rect{10, 40, 150, 0});
  label->setFont(ui::Font::named("HelveticaNeue-Light", 14));
  label->setNumberOfLines(0);
  label->setText(text);
  label->setFrame({10, 40, 150, label->sizeThatFits({150, 0}).height});
  ASSERT_GT(label->frame().height(), 50 * window().rootView().bounds().height());
  screen->view()->addSubview(label);
  const std::size_t before = ui::detail::paintShapedUnits();
  auto shown = window().snapshot();
  EXPECT_LT(ui::detail::paintShapedUnits() - before, 2048u) << "only the lines in the window are shaped";
  // The same pixels as a label of the lines down to the window's bottom.
  const double lineHeight = label->font().lineHeight();
  label->setFrame({10, 40, 150, std::ceil((window().rootView().bounds().height() - 40) / lineHeight) * lineHeight});
  label->setLineBreakMode(ui::LineBreakMode::Clip);
  EXPECT_TRUE(window().snapshot()->pngData() == shown->pngData());
  driver->snapshot("label_tall");
}

// The frames of the screens were drawn for the platform's system font, whose line height is 1.193 em. Each
// row: a label of the theme's fonts whose frame is drawn for some lines of text, on both devices; it must
// show exactly those lines of a long text, and a text of those lines must measure the frame's height.
class LineHeights : public UiTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LineHeights, FramesDrawnForTwoOrThreeLinesHoldThem) {
  useDevice(*ui::Device::named(GetParam()));
  const struct {
    const char* label;
    const char* font;
    double size;
    double height;  // of the frame
    size_t lines;
  } cases[] = {
      {"two light 14-point lines in a 36-point label", "HelveticaNeue-Light", 14, 36, 2},
      {"two bold 14-point lines in a 36-point label (a note's title)", "HelveticaNeue-Medium", 14, 36, 2},
      {"a result title: two regular 12-point lines in 30 points", "HelveticaNeue", 12, 30, 2},
      {"a highlighted result title: two bold 12-point lines in 30 points", "HelveticaNeue-Medium", 12, 30, 2},
      {"three light 14-point lines in 51 points (a description)", "HelveticaNeue-Light", 14, 51, 3},
      {"three regular 12-point lines in 43 points", "HelveticaNeue", 12, 43, 3},
      {"two bold 17-point lines in 41 points (a detail section title)", "HelveticaNeue-Medium", 17, 41, 2},
      {"two bold 19-point lines in 46 points (the advert title)", "HelveticaNeue-Medium", 19, 46, 2},
      {"a section header: one bold 14-point line in 30 points", "HelveticaNeue-Medium", 14, 30, 1},
  };
  const std::string words = "Schöne helle Wohnung mit Balkon und Seesicht in ruhiger Lage nahe Zürich, frei ab sofort";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ui::Font font = ui::Font::named(c.font, c.size);
    auto label = std::make_shared<ui::Label>(ui::Rect{10, 10, 140, c.height});
    label->setFont(font);
    label->setNumberOfLines(0);
    label->setText(words);
    EXPECT_EQ(label->displayedLines().size(), c.lines);
    // Those lines measure no more than the frame, one more line does not fit it.
    auto linesOf = [](size_t n) {
      std::string text = "Zürich";
      for (size_t i = 1; i < n; ++i) text += "\nZürich";
      return text;
    };
    label->setText(linesOf(c.lines));
    EXPECT_LE(label->sizeThatFits({140, 0}).height, c.height);
    EXPECT_EQ(label->displayedLines().size(), c.lines);
    EXPECT_GT(ui::TextMeasurer::standard().boundingSize(linesOf(c.lines + 1), font, 140).height, c.height);
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, LineHeights, ::testing::Values("phone", "pad"));

TEST(Font, LineHeightIsRobotosMetricsScaledToThePlatformsProportionAtEverySize) {
  for (double size : {10.0, 12.0, 13.0, 14.0, 16.0, 17.0, 18.0, 19.0, 24.0}) {
    for (const char* name : {"HelveticaNeue-Light", "HelveticaNeue", "HelveticaNeue-Medium"}) {
      const ui::Font font = ui::Font::named(name, size);
      EXPECT_NEAR(font.lineHeight(), 1.193 * size, 0.01) << name << " " << size;
      EXPECT_DOUBLE_EQ(font.ascender() + font.descender(), font.lineHeight());
      // The baseline keeps Roboto's own place in the line: about four fifths down.
      EXPECT_NEAR(font.ascender() / font.lineHeight(), 0.79, 0.02) << name << " " << size;
    }
  }
}

TEST_F(Labels, ColourEmojiDrawAfterRobotoInsteadOfTheMissingGlyphBox) {
  ASSERT_TRUE(ui::FontLibrary::hasEmoji()) << "fonts-noto-color-emoji is installed by scripts/setup";
  auto screen = recorder("Screen");
  window().setRootViewController(screen);
  auto label = std::make_shared<ui::Label>(ui::Rect{10, 100, 200, 40});
  label->setFont(ui::Font::system(24));
  label->setTextColor(ui::Color::black());
  screen->view()->addSubview(label);
  // Black text on white: any strongly coloured pixel comes from the colour emoji.
  auto colouredPixels = [&](const std::string& text) {
    label->setText(text);
    auto image = window().snapshot(*label);
    int n = 0;
    for (int y = 0; y < image->pixelHeight(); ++y)
      for (int x = 0; x < image->pixelWidth(); ++x) {
        const ui::Color c = image->pixelAt(x, y);
        n += std::max({c.red, c.green, c.blue}) - std::min({c.red, c.green, c.blue}) > 0.25;
      }
    return n;
  };
  EXPECT_EQ(colouredPixels("Zürich"), 0);
  EXPECT_GT(colouredPixels("Zürich 👍🏽"), 60) << "the thumb is drawn in its skin tone";
  driver->snapshot(*label, "label_emoji");
  // Measured by the same font: the emoji takes room on the line.
  EXPECT_GT(ui::TextMeasurer::standard().widthOf("Zürich 👍🏽", label->font()),
            ui::TextMeasurer::standard().widthOf("Zürich ", label->font()) + 15);
}

TEST_F(Labels, EmojiSequencesAreMeasuredAndDrawnAsOneEmoji) {
  ASSERT_TRUE(ui::FontLibrary::hasEmoji());
  const auto& m = ui::TextMeasurer::standard();
  const ui::Font font = ui::Font::system(24);
  const double one = m.widthOf("\U0001F308", font);
  for (const auto& sequence : {kFamily, kRainbowFlag, kKeycapOne, kSwissFlag, kThumb})
    EXPECT_NEAR(m.widthOf(sequence, font), one, 1) << sequence << " is one emoji wide, not its pieces side by side";
  auto screen = recorder("Screen");
  window().setRootViewController(screen);
  auto label = std::make_shared<ui::Label>(ui::Rect{10, 100, 300, 40});
  label->setFont(font);
  screen->view()->addSubview(label);
  // The columns holding ink: one emoji's, where the pieces drawn apart take two or three.
  auto inkedColumns = [&](const std::string& text) {
    label->setText(text);
    auto image = window().snapshot(*label);
    int first = image->pixelWidth(), last = -1;
    for (int x = 0; x < image->pixelWidth(); ++x)
      for (int y = 0; y < image->pixelHeight(); ++y) {
        const ui::Color c = image->pixelAt(x, y);
        if (c.alpha > 0.3 && std::min({c.red, c.green, c.blue}) < 0.8) {
          first = std::min(first, x);
          last = x;
        }
      }
    return last < first ? 0 : last - first + 1;
  };
  const double scale = window().snapshot(*label)->pixelWidth() / label->frame().width();
  for (const auto& sequence : {kRainbowFlag, kFamily, kKeycapOne}) {
    const int columns = inkedColumns(sequence);
    EXPECT_GT(columns, one / 2 * scale) << sequence;
    EXPECT_LE(columns, (one + 1) * scale) << sequence;
  }
  label->setText("Flagge " + kRainbowFlag + kSwissFlag + " Familie " + kFamily + " " + kKeycapOne);
  driver->snapshot(*label, "label_emoji_sequences");
}

class TextFields : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    screen = recorder("Screen");
    window().setRootViewController(screen);
    field = std::make_shared<ui::TextField>(ui::Rect{10, 100, 300, 30});
    field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    screen->view()->addSubview(field);
  }
  std::shared_ptr<uitest::Recorder> screen;
  std::shared_ptr<ui::TextField> field;
};

TEST_F(TextFields, TypingNonAsciiTextWorks) {
  int changes = 0;
  field->addTarget(ui::EditingChanged, [&](ui::Control&) { ++changes; });
  driver->type(*field, "Zürich é ½ 👍🏽");
  EXPECT_EQ(field->text(), "Zürich é ½ 👍🏽");
  EXPECT_EQ(changes, 12);
  driver->pressBackspace(*field);
  EXPECT_EQ(field->text().rfind("Zürich é ½ ", 0), 0u);
  driver->snapshot("textfield-phone");
}

TEST_F(TextFields, TheDelegateSeesEveryEditFirstAndCanRefuseIt) {
  std::vector<std::pair<size_t, std::string>> asked;
  field->delegate.shouldChangeCharacters = [&](ui::TextField&, ui::TextRange r, const std::string& s) {
    asked.push_back({r.location, s});
    return s.empty() || !(s[0] >= '0' && s[0] <= '9');
  };
  driver->type(*field, "a1ä2😀x");
  EXPECT_EQ(field->text(), "aä😀x") << "digits were refused";
  ASSERT_EQ(asked.size(), 6u);
  EXPECT_EQ(asked[5], (std::pair<size_t, std::string>{4, "x"})) << "ranges count UTF-16 units (the emoji is two)";
  asked.clear();
  driver->pressBackspace(*field, 2);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], (std::pair<size_t, std::string>{2, ""})) << "a backspace removes the whole surrogate pair";
  EXPECT_EQ(field->text(), "aä");
}

TEST_F(TextFields, ReturnKeyAndFocusNotifications) {
  std::vector<std::string> keyboard;
  auto& center = platform::NotificationCenter::shared();
  auto show = center.subscribe<ui::Keyboard::WillShowNotification>([&](const ui::Keyboard::WillShowNotification& n) {
    keyboard.push_back("show");
    EXPECT_EQ(n.frameEnd, (ui::Rect{0, 568 - 216, 320, 216}));
  });
  auto hide = center.subscribe<ui::Keyboard::WillHideNotification>(
      [&](const ui::Keyboard::WillHideNotification&) { keyboard.push_back("hide"); });
  auto other = std::make_shared<ui::TextField>(ui::Rect{10, 150, 300, 30});
  screen->view()->addSubview(other);
  int returns = 0;
  field->delegate.shouldReturn = [&](ui::TextField& f) {
    ++returns;
    f.resignFirstResponder();
    return true;
  };
  driver->tap(*field);
  EXPECT_TRUE(field->isFirstResponder());
  driver->tap(*other);
  EXPECT_TRUE(other->isFirstResponder());
  EXPECT_FALSE(field->isEditing());
  EXPECT_EQ(keyboard, (std::vector<std::string>{"show"})) << "moving between fields keeps the keyboard";
  driver->tap(*field);
  driver->pressReturn(*field);
  EXPECT_EQ(returns, 1);
  EXPECT_FALSE(field->isEditing());
  EXPECT_EQ(keyboard, (std::vector<std::string>{"show", "hide"}));
}

TEST_F(TextFields, ClearButtonShowsWhileEditingWithText) {
  field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
  driver->type(*field, "abc");
  ASSERT_TRUE(ui::testing::Driver::isShowing(*field->clearButton()));
  bool allowClear = false;
  field->delegate.shouldClear = [&](ui::TextField&) { return allowClear; };
  driver->tap(*field->clearButton());
  EXPECT_EQ(field->text(), "abc");
  allowClear = true;
  driver->tap(*field->clearButton());
  EXPECT_EQ(field->text(), "");
  EXPECT_FALSE(ui::testing::Driver::isShowing(*field->clearButton()));
}

TEST_F(TextFields, TheModeShowsTheRightViewButItsOwnerKeepsItsHiddenFlag) {
  auto right = std::make_shared<ui::View>(ui::Rect{0, 0, 30, 30});
  field->setRightView(right, ui::TextFieldViewMode::WhileEditing);
  EXPECT_FALSE(ui::testing::Driver::isShowing(*right)) << "not editing yet";
  driver->tap(*field);
  EXPECT_TRUE(ui::testing::Driver::isShowing(*right));
  right->setHidden(true);
  EXPECT_TRUE(screen->view()->endEditing(true));
  driver->tap(*field);
  EXPECT_FALSE(ui::testing::Driver::isShowing(*right)) << "a change of focus does not undo the owner's hiding";
  right->setHidden(false);
  EXPECT_TRUE(ui::testing::Driver::isShowing(*right));
  field->setRightViewMode(ui::TextFieldViewMode::UnlessEditing);
  EXPECT_FALSE(ui::testing::Driver::isShowing(*right));
}

TEST_F(TextFields, DisabledFieldsTakeNoFocusAndEndEditingResigns) {
  field->setEnabled(false);
  driver->tap(*field);
  EXPECT_FALSE(field->isEditing());
  field->setEnabled(true);
  driver->tap(*field);
  EXPECT_TRUE(field->isEditing());
  EXPECT_TRUE(screen->view()->endEditing(true));
  EXPECT_FALSE(field->isEditing());
}

}  // namespace

namespace {

TEST(AttributedString, RunsCountUtf16AndLaterRunsWin) {
  ui::AttributedString s("Preis: CHF 1½", {.color = ui::Color::black()});
  EXPECT_EQ(s.length(), 13u);
  s.addAttributes({7, 6}, {.font = ui::Font::system(14, ui::FontWeight::Medium), .color = ui::Color::rgb(255, 102, 0)});
  s.addAttributes({12, 50}, {.underline = true});  // clipped at the end
  s.addAttributes({40, 2}, {.strikethrough = true});  // outside: ignored
  EXPECT_EQ(s.attributesAt(0).color, ui::Color::black());
  EXPECT_EQ(s.attributesAt(8).color, ui::Color::rgb(255, 102, 0));
  EXPECT_TRUE(s.attributesAt(8).font.has_value());
  EXPECT_TRUE(s.attributesAt(12).underline);
  EXPECT_EQ(s.runs().size(), 3u);
  EXPECT_EQ(s.runs().back().range, (ui::TextRange{12, 1}));

  ui::AttributedString tail(" 👍", {.strikethrough = true});
  s.append(tail);
  EXPECT_EQ(s.string(), "Preis: CHF 1½ 👍");
  EXPECT_EQ(s.length(), 16u);
  EXPECT_TRUE(s.attributesAt(14).strikethrough);
  EXPECT_FALSE(s.attributesAt(12).strikethrough);
}

// The system's Roboto is used by the names fontconfig lists it under; the same faces from a folder of one's
// own, which fontconfig does not list, are registered from their files and measure the same.
TEST(FontLibrary, FacesFromAFolderOfOnesOwnAreRegisteredAndMeasureLikeTheSystemOnes) {
  const std::string text = "Immobilien mieten 54";
  const double before = ui::TextMeasurer::standard().widthOf(text, ui::Font::system(14));
  testsupport::TempDir own;
  const std::filesystem::path system = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF";
  for (const char* file : {"Roboto-Light.ttf", "Roboto-Regular.ttf", "Roboto-Medium.ttf", "Roboto-Bold.ttf"})
    std::filesystem::copy_file(system / file, own / file);
  ASSERT_TRUE(ui::FontLibrary::loadFrom({own.path().string()}));
  EXPECT_DOUBLE_EQ(ui::TextMeasurer::standard().widthOf(text, ui::Font::system(14)), before);
  ASSERT_TRUE(ui::FontLibrary::loadFrom({system.string()}));
  EXPECT_DOUBLE_EQ(ui::TextMeasurer::standard().widthOf(text, ui::Font::system(14)), before);
}

TEST(FontLibrary, MissingFaceFilesRefuseLoudlyAndKeepTheLoadedFaces) {
  testsupport::TempDir empty;
  platform::LogCapture capture;
  EXPECT_FALSE(ui::FontLibrary::loadFrom({empty.path().string()}));
  EXPECT_TRUE(capture.contains("Roboto-Light.ttf"));
  EXPECT_TRUE(ui::FontLibrary::isLoaded()) << "the faces loaded at start-up stay";
  EXPECT_GT(ui::TextMeasurer::standard().widthOf("Kivano", ui::Font::system(14)), 20);
}

}  // namespace
