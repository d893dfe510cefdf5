/*
 * Exercises the table view through a UI test fixture: content size and cell reuse over many rows,
 * footer announcements, selection by tap and by code, reloads, error logging and the cell styles
 * of a grouped controller. Rows serves as both data source and delegate, giving rows of cycling
 * heights and recording every cell request, footer appearance and selection event. Tables builds a
 * table that makes CountingCell for "Row" and counts each cell it has to make. Form keeps its own
 * cells holding text fields to check that focus survives reloads, and Settings is a grouped
 * controller showing the three cell styles and accessories.
 */
#include <gmock/gmock.h>

#include <numeric>

#include "UiTestSupport.h"
#include "platform/Log.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/detail/LineEdit.h"
#include "platform/ui/detail/WindowWidget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

using testing::ElementsAre;
using uitest::UiTest;

namespace {

// A cell that counts how often the table made it ready for another row.
class CountingCell : public ui::TableViewCell {
 public:
  // Subtitle style gives the cell a detail label, which Rows::cellForRow writes to; a Default cell
  // has none (see the grouped test).
  explicit CountingCell(const std::string& id) : ui::TableViewCell(ui::TableViewCellStyle::Subtitle, id) {}
  // The base reset runs first, then the count; the scroll test sums these counts to prove that
  // scrolled rows were served by recycled cells.
  void prepareForReuse() override {
    ui::TableViewCell::prepareForReuse();
    ++reuses;
  }
  int reuses = 0;
};

// Rows of varying heights in sections; records what the table asks and reports.
class Rows : public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  // One entry per section giving its row count; a negative entry is allowed so the logging test
  // can feed it to the table.
  explicit Rows(std::vector<int> counts) : counts(std::move(counts)) {}
  int numberOfSections(ui::TableView&) override { return static_cast<int>(counts.size()); }
  int numberOfRows(ui::TableView&, int section) override { return counts[static_cast<size_t>(section)]; }
  // Every row comes from the "Row" factory registered in add, and its labels name its own row and
  // section so a test can catch a cell showing another row's content.
  ui::TableViewCellPtr cellForRow(ui::TableView& table, ui::IndexPath ip) override {
    ++cellRequests;
    auto cell = table.dequeueReusableCell("Row");
    cell->textLabel()->setText("Row " + std::to_string(ip.row));
    cell->detailTextLabel()->setText("Section " + std::to_string(ip.section));
    return cell;
  }
  double heightForRow(ui::TableView&, ui::IndexPath ip) override { return height(ip.row); }
  double heightForFooter(ui::TableView&, int) override { return footerHeight; }
  std::shared_ptr<ui::View> viewForFooter(ui::TableView&, int) override {
    // With no footer height the table gets no footer view, so no footer can be announced.
    if (footerHeight <= 0) return nullptr;
    auto v = std::make_shared<ui::View>();
    v->setBackgroundColor(ui::Color::rgb(255, 230, 200));
    return v;
  }
  // One entry per announcement, so repeated appearances of the same footer show up as repeated
  // section numbers.
  void willDisplayFooterView(ui::TableView&, ui::View&, int section) override { footerShows.push_back(section); }
  void didSelectRow(ui::TableView&, ui::IndexPath ip) override { events.push_back("select " + ip.toString()); }
  void didDeselectRow(ui::TableView&, ui::IndexPath ip) override { events.push_back("deselect " + ip.toString()); }
  // Heights cycle 40, 50, 60: row 0 is 40, row 4 is 50, row 9999 is 40. Over 10000 rows this sums
  // to 3333 × 150 + 40 = 499990.
  static double height(int row) { return 40 + (row % 3) * 10; }

  std::vector<int> counts;
  double footerHeight = 0;
  int cellRequests = 0;
  std::vector<int> footerShows;
  std::vector<std::string> events;
};

