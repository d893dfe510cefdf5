/*
 * Implements a scrolling list of sections and rows. It asks a data source for counts, titles and
 * cells, and a delegate for heights and events. A Model caches each section's header, row and
 * footer heights and their tops in content coordinates. rebuildModel fills it and computeTops
 * stacks it, and the rectangle and hit-test queries read this cache rather than asking the data
 * source. layoutVisible compares the rows and section views that meet the bounds with those
 * already shown, recycles or removes the rest, and makes the missing ones. The laying flag defers
 * reloads asked for from callbacks, and the update methods check the data source's new counts and
 * fall back to a full reload on any mismatch.
 */
#include "platform/ui/TableView.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/Log.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Label.h"
#include "platform/ui/ReusePool.h"

namespace ui {

// Default answers of the delegate.
double TableViewDelegate::heightForRow(TableView& t, IndexPath) { return t.rowHeight(); }
// A negative answer means the table's own rule applies (see headerHeight and footerHeight).
double TableViewDelegate::heightForHeader(TableView&, int) { return -1; }
double TableViewDelegate::heightForFooter(TableView&, int) { return -1; }
std::shared_ptr<View> TableViewDelegate::viewForHeader(TableView&, int) { return nullptr; }
std::shared_ptr<View> TableViewDelegate::viewForFooter(TableView&, int) { return nullptr; }
void TableViewDelegate::willDisplayCell(TableView&, TableViewCell&, IndexPath) {}
void TableViewDelegate::didEndDisplayingCell(TableView&, TableViewCell&, IndexPath) {}
void TableViewDelegate::willDisplayHeaderView(TableView&, View&, int) {}
void TableViewDelegate::willDisplayFooterView(TableView&, View&, int) {}
bool TableViewDelegate::shouldHighlightRow(TableView&, IndexPath) { return true; }
// Returning nullopt cancels the selection, and returning another path selects that row instead
// (see touchTapped).
std::optional<IndexPath> TableViewDelegate::willSelectRow(TableView&, IndexPath indexPath) { return indexPath; }
void TableViewDelegate::didSelectRow(TableView&, IndexPath) {}
void TableViewDelegate::didDeselectRow(TableView&, IndexPath) {}
void TableViewDelegate::accessoryButtonTapped(TableView&, IndexPath) {}

namespace {

constexpr Color kGroupedBackground = Color::rgb(239, 239, 244);
constexpr Color kPlainHeaderBackground = Color::rgb(247, 247, 247);
constexpr Color kGroupedTitleColor = Color::rgb(109, 109, 114);

// The header or footer made for a section title.
class TitleView : public View {
 public:
  // Plain headers are a filled bar showing the title as given. Grouped headers are upper-cased
  // single lines, and grouped footers wrap over any number of lines.
  TitleView(const std::string& text, TableViewStyle style, bool header) : style_(style), header_(header) {
    setUserInteractionEnabled(false);
    label_ = std::make_shared<Label>();
    if (style == TableViewStyle::Plain) {
      setBackgroundColor(kPlainHeaderBackground);
      label_->setFont(Font::system(14, FontWeight::Medium));
      label_->setText(text);
    } else {
      label_->setFont(Font::system(13));
      label_->setTextColor(kGroupedTitleColor);
      // Capitals of every letter, not only ASCII ("PUBLICITÉ", not "PUBLICITé").
      label_->setText(header ? QString::fromStdString(text).toUpper().toStdString() : text);
      label_->setNumberOfLines(header ? 1 : 0);
    }
    addSubview(label_);
  }
  // Example: a grouped header 38 high puts its 20-high label at y 12, so the text rests just above
  // the section's first row.
  void layoutSubviews() override {
    const Rect b = bounds();
    const double m = TableViewCell::kMargin;
    if (style_ == TableViewStyle::Plain) label_->setFrame({m, 0, b.width() - 2 * m, b.height()});
    else if (header_) label_->setFrame({m, b.height() - 26, b.width() - 2 * m, 20});
    else label_->setFrame({m, 6, b.width() - 2 * m, b.height() - 6});
  }

