/*
 * Checks the script runner of the UI test tools from both ends: the parser that turns script text
 * into steps, and the runner that plays those steps against a live window through the fixture's
 * run helper. The parse tests feed single lines and compare the step word, text, ordinal and
 * number, or the error that refuses the script. The fixture tests build screens under a navigation
 * controller, with tables, alerts, painted or drawn texts, covers, endless work and background
 * transfers. They then run short scripts and check the failure text, the dump written to out, and
 * what the screen's objects recorded.
 */
#include <gmock/gmock.h>

#include <atomic>
#include <sstream>

#include "UiTestSupport.h"
#include "platform/MainQueue.h"
#include "platform/http/HttpSession.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PaintedText.h"
#include "platform/ui/Painter.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/testing/ScriptRunner.h"
#include "platform/ui/testing/ViewTree.h"
#include "tests/support/Patience.h"
#include "tests/support/backend/HeldReply.h"
#include "tools/standin/BackendStandin.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ui::testing::ScriptRunner;
using ui::testing::ScriptStep;
using ui::testing::ViewTree;

// One parse expectation: the script line, then the word, text, #N ordinal and number the parsed
// step must carry, zero or empty where the step has none.
struct ParseCase {
  const char* line;
  const char* word;
  const char* text;
  int ordinal;
  double x;
};

TEST(ScriptParse, ReadsEachStepAndItsArguments) {
  // Quotes keep spaces and a literal #N inside the text, while an unquoted #N after the text sets
  // the ordinal; "#x" is no number and stays in the text. A trailing number goes to x: scroll's
  // step count (1 when left out), tab's index, and wait-for's number after its text; "wait-for
  // 2015" keeps its only word as text.
  const std::vector<ParseCase> cases = {
      {"tap Immobilien mieten", "tap", "Immobilien mieten", 0, 0},
      {"tap Suche #2", "tap", "Suche", 2, 0},
      {"tap \"Preis #1\"", "tap", "Preis #1", 0, 0},
      {"tap \"Preis #1\" #3", "tap", "Preis #1", 3, 0},
      {"tap Nr #x", "tap", "Nr #x", 0, 0},
      {"tap-at 10 20.5", "tap-at", "", 0, 10},
      {"type Zürich 8001", "type", "Zürich 8001", 0, 0},
      {"type \"  padded \"", "type", "  padded ", 0, 0},
      {"key backspace", "key", "backspace", 0, 0},
      {"scroll down", "scroll", "down", 0, 1},
      {"scroll left 3", "scroll", "left", 0, 3},
      {"scroll-to Golf", "scroll-to", "Golf", 0, 0},
      {"back", "back", "", 0, 0},
      {"tab 2", "tab", "", 0, 2},
      {"alert 0", "alert", "", 0, 0},
      {"wait", "wait", "", 0, 0},
      {"wait-background", "wait-background", "", 0, 0},
      {"wait-for 45 Treffer 3", "wait-for", "45 Treffer", 0, 3},
      {"wait-for 2015", "wait-for", "2015", 0, 0},
      {"wait-for \"2015\" 4", "wait-for", "2015", 0, 4},
      {"expect Suche", "expect", "Suche", 0, 0},
      {"expect-not \"Choose Language\"", "expect-not", "Choose Language", 0, 0},
      {"dump", "dump", "", 0, 0},
      {"dump out/tree.txt", "dump", "out/tree.txt", 0, 0},
      {"screenshot a b.png", "screenshot", "a b.png", 0, 0},
      {"only pad", "only", "pad", 0, 0},
  };
  for (const auto& c : cases) {
    std::string error;
    // Each case is wrapped in a comment line, a blank line, leading spaces and a trailing CRLF, so
    // the step must still come out alone and trimmed, and be counted as the script's third line
    // because the comment and blank lines count.
    auto steps = ScriptRunner::parse(std::string("# comment\n\n  ") + c.line + "  \r\n", error);
    ASSERT_TRUE(steps) << c.line << ": " << error;
    ASSERT_EQ(steps->size(), 1u) << c.line;
    const ScriptStep& s = steps->front();
    EXPECT_EQ(s.line, 3) << c.line;
    EXPECT_EQ(s.word, c.word) << c.line;
    EXPECT_EQ(s.text, c.text) << c.line;
    EXPECT_EQ(s.ordinal, c.ordinal) << c.line;
    // For tap-at only the first of its two numbers, 10, is checked, through x.
    EXPECT_EQ(s.x, c.x) << c.line;
  }
}