class Tables : public UiTest {
 protected:
  // The screen recorder becomes the root, and its pending work runs before any test adds a table
  // to its view.
  void SetUp() override {
    UiTest::SetUp();
    screen = recorder("Screen");
    window().setRootViewController(screen);
    driver->runUntilIdle();
  }
  // Each test's Rows lives in the test body and is gone by now, while the table is a fixture
  // member, so both links are cleared before the base tear-down.
  void TearDown() override {
    if (table) {
      table->setDataSource(nullptr);
      table->setDelegate(nullptr);
    }
    UiTest::TearDown();
  }
  // The table is 548 points tall, the visible height the tests compute with. The factory raises
  // made on every new cell, and running until idle lets the first layout create the visible cells
  // before add returns.
  std::shared_ptr<ui::TableView> add(Rows& rows, ui::TableViewStyle style = ui::TableViewStyle::Plain) {
    table = std::make_shared<ui::TableView>(ui::Rect{0, 20, 320, 548}, style);
    table->registerCell("Row", [this](const std::string& id) {
      ++made;
      return std::make_shared<CountingCell>(id);
    });
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    screen->view()->addSubview(table);
    driver->runUntilIdle();
    return table;
  }
  // Cells that take part in the window (not waiting in the queue).
  size_t showingCells() {
    // Queued cells stay in the table's subtree but hidden, so counting only unhidden cells gives
    // the rows actually shown.
    return ui::testing::Driver::findAll<ui::TableViewCell>(*table, [](ui::TableViewCell& c) {
             return !c.isHidden();
           }).size();
  }
  std::shared_ptr<uitest::Recorder> screen;
  std::shared_ptr<ui::TableView> table;
  // Grows only when the table must create a cell instead of dequeuing one.
  int made = 0;
};

TEST_F(Tables, TenThousandRowsHoldCellsOnlyForWhatShows) {
  Rows rows({10000});
  add(rows);
  double sum = 0;
  for (int r = 0; r < 10000; ++r) sum += Rows::height(r);
  // Content height is the sum of every row height, 499990 here, even though only a screenful of
  // cells exists.
  EXPECT_EQ(table->contentSize().height, sum);
  EXPECT_EQ(table->contentSize().width, 320);

  auto visible = table->indexPathsForVisibleRows();
  ASSERT_FALSE(visible.empty());
  EXPECT_EQ(visible.front(), (ui::IndexPath{0, 0}));
  const ui::Rect last = table->rectForRow(visible.back());
  EXPECT_LT(last.minY(), 548);
  EXPECT_GE(last.maxY(), 548) << "the rows fill the view";
  EXPECT_EQ(showingCells(), visible.size());
  EXPECT_EQ(made, static_cast<int>(visible.size()));

  // Scroll through a thousand rows in small steps: the same few cells serve them all (at most as many as
  // rows of the smallest height fit, plus one cut at each end).
  const int mostVisible = 548 / 40 + 2;
  // About 1350 offsets, 37 points apart, pass roughly a thousand rows. mostVisible is 548 / 40 + 2
  // = 15, so a fresh cell per row would break the bound.
  for (double y = 0; y < 50000; y += 37) table->setContentOffset({0, y});
  EXPECT_LE(made, mostVisible);
  int reuses = 0;
  for (auto* cell : ui::testing::Driver::findAll<CountingCell>(*table)) reuses += cell->reuses;
  // Each row entering view should take a queued cell, so reuses must roughly match the thousand
  // rows passed.
  EXPECT_GT(reuses, 900);
  EXPECT_EQ(showingCells(), table->indexPathsForVisibleRows().size());
  for (auto* cell : table->visibleCells()) {
    auto ip = table->indexPathForCell(*cell);
    ASSERT_TRUE(ip);
    EXPECT_EQ(cell->textLabel()->text(), "Row " + std::to_string(ip->row)) << "never another row's content";
    EXPECT_EQ(cell->frame(), table->rectForRow(*ip));
  }

  // Top alignment without animation puts the row's top edge exactly at the content offset.
  table->scrollToRow({0, 9000}, ui::TableViewScrollPosition::Top, false);
  EXPECT_EQ(table->indexPathsForVisibleRows().front(), (ui::IndexPath{0, 9000}));
  EXPECT_EQ(table->contentOffset().y, table->rectForRow({0, 9000}).minY());
  EXPECT_EQ(table->indexPathForRowAtPoint({10, table->contentOffset().y + 1}), (ui::IndexPath{0, 9000}));
  table->scrollToRow({0, 9999}, ui::TableViewScrollPosition::Top, false);
  // The offset stops at content height minus view height, 499990 − 548 = 499442, so row 9999 sits
  // at the bottom instead of the top.
  EXPECT_EQ(table->contentOffset().y, sum - 548) << "the last rows cannot come to the top";
  EXPECT_EQ(table->indexPathsForVisibleRows().back(), (ui::IndexPath{0, 9999}));
  EXPECT_LE(made, mostVisible);
}

