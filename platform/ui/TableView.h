#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ListSelection.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace ui {

class TableView;

enum class TableViewStyle { Plain = 0, Grouped = 1 };
enum class TableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };
enum class TableViewRowAnimation { Fade = 0, Right, Left, Top, Bottom, None, Middle, Automatic = 100 };
enum class TableViewCellSeparatorStyle { None = 0, SingleLine = 1 };
enum class TableViewCellEditingStyle { None = 0, Delete = 1, Insert = 2 };

// What the table shows. numberOfRows and cellForRow are required; cellForRow normally dequeues a cell by
// identifier (dequeueReusableCell) and fills it.
class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSections(TableView& tableView) {
    (void)tableView;
    return 1;
  }
  virtual int numberOfRows(TableView& tableView, int section) = 0;
  virtual TableViewCellPtr cellForRow(TableView& tableView, IndexPath indexPath) = 0;
  // A plain header or footer label with this text when the delegate gives no view (empty: none).
  virtual std::string titleForHeader(TableView& tableView, int section) {
    (void)tableView;
    (void)section;
    return {};
  }
  virtual std::string titleForFooter(TableView& tableView, int section) {
    (void)tableView;
    (void)section;
    return {};
  }
};

// How the table looks and what it reports. Every call is optional. Heights are asked for every row at a
// reload (so content height is exact); header and footer views only when they come into view.
class TableViewDelegate : public ScrollViewDelegate {
 public:
  // Negative: the table's rowHeight.
  virtual double heightForRow(TableView& tableView, IndexPath indexPath);
  // Negative: automatic (the table's section header or footer height when the section has a title, else
  // the style's gap: 0 in plain tables). A delegate that gives a view gives its height here too.
  virtual double heightForHeader(TableView& tableView, int section);
  virtual double heightForFooter(TableView& tableView, int section);
  virtual std::shared_ptr<View> viewForHeader(TableView& tableView, int section);
  virtual std::shared_ptr<View> viewForFooter(TableView& tableView, int section);
  // Each time the row, header or footer comes into view (again after it left, and after a reload).
  virtual void willDisplayCell(TableView& tableView, TableViewCell& cell, IndexPath indexPath);
  virtual void didEndDisplayingCell(TableView& tableView, TableViewCell& cell, IndexPath indexPath);
  virtual void willDisplayHeaderView(TableView& tableView, View& view, int section);
  virtual void willDisplayFooterView(TableView& tableView, View& view, int section);
  virtual bool shouldHighlightRow(TableView& tableView, IndexPath indexPath);
  // A tap: return the row to select (the tapped one by default) or nothing to select none.
  virtual std::optional<IndexPath> willSelectRow(TableView& tableView, IndexPath indexPath);
  virtual void didSelectRow(TableView& tableView, IndexPath indexPath);
  virtual void didDeselectRow(TableView& tableView, IndexPath indexPath);
  virtual void accessoryButtonTapped(TableView& tableView, IndexPath indexPath);
};

// A vertical list of sections of rows in a scroll view, plain or grouped. Heights come from the delegate;
// only the rows (and section headers and footers) inside the visible rectangle hold views, and cells that
// leave it go back to a queue per reuse identifier for dequeueReusableCell. A tap selects a row (single
// selection) and tells the delegate; selectRow/deselectRow change the selection without telling it.
// Data-source answers that contradict an update (reloadRows, deleteRows, insertRows) are logged and
// answered with a full reload. Main thread only.
class TableView : public ScrollView {
 public:
  using CellFactory = std::function<TableViewCellPtr(const std::string& reuseIdentifier)>;
  using ViewFactory = std::function<std::shared_ptr<View>(const std::string& reuseIdentifier)>;

  explicit TableView(TableViewStyle style = TableViewStyle::Plain);
  TableView(const Rect& frame, TableViewStyle style);
  ~TableView() override;

  TableViewStyle style() const { return style_; }