TEST(ScriptParse, RefusesWhatItCannotRunWithTheLineNumber) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"fly away", "line 2: unknown step \"fly\""},
      {"tap", "line 2: tap needs a text"},
      {"tap \"open", "line 2: tap: a quoted text is not closed"},
      {"tap \"Suche\" 3", "line 2: tap: expected #N after the text"},
      {"tap-at 10", "line 2: tap-at needs two numbers"},
      {"tap-at -1 4", "line 2: tap-at needs two numbers"},
      {"key enter", "line 2: key takes return, backspace, tab or escape"},
      {"scroll sideways", "line 2: scroll takes up, down, left or right"},
      {"scroll down 0", "line 2: scroll: the number of steps"},
      {"tab one", "line 2: tab needs a number"},
      {"alert -1", "line 2: alert needs a number"},
      {"back 2", "line 2: back takes nothing after it"},
      {"wait 5", "line 2: wait takes nothing after it"},
      {"wait-background 5", "line 2: wait-background takes nothing after it"},
      {"expect \"a\" b", "line 2: expect: unexpected \"b\" after the text"},
      {"screenshot", "line 2: screenshot needs a file"},
      {"only tablet", "line 2: only takes phone or pad"},
  };
  for (const auto& [line, message] : cases) {
    std::string error;
    EXPECT_FALSE(ScriptRunner::parse(std::string("wait\n") + line + "\nwait\n", error)) << line;
    EXPECT_THAT(error, HasSubstr(message)) << line;
  }
}

// Data source and delegate for a plain table of 100 rows, "Zeile 0" to "Zeile 99", keeping each
// selected row in the order it was tapped; "Zeile 100" never exists.
class Rows : public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  int numberOfRows(ui::TableView&, int) override { return 100; }
  ui::TableViewCellPtr cellForRow(ui::TableView& table, ui::IndexPath ip) override {
    // Cells come from the "Row" factory that addTable registers before it sets this data source.
    auto cell = table.dequeueReusableCell("Row");
    cell->textLabel()->setText("Zeile " + std::to_string(ip.row));
    return cell;
  }
  void didSelectRow(ui::TableView&, ui::IndexPath ip) override { selected.push_back(ip.row); }
  std::vector<int> selected;
};

class Scripts : public uitest::UiTest {
 protected:
  // The screen is a recorder titled "Liste" under a navigation controller, so every test starts
  // with a navigation bar showing that title.
  void SetUp() override {
    UiTest::SetUp();
    screen = recorder("Screen");
    screen->setTitle("Liste");
    nav = std::make_shared<ui::NavigationController>(screen);
    window().setRootViewController(nav);
    driver->runUntilIdle();
  }
  void TearDown() override {
    // Members are destroyed in reverse order of declaration, so rows goes before table; the table
    // is cut loose from rows before that.
    if (table) {
      table->setDataSource(nullptr);
      table->setDelegate(nullptr);
    }
    UiTest::TearDown();
  }
  ui::View& content() { return *screen->view(); }
  void addTable() {
    table = std::make_shared<ui::TableView>(ui::Rect{0, 64, 320, 504}, ui::TableViewStyle::Plain);
    table->registerCell("Row", [](const std::string& id) {
      return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, id);
    });
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    content().addSubview(table);
    // Running until idle lets the table lay out its rows before a script looks for them.
    driver->runUntilIdle();
  }
  // Runs the script; the failure line, or "" when every step held.
  // A step that should succeed gets a loaded machine's patience; a test of a step's bound passes its own.
  std::string run(const std::string& script, double timeout = testsupport::kPatienceSeconds) {
    std::string error;
    auto steps = ScriptRunner::parse(script, error);
    // A parse error comes back with "parse: " before it, so a test sees it as a failure and not as
    // the empty string of success.
    if (!steps) return "parse: " + error;
    ScriptRunner::Options options;
    options.timeoutSeconds = timeout;
    // Dump steps write into out, which tests read after the run.
    options.out = &out;
    ScriptRunner runner(window(), options);
    if (runner.run(*steps)) return {};
    // The view tree at the failing step is kept in dump for tests that check what was on screen
    // when a step gave up.
    dump = runner.failureDump();
    return runner.failure();
  }
  std::shared_ptr<uitest::Recorder> screen;
  std::shared_ptr<ui::NavigationController> nav;
  std::shared_ptr<ui::TableView> table;
  Rows rows;
  std::ostringstream out;
  std::string dump;
};

