#include <gmock/gmock.h>

#include "UiTestSupport.h"
#include "tests/support/TestSupport.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Font.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMeasurer.h"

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

TEST(TextMeasurer, QtMetricsMeasureTheLoadedRobotoFaces) {
  const auto& m = ui::TextMeasurer::standard();
  const ui::Font light = ui::Font::named("HelveticaNeue-Light", 14);
  const ui::Font medium = ui::Font::named("HelveticaNeue-Medium", 14);
  EXPECT_GT(m.widthOf("Kleinanzeigen", light), 60);
  EXPECT_LT(m.widthOf("Kleinanzeigen", light), 120);
  EXPECT_GT(m.widthOf("Kleinanzeigen", medium), m.widthOf("Kleinanzeigen", light)) << "the faces differ";
  EXPECT_GT(m.widthOf("äöü½👍", ui::Font::system(14)), 0);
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
  auto show = center.addObserver(ui::Keyboard::kWillShowNotification, nullptr, [&](const platform::Notification& n) {
    keyboard.push_back("show");
    auto frame = std::any_cast<ui::Rect>(n.userInfo.at(ui::Keyboard::kFrameEndKey));
    EXPECT_EQ(frame, (ui::Rect{0, 568 - 216, 320, 216}));
  });
  auto hide = center.addObserver(ui::Keyboard::kWillHideNotification, nullptr,
                                 [&](const platform::Notification&) { keyboard.push_back("hide"); });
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
  center.removeObserver(show);
  center.removeObserver(hide);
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

TEST(FontLibrary, MissingFaceFilesRefuseLoudlyAndKeepTheLoadedFaces) {
  testsupport::TempDir empty;
  platform::LogCapture capture;
  EXPECT_FALSE(ui::FontLibrary::loadFrom({empty.path().string()}));
  EXPECT_TRUE(capture.contains("Roboto-Light.ttf"));
  EXPECT_TRUE(ui::FontLibrary::isLoaded()) << "the faces loaded at start-up stay";
  EXPECT_GT(ui::TextMeasurer::standard().widthOf("Kivano", ui::Font::system(14)), 20);
}

}  // namespace