 private:
  std::shared_ptr<Label> label_;
  TableViewStyle style_;
  bool header_;
};

}  // namespace

// Cached layout of the whole table, rebuilt by rebuildModel and partly refreshed by reloadRows. It
// also holds the reuse pools and the views now on screen, keyed by index path or by section.
struct TableView::Model {
  struct Section {
    int rows = 0;
    double top = 0;
    double header = 0;
    double footer = 0;
    std::string headerTitle, footerTitle;
    std::vector<double> heights;
    std::vector<double> tops;  // rows + 1 entries, content coordinates
    // Before computeTops has run, tops is empty, so the bottom comes from the header and footer
    // alone.
    double bottom() const { return tops.empty() ? top + header + footer : tops.back() + footer; }
  };
  // Stacks everything down from the table header's height: each section's header, its rows, then
  // its footer. Example: a 44-high header view and one section with a 22 header, two 44 rows and a
  // 10 footer give top 44, row tops 66 and 110, an end of 154 and a footer ending at 164, plus the
  // table footer for contentHeight.
  void computeTops(double tableHeader, double tableFooter) {
    double y = tableHeader;
    for (auto& sec : sections) {
      sec.top = y;
      y += sec.header;
      sec.tops.resize(sec.heights.size() + 1);
      for (size_t r = 0; r < sec.heights.size(); ++r) {
        sec.tops[r] = y;
        y += sec.heights[r];
      }
      sec.tops[sec.heights.size()] = y;
      y += sec.footer;
    }
    contentHeight = y + tableFooter;
  }
  // Set by every setter that changes a layout input, and cleared at the start of rebuildModel.
  bool needsReload = true;
  // True while layoutVisible or reloadData is running. A nested layout then returns at once, and a
  // reload is deferred through reloadPending.
  bool laying = false;
  bool reloadPending = false;
  std::vector<Section> sections;
  double contentHeight = 0;
  detail::ReusePool<std::string, TableViewCell> cells;
  detail::ReusePool<std::string, View> headerFooterViews;
  // Maps each header or footer view made by a registered factory to its identifier so it can be
  // queued again. Views made any other way are absent from this map and are just removed from the
  // superview.
  std::unordered_map<const View*, std::string> viewIdentifiers;  // dequeued header and footer views
  // Cells on screen, ordered by index path.
  std::map<IndexPath, TableViewCellPtr> visible;
  // Cells without a reuse identifier whose rows are being asked for again (see retire).
  std::vector<TableViewCellPtr> parked;
  std::map<int, std::shared_ptr<View>> headers, footers;
};

TableView::TableView(TableViewStyle style) : TableView(Rect{}, style) {}

// Plain tables default to 22-point section header and footer heights, grouped tables to 38.
// Selection changes reach only cells that are on screen.
TableView::TableView(const Rect& frame, TableViewStyle style)
    : ScrollView(frame),
      style_(style),
      sectionHeaderHeight_(style == TableViewStyle::Plain ? 22 : 38),
      sectionFooterHeight_(style == TableViewStyle::Plain ? 22 : 38),
      model_(std::make_unique<Model>()),
      selection_(
          [this](IndexPath ip, bool selected, bool animated) {
            if (auto* cell = cellForRow(ip)) cell->setSelected(selected, animated);
          },
          [this](IndexPath ip, bool highlighted) {
            if (auto* cell = cellForRow(ip)) cell->setHighlighted(highlighted);
          }) {
  setBackgroundColor(style == TableViewStyle::Plain ? Color::white() : kGroupedBackground);
  setAlwaysBounceVertical(true);
}

TableView::~TableView() = default;

void TableView::setDataSource(TableViewDataSource* dataSource) {
  dataSource_ = dataSource;
  setNeedsReload();
}

// Only marks the model stale and asks for layout. The data source is asked again on the next
// layout or query.
void TableView::setNeedsReload() {
  model_->needsReload = true;
  setNeedsLayout();
}

void TableView::setDelegate(TableViewDelegate* delegate) {
  tableDelegate_ = delegate;
  // The same object serves as the scroll delegate.
  ScrollView::setDelegate(delegate);
  setNeedsReload();
}

void TableView::setRowHeight(double height) {
  rowHeight_ = height;
  setNeedsReload();
}

void TableView::setSectionHeaderHeight(double height) {
  sectionHeaderHeight_ = height;
  setNeedsReload();
}

void TableView::setSectionFooterHeight(double height) {
  sectionFooterHeight_ = height;
  setNeedsReload();
}

// Separator changes restyle the visible cells in place, without a reload.
void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
  separatorStyle_ = style;
  for (auto& [ip, cell] : model_->visible) applySeparator(*cell, ip);
}

void TableView::setSeparatorColor(Color color) {
  separatorColor_ = color;
  for (auto& [ip, cell] : model_->visible) applySeparator(*cell, ip);
}

void TableView::setSeparatorInset(const EdgeInsets& inset) {
  separatorInset_ = inset;
  for (auto& [ip, cell] : model_->visible) applySeparator(*cell, ip);
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
  if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(view);
  if (tableHeaderView_) addSubview(tableHeaderView_);
  setNeedsReload();
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
  if (tableFooterView_) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(view);
  if (tableFooterView_) addSubview(tableFooterView_);
  setNeedsReload();
}

void TableView::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  if (backgroundView_) {
    backgroundView_->setUserInteractionEnabled(false);
    // Index 0 keeps the background behind every cell; makeCell inserts cells at index 1 while it
    // exists.
    insertSubview(backgroundView_, 0);
    backgroundView_->setFrame(bounds());
  }
}

void TableView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
  // The stored factory captures the identifier, so the pool can call it with no arguments.
  model_->cells.registerFactory(reuseIdentifier,
                                [reuseIdentifier, factory = std::move(factory)] { return factory(reuseIdentifier); });
}

void TableView::registerHeaderFooterView(const std::string& reuseIdentifier, ViewFactory factory) {
  model_->headerFooterViews.registerFactory(
      reuseIdentifier, [reuseIdentifier, factory = std::move(factory)] { return factory(reuseIdentifier); });
}