  TableViewDataSource* dataSource() const { return dataSource_; }
  // Neither is owned: the owner clears them before it goes. The delegate is also the scroll delegate.
  void setDataSource(TableViewDataSource* dataSource);
  TableViewDelegate* tableDelegate() const { return tableDelegate_; }
  void setDelegate(TableViewDelegate* delegate);

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height);
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double height);
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double height);

  TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewCellSeparatorStyle style);
  Color separatorColor() const { return separatorColor_; }
  void setSeparatorColor(Color color);
  EdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(const EdgeInsets& inset);

  const std::shared_ptr<View>& tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(std::shared_ptr<View> view);
  const std::shared_ptr<View>& tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(std::shared_ptr<View> view);
  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);

  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }

  // Reuse. An unknown identifier is a loud error (a log line) and gives null.
  void registerCell(const std::string& reuseIdentifier, CellFactory factory);
  // Cells of a class made with its reuse identifier (a constructor taking the identifier) or none.
  template <class Cell>
  void registerCell(const std::string& reuseIdentifier) {
    registerCell(reuseIdentifier, [](const std::string& identifier) -> TableViewCellPtr {
      if constexpr (std::is_constructible_v<Cell, const std::string&>) return std::make_shared<Cell>(identifier);
      else return std::make_shared<Cell>();
    });
  }
  TableViewCellPtr dequeueReusableCell(const std::string& reuseIdentifier);
  void registerHeaderFooterView(const std::string& reuseIdentifier, ViewFactory factory);
  std::shared_ptr<View> dequeueReusableHeaderFooterView(const std::string& reuseIdentifier);

  // Data
  void reloadData();
  // The rows are asked again (heights and cells); counts must not change.
  void reloadRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
  void reloadSections(const std::vector<int>& sections, TableViewRowAnimation animation);
  // The data source has already removed (inserted) the rows; its counts must differ by exactly these.
  void deleteRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
  void insertRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
  int numberOfSections();
  int numberOfRows(int section);

  // Geometry, in content coordinates. Out of range: an empty rectangle.
  Rect rectForSection(int section);
  Rect rectForRow(IndexPath indexPath);
  Rect rectForHeaderInSection(int section);
  Rect rectForFooterInSection(int section);
  std::optional<IndexPath> indexPathForRowAtPoint(Point point);
  std::vector<IndexPath> indexPathsForRowsInRect(const Rect& rect);

  // Visible rows (in order) and their cells; cellForRow is null for a row that is not visible.
  std::vector<IndexPath> indexPathsForVisibleRows();
  std::vector<TableViewCell*> visibleCells();
  TableViewCell* cellForRow(IndexPath indexPath);
  std::optional<IndexPath> indexPathForCell(const TableViewCell& cell);
  View* headerViewForSection(int section);
  View* footerViewForSection(int section);

  // Out of range: ignored with a log line.
  void scrollToRow(IndexPath indexPath, TableViewScrollPosition position, bool animated);

  // Selection (single)
  std::optional<IndexPath> indexPathForSelectedRow() const { return selection_.selected(); }
  void selectRow(std::optional<IndexPath> indexPath, bool animated, TableViewScrollPosition position);
  void deselectRow(IndexPath indexPath, bool animated);

  // Cells waiting in the reuse queues (all identifiers), for tests and benchmarks.
  size_t queuedCellCount() const;

  static constexpr double kDefaultRowHeight = 44;

  void layoutSubviews() override;

 protected:
  void contentOffsetDidChange() override;
  void touchesBegan(const Touch& touch) override;
  void touchesCancelled(const Touch& touch) override;
  void touchTapped(const Touch& touch) override;
  void touchBecameDrag() override;

 private:
  struct Model;
  // The rows are asked for again at the next layout.
  void setNeedsReload();
  void ensureLoaded();
  void rebuildModel();
  void layoutVisible();
  void recycleAll();
  // A row being asked for again gives up its cell: a reusable one waits in the queue; one the data source
  // keeps itself stays in place until releaseParked() after the rows were placed again.
  void retire(const TableViewCellPtr& cell);
  void releaseParked();
  void placeStaticViews();
  double headerHeight(int section);
  double footerHeight(int section);
  void applySeparator(TableViewCell& cell, IndexPath indexPath);
  TableViewCellPtr makeCell(IndexPath indexPath);
  std::shared_ptr<View> makeSupplementary(bool header, int section);
  bool updateCountsOrReload(const char* what, const std::vector<int>& expected);

  TableViewStyle style_;
  TableViewDataSource* dataSource_ = nullptr;
  TableViewDelegate* tableDelegate_ = nullptr;
  double rowHeight_ = kDefaultRowHeight;
  double sectionHeaderHeight_;
  double sectionFooterHeight_;
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
  Color separatorColor_ = Color::rgb(200, 199, 204);
  EdgeInsets separatorInset_{0, TableViewCell::kMargin, 0, 0};
  std::shared_ptr<View> tableHeaderView_, tableFooterView_, backgroundView_;
  bool allowsSelection_ = true;
  std::unique_ptr<Model> model_;
  detail::ListSelection selection_;
};

}  // namespace ui
