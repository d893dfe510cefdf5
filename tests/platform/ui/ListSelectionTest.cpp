/*
 * Tests the list selection helper, which keeps one selected index path and one highlighted index
 * path and reports each change through two callbacks that Marks turns into text lines. The tests
 * drive it by selecting, tapping, deselecting, highlighting, shifting for deleted and inserted
 * rows and reloading, then compare the recorded lines and the selected path.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/ListSelection.h"

namespace {

// The first callback reports selection changes (its third bool is ignored), the second highlight
// changes; both append to lines in the order the helper calls them.
struct Marks {
  std::vector<std::string> lines;
  // The callbacks capture this, so a copied Marks would still write into the original's lines;
  // each test builds its own Marks in place.
  ui::detail::ListSelection selection{
      [this](ui::IndexPath ip, bool on, bool) { lines.push_back((on ? "select " : "unselect ") + ip.toString()); },
      [this](ui::IndexPath ip, bool on) { lines.push_back((on ? "light " : "unlight ") + ip.toString()); }};
};

TEST(ListSelection, TapDeselectsTheOldCellAndReportsItBeforeSelectingTheNew) {
  Marks m;
  m.selection.select({0, 1}, false);
  // It starts at a path no test uses, so the check below proves the callback ran and overwrote it,
  // rather than never being called.
  std::optional<ui::IndexPath> seenDuringCallback{ui::IndexPath{9, 9}};
  std::vector<ui::IndexPath> reported;
  m.selection.tap({0, 4}, [&](ui::IndexPath old) {
    reported.push_back(old);
    seenDuringCallback = m.selection.selected();
  });
  EXPECT_EQ(reported, (std::vector<ui::IndexPath>{{0, 1}}));
  EXPECT_EQ(seenDuringCallback, std::nullopt) << "the callback sees no selection";
  // The first line comes from the select above; the old cell's unselect is reported before the new
  // cell's select.
  EXPECT_EQ(m.lines, (std::vector<std::string>{"select (0, 1)", "unselect (0, 1)", "select (0, 4)"}));
  // Tapping the selected one again reports nothing.
  reported.clear();
  m.selection.tap({0, 4}, [&](ui::IndexPath old) { reported.push_back(old); });
  EXPECT_TRUE(reported.empty());
  // deselect returns true only when the given path is the selected one, and then clears it.
  EXPECT_FALSE(m.selection.deselect({0, 3}, false)) << "not the selected one";
  EXPECT_TRUE(m.selection.deselect({0, 4}, false));
}

TEST(ListSelection, HighlightMovesAndClearsWithOneMarkEach) {
  Marks m;
  m.selection.highlight(ui::IndexPath{1, 0});
  // Highlighting the path that is already lit adds no line, so (1, 0) is lit once.
  m.selection.highlight(ui::IndexPath{1, 0});
  m.selection.highlight(ui::IndexPath{1, 2});
  m.selection.highlight(std::nullopt);
  EXPECT_EQ(m.lines, (std::vector<std::string>{"light (1, 0)", "unlight (1, 0)", "light (1, 2)", "unlight (1, 2)"}));
}

TEST(ListSelection, DeletionsAndInsertionsMoveTheSelectionWithinItsSection) {
  struct Case {
    const char* name;
    bool insert;
    std::set<ui::IndexPath> paths;
    std::optional<ui::IndexPath> expected;
  };
  // Each case starts from (0, 5). Deleting (0, 1) and (0, 2), both before it, gives (0, 3);
  // inserting (0, 0) and (0, 9) moves it only for (0, 0), giving (0, 6); paths in other sections
  // leave it alone.
  const Case cases[] = {
      {"rows before it go", false, {{0, 1}, {0, 2}}, ui::IndexPath{0, 3}},
      {"rows after it go", false, {{0, 6}}, ui::IndexPath{0, 5}},
      {"rows of another section go", false, {{1, 0}, {1, 1}}, ui::IndexPath{0, 5}},
      {"the selected row goes", false, {{0, 2}, {0, 5}}, std::nullopt},
      {"a row lands at its place", true, {{0, 5}}, ui::IndexPath{0, 6}},
      {"rows land before and after it", true, {{0, 0}, {0, 9}}, ui::IndexPath{0, 6}},
      {"a row lands in another section", true, {{2, 0}}, ui::IndexPath{0, 5}},
  };
  for (const auto& c : cases) {
    Marks m;
    m.selection.select({0, 5}, false);
    if (c.insert)
      m.selection.shiftForInserted(c.paths);
    else
      m.selection.shiftForDeleted(c.paths);
    EXPECT_EQ(m.selection.selected(), c.expected) << c.name;
  }
}

TEST(ListSelection, AReloadDropsTheHighlightAndASelectionThatIsGone) {
  Marks m;
  m.selection.select({0, 7}, false);
  m.selection.highlight(ui::IndexPath{0, 2});
  // The predicate says whether a path still exists after the reload: row 7 is below 10, so the
  // selection stays.
  m.selection.afterReload([](ui::IndexPath ip) { return ip.row < 10; });
  EXPECT_EQ(m.selection.selected(), (ui::IndexPath{0, 7}));
  m.lines.clear();
  // Had the old highlight been remembered, lighting (0, 2) again would add no line; the single
  // "light" line shows it was dropped.
  m.selection.highlight(ui::IndexPath{0, 2});
  EXPECT_EQ(m.lines, (std::vector<std::string>{"light (0, 2)"})) << "the old highlight was forgotten, not unmarked";
  // Row 7 is not below 5, so this reload clears the selection.
  m.selection.afterReload([](ui::IndexPath ip) { return ip.row < 5; });
  EXPECT_EQ(m.selection.selected(), std::nullopt);
}

}  // namespace