TableViewCellPtr TableView::dequeueReusableCell(const std::string& reuseIdentifier) {
  // A newly made cell whose own identifier differs is logged. layoutVisible recycles cells by
  // their own identifier, so such a cell ends up in another queue.
  auto cell = model_->cells.dequeue(reuseIdentifier, [&](TableViewCell& made) {
    if (made.reuseIdentifier() != reuseIdentifier)
      platform::log("TableView: the factory for \"" + reuseIdentifier + "\" made a cell that carries \"" +
                    made.reuseIdentifier() + "\"; it will not be reused");
  });
  if (!cell && !model_->cells.isRegistered(reuseIdentifier))
    platform::log("TableView: no cell registered for the reuse identifier \"" + reuseIdentifier + "\"");
  return cell;
}

std::shared_ptr<View> TableView::dequeueReusableHeaderFooterView(const std::string& reuseIdentifier) {
  auto view = model_->headerFooterViews.dequeue(
      reuseIdentifier, [&](View& made) { model_->viewIdentifiers[&made] = reuseIdentifier; });
  if (!view && !model_->headerFooterViews.isRegistered(reuseIdentifier))
    platform::log("TableView: no header or footer view registered for \"" + reuseIdentifier + "\"");
  return view;
}

size_t TableView::queuedCellCount() const { return model_->cells.queuedCount(); }

// The delegate's answer is used when it is zero or more. Otherwise a titled section gets
// sectionHeaderHeight_, an untitled grouped section gets 35 for the first section and 22 after,
// and an untitled plain section gets 0. This reads headerTitle, so the titles must be set first.
double TableView::headerHeight(int section) {
  auto& s = model_->sections[static_cast<size_t>(section)];
  double h = tableDelegate_ ? tableDelegate_->heightForHeader(*this, section) : -1;
  if (std::isnan(h) || h < 0) {
    if (!s.headerTitle.empty()) h = sectionHeaderHeight_;
    else h = style_ == TableViewStyle::Grouped ? (section == 0 ? 35 : 22) : 0;
  }
  return h;
}

// Footers follow the same rule, except that untitled grouped footers get 10 and untitled plain
// footers 0.
double TableView::footerHeight(int section) {
  auto& s = model_->sections[static_cast<size_t>(section)];
  double h = tableDelegate_ ? tableDelegate_->heightForFooter(*this, section) : -1;
  if (std::isnan(h) || h < 0) {
    if (!s.footerTitle.empty()) h = sectionFooterHeight_;
    else h = style_ == TableViewStyle::Grouped ? 10 : 0;
  }
  return h;
}

// Asks the data source for every count, title and height in one pass. Negative counts are logged
// and treated as zero, and negative or NaN row heights fall back to rowHeight_. The table header
// and footer heights come from those views' current frames.
void TableView::rebuildModel() {
  auto& m = *model_;
  m.needsReload = false;
  m.sections.clear();
  int count = dataSource_ ? dataSource_->numberOfSections(*this) : 0;
  if (count < 0) {
    platform::log("TableView: the data source answered " + std::to_string(count) + " sections; showing none");
    count = 0;
  }
  m.sections.resize(static_cast<size_t>(count));
  for (int s = 0; s < count; ++s) {
    auto& sec = m.sections[static_cast<size_t>(s)];
    int rows = dataSource_->numberOfRows(*this, s);
    if (rows < 0) {
      platform::log("TableView: the data source answered " + std::to_string(rows) + " rows in section " +
                    std::to_string(s) + "; showing none");
      rows = 0;
    }
    sec.rows = rows;
    sec.headerTitle = dataSource_->titleForHeader(*this, s);
    sec.footerTitle = dataSource_->titleForFooter(*this, s);
    // The titles were stored just above, and headerHeight and footerHeight read them.
    sec.header = headerHeight(s);
    sec.footer = footerHeight(s);
    sec.heights.resize(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
      double h = tableDelegate_ ? tableDelegate_->heightForRow(*this, {s, r}) : rowHeight_;
      if (std::isnan(h) || h < 0) h = rowHeight_;
      sec.heights[static_cast<size_t>(r)] = h;
    }
  }
  m.computeTops(tableHeaderView_ ? tableHeaderView_->frame().height() : 0,
                tableFooterView_ ? tableFooterView_->frame().height() : 0);
}


// Skips the reload while a layout or reload is running, so queries made from callbacks read the
// existing model instead of re-entering.
void TableView::ensureLoaded() {
  if (model_->needsReload && !model_->laying) reloadData();
}

int TableView::numberOfSections() {
  ensureLoaded();
  return static_cast<int>(model_->sections.size());
}

int TableView::numberOfRows(int section) {
  ensureLoaded();
  if (section < 0 || section >= static_cast<int>(model_->sections.size())) return 0;
  return model_->sections[static_cast<size_t>(section)].rows;
}