// Thirty rows make 10 × 150 = 1500 points, plus the 60-point footer gives 1560, so the bottom
// offset is 1012 and the footer is out of view at offset 0.
TEST_F(Tables, AFooterComingIntoViewIsAnnouncedOncePerAppearance) {
  Rows rows({30});
  rows.footerHeight = 60;
  add(rows);
  EXPECT_TRUE(rows.footerShows.empty()) << "the footer is below the rows";
  const double bottom = table->contentSize().height - 548;
  table->setContentOffset({0, bottom});
  EXPECT_THAT(rows.footerShows, ElementsAre(0));
  // Moving up 20 points keeps part of the 60-point footer in view, so coming back is not a new
  // appearance.
  table->setContentOffset({0, bottom - 20});
  table->setContentOffset({0, bottom});
  EXPECT_THAT(rows.footerShows, ElementsAre(0)) << "still the same appearance";
  table->setContentOffset({0, 0});
  table->setContentOffset({0, bottom});
  EXPECT_THAT(rows.footerShows, ElementsAre(0, 0)) << "it left and came back";
  // A reload discards the shown footer, and the fresh one is announced even though it never left
  // view.
  table->reloadData();
  EXPECT_THAT(rows.footerShows, ElementsAre(0, 0, 0)) << "a reload shows it anew";
  EXPECT_NE(table->footerViewForSection(0), nullptr);

  // The table's own header and footer views frame the sections.
  const double height = table->contentSize().height;
  table->setTableHeaderView(std::make_shared<ui::View>(ui::Rect{0, 0, 100, 30}));
  table->setTableFooterView(std::make_shared<ui::View>(ui::Rect{0, 0, 100, 70}));
  driver->runUntilIdle();
  // The 30-point header and 70-point footer add 100 points; the rows shift down by the header's
  // 30, and both views are stretched to the table's 320-point width.
  EXPECT_EQ(table->contentSize().height, height + 100);
  EXPECT_EQ(table->rectForRow({0, 0}).minY(), 30);
  EXPECT_EQ(table->tableHeaderView()->frame(), (ui::Rect{0, 0, 320, 30}));
  EXPECT_EQ(table->tableFooterView()->frame(), (ui::Rect{0, height + 30, 320, 70}));
}