// The dump shows what a person sees: not what is hidden, transparent, clipped away or covered by an
// opaque view, and a password only as dots; pictures by the name they were found under.
TEST_F(Scripts, TheDumpListsOnlyWhatShows) {
  auto add = [&](ui::View& parent, const char* text, ui::Rect frame) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setText(text);
    parent.addSubview(label);
    return label;
  };
  add(content(), "shown", {10, 80, 100, 20});
  add(content(), "hidden", {10, 100, 100, 20})->setHidden(true);
  add(content(), "transparent", {10, 120, 100, 20})->setAlpha(0);
  auto box = std::make_shared<ui::View>(ui::Rect{10, 150, 100, 40});
  content().addSubview(box);
  // The box is only 40 high, so a label at y 60 inside it lies wholly outside and is clipped away,
  // while "inside" at y 10 shows.
  add(*box, "clipped away", {0, 60, 100, 20});
  add(*box, "inside", {0, 10, 100, 20});
  add(content(), "under a cover", {10, 200, 100, 20});
  // The opaque white cover spans y 190 to 240 across the full width, hiding the label at y 200
  // beneath it.
  auto cover = std::make_shared<ui::View>(ui::Rect{0, 190, 320, 50});
  cover->setBackgroundColor(ui::Color::white());
  content().addSubview(cover);
  auto field = std::make_shared<ui::TextField>(ui::Rect{10, 260, 200, 30});
  field->setSecureTextEntry(true);
  field->setText("geheim");
  content().addSubview(field);
  auto star = std::make_shared<ui::Button>(ui::Rect{250, 260, 44, 44});
  ui::ImageStore::shared().registerImage("star-test", ui::Image::filled(ui::Color::black(), {20, 20}));
  // The button gets a resizable copy of the image, yet the dump must still name it "star-test",
  // the name it was looked up by.
  star->setImage(ui::ImageStore::shared().named("star-test")->resizable({2, 2, 2, 2}));
  star->setAccessibilityLabel("btnFavorite");
  star->setSelected(true);
  content().addSubview(star);
  driver->runUntilIdle();

  const std::string text = ViewTree::dump(window());
  // The screen's view begins below the navigation bar, at 64.
  EXPECT_THAT(text, HasSubstr("ui::Label (10, 144, 100, 20) \"shown\""));
  EXPECT_THAT(text, HasSubstr("\"inside\""));
  EXPECT_THAT(text, HasSubstr("ui::NavigationBar"));
  EXPECT_THAT(text, HasSubstr("\"Liste\""));
  // Six bullets, one for each letter of "geheim".
  EXPECT_THAT(text, HasSubstr("\"\u2022\u2022\u2022\u2022\u2022\u2022\""));
  // The button at y 260 in the screen's view shows at 260 + 64 = 324.
  EXPECT_THAT(text,
              HasSubstr("ui::Button (250, 324, 44, 44) label=\"btnFavorite\" selected image=\"star-test\""));
  for (const char* absent : {"hidden", "transparent", "clipped away", "under a cover", "geheim"})
    EXPECT_THAT(text, Not(HasSubstr(absent))) << absent;
  // Two dumps of an unchanged screen must give identical text.
  EXPECT_EQ(ViewTree::dump(window()), text) << "the same screen, the same text";

  // Names count for taps and expectations like texts.
  EXPECT_EQ(run("expect btnFavorite\nexpect-not geheim\nexpect-not under a cover\n"), "");
}