Rect TableView::rectForSection(int section) {
  ensureLoaded();
  if (section < 0 || section >= static_cast<int>(model_->sections.size())) return {};
  const auto& s = model_->sections[static_cast<size_t>(section)];
  // The section rectangle spans its header, its rows and its footer.
  return {0, s.top, bounds().width(), s.bottom() - s.top};
}

Rect TableView::rectForRow(IndexPath ip) {
  ensureLoaded();
  if (ip.section < 0 || ip.section >= static_cast<int>(model_->sections.size())) return {};
  const auto& s = model_->sections[static_cast<size_t>(ip.section)];
  if (ip.row < 0 || ip.row >= s.rows) return {};
  const auto r = static_cast<size_t>(ip.row);
  return {0, s.tops[r], bounds().width(), s.tops[r + 1] - s.tops[r]};
}

Rect TableView::rectForHeaderInSection(int section) {
  ensureLoaded();
  if (section < 0 || section >= static_cast<int>(model_->sections.size())) return {};
  const auto& s = model_->sections[static_cast<size_t>(section)];
  return {0, s.top, bounds().width(), s.header};
}

Rect TableView::rectForFooterInSection(int section) {
  ensureLoaded();
  if (section < 0 || section >= static_cast<int>(model_->sections.size())) return {};
  const auto& s = model_->sections[static_cast<size_t>(section)];
  // tops.back() is the bottom of the last row, or the end of the header for a section with no
  // rows.
  return {0, s.tops.back(), bounds().width(), s.footer};
}

std::vector<IndexPath> TableView::indexPathsForRowsInRect(const Rect& rect) {
  ensureLoaded();
  std::vector<IndexPath> out;
  const auto& secs = model_->sections;
  if (rect.height() <= 0 || secs.empty()) return out;
  // The first section that ends below the rectangle's top.
  auto first = std::upper_bound(secs.begin(), secs.end(), rect.minY(),
                                [](double y, const Model::Section& s) { return y < s.bottom(); });
  // Sections are walked until one starts at or below the rectangle's bottom.
  for (auto it = first; it != secs.end() && it->top < rect.maxY(); ++it) {
    const int section = static_cast<int>(it - secs.begin());
    if (it->rows == 0) continue;
    // The first row whose bottom is below the top.
    auto r = std::upper_bound(it->tops.begin() + 1, it->tops.end(), rect.minY());
    // Example: with tops 66, 110 and 154 and a rectangle top of 120, upper_bound over 110 and 154
    // lands on 154 at index 2. The scan therefore starts at row 1, which spans 110 to 154.
    for (size_t row = static_cast<size_t>(r - it->tops.begin()) - 1; row < it->heights.size(); ++row) {
      if (it->tops[row] >= rect.maxY()) break;
      if (it->heights[row] <= 0) continue;  // a row of no height shows nothing
      out.push_back({section, static_cast<int>(row)});
    }
  }
  return out;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) {
  if (p.x < 0 || p.x >= bounds().width()) return std::nullopt;
  // Probes a near-zero-high strip at the point's y, then confirms each candidate with its own row
  // rectangle. The x range was already checked above.
  auto rows = indexPathsForRowsInRect({0, p.y, 1, 1e-6});
  for (auto& ip : rows)
    if (rectForRow(ip).contains({0, p.y})) return ip;
  return std::nullopt;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
  ensureLoaded();
  // Brings the visible map up to date with the bounds first, so the answer matches what is on
  // screen.
  layoutVisible();
  std::vector<IndexPath> out;
  for (auto& [ip, cell] : model_->visible) out.push_back(ip);
  return out;
}

std::vector<TableViewCell*> TableView::visibleCells() {
  ensureLoaded();
  layoutVisible();
  std::vector<TableViewCell*> out;
  for (auto& [ip, cell] : model_->visible) out.push_back(cell.get());
  return out;
}

// Only cells on screen are found. A row scrolled out of view returns null even though it exists.
TableViewCell* TableView::cellForRow(IndexPath ip) {
  auto it = model_->visible.find(ip);
  return it == model_->visible.end() ? nullptr : it->second.get();
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) {
  for (auto& [ip, c] : model_->visible)
    if (c.get() == &cell) return ip;
  return std::nullopt;
}

View* TableView::headerViewForSection(int section) {
  auto it = model_->headers.find(section);
  return it == model_->headers.end() ? nullptr : it->second.get();
}

View* TableView::footerViewForSection(int section) {
  auto it = model_->footers.find(section);
  return it == model_->footers.end() ? nullptr : it->second.get();
}

void TableView::applySeparator(TableViewCell& cell, IndexPath ip) {
  TableViewCell::SeparatorLook look;
  look.visible = separatorStyle_ == TableViewCellSeparatorStyle::SingleLine;
  look.color = separatorColor_;
  look.inset = separatorInset_;
  // In grouped sections the first row draws a top separator and the last row a full-width one.
  if (style_ == TableViewStyle::Grouped && ip.section < static_cast<int>(model_->sections.size())) {
    look.top = ip.row == 0;
    look.fullWidth = ip.row == model_->sections[static_cast<size_t>(ip.section)].rows - 1;
  }
  cell.setSeparatorLook(look);
}