TEST_F(Tables, TapsSelectAndTheProgrammaticSelectionNeitherScrollsNorTells) {
  Rows rows({3, 40});
  add(rows);
  auto* cell = table->cellForRow({0, 1});
  ASSERT_NE(cell, nullptr);
  driver->tap(*cell);
  EXPECT_THAT(rows.events, ElementsAre("select (0, 1)"));
  EXPECT_TRUE(cell->isSelected());
  // With single selection, tapping another row first deselects the old one, telling the delegate,
  // and then selects the new one.
  driver->tap(*table->cellForRow({1, 2}));
  EXPECT_THAT(rows.events, ElementsAre("select (0, 1)", "deselect (0, 1)", "select (1, 2)"));
  EXPECT_FALSE(cell->isSelected());

  rows.events.clear();
  // A programmatic selection sends no delegate events, and with position None the offset stays at
  // 0 even though row 30 of section 1 is out of view.
  table->selectRow(ui::IndexPath{1, 30}, true, ui::TableViewScrollPosition::None);
  EXPECT_EQ(table->contentOffset().y, 0) << "selection without scrolling";
  EXPECT_EQ(table->indexPathForSelectedRow(), (ui::IndexPath{1, 30}));
  EXPECT_FALSE(table->cellForRow({1, 2})->isSelected());
  // Middle places the row's centre at half of 548, within half a point.
  table->scrollToRow({1, 30}, ui::TableViewScrollPosition::Middle, false);
  ASSERT_NE(table->cellForRow({1, 30}), nullptr);
  EXPECT_TRUE(table->cellForRow({1, 30})->isSelected()) << "a cell shown later carries the selection";
  const ui::Rect r = table->rectForRow({1, 30});
  EXPECT_NEAR(r.midY() - table->contentOffset().y, 548 / 2.0, 0.5);
  table->deselectRow({1, 30}, true);
  // Lets the animated deselection finish before the selection is checked.
  driver->advance(1);
  EXPECT_FALSE(table->indexPathForSelectedRow());
  EXPECT_TRUE(rows.events.empty());

  // The driver brings a row into view to tap it.
  EXPECT_TRUE(driver->tapRow(*table, {1, 38}));
  EXPECT_THAT(rows.events, ElementsAre("select (1, 38)"));
  EXPECT_FALSE(driver->tapRow(*table, {1, 40}));
  rows.events.clear();
  table->deselectRow({1, 38}, false);
  table->setContentOffset({0, 0});

  // A drag that starts on a row does not select it.
  driver->swipe(*table->visibleCells().front(), 0, -120);
  driver->advance(2);
  EXPECT_TRUE(rows.events.empty());
  EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(Tables, ReloadingRowsAsksOnlyThoseRowsAgain) {
  Rows rows({20});
  add(rows);
  rows.cellRequests = 0;
  // Only row 2 is asked for again, and its cell still shows its own text afterwards.
  table->reloadRows({{0, 2}}, ui::TableViewRowAnimation::Fade);
  EXPECT_EQ(rows.cellRequests, 1);
  EXPECT_EQ(table->cellForRow({0, 2})->textLabel()->text(), "Row 2");
}

// A log-in form: two rows whose cells (no reuse identifier) the form keeps, a text field in each. Like
// such forms it rebuilds its header when a field begins editing and reloads its rows at every edit.
class Form : public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  // Both cells are made once, with no reuse identifier, and the table is handed these same objects
  // on every reload.
  Form() {
    for (auto* field : {&user, &password}) {
      auto cell = std::make_shared<ui::TableViewCell>();
      *field = std::make_shared<ui::TextField>(ui::Rect{15, 0, 290, 44});
      cell->contentView().addSubview(*field);
      cells.push_back(cell);
      (*field)->delegate.didBeginEditing = [this](ui::TextField&) {
        auto header = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 20.0 + 10 * ++begins});
        table->setTableHeaderView(header);
      };
      (*field)->addTarget(ui::EditingChanged, [this](ui::Control&) { table->reloadData(); });
    }
  }
  int numberOfSections(ui::TableView&) override { return 1; }
  int numberOfRows(ui::TableView&, int) override { return rows; }
  ui::TableViewCellPtr cellForRow(ui::TableView&, ui::IndexPath ip) override {
    // Returns a kept cell by row index, so rows must never exceed the two cells held.
    return cells[static_cast<size_t>(ip.row)];
  }
  double heightForRow(ui::TableView&, ui::IndexPath) override { return 44; }

  // Must be set before any field begins editing, since both field callbacks dereference it.
  ui::TableView* table = nullptr;
  std::shared_ptr<ui::TextField> user, password;
  std::vector<ui::TableViewCellPtr> cells;
  // The test lowers this to 1 to drop the password row on the next reload.
  int rows = 2;
  int begins = 0;
};

TEST_F(Tables, ATapOnAFieldInACellFocusesItThroughTheFormsReloads) {
  Form form;
  // Built without add because the form's cells come from the form itself, not from a registered
  // factory.
  table = std::make_shared<ui::TableView>(ui::Rect{0, 20, 320, 548}, ui::TableViewStyle::Plain);
  form.table = table.get();
  table->setDataSource(&form);
  table->setDelegate(&form);
  screen->view()->addSubview(table);
  driver->activate();

  driver->tap(*form.user);
  EXPECT_TRUE(form.user->isEditing());
  EXPECT_EQ(window().firstResponder(), form.user.get());
  EXPECT_EQ(form.begins, 1);
  driver->type(*form.user, "max");
  EXPECT_EQ(form.user->text(), "max") << "every key reloads the rows; the field keeps the keyboard";
  EXPECT_TRUE(form.user->isEditing());
  // A begin count still at 1 proves the reloads between keystrokes did not end and restart
  // editing.
  EXPECT_EQ(form.begins, 1) << "editing did not end and begin again between the keys";
  EXPECT_EQ(form.cells[0]->superview(), table.get());

  // A click of a real mouse, delivered to the native window as the platform delivers it.
  const ui::Point p = form.password->convertRect(form.password->bounds(), nullptr).center();
  // The click goes through the Qt window rather than the test driver, so it follows the platform's
  // own event route.
  QWindow* native = window().widget()->windowHandle();
  ASSERT_NE(native, nullptr);
  // The point is the password field's centre in window coordinates (converting to nullptr); press
  // reports the left button held, and release reports no buttons, as Qt expects after a release.
  for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, QPointF(p.x, p.y), native->mapToGlobal(QPointF(p.x, p.y)), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(native, &e);
  }
  // sendEvent runs synchronously; running until idle then handles whatever work the click queued.
  driver->runUntilIdle();
  EXPECT_TRUE(form.password->isEditing());
  EXPECT_FALSE(form.user->isEditing());
  driver->type(*form.password, "max-secret");
  EXPECT_EQ(form.password->text(), "max-secret");
  EXPECT_EQ(form.user->text(), "max");

  // A row the form no longer has takes its cell out of the window, and the field in it ends editing.
  form.rows = 1;
  // Reloading with one row takes the password cell out of the table; its field must end editing
  // and leave neither a first responder nor Qt focus on the other field.
  table->reloadData();
  EXPECT_EQ(form.cells[1]->superview(), nullptr);
  EXPECT_FALSE(form.password->isEditing());
  EXPECT_EQ(window().firstResponder(), nullptr);
  EXPECT_NE(QApplication::focusWidget(), form.user->native()) << "the keys do not go to a field that is not editing";
  EXPECT_EQ(form.user->selectedRange().length, 0u);
  EXPECT_EQ(form.cells[0]->superview(), table.get());
  EXPECT_FALSE(form.cells[0]->isHidden());
  driver->snapshot("table-form-fields-phone");
}