TEST_F(Scripts, TapsRowsByTheirLabelsAndScrollsToOnesBelow) {
  addTable();
  // The script taps row 3, brings row 60 into view and taps it, then "scroll up 20" returns to the
  // top where row 0 shows, and a single "scroll down" hides it again.
  EXPECT_EQ(run("tap Zeile 3\nexpect-not Zeile 60\nscroll-to Zeile 60\ntap Zeile 60\nexpect-not Zeile 0\n"
                "scroll up 20\nexpect Zeile 0\nscroll down\nexpect-not Zeile 0\n"),
            "");
  // Only the two taps select rows, in the order they came.
  EXPECT_EQ(rows.selected, (std::vector<int>{3, 60}));
  // Rows stop at 99, so scroll-to for "Zeile 100" tries both ends before it fails.
  EXPECT_THAT(run("scroll-to Zeile 100\n"),
              HasSubstr("line 1: scroll-to \"Zeile 100\": it did not show, scrolled to both ends"));
}

TEST_F(Scripts, BackPopsAndAlertsAreAnsweredByTheirButtons) {
  auto detail = recorder("Detail");
  detail->setTitle("Detail");
  // Pushed without animation, so Detail and its back button are in place once the queue is idle.
  nav->pushViewController(detail, false);
  driver->runUntilIdle();
  int clicked = -1;
  // The cancel button plus two others gives three buttons, indexes 0 to 2, so "alert 3" is out of
  // range.
  auto alert = std::make_shared<ui::AlertView>("Frage", "Wirklich?", "Abbrechen",
                                               std::vector<std::string>{"Ja", "Nein"});
  alert->onClicked = [&](ui::AlertView&, int index) { clicked = index; };
  alert->show(&window());
  // While the alert is up it covers the back button; the short 0.5 s bound lets this failure come
  // quickly.
  EXPECT_THAT(run("back\n", 0.5), HasSubstr("line 1: back: the back button is covered"));
  EXPECT_THAT(run("alert 3\n"), HasSubstr("line 1: alert 3: the alert \"Frage\" has 3 buttons"));
  EXPECT_EQ(
      run("expect Frage\nalert 2\nexpect-not Frage\nexpect Detail\nback\nexpect-not Detail\nexpect Liste\n"),
      "");
  EXPECT_EQ(clicked, 2);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// A view that paints its texts shows them to scripts and the dump as a person reads them; the steps
// for the other device are not run.
class PaintedList : public ui::View, public ui::PaintedTextSource {
 public:
  using ui::View::View;
  // Texts in the view's own coordinates: "Weggeschnitten" at y 500 lies outside the view's
  // 200-point height, so it is clipped and must not be found.
  std::vector<ui::PaintedText> paintedTexts() const override {
    return {{{10, 10, 100, 20}, "Gemalt"}, {{10, 500, 100, 20}, "Weggeschnitten"}};
  }
};

TEST_F(Scripts, PaintedTextsShowLikeLabelsAndOnlyEndsTheScriptOnTheOtherDevice) {
  content().addSubview(std::make_shared<PaintedList>(ui::Rect{0, 0, 320, 200}));
  driver->runUntilIdle();
  EXPECT_EQ(run("expect Gemalt\nexpect-not Weggeschnitten\ndump\n"), "");
  // Painted at y 10 in a view at the top of the screen's view, "Gemalt" dumps at 10 + 64 = 74.
  EXPECT_THAT(out.str(), HasSubstr("item 0 (10, 74, 100, 20) \"Gemalt\""));
  const bool pad = window().device().isPad();
  EXPECT_EQ(run(std::string("only ") + (pad ? "phone" : "pad") + "\nexpect Nirgends\n"), "")
      << "the rest is for the other device";
  EXPECT_THAT(run(std::string("only ") + (pad ? "pad" : "phone") + "\nexpect Nirgends\n"),
              HasSubstr("line 2: expect \"Nirgends\""));
}

// A view that draws its texts itself, as a table drawn in one pass does, without saying what they are:
// the tree reads them from its drawing, where they show.
class DrawnRow : public ui::View {
 public:
  using ui::View::View;
  int taps = 0;
  // Draws three texts, one plainly, one through a translation undone by save and restore, and a
  // two-line attributed text, without reporting any of them as texts.
  void drawRect(ui::Painter& painter, const ui::Rect&) override {
    painter.fillRect(bounds(), ui::Color::white());
    painter.drawTextLine("Mieten", {15, 12, 60, 21}, ui::Font::system(14), ui::Color::black());
    painter.save();
    painter.translate(90, 0);
    // The translate by 90 moves this text from x 0 to x 90, which is where the dump must place it.
    painter.drawTextLine(count, {0, 12, 40, 21}, ui::Font::system(14), ui::Color::black());
    painter.restore();
    painter.drawAttributedText(ui::AttributedString("Zwei Zeilen\nText"), {15, 40, 200, 40}, ui::Font::system(12),
                               ui::Color::black(), ui::TextAlignment::Left, 0);
  }
  // Counts each touch that ends on the row, so a tap on one of its drawn texts shows up here.
  void touchesEnded(const ui::Touch&) override { ++taps; }
  // The second text is read from this field at each draw, so changing it changes what scripts
  // find.
  std::string count = "54";
};

TEST_F(Scripts, TextsAViewDrawsItselfShowInTheDumpAndAreFound) {
  auto row = std::make_shared<DrawnRow>(ui::Rect{0, 0, 320, 90});
  content().addSubview(row);
  driver->runUntilIdle();
  // "wait-for 54 1" parses as text "54" with number 1, and passes because the text is already
  // drawn.
  EXPECT_EQ(run("expect Mieten\nexpect 54\nwait-for 54 1\ndump\n"), "");
  // y 12 in the row plus 64 gives 76.
  EXPECT_THAT(out.str(), HasSubstr("item 0 (15, 76, 60, 21) \"Mieten\""));
  EXPECT_THAT(out.str(), HasSubstr("item 1 (90, 76, 40, 21) \"54\"")) << "placed through the drawing's moves";
  // The newline inside the attributed text appears escaped as \n in the quoted dump text.
  EXPECT_THAT(out.str(), HasSubstr("\"Zwei Zeilen\\nText\""));
  EXPECT_EQ(run("tap 54\n"), "");
  EXPECT_EQ(row->taps, 1) << "a drawn text taps the view that draws it";
  row->count = "55";
  EXPECT_EQ(run("expect-not 54\nexpect 55\n"), "") << "read from the drawing as it is now";
}

// A tap whose target lies under something that goes away (a status overlay fading after a wait-for)
// waits for it; under a cover that stays, it fails at the step's bound and names the cover.
TEST_F(Scripts, ATapWaitsUntilItsTargetIsNoLongerCovered) {
  auto row = std::make_shared<DrawnRow>(ui::Rect{0, 0, 320, 90});
  content().addSubview(row);
  auto cover = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 200});
  // A half-transparent view still stops the tap from reaching "Mieten", so the first run fails at
  // its 0.5 s bound and names the cover's type.
  cover->setBackgroundColor(ui::Color::black().withAlpha(0.5));
  content().addSubview(cover);
  driver->runUntilIdle();
  EXPECT_THAT(run("tap Mieten\n", 0.5), HasSubstr("line 1: tap \"Mieten\": \"Mieten\" is covered by a ui::View"));
  EXPECT_EQ(row->taps, 0);

  // The cover is removed one second later; the task holds it only weakly, so the queue does not
  // keep it alive.
  platform::MainQueue::shared().postAfter(1.0, [weak = std::weak_ptr<ui::View>(cover)] {
    if (auto shown = weak.lock()) shown->removeFromSuperview();
  });
  // With the full patience the tap outlasts that second and lands once the cover is gone.
  EXPECT_EQ(run("tap Mieten\n"), "");
  EXPECT_EQ(row->taps, 1) << "tapped once the cover went";
  EXPECT_EQ(cover->superview(), nullptr);
}