TableViewCellPtr TableView::makeCell(IndexPath ip) {
  // A missing cell is replaced by a blank default cell, so the row still takes up its space.
  TableViewCellPtr cell = dataSource_ ? dataSource_->cellForRow(*this, ip) : nullptr;
  if (!cell) {
    platform::log("TableView: the data source gave no cell for row " + ip.toString() + "; showing an empty row");
    cell = std::make_shared<TableViewCell>();
  }
  // New cells go to the back, just above the background view when there is one.
  if (cell->superview() != this) insertSubview(cell, backgroundView_ ? 1 : 0);
  cell->setHidden(false);
  return cell;
}

std::shared_ptr<View> TableView::makeSupplementary(bool header, int section) {
  std::shared_ptr<View> view;
  if (tableDelegate_) view = header ? tableDelegate_->viewForHeader(*this, section) : tableDelegate_->viewForFooter(*this, section);
  const auto& s = model_->sections[static_cast<size_t>(section)];
  const std::string& title = header ? s.headerTitle : s.footerTitle;
  // Without a delegate view, a title gets a TitleView. Such views are not in viewIdentifiers, so
  // they are removed rather than reused when they leave.
  if (!view && !title.empty()) view = std::make_shared<TitleView>(title, style_, header);
  if (!view) return nullptr;
  if (view->superview() != this) addSubview(view);
  view->setHidden(false);
  return view;
}

void TableView::recycleAll() {
  auto& m = *model_;
  // The map is moved out before any callback, so a delegate that reads the table already finds it
  // empty.
  auto visible = std::move(m.visible);
  m.visible.clear();
  for (auto& [ip, cell] : visible) {
    if (tableDelegate_) tableDelegate_->didEndDisplayingCell(*this, *cell, ip);
    retire(cell);
  }
  for (auto* list : {&m.headers, &m.footers}) {
    for (auto& [section, view] : *list) {
      auto id = m.viewIdentifiers.find(view.get());
      if (id != m.viewIdentifiers.end()) {
        m.headerFooterViews.enqueue(id->second, view);
      } else {
        view->removeFromSuperview();
      }
    }
    list->clear();
  }
}

void TableView::retire(const TableViewCellPtr& cell) {
  // A cell the data source holds on to (a form's fields) mostly comes straight back for its row. Taking it
  // out of the window in between would end the editing of a field in it: a form that reloads while a
  // person types (a header that changes, a button that turns on) would lose the keyboard at every key.
  if (cell->reuseIdentifier().empty()) model_->parked.push_back(cell);
  else model_->cells.recycle(cell->reuseIdentifier(), cell);
}

// Runs after layout. A parked cell that the data source handed back for a row is in visible again
// and stays. The rest go to the pool under an empty identifier.
void TableView::releaseParked() {
  auto& m = *model_;
  auto parked = std::move(m.parked);
  m.parked.clear();
  for (auto& cell : parked) {
    const bool back = std::any_of(m.visible.begin(), m.visible.end(), [&](const auto& e) { return e.second == cell; });
    if (back) continue;
    m.cells.recycle({}, cell);
  }
}

// The footer view is pinned to the end of the content, so contentHeight must already be current.
void TableView::placeStaticViews() {
  const double w = bounds().width();
  if (tableHeaderView_) tableHeaderView_->setFrame({0, 0, w, tableHeaderView_->frame().height()});
  if (tableFooterView_) {
    const double y = model_->contentHeight - tableFooterView_->frame().height();
    tableFooterView_->setFrame({0, y, w, tableFooterView_->frame().height()});
  }
  if (backgroundView_) backgroundView_->setFrame(bounds());
}

