#include <gmock/gmock.h>

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include "UiTestSupport.h"
#include "platform/Log.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/StarRating.h"
#include "platform/ui/StoryboardRegistry.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextView.h"
#include "platform/ui/UrlOpener.h"
#include "platform/ui/detail/PlainEdit.h"

using testing::ElementsAre;
using uitest::UiTest;

namespace {

class Widgets : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    screen = recorder("Screen");
    window().setRootViewController(screen);
  }
  std::shared_ptr<uitest::Recorder> screen;
};

TEST(Registries, UnknownIdentifiersAreLoudFailuresNotCrashes) {
  auto& boards = ui::StoryboardRegistry::shared();
  boards.clear();
  std::vector<std::string> log;
  boards.registerController("SearchStoryboard_iPhone", "SearchViewController",
                            [&] { return std::make_shared<uitest::Recorder>("Search", log); });
  auto made = boards.instantiate("SearchStoryboard_iPhone", "SearchViewController");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, boards.instantiate("SearchStoryboard_iPhone", "SearchViewController")) << "a new one each time";
  platform::LogCapture capture;
  EXPECT_EQ(boards.instantiate("SearchStoryboard_iPad", "SearchViewController"), nullptr);
  EXPECT_TRUE(capture.contains("SearchStoryboard_iPad"));
  boards.clear();

  auto& nibs = ui::NibRegistry::shared();
  nibs.clear();
  void* seenOwner = nullptr;
  nibs.registerNib("LoadingView", [&](void* owner) {
    seenOwner = owner;
    return std::vector<std::shared_ptr<ui::View>>{std::make_shared<ui::View>(), std::make_shared<ui::Label>()};
  });
  int owner = 0;
  EXPECT_NE(nibs.loadFirst<ui::Label>("LoadingView", &owner), nullptr);
  EXPECT_EQ(seenOwner, &owner);
  EXPECT_EQ(nibs.loadFirst<ui::Button>("LoadingView"), nullptr);
  EXPECT_TRUE(nibs.load("NoSuchNib").empty());
  EXPECT_TRUE(capture.contains("NoSuchNib"));
  nibs.clear();
}

TEST_F(Widgets, TextViewTypesLinesAndAsksFirst) {
  auto tv = std::make_shared<ui::TextView>(ui::Rect{10, 100, 300, 120});
  tv->setBorder(1, ui::Color::white(0.8));
  screen->view()->addSubview(tv);
  int changes = 0;
  tv->delegate.didChange = [&](ui::TextView&) { ++changes; };
  tv->delegate.shouldChangeText = [](ui::TextView& v, ui::TextRange r, const std::string& s) {
    return r.location + s.size() <= 40 && v.text().size() < 40;  // a length limit, as forms do
  };
  driver->type(*tv, "Grüezi\nmiteinand 👋");
  EXPECT_EQ(tv->text(), "Grüezi\nmiteinand 👋");
  EXPECT_GT(changes, 10);
  tv->setText("");
  driver->type(*tv, std::string(50, 'x'));
  EXPECT_EQ(tv->text().size(), 40u) << "the delegate refused the rest";
  driver->snapshot("textview-phone");
}