TEST_F(Tables, ContradictoryAnswersAndRowsThatDoNotExistAreLoggedNotFatal) {
  Rows rows({10, 5});
  add(rows);
  platform::LogCapture capture;
  // The data source did not remove the row it reports deleted.
  table->deleteRows({{0, 3}}, ui::TableViewRowAnimation::Fade);
  EXPECT_TRUE(capture.contains("TableView: deleteRows: the data source has 10 rows in section 0 where 9 were expected"));
  EXPECT_EQ(table->numberOfRows(0), 10);
  // It removed two where one was announced, and added a section.
  rows.counts = {8, 5, 2};
  // Two sections with 9 rows in the first were expected; three sections and 8 rows are found, so
  // it is logged and the table reloads fully.
  table->deleteRows({{0, 0}}, ui::TableViewRowAnimation::Fade);
  EXPECT_TRUE(capture.contains("3 sections where 2 were expected"));
  EXPECT_EQ(table->numberOfSections(), 3);
  EXPECT_EQ(table->numberOfRows(0), 8) << "the full reload shows what the data source holds";
  // Consistent updates go through without a word.
  const size_t lines = capture.lines().size();
  // Deleting one row (8 to 7) and then inserting one into section 1 (5 to 6) match the counts, so
  // no log line is added.
  rows.counts = {7, 5, 2};
  table->deleteRows({{0, 7}}, ui::TableViewRowAnimation::Fade);
  rows.counts = {7, 6, 2};
  table->insertRows({{1, 0}}, ui::TableViewRowAnimation::Fade);
  EXPECT_EQ(capture.lines().size(), lines);
  EXPECT_EQ(table->numberOfRows(1), 6);

  // Section 0 now has 7 rows, so row 7 does not exist; section 5 does not exist and row −1 is
  // negative. All three scrolls are refused and the offset stays at 40.
  table->setContentOffset({0, 40});
  table->scrollToRow({0, 7}, ui::TableViewScrollPosition::Top, false);
  table->scrollToRow({5, 0}, ui::TableViewScrollPosition::Top, false);
  table->scrollToRow({0, -1}, ui::TableViewScrollPosition::Middle, true);
  EXPECT_EQ(table->contentOffset().y, 40) << "ignored";
  EXPECT_TRUE(capture.contains("TableView: scrollToRow: row (0, 7) does not exist; not scrolling"));
  EXPECT_TRUE(capture.contains("row (5, 0) does not exist"));
  // Section 2 has 2 rows, so row 9 is missing and the whole table is reloaded instead.
  table->reloadRows({{2, 9}}, ui::TableViewRowAnimation::None);
  EXPECT_TRUE(capture.contains("TableView: reloadRows: row (2, 9) does not exist; reloading everything"));
}

