#include "app/screens/detail/gallery/CycleScrollView.h"

#include <cmath>

#include "platform/ui/TapGestureRecognizer.h"

namespace app {

namespace {
// How far a pager of one page (or none) can be pulled along its axis.
constexpr double kSingleInset = 20;
}  // namespace

CycleScrollView::CycleScrollView(const ui::Rect& frame, std::int32_t direction)
    : ui::View(frame), scrollFrame_{0, 0, frame.width(), frame.height()}, scrollDirection_(direction) {
  scrollView_ = std::make_shared<ui::ScrollView>(scrollFrame_);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setDelegate(this);
  addSubview(scrollView_);
  // The recogniser lives with the scroll view, which this view owns and unhooks when it goes.
  scrollView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([this](ui::TapGestureRecognizer&) { handleTap(); }));
  setClipsToBounds(true);
}

CycleScrollView::~CycleScrollView() {
  scrollView_->setDelegate(nullptr);
  for (const auto& recognizer : std::vector(scrollView_->gestureRecognizers()))
    scrollView_->removeGestureRecognizer(recognizer.get());
}

void CycleScrollView::setDataSource(std::weak_ptr<CycleScrollViewDataSource> dataSource) {
  if (dataSource.expired()) return;
  dataSource_ = std::move(dataSource);
  reloadData();
}

void CycleScrollView::setFrame(const ui::Rect& frame) {
  const ui::Size old = this->frame().size;
  ui::View::setFrame(frame);
  if (!scrollView_ || old == frame.size) return;
  scrollFrame_ = {0, 0, frame.width(), frame.height()};
  scrollView_->setFrame(scrollFrame_);
  if (!dataSource_.expired()) reloadUI();
}

void CycleScrollView::reloadData() {
  auto source = dataSource_.lock();
  if (!source) return;
  totalPage_ = source->totalPageForScrollView(*this);
  if (curPage_ > totalPage_) curPage_ = 1;
  scrollView_->setHidden(false);
  reloadUI();
}

void CycleScrollView::reloadUI() {
  scrollView_->setPagingEnabled(totalPage_ > 1);
  const ui::Size page = scrollFrame_.size;
  if (totalPage_ < 2) {
    scrollView_->setContentSize(page);
    scrollView_->setContentInset(horizontal() ? ui::EdgeInsets{0, kSingleInset, 0, kSingleInset}
                                              : ui::EdgeInsets{kSingleInset, 0, kSingleInset, 0});
  } else {
    scrollView_->setContentSize(horizontal() ? ui::Size{3 * page.width, page.height}
                                             : ui::Size{page.width, 3 * page.height});
  }
  refreshScrollView();
}

std::int32_t CycleScrollView::validPageValue(std::int32_t value) const {
  if (value == 0) return totalPage_;
  if (value == totalPage_ + 1) return 1;
  return value;
}

bool CycleScrollView::getDisplayImagesWithCurrentPage() {
  if (totalPage_ == 0) return false;
  const std::int32_t previous = validPageValue(curPage_ - 1);
  const std::int32_t next = validPageValue(curPage_ + 1);
  curIndexs_ = {previous - 1, curPage_ - 1, next - 1};
  return true;
}

ui::Point CycleScrollView::middleOffset() const {
  return horizontal() ? ui::Point{scrollFrame_.width(), 0} : ui::Point{0, scrollFrame_.height()};
}

void CycleScrollView::refreshScrollView() {
  for (const auto& view : std::vector(scrollView_->subviews())) view->removeFromSuperview();
  getDisplayImagesWithCurrentPage();
  auto source = dataSource_.lock();
  const int count = totalPage_ < 2 ? 1 : 3;
  for (int i = 0; i < count && source; ++i) {
    const std::int32_t index = curIndexs_[static_cast<std::size_t>(i)];
    ui::ViewPtr page;
    if (totalPage_ == 0) {
      page = source->viewDefault();
    } else if (totalPage_ == 2 && i == 2 && source->answersCachedImageAtIndex()) {
      // With two pages the previous and the next page show the same index; the next one is built from it
      // only once its content is at hand, the stand-by view stands in until then.
      if (source->cachedImageAtIndex(index)) page = source->viewForIndex(index);
      else if (!(page = source->viewDefault())) page = source->viewForIndex(index);
    } else {
      page = source->viewForIndex(index);
    }
    if (!page) continue;
    ui::Rect frame = scrollFrame_;
    if (totalPage_ >= 2) {
      if (horizontal()) frame.origin.x += i * scrollFrame_.width();
      else frame.origin.y += i * scrollFrame_.height();
    }
    page->setFrame(frame);
    scrollView_->addSubview(page);
  }
  // Lands on the middle page, where a nested scroll event meets neither threshold.
  scrollView_->setContentOffset(totalPage_ >= 2 ? middleOffset() : ui::Point{0, 0}, false);
}

void CycleScrollView::scrollViewDidScroll(ui::ScrollView& scrollView) {
  if (totalPage_ <= 1) return;
  // Before the pager has a size there is no page to stand on: every offset would look like a page change.
  const double extent = pageExtent();
  if (!(extent > 0)) return;
  const double offset = horizontal() ? scrollView.contentOffset().x : scrollView.contentOffset().y;
  const double o = std::trunc(offset);
  if (o >= 2 * extent) {
    curPage_ = validPageValue(curPage_ + 1);
    refreshScrollView();
  } else if (o <= 0) {
    curPage_ = validPageValue(curPage_ - 1);
    refreshScrollView();
  }
  if (auto delegate = delegate_.lock()) delegate->cycleScrollViewDidScrollImageView(*this, curPage_);
}

void CycleScrollView::scrollViewWillBeginDecelerating(ui::ScrollView& scrollView) {
  if (totalPage_ <= 1) scrollView.setContentOffset({0, 0}, true);
}

void CycleScrollView::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
  if (totalPage_ >= 2) {
    if (pageExtent() > 0) scrollView.setContentOffset(middleOffset(), true);
  } else {
    // The scroll view's own deceleration replaces the spring-back asked for as it began: spring back now.
    scrollView.setContentOffset({0, 0}, true);
  }
}

void CycleScrollView::handleTap() {
  if (auto delegate = delegate_.lock()) delegate->cycleScrollViewDidSelectImageView(*this, curPage_);
}

void CycleScrollView::scrollToIndex(std::int32_t index, bool animated) {
  if (totalPage_ < 2 || index < 0) return;
  curPage_ = index % totalPage_ + 1;
  refreshScrollView();
  scrollView_->setContentOffset(middleOffset(), animated);
  if (auto delegate = delegate_.lock()) delegate->cycleScrollViewDidScrollImageView(*this, curPage_);
}

}  // namespace app