void TableView::layoutVisible() {
  auto keep = weak_from_this().lock();  // a callback below may let go of this view
  auto& m = *model_;
  if (m.laying) return;
  // A stale model turns this call into a full reload, which calls back in here once the model is
  // rebuilt.
  if (m.needsReload) {
    reloadData();
    return;
  }
  m.laying = true;
  const Rect visibleRect = bounds();
  const double w = visibleRect.width();
  setContentSize({w, m.contentHeight});
  if (backgroundView_) backgroundView_->setFrame(visibleRect);

  // Rows
  const auto wanted = indexPathsForRowsInRect(visibleRect);
  const std::set<IndexPath> wantedSet(wanted.begin(), wanted.end());
  // Cells that left the bounds go straight to the reuse pool by their identifier, without passing
  // through retire.
  for (auto it = m.visible.begin(); it != m.visible.end();) {
    if (wantedSet.count(it->first)) {
      ++it;
      continue;
    }
    auto cell = it->second;
    const IndexPath ip = it->first;
    it = m.visible.erase(it);
    if (tableDelegate_) tableDelegate_->didEndDisplayingCell(*this, *cell, ip);
    m.cells.recycle(cell->reuseIdentifier(), cell);
  }
  for (const auto& ip : wanted) {
    const Rect frame = rectForRow(ip);
    auto found = m.visible.find(ip);
    if (found != m.visible.end()) {
      // A cell that is still wanted keeps its instance and moves only if its row's frame changed,
      // for example after reloadRows changed a height above it.
      if (found->second->frame() != frame) found->second->setFrame(frame);
      continue;
    }
    auto cell = makeCell(ip);
    cell->setFrame(frame);
    applySeparator(*cell, ip);
    // The selected state comes from selection_ rather than from the cell, because a reused cell
    // may still carry an earlier row's state.
    cell->setSelected(selection_.isSelected(ip), false);
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    m.visible[ip] = cell;
    // willDisplayCell runs after the cell is laid out and entered in visible, so the delegate can
    // find it by index path.
    if (tableDelegate_) tableDelegate_->willDisplayCell(*this, *cell, ip);
  }

  // Section headers and footers
  for (int pass = 0; pass < 2; ++pass) {
    const bool header = pass == 0;
    auto& shown = header ? m.headers : m.footers;
    std::set<int> want;
    for (size_t s = 0; s < m.sections.size(); ++s) {
      const Rect r = header ? rectForHeaderInSection(static_cast<int>(s)) : rectForFooterInSection(static_cast<int>(s));
      // Only views with some height that overlap the bounds vertically are wanted, so zero-height
      // headers are never made.
      if (r.height() > 0 && r.maxY() > visibleRect.minY() && r.minY() < visibleRect.maxY()) want.insert(static_cast<int>(s));
      // Sections are in content order, so the scan stops at the first one that starts below the
      // bounds.
      if (r.minY() >= visibleRect.maxY()) break;
    }
    for (auto it = shown.begin(); it != shown.end();) {
      if (want.count(it->first)) {
        ++it;
        continue;
      }
      auto view = it->second;
      it = shown.erase(it);
      auto id = m.viewIdentifiers.find(view.get());
      if (id != m.viewIdentifiers.end()) {
        m.headerFooterViews.enqueue(id->second, view);
      } else {
        view->removeFromSuperview();
      }
    }
    for (int s : want) {
      const Rect r = header ? rectForHeaderInSection(s) : rectForFooterInSection(s);
      if (auto it = shown.find(s); it != shown.end()) {
        if (it->second->frame() != r) it->second->setFrame(r);
        continue;
      }
      auto view = makeSupplementary(header, s);
      // A section with neither a delegate view nor a title shows nothing, even when it has height.
      if (!view) continue;
      view->setFrame(r);
      shown[s] = view;
      if (tableDelegate_) {
        if (header) tableDelegate_->willDisplayHeaderView(*this, *view, s);
        else tableDelegate_->willDisplayFooterView(*this, *view, s);
      }
    }
  }
  m.laying = false;
  if (m.reloadPending) {
    // A callback above asked for a reload while the rows were being placed.
    m.reloadPending = false;
    reloadData();
  }
}

// Reloads if stale, places the table header, footer and background, then brings the visible rows
// and section views up to date.
void TableView::layoutSubviews() {
  ensureLoaded();
  placeStaticViews();
  layoutVisible();
}

// Every scroll step runs the visible layout again.
void TableView::contentOffsetDidChange() { layoutVisible(); }

// The order matters. Every shown view is recycled while the old index paths still mean something,
// then the model is rebuilt and selections that no longer exist are dropped. Layout runs next, and
// finally parked cells that the data source did not hand back are released.
void TableView::reloadData() {
  auto& m = *model_;
  // A reload asked for from a callback during layout is remembered and done when layoutVisible
  // finishes.
  if (m.laying) {
    m.reloadPending = true;
    return;
  }
  m.laying = true;
  recycleAll();
  rebuildModel();
  m.laying = false;
  selection_.afterReload([&m](IndexPath ip) {
    return ip.section < static_cast<int>(m.sections.size()) && ip.row < m.sections[static_cast<size_t>(ip.section)].rows;
  });
  placeStaticViews();
  // Content that shrank below the offset: back to the last place the content may rest at.
  setContentSize({bounds().width(), m.contentHeight});
  const Point max = maximumContentOffset();
  // The offset is left alone while a finger drags or the content is still decelerating.
  if (!isTracking() && !isDecelerating() && contentOffset().y > max.y)
    setContentOffset({contentOffset().x, max.y}, false);
  layoutVisible();
  releaseParked();
}

// Compares the data source's fresh counts, the number of sections included, with those the caller
// predicts. Any difference is logged and ends in reloadData, and returning false tells the caller
// to stop.
bool TableView::updateCountsOrReload(const char* what, const std::vector<int>& expected) {
  const int sections = dataSource_ ? dataSource_->numberOfSections(*this) : 0;
  std::string problem;
  if (sections != static_cast<int>(expected.size())) {
    problem = "the data source has " + std::to_string(sections) + " sections where " + std::to_string(expected.size()) +
              " were expected";
  } else {
    for (int s = 0; s < sections && problem.empty(); ++s) {
      const int rows = dataSource_->numberOfRows(*this, s);
      if (rows != expected[static_cast<size_t>(s)])
        problem = "the data source has " + std::to_string(rows) + " rows in section " + std::to_string(s) + " where " +
                  std::to_string(expected[static_cast<size_t>(s)]) + " were expected";
    }
  }
  if (problem.empty()) return true;
  platform::log(std::string("TableView: ") + what + ": " + problem + "; reloading everything");
  reloadData();
  return false;
}