TEST_F(Tables, ANegativeCountOrAMissingCellShowsNothingThereAndSaysSo) {
  class Broken : public Rows {
   public:
    using Rows::Rows;
    // A null cell for row 1 of every section tests the table's handling of a missing cell.
    ui::TableViewCellPtr cellForRow(ui::TableView& t, ui::IndexPath ip) override {
      return ip.row == 1 ? nullptr : Rows::cellForRow(t, ip);
    }
  };
  // Section 0 asks for −4 rows and counts as empty; section 1's row 1 gets no cell.
  Broken rows({-4, 3});
  // Created before add so the logs from the table's first load are captured.
  platform::LogCapture capture;
  add(rows);
  EXPECT_EQ(table->numberOfRows(0), 0);
  EXPECT_TRUE(capture.contains("TableView: the data source answered -4 rows in section 0"));
  EXPECT_TRUE(capture.contains("TableView: the data source gave no cell for row (1, 1)"));
  EXPECT_EQ(table->visibleCells().size(), 3u);
  // An identifier with no registered factory yields null and a log line instead of a cell.
  EXPECT_TRUE(table->dequeueReusableCell("Nobody") == nullptr);
  EXPECT_TRUE(capture.contains("no cell registered for the reuse identifier \"Nobody\""));
}

// The three cell styles with the accessories, in a grouped table with section titles.
class Settings : public ui::TableViewController {
 public:
  // Grouped style is what makes the header titles show in capitals, as the test checks.
  Settings() : ui::TableViewController(ui::TableViewStyle::Grouped) {}
  // The identifiers match the section index used in cellForRow, so each section gets one cell
  // style.
  void viewDidLoad() override {
    tableView().registerCell("Default", [](const std::string& id) {
      return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, id);
    });
    tableView().registerCell("Value1", [](const std::string& id) {
      return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Value1, id);
    });
    tableView().registerCell("Subtitle", [](const std::string& id) {
      return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, id);
    });
  }
  int numberOfSections(ui::TableView&) override { return 3; }
  int numberOfRows(ui::TableView&, int section) override { return section == 2 ? 2 : 3; }
  // Indexed by section without a check, so it relies on the three sections reported above.
  std::string titleForHeader(ui::TableView&, int section) override {
    const char* titles[] = {"Suche", "Inserat", "Übersicht"};
    return titles[section];
  }
  std::string titleForFooter(ui::TableView&, int section) override {
    // Sections 0 and 1 return an empty title, and only section 2 has a footer.
    return section == 2 ? "Angemeldet als max" : "";
  }
  ui::TableViewCellPtr cellForRow(ui::TableView& table, ui::IndexPath ip) override {
    static const char* ids[] = {"Default", "Value1", "Subtitle"};
    auto cell = table.dequeueReusableCell(ids[ip.section]);
    // A dequeued cell may still carry the switch from row 2 of section 0, so the accessory view is
    // cleared before each row sets its own.
    cell->setAccessoryView(nullptr);
    switch (ip.section) {
      case 0: {
        const char* texts[] = {"Kategorie", "Sortierung", "Nur mit Bild"};
        cell->textLabel()->setText(texts[ip.row]);
        // Row 0 shows a disclosure indicator, row 1 a checkmark, and row 2 a switch as its
        // accessory view.
        cell->setAccessoryType(ip.row == 0 ? ui::TableViewCellAccessoryType::DisclosureIndicator
                               : ip.row == 1 ? ui::TableViewCellAccessoryType::Checkmark
                                             : ui::TableViewCellAccessoryType::None);
        if (ip.row == 2) {
          auto sw = std::make_shared<ui::Switch>(ui::Rect{0, 0, 51, 31});
          sw->setOn(true);
          cell->setAccessoryView(sw);
        }
        break;
      }
      case 1: {
        const char* texts[] = {"Preis", "Ort", "Zustand"};
        const char* values[] = {"CHF 1'250.-", "8004 Zürich", "Gebraucht, sehr gut erhalten"};
        cell->textLabel()->setText(texts[ip.row]);
        cell->detailTextLabel()->setText(values[ip.row]);
        cell->setAccessoryType(ip.row == 2 ? ui::TableViewCellAccessoryType::DetailDisclosureButton
                                           : ui::TableViewCellAccessoryType::DisclosureIndicator);
        break;
      }
      default: {
        const char* texts[] = {"Meine Inserate", "Suchaufträge"};
        const char* details[] = {"3 online, 1 Entwurf", "2 mit E-Mail-Benachrichtigung"};
        cell->textLabel()->setText(texts[ip.row]);
        cell->detailTextLabel()->setText(details[ip.row]);
        // Row 0 of section 2 has the detail button that the test taps as a target separate from
        // the row.
        cell->setAccessoryType(ip.row == 0 ? ui::TableViewCellAccessoryType::DetailButton
                                           : ui::TableViewCellAccessoryType::DisclosureIndicator);
      }
    }
    return cell;
  }
  double heightForRow(ui::TableView&, ui::IndexPath ip) override { return ip.section == 2 ? 56 : 44; }
  // Taps on the accessory button land here, apart from row selections.
  void accessoryButtonTapped(ui::TableView&, ui::IndexPath ip) override { accessoryTaps.push_back(ip); }
  void didSelectRow(ui::TableView&, ui::IndexPath ip) override { selections.push_back(ip); }
  std::vector<ui::IndexPath> accessoryTaps, selections;
};