// A sideways wheel over a vertical list goes to the scroll view around it that moves sideways, as a
// sideways drag does; up and down stays the list's.
TEST_F(Scripts, ASidewaysWheelOverAVerticalListMovesTheScrollViewAroundIt) {
  // Three pages of 320 sideways; the table placed inside it scrolls only up and down.
  auto outer = std::make_shared<ui::ScrollView>(ui::Rect{0, 0, 320, 504});
  outer->setContentSize({960, 504});
  content().addSubview(outer);
  addTable();
  table->removeFromSuperview();
  // Moved into outer at its origin, the table fills it, so wheel events at (160, 300) land on the
  // table first.
  table->setFrame({0, 0, 320, 504});
  outer->addSubview(table);
  driver->runUntilIdle();
  // 100 sideways and 0 down: only outer can move sideways, so it takes all 100.
  driver->wheel({160, 300}, 100, 0);
  driver->runUntilIdle();
  EXPECT_EQ(outer->contentOffset().x, 100);
  EXPECT_EQ(table->contentOffset().y, table->minimumContentOffset().y) << "the list did not move";
  // A slanted notch: -100 sideways takes outer back to 0 while 80 down goes to the table.
  driver->wheel({160, 300}, -100, 80);
  driver->runUntilIdle();
  EXPECT_EQ(outer->contentOffset().x, 0) << "each part of a slanted wheel goes where it can move";
  EXPECT_EQ(table->contentOffset().y, table->minimumContentOffset().y + 80);
}