// A text view given a word of 64,000 characters without a break (a share's text holding a reply's title):
// Qt broke it by looking through the rest of the word again for each line (a megabyte: over three
// minutes). A text holding a word longer than any line is broken anywhere, all of it showing; a text of
// ordinary words, a long address among them, keeps its words whole on their lines.
TEST_F(Widgets, ATextViewShowsAWordWithoutABreakOfAnyLengthAndKeepsOrdinaryWordsWhole) {
  auto tv = std::make_shared<ui::TextView>(ui::Rect{10, 100, 300, 120});
  screen->view()->addSubview(tv);
  driver->activate();  // shown, so that the editor lays its text out at its width
  driver->runUntilIdle();
  // Each line of the editor's text, and whether it ends where a line may break.
  auto lines = [&] {
    std::vector<std::pair<QString, bool>> out;
    EXPECT_GT(tv->contentHeight(), 0);  // lays the text out at the view's width
    const QTextBlock block = tv->native()->document()->firstBlock();
    const QString text = block.text();
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    const QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      const int end = line.textStart() + line.textLength();
      breaks.setPosition(end);
      out.emplace_back(text.mid(line.textStart(), line.textLength()), breaks.isAtBoundary());
    }
    return out;
  };
  const std::string ordinary = "Velo zu verkaufen, 3 Gänge, fast neu: https://www.example.invalid/inserate/velo/"
                               "zuerich/12345678/bilder?gross=1 oder per SMS.";
  std::string unbroken;
  for (int i = 0; unbroken.size() < 64000; ++i) unbroken += "x" + std::to_string(i);
  const std::string message = "Titel " + unbroken + ", CHF 300.-";
  tv->setText(message);
  driver->runUntilIdle();
  const auto broken = lines();
  ASSERT_GT(broken.size(), 1000u) << "all of the word shows, line after line";
  std::size_t shown = 0;
  for (const auto& [line, atBreak] : broken) shown += static_cast<std::size_t>(line.size());
  EXPECT_EQ(shown, message.size());
  EXPECT_EQ(tv->native()->wordWrapMode(), QTextOption::WrapAnywhere);
  driver->snapshot("textview-long-word-phone");
  tv->setText(ordinary);
  driver->runUntilIdle();
  const auto kept = lines();
  ASSERT_GT(kept.size(), 2u);
  for (const auto& [line, atBreak] : kept) EXPECT_TRUE(atBreak) << line.toStdString() << ": a word broken apart";
  // Typed into: the long word comes and goes with the text.
  driver->type(*tv, " " + std::string(300, 'z'));
  EXPECT_EQ(tv->native()->wordWrapMode(), QTextOption::WrapAnywhere);
  tv->setText(ordinary);
  EXPECT_EQ(tv->native()->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

TEST_F(Widgets, SearchBarReportsTypingSearchAndCancel) {
  auto bar = std::make_shared<ui::SearchBar>(ui::Rect{0, 20, 320, 44});
  bar->setPlaceholder("Suchen");
  bar->setShowsCancelButton(true);
  screen->view()->addSubview(bar);
  std::vector<std::string> events;
  bar->delegate.textDidChange = [&](ui::SearchBar&, const std::string& t) { events.push_back("text:" + t); };
  bar->delegate.searchButtonClicked = [&](ui::SearchBar& b) { events.push_back("search:" + b.text()); };
  bar->delegate.cancelButtonClicked = [&](ui::SearchBar&) { events.push_back("cancel"); };
  driver->type(bar->searchField(), "Velo");
  driver->pressReturn(bar->searchField());
  driver->snapshot(*bar, "searchbar");
  driver->tap(*bar->cancelButton());
  EXPECT_THAT(events, ElementsAre("text:V", "text:Ve", "text:Vel", "text:Velo", "search:Velo", "cancel"));
}

TEST_F(Widgets, SwitchAndStarsChangeByTouch) {
  auto toggle = std::make_shared<ui::Switch>();
  toggle->setFrame({20, 100, 51, 31});
  int switched = 0;
  toggle->addTarget(ui::ValueChanged, [&](ui::Control&) { ++switched; });
  screen->view()->addSubview(toggle);
  driver->tap(*toggle);
  EXPECT_TRUE(toggle->isOn());
  EXPECT_EQ(switched, 1);
  toggle->setOn(false);
  EXPECT_EQ(switched, 1) << "setting the value in code sends nothing";

  auto stars = std::make_shared<ui::StarRating>(ui::Rect{20, 200, 160, 28});
  stars->setPadding(4);
  stars->setRating(3);
  std::vector<double> rates;
  stars->onRateChanged = [&](ui::StarRating&, double r) { rates.push_back(r); };
  screen->view()->addSubview(stars);
  driver->tapAt(stars->convertRect(stars->starRect(4), nullptr).center());
  driver->tapAt(stars->convertRect(stars->starRect(0), nullptr).center());
  EXPECT_THAT(rates, ElementsAre(5, 1));
  stars->setEditable(false);
  driver->tapAt(stars->convertRect(stars->starRect(2), nullptr).center());
  EXPECT_EQ(stars->rate(), 1);
}

TEST_F(Widgets, SpinnerHidesWhenStopped) {
  auto spinner = std::make_shared<ui::ActivityIndicator>();
  screen->view()->addSubview(spinner);
  EXPECT_TRUE(spinner->isHidden());
  spinner->startAnimating();
  EXPECT_FALSE(spinner->isHidden());
  spinner->stopAnimating();
  EXPECT_TRUE(spinner->isHidden());
}

TEST(UrlOpener, OpensKnownSchemesAndRecordsThem) {
  auto& opener = ui::UrlOpener::shared();
  opener.clear();
  EXPECT_TRUE(opener.canOpenURL("https://www.example.ch/inserat/1"));
  EXPECT_TRUE(opener.canOpenURL("tel:+41441234567"));
  EXPECT_FALSE(opener.canOpenURL("whatsapp://send?text=x"));
  EXPECT_FALSE(opener.canOpenURL("no scheme"));
  EXPECT_TRUE(opener.openURL("mailto:info@example.ch"));
  platform::LogCapture capture;
  EXPECT_FALSE(opener.openURL("whatsapp://send?text=x"));
  opener.registerScheme("whatsapp");
  EXPECT_TRUE(opener.openURL("whatsapp://send?text=x"));
  EXPECT_THAT(opener.openedURLs(), ElementsAre("mailto:info@example.ch", "whatsapp://send?text=x"));
  opener.clear();
}

}  // namespace

// Work for after the first frame waits while the window is hidden, runs once the shown window is drawn,
// and runs soon (through the queue, not inside the call) when the frame is already there.
TEST_F(Widgets, AfterFirstFrameWaitsForTheShownWindowsFirstDrawing) {
  ui::Window fresh(ui::Device::phone());
  int ran = 0;
  fresh.afterFirstFrame([&ran] { ++ran; });
  fresh.afterFirstFrame([&ran] { ran += 10; });
  // Another window is shown and drawn meanwhile: a first frame has come, only not the hidden window's.
  ui::Window other(ui::Device::phone());
  bool otherDrawn = false;
  other.afterFirstFrame([&otherDrawn] { otherDrawn = true; });
  other.show();
  ASSERT_TRUE(driver->runUntil([&otherDrawn] { return otherDrawn; }));
  other.hide();
  EXPECT_EQ(ran, 0) << "never shown, never drawn";
  fresh.show();
  ASSERT_TRUE(driver->runUntil([&ran] { return ran == 11; }));
  fresh.afterFirstFrame([&ran] { ran += 100; });
  EXPECT_EQ(ran, 11);
  ASSERT_TRUE(driver->runUntil([&ran] { return ran == 111; }));
  fresh.hide();
}