TEST_F(Tables, GroupedTableWithTheThreeCellStylesAndAccessories) {
  auto settings = std::make_shared<Settings>();
  window().setRootViewController(settings);
  driver->runUntilIdle();
  auto& t = settings->tableView();
  // Every row fits: 3 + 3 + 2 = 8 visible cells.
  ASSERT_EQ(t.visibleCells().size(), 8u);
  auto* value = t.cellForRow({1, 0});
  ASSERT_NE(value->detailTextLabel(), nullptr);
  EXPECT_GT(value->detailTextLabel()->frame().minX(), value->textLabel()->frame().maxX())
      << "value1: the value stands right of the title";
  // In Value1 style the value's right edge sits 10 points left of the accessory.
  EXPECT_EQ(value->detailTextLabel()->frame().maxX(), value->accessoryFrame().minX() - 10);
  auto* subtitle = t.cellForRow({2, 0});
  EXPECT_GE(subtitle->detailTextLabel()->frame().minY(), subtitle->textLabel()->frame().maxY())
      << "subtitle: the detail goes under the title";
  EXPECT_EQ(t.cellForRow({0, 0})->detailTextLabel(), nullptr);
  EXPECT_NE(t.headerViewForSection(1), nullptr);
  EXPECT_NE(t.footerViewForSection(2), nullptr);
  ASSERT_NE(t.headerViewForSection(2), nullptr);
  auto* header = ui::testing::Driver::find<ui::Label>(*t.headerViewForSection(2));
  ASSERT_NE(header, nullptr);
  // The header title "Übersicht" is upper-cased, including its umlaut.
  EXPECT_EQ(header->text(), "ÜBERSICHT") << "a grouped header in capitals, every letter";

  // The detail button is its own target; the rest of the row selects.
  auto* withButton = t.cellForRow({2, 0});
  // The accessory frame is in cell coordinates; converting to nullptr gives window coordinates for
  // tapAt.
  const ui::Rect button = withButton->convertRect(withButton->accessoryFrame(), nullptr);
  driver->tapAt(button.center());
  EXPECT_THAT(settings->accessoryTaps, ElementsAre(ui::IndexPath{2, 0}));
  EXPECT_TRUE(settings->selections.empty());
  driver->tap(*t.cellForRow({1, 1}));
  EXPECT_THAT(settings->selections, ElementsAre(ui::IndexPath{1, 1}));
  t.deselectRow({1, 1}, false);
  driver->snapshot("table-grouped-phone");

  // Coming back deselects the selected row.
  driver->tap(*t.cellForRow({0, 1}));
  // Disappearing and then reappearing the controller must clear the row tapped just before.
  settings->beginAppearanceTransition(false, false);
  settings->endAppearanceTransition();
  settings->beginAppearanceTransition(true, false);
  settings->endAppearanceTransition();
  EXPECT_FALSE(t.indexPathForSelectedRow());
}

TEST_F(Tables, PlainTableSnapshot) {
  class Plain : public Rows {
   public:
    using Rows::Rows;
    std::string titleForHeader(ui::TableView&, int section) override { return section == 0 ? "Heute" : "Gestern"; }
  };
  Plain rows({4, 30});
  add(rows);
  // The selection is set without animation, and the offset of 60 scrolls the 190-point first
  // section partly away.
  table->selectRow(ui::IndexPath{0, 2}, false, ui::TableViewScrollPosition::None);
  table->setContentOffset({0, 60});
  // Press and two moves without a release, so the snapshot captures the table in the middle of a
  // drag.
  driver->press({160, 300});
  driver->move({160, 280});
  driver->move({160, 250});
  driver->snapshot("table-plain-phone");
  // Releasing and advancing finish the gesture after the snapshot.
  driver->release({160, 250});
  driver->advance(2);
}

}  // namespace