namespace {
bool inRange(const std::vector<int>& counts, IndexPath ip) {
  return ip.section >= 0 && ip.section < static_cast<int>(counts.size()) && ip.row >= 0 &&
         ip.row < counts[static_cast<size_t>(ip.section)];
}
}  // namespace

// Keeps the counts, refreshes the heights of the given rows only, recomputes the tops and replaces
// just those rows' visible cells. Rows that are not on screen only get new heights.
void TableView::reloadRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation) {
  ensureLoaded();
  auto& m = *model_;
  std::vector<int> counts;
  for (auto& s : m.sections) counts.push_back(s.rows);
  for (auto& ip : indexPaths) {
    if (!inRange(counts, ip)) {
      platform::log("TableView: reloadRows: row " + ip.toString() + " does not exist; reloading everything");
      reloadData();
      return;
    }
  }
  // A row reload must leave every count unchanged; otherwise the whole table reloads.
  if (!updateCountsOrReload("reloadRows", counts)) return;
  for (auto& ip : indexPaths) {
    double h = tableDelegate_ ? tableDelegate_->heightForRow(*this, ip) : rowHeight_;
    if (std::isnan(h) || h < 0) h = rowHeight_;
    m.sections[static_cast<size_t>(ip.section)].heights[static_cast<size_t>(ip.row)] = h;
  }
  m.computeTops(tableHeaderView_ ? tableHeaderView_->frame().height() : 0,
                tableFooterView_ ? tableFooterView_->frame().height() : 0);
  std::set<IndexPath> fresh;
  for (auto& ip : indexPaths) {
    auto it = m.visible.find(ip);
    if (it == m.visible.end()) continue;
    auto cell = it->second;
    m.visible.erase(it);
    if (tableDelegate_) tableDelegate_->didEndDisplayingCell(*this, *cell, ip);
    // retire parks a cell without an identifier, so the data source can hand the same one back and
    // a field inside it keeps its focus.
    retire(cell);
    fresh.insert(ip);
  }
  placeStaticViews();
  layoutVisible();
  releaseParked();
  // Only rows that were on screen fade in, from alpha 0 to 1 over 0.25 seconds.
  if (animation != TableViewRowAnimation::None && Animator::isEnabled()) {
    for (auto& ip : fresh) {
      if (auto* cell = cellForRow(ip)) {
        cell->setAlpha(0);
        Animator::animate(0.25, [cell] { cell->setAlpha(1); });
      }
    }
  }
}

void TableView::reloadSections(const std::vector<int>& sections, TableViewRowAnimation animation) {
  (void)animation;
  ensureLoaded();
  // An unknown section is only logged; the whole table is reloaded either way.
  for (int s : sections) {
    if (s < 0 || s >= static_cast<int>(model_->sections.size())) {
      platform::log("TableView: reloadSections: section " + std::to_string(s) + " does not exist");
      break;
    }
  }
  // Row counts of a reloaded section may change; the rest of the table is asked again with it.
  reloadData();
}

void TableView::deleteRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation) {
  (void)animation;
  ensureLoaded();
  std::vector<int> counts;
  for (auto& s : model_->sections) counts.push_back(s.rows);
  // Duplicates count once. Example: with sections of 3 and 5 rows, deleting (1,0) and (1,2)
  // expects 3 and 3.
  std::set<IndexPath> unique(indexPaths.begin(), indexPaths.end());
  std::vector<int> expected = counts;
  for (auto& ip : unique) {
    if (!inRange(counts, ip)) {
      platform::log("TableView: deleteRows: row " + ip.toString() + " does not exist; reloading everything");
      reloadData();
      return;
    }
    --expected[static_cast<size_t>(ip.section)];
  }
  if (!updateCountsOrReload("deleteRows", expected)) return;
  // The selection is first moved to the rows' new paths. reloadData then filters it against the
  // new counts, so the kept copy is restored afterwards and pushed to the visible cells.
  selection_.shiftForDeleted(unique);
  const auto keep = selection_.selected();
  reloadData();
  selection_.restore(keep);
  for (auto& [ip, cell] : model_->visible) cell->setSelected(selection_.isSelected(ip), false);
}

void TableView::insertRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation) {
  (void)animation;
  ensureLoaded();
  std::vector<int> expected;
  for (auto& s : model_->sections) expected.push_back(s.rows);
  std::set<IndexPath> unique(indexPaths.begin(), indexPaths.end());
  for (auto& ip : unique) {
    // An insert may target the row just past the end, so only negative rows and unknown sections
    // are rejected.
    if (ip.section < 0 || ip.section >= static_cast<int>(expected.size()) || ip.row < 0) {
      platform::log("TableView: insertRows: row " + ip.toString() + " cannot exist; reloading everything");
      reloadData();
      return;
    }
    ++expected[static_cast<size_t>(ip.section)];
  }
  if (!updateCountsOrReload("insertRows", expected)) return;
  selection_.shiftForInserted(unique);
  const auto keep = selection_.selected();
  reloadData();
  selection_.restore(keep);
  for (auto& [ip, cell] : model_->visible) cell->setSelected(selection_.isSelected(ip), false);
}