// Work that never ends (a task that keeps posting itself) ends the wait at its bound with what was busy.
TEST_F(Scripts, AWaitThatNeverSettlesFailsAtItsBound) {
  auto alive = std::make_shared<bool>(true);
  // Each run posts itself again 0.1 s later while alive still exists, so the main queue never
  // empties; once alive is reset the next run posts nothing.
  std::function<void()> again = [&again, weak = std::weak_ptr<bool>(alive)] {
    if (weak.lock()) platform::MainQueue::shared().postAfter(0.1, again);
  };
  again();
  // The first expect passes, the wait fails at 0.5 s because a delayed task is always pending, and
  // the third step is never reached.
  const std::string failure = run("expect Liste\nwait\nexpect Liste\n", 0.5);
  alive.reset();
  EXPECT_THAT(
      failure,
      HasSubstr("line 2: wait: the app did not settle within 0.5 s (busy: a delayed main-queue task"));
  // The failure dump holds the screen as it was when the wait gave up.
  EXPECT_THAT(dump, HasSubstr("ui::NavigationBar"));
  // Drops the last posted copy so it does not outlive this test.
  platform::MainQueue::shared().clear();
}

// A background transfer (an analytics ping) does not hold a wait, and does hold a wait-background until
// it has been answered.
TEST_F(Scripts, WaitBackgroundWaitsUntilBackgroundTransfersWereAnswered) {
  standin::StandinOptions options;
  options.advertCount = 1;
  options.threads = 4;
  standin::BackendStandin server(options);
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  testsupport::HeldReply held;
  server.scriptPing("GET", "/held", held.reply("{}"));
  platform::http::HttpRequest ping;
  ping.url = "http://pings.example.test/held";
  ping.connectTo = "127.0.0.1:" + std::to_string(server.port());
  ping.background = true;
  auto answered = std::make_shared<std::atomic<int>>(0);
  platform::http::HttpSession::Callbacks callbacks;
  // Stores the status, so 0 means not yet answered and 200 means answered.
  callbacks.completion = [answered](platform::http::HttpResponse response) { *answered = response.status; };
  platform::http::HttpSession::shared().send(ping, callbacks);
  driver->activate();  // the first frame, which the step also waits for

  // A plain wait ignores the background transfer and succeeds while its reply is still held.
  EXPECT_EQ(run("wait\n"), "");
  EXPECT_EQ(answered->load(), 0) << "held by the stand-in";
  // wait-background counts the transfer as busy and, with the reply held, fails at 0.5 s naming
  // one transfer.
  EXPECT_THAT(run("wait-background\n", 0.5),
              HasSubstr("line 1: wait-background: the app did not settle within 0.5 s (busy: 1 transfer(s)"));
  held.release();
  // After release the answer arrives within the patience, the step succeeds and the status reads
  // 200.
  EXPECT_EQ(run("wait-background\n", testsupport::kPatienceSeconds), "");
  EXPECT_EQ(answered->load(), 200);
}

}  // namespace