// Computes a target y, then clamps it into the allowed offset range. Example: a row from 200 to
// 244 in bounds 400 high with no insets gives 200 for Top and 22 for Middle. For Bottom it gives
// −156, which the clamp raises to the minimum.
void TableView::scrollToRow(IndexPath ip, TableViewScrollPosition position, bool animated) {
  ensureLoaded();
  const Rect r = rectForRow(ip);
  if (ip.section < 0 || ip.section >= static_cast<int>(model_->sections.size()) || ip.row < 0 ||
      ip.row >= model_->sections[static_cast<size_t>(ip.section)].rows) {
    platform::log("TableView: scrollToRow: row " + ip.toString() + " does not exist; not scrolling");
    return;
  }
  const EdgeInsets inset = contentInset();
  const double h = bounds().height();
  double y = contentOffset().y;
  switch (position) {
    case TableViewScrollPosition::Top: y = r.minY() - inset.top; break;
    case TableViewScrollPosition::Middle: y = r.midY() - (h - inset.bottom + inset.top) / 2; break;
    case TableViewScrollPosition::Bottom: y = r.maxY() - h + inset.bottom; break;
    case TableViewScrollPosition::None:
      // None scrolls only as far as needed to bring a partly hidden row fully into view, and
      // leaves a fully shown row where it is.
      if (r.minY() < y + inset.top) y = r.minY() - inset.top;
      else if (r.maxY() > y + h - inset.bottom) y = r.maxY() - h + inset.bottom;
      break;
  }
  y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
  setContentOffset({contentOffset().x, y}, animated);
}

void TableView::selectRow(std::optional<IndexPath> ip, bool animated, TableViewScrollPosition position) {
  ensureLoaded();
  if (!ip) {
    // A null path clears the current selection.
    if (auto selected = selection_.selected()) deselectRow(*selected, animated);
    return;
  }
  if (ip->section < 0 || ip->section >= static_cast<int>(model_->sections.size()) || ip->row < 0 ||
      ip->row >= model_->sections[static_cast<size_t>(ip->section)].rows) {
    platform::log("TableView: selectRow: row " + ip->toString() + " does not exist");
    return;
  }
  // No delegate selection callback is made from here.
  selection_.select(*ip, animated);
  if (position != TableViewScrollPosition::None) scrollToRow(*ip, position, animated);
}

void TableView::deselectRow(IndexPath ip, bool animated) { selection_.deselect(ip, animated); }

void TableView::touchesBegan(const Touch& touch) {
  // A touch that stops a decelerating scroll only stops it and does not highlight a row.
  const bool wasMoving = isDecelerating();
  ScrollView::touchesBegan(touch);
  if (wasMoving || !allowsSelection_) return;
  auto ip = indexPathForRowAtPoint(touch.locationIn(this));
  if (ip && (!tableDelegate_ || tableDelegate_->shouldHighlightRow(*this, *ip))) selection_.highlight(ip);
}

void TableView::touchBecameDrag() { selection_.highlight(std::nullopt); }

void TableView::touchesCancelled(const Touch& touch) {
  selection_.highlight(std::nullopt);
  ScrollView::touchesCancelled(touch);
}

void TableView::touchTapped(const Touch& touch) {
  auto keep = weak_from_this().lock();  // a callback below may let go of this view
  selection_.highlight(std::nullopt);
  const Point p = touch.locationIn(this);
  auto ip = indexPathForRowAtPoint(p);
  if (!ip) return;
  // A detail button counts as hit within 8 points around it, and such a tap never selects the row.
  if (auto* cell = cellForRow(*ip)) {
    const auto type = cell->accessoryType();
    const bool detailButton = !cell->accessoryView() && (type == TableViewCellAccessoryType::DetailButton ||
                                                         type == TableViewCellAccessoryType::DetailDisclosureButton);
    if (detailButton && cell->accessoryFrame().insetBy(-8, -8).contains(cell->convertPointFrom(p, this))) {
      if (tableDelegate_) tableDelegate_->accessoryButtonTapped(*this, *ip);
      return;
    }
  }
  if (!allowsSelection_) return;
  // The delegate may redirect the selection to another row or cancel it.
  std::optional<IndexPath> target = tableDelegate_ ? tableDelegate_->willSelectRow(*this, *ip) : ip;
  if (!target) return;
  // tap reports the row it deselects, so the delegate hears didDeselectRow before didSelectRow.
  selection_.tap(*target, [this](IndexPath old) {
    if (tableDelegate_) tableDelegate_->didDeselectRow(*this, old);
  });
  if (tableDelegate_) tableDelegate_->didSelectRow(*this, *target);
}

}  // namespace ui
