/*
 * Implements the paged photo gallery. The browser asks its delegate for a count and for each
 * photo, keeps Page views only for the current index and its neighbours, and parks retired pages
 * in spare_ for reuse. Pager turns a touch into one of two things: a live drag of every page,
 * settled on release by moveTo or layoutPages, or a pan of the current page when that page is
 * zoomed. Arrows, swipes, the wheel, setCurrentPhotoIndex and reloadData go through moveTo, which
 * rebuilds the page window, places the pages, refreshes title and toolbar, then tells the
 * delegate.
 */
#include "platform/ui/PhotoBrowser.h"

#include <algorithm>
#include <cmath>

#include "platform/ThreadCheck.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Painter.h"

namespace ui {

namespace {

// Upper bound for Page::setZoom; the lower bound is 1, where the whole photo shows.
constexpr double kMaxZoom = 3;
// A double tap at zoom 1 jumps here; a double tap at any zoom above 1 goes back to 1.
constexpr double kDoubleTapZoom = 2.5;
constexpr double kPageGap = 20;         // black gap between pages while dragging
constexpr double kToolbarHeight = 44;
constexpr double kPagingDuration = 0.3;
// A touch that ends within this many points of where it began, on both axes, counts as a tap
// rather than a drag.
constexpr double kTapSlop = 10;

enum class Icon { Previous, Next, Action };

// A toolbar button that draws its own white icon.
class IconButton : public Button {
 public:
  explicit IconButton(Icon icon) : icon_(icon) {}
  void drawRect(Painter& painter, const Rect&) override {
    const Rect b = bounds();
    const double cx = b.width() / 2, cy = b.height() / 2;
    // Disabled draws dark grey, pressed light grey, otherwise white; updateTitleAndControls
    // disables the arrows at the first or last photo.
    const Color c = isEnabled() ? (isHighlighted() ? Color::rgb(170, 170, 170) : Color::white()) : Color::rgb(90, 90, 90);
    if (icon_ == Icon::Action) {
      // A tray with an arrow leaving it.
      const Point tray[] = {{cx - 4, cy - 3}, {cx - 8, cy - 3}, {cx - 8, cy + 10}, {cx + 8, cy + 10}, {cx + 8, cy - 3}, {cx + 4, cy - 3}};
      painter.strokePolyline(tray, 6, c, 1.5);
      painter.drawLine({cx, cy + 4}, {cx, cy - 11}, c, 1.5);
      const Point head[] = {{cx - 4, cy - 7}, {cx, cy - 11}, {cx + 4, cy - 7}};
      painter.strokePolyline(head, 3, c, 1.5);
      return;
    }
    // d mirrors the chevron: for Next with cx 22 the points are (18, cy-9), (26, cy), (18, cy+9),
    // pointing right; Previous swaps 18 and 26 so it points left.
    const double d = icon_ == Icon::Previous ? -1 : 1;
    const Point chevron[] = {{cx - 4 * d, cy - 9}, {cx + 4 * d, cy}, {cx - 4 * d, cy + 9}};
    painter.strokePolyline(chevron, 3, c, 2.5);
  }

 private:
  Icon icon_;
};

}  // namespace

// ---- Photo ----

std::shared_ptr<const Photo> Photo::withURL(std::string url) {
  // Only one of url_ and image_ is set; Page::show checks the image first, then the URL.
  auto photo = std::make_shared<Photo>();
  photo->url_ = std::move(url);
  return photo;
}

std::shared_ptr<const Photo> Photo::withImage(ImagePtr image) {
  auto photo = std::make_shared<Photo>();
  photo->image_ = std::move(image);
  return photo;
}

// ---- one page: the photo, fitted and zoomed ----

class PhotoBrowser::Page : public View {
 public:
  // Clipping keeps a zoomed photo inside the page's frame, off the gap and the neighbouring page.
  Page() {
    setClipsToBounds(true);
    imageView_ = make<ImageView>();
    spinner_ = make<ActivityIndicator>(ActivityIndicatorStyle::White);
    addSubview(imageView_);
    addSubview(spinner_);
  }

  // Photo index this page shows; the browser finds the current page and retires out-of-window
  // pages by it.
  std::size_t index = 0;
  // Crop to cover instead of fit, in layoutSubviews; set by updatePages whenever the page is taken
  // into use.
  bool fill = false;

  // Resets zoom and pan, since a reused page may still hold another photo's state. With no photo
  // the placeholder shows. A photo with an image, or with an empty URL, shows that image or the
  // placeholder without the spinner. Otherwise the URL loads with the placeholder meanwhile, and
  // the spinner runs until the load's callback.
  void show(std::size_t photoIndex, const PhotoPtr& photo, const ImagePtr& placeholder, ImageLoader& loader) {
    index = photoIndex;
    zoom_ = 1;
    pan_ = {};
    // Drops any load still running for the photo this page showed before it was reused.
    loader.cancel(*imageView_);
    if (!photo) {
      imageView_->setImage(placeholder);
      spinner_->stopAnimating();
    } else if (photo->image() || photo->url().empty()) {
      imageView_->setImage(photo->image() ? photo->image() : placeholder);
      spinner_->stopAnimating();
    } else {
      spinner_->startAnimating();
      // The callback holds only a weak reference, so a pending load does not keep the page alive,
      // and it does nothing once the page is gone.
      std::weak_ptr<View> weak = weak_from_this();
      // Whole (within the loader's cap): the page zooms into it.
      loader.setImage(
          *imageView_, photo->url(), placeholder,
          [weak](const ImageLoader::Result&) {
            if (auto self = std::static_pointer_cast<Page>(weak.lock())) {
              self->spinner_->stopAnimating();
              // The loaded image's size decides the image view's frame, so the page lays out
              // again.
              self->setNeedsLayout();
            }
          },
          ImageLoader::Decode::Whole);
    }
    setNeedsLayout();
  }

  void stopLoading(ImageLoader& loader) { loader.cancel(*imageView_); }

  double zoom() const { return zoom_; }
  // Clamps zoom to 1..kMaxZoom and shifts pan so the image point under around stays there.
  // Example: page 320x480 (centre 160,240), zoom 1, pan 0, around (260,240), new zoom 2.5. Then k
  // is 2.5 and pan.x becomes (0-100)*2.5+100 = -150. The image centre moves to x 10, and the
  // tapped point, 100 from it before, is now 250 from it, still at 260.
  void setZoom(double zoom, Point around) {
    const double z = std::clamp(zoom, 1.0, kMaxZoom);
    // Keep the point under the finger where it is.
    const Point c = bounds().center();
    const double k = z / zoom_;
    pan_ = {(pan_.x - (around.x - c.x)) * k + (around.x - c.x), (pan_.y - (around.y - c.y)) * k + (around.y - c.y)};
    // At zoom 1 the photo is centred again, whatever the formula left.
    if (z == 1) pan_ = {};
    zoom_ = z;
    // Called directly rather than through setNeedsLayout, so pan is clamped and the frame moves at
    // once during a drag.
    layoutSubviews();
  }
  void panBy(double dx, double dy) {
    pan_.x += dx;
    pan_.y += dy;
    layoutSubviews();
  }
  ImageView* imageView() const { return imageView_.get(); }

  // Sizes the image view to the photo scaled by the smaller page/photo ratio (fit) or, with fill,
  // the larger one (cover), times zoom, centred plus pan. Example: a 1000x500 photo in a 320x480
  // page gives sx 0.32 and sy 0.96; fit shows 320x160, fill shows 960x480 cropped at the sides.
  void layoutSubviews() override {
    const Size page = bounds().size;
    spinner_->sizeToFit();
    spinner_->setCenter(bounds().center());
    const ImagePtr& img = imageView_->image();
    // Without an image of positive size, or before the page has a width, the image view just
    // covers the page.
    if (!img || img->size().width <= 0 || img->size().height <= 0 || page.width <= 0) {
      imageView_->setFrame(bounds());
      return;
    }
    const double sx = page.width / img->size().width, sy = page.height / img->size().height;
    const double base = fill ? std::max(sx, sy) : std::min(sx, sy);
    const double w = img->size().width * base * zoom_, h = img->size().height * base * zoom_;
    // A zoomed photo cannot be pulled away from the page's edges.
    const double maxX = std::max(0.0, (w - page.width) / 2), maxY = std::max(0.0, (h - page.height) / 2);
    // maxX and maxY are how far the scaled photo overhangs each side; a photo smaller than the
    // page gets 0 and stays centred. With the 960-wide fill above, pan.x is held within ±320.
    pan_.x = std::clamp(pan_.x, -maxX, maxX);
    pan_.y = std::clamp(pan_.y, -maxY, maxY);
    imageView_->setFrame({page.width / 2 + pan_.x - w / 2, page.height / 2 + pan_.y - h / 2, w, h});
  }

 private:
  std::shared_ptr<ImageView> imageView_;
  std::shared_ptr<ActivityIndicator> spinner_;
  double zoom_ = 1;
  Point pan_;
};

// ---- the paging surface: drags page, or pan a zoomed page ----

class PhotoBrowser::Pager : public View {
 public:
  // The browser is held by reference; the browser owns this view through pager_.
  explicit Pager(PhotoBrowser& browser) : browser_(browser) { setClipsToBounds(true); }

  // Decides once per touch whether it pans the current page (zoom above 1) or drags the pages; a
  // zoom change mid-touch does not switch the mode.
  void touchesBegan(const Touch& touch) override {
    start_ = touch.locationIn(this);
    last_ = start_;
    auto page = browser_.currentPage();
    panning_ = page && page->zoom() > 1;
  }
  void touchesMoved(const Touch& touch) override {
    const Point p = touch.locationIn(this);
    // Panning moves by the step since the last event, while paging sends the total offset from the
    // start, so the pages track the finger.
    if (panning_) {
      if (auto page = browser_.currentPage()) page->panBy(p.x - last_.x, p.y - last_.y);
    } else {
      browser_.layoutPages(false, resisted(p.x - start_.x));
    }
    last_ = p;
  }
  void touchesEnded(const Touch& touch) override {
    const Point p = touch.locationIn(this);
    const double dx = p.x - start_.x;
    const bool still = std::abs(dx) < kTapSlop && std::abs(p.y - start_.y) < kTapSlop;
    if (still) {
      // Converted into the browser's view, where toggleZoom expects its point.
      if (touch.tapCount >= 2) browser_.toggleZoom(convertPoint(p, browser_.viewIfLoaded()));
      // A tap still puts back any small offset the pages got while the finger moved.
      if (!panning_) browser_.layoutPages(false);
      return;
    }
    if (panning_) return;
    // A drag past a fifth of the width pages if a neighbour exists (64 points at width 320). A
    // shorter drag, or one off the first or last photo, animates back.
    const double threshold = bounds().size.width / 5;
    if (dx < -threshold && browser_.current_ + 1 < browser_.count_) browser_.moveTo(browser_.current_ + 1, true);
    else if (dx > threshold && browser_.current_ > 0) browser_.moveTo(browser_.current_ - 1, true);
    else browser_.layoutPages(true);
  }
  void touchesCancelled(const Touch&) override {
    if (!panning_) browser_.layoutPages(true);
  }
  // A wheel dx of -20 or less shows the next photo, and 20 or more the previous one; any nonzero
  // dx returns true, even one too small to page.
  bool scrollWheel(double dx, double) override {
    // A horizontal wheel step pages.
    if (dx <= -20) browser_.showNextPhoto(true);
    else if (dx >= 20) browser_.showPreviousPhoto(true);
    return dx != 0;
  }

 private:
  // Beyond the first or the last page the drag follows at a third of the finger's way.
  double resisted(double dx) const {
    // Edge means dragging right on the first photo or left on the last. Example: a 90-point drag
    // right on photo 0 moves the pages 30.
    const bool edge = (dx > 0 && browser_.current_ == 0) || (dx < 0 && browser_.current_ + 1 >= browser_.count_);
    return edge ? dx / 3 : dx;
  }

  PhotoBrowser& browser_;
  Point start_, last_;
  bool panning_ = false;
};

// ---- the browser ----

PhotoBrowser::PhotoBrowser(std::weak_ptr<PhotoBrowserDelegate> delegate) : delegate_(std::move(delegate)) {}

// Cancels loads of the pages still in use; pages in spare_ were stopped when retired.
PhotoBrowser::~PhotoBrowser() {
  if (!loader_ && pages_.empty()) return;
  auto& loader = loader_ ? *loader_ : ImageLoader::shared();
  for (auto& page : pages_) page->stopLoading(loader);
}

void PhotoBrowser::setDisplayActionButton(bool display) {
  displayActionButton_ = display;
  updateTitleAndControls();
}

void PhotoBrowser::setDisplayNavArrows(bool display) {
  displayNavArrows_ = display;
  updateTitleAndControls();
}

void PhotoBrowser::setZoomPhotosToFill(bool fill) {
  zoomPhotosToFill_ = fill;
  // Spare pages are left alone here; updatePages sets fill on each page it reuses.
  for (auto& page : pages_) {
    page->fill = fill;
    page->setNeedsLayout();
  }
}

void PhotoBrowser::loadView() {
  // 320x480 is only a starting size; viewDidLayoutSubviews fits the pager and toolbar to the real
  // bounds.
  auto root = make<View>(Rect{0, 0, 320, 480});
  root->setBackgroundColor(Color::black());
  root->setClipsToBounds(true);
  pager_ = std::make_shared<Pager>(*this);
  root->addSubview(pager_);
  toolbar_ = make<View>();
  toolbar_->setBackgroundColor(Color::rgb(0, 0, 0).withAlpha(0.6));
  root->addSubview(toolbar_);
  setView(root);
}

void PhotoBrowser::viewDidLoad() {
  auto doneItem = std::make_shared<BarButtonItem>(Application::systemText("apps.action.done", "Done"), BarButtonItemStyle::Done, [this](BarButtonItem&) { done(); });
  navigationItem().setRightBarButtonItem(doneItem);
  // Tags 1, 2 and 3 mark Previous, Next and Action for the toolbar layout, updateTitleAndControls
  // and actionButton().
  auto add = [this](Icon icon, int tag, std::function<void()> action) {
    auto button = std::make_shared<IconButton>(icon);
    button->setTag(tag);
    // The icon shows no text: a script and a screen reader name it.
    if (icon == Icon::Action) button->setAccessibilityLabel(Application::systemText("apps.action.share", "Share"));
    button->addTarget(TouchUpInside, [action = std::move(action)](Control&) { action(); });
    toolbar_->addSubview(button);
  };
  add(Icon::Previous, 1, [this] { showPreviousPhoto(true); });
  add(Icon::Next, 2, [this] { showNextPhoto(true); });
  add(Icon::Action, 3, [this] {
    if (auto d = delegate_.lock()) d->photoBrowserActionButtonPressed(*this, current_);
  });
  // Set before reloadData so that it builds pages; reloadData also clamps an index set before
  // loading.
  loaded_ = true;
  reloadData();
}

void PhotoBrowser::viewWillAppear(bool) {
  layoutPages(false);
  updateTitleAndControls();
}

void PhotoBrowser::viewDidLayoutSubviews() {
  auto* root = viewIfLoaded();
  if (!root) return;
  const Rect b = root->bounds();
  const bool bar = displayActionButton_ || displayNavArrows_;
  pager_->setFrame(b);
  toolbar_->setHidden(!bar);
  toolbar_->setFrame({0, b.size.height - kToolbarHeight, b.size.width, kToolbarHeight});
  for (auto& child : toolbar_->subviews()) {
    const int tag = child->tag();
    // The arrows sit on either side of the centre and the action button at the right. At width
    // 320, Previous is at x 96, Next at 180 and Action at 266, each 44 wide.
    const double x = tag == 1 ? b.size.width / 2 - 64 : tag == 2 ? b.size.width / 2 + 20 : b.size.width - 54;
    child->setFrame({x, 0, 44, kToolbarHeight});
  }
  layoutPages(false);
}

// Null when the delegate is gone or index is past the count.
PhotoPtr PhotoBrowser::photoAt(std::size_t index) {
  auto d = delegate_.lock();
  return d && index < count_ ? d->photoBrowserPhotoAtIndex(*this, index) : nullptr;
}

// Clamps current_ into the new count (0 when empty) and, once the view is loaded, retires every
// page so each is shown anew. With pages_ emptied, moveTo counts as a change, so the delegate
// hears the displayed index even if it did not change.
void PhotoBrowser::reloadData() {
  KIVANO_ASSERT_MAIN_THREAD();
  auto d = delegate_.lock();
  count_ = d ? d->numberOfPhotosInPhotoBrowser(*this) : 0;
  if (current_ >= count_) current_ = count_ ? count_ - 1 : 0;
  if (!loaded_) return;
  // Every page shows its photo anew.
  auto& loader = loader_ ? *loader_ : ImageLoader::shared();
  for (auto& page : pages_) {
    page->stopLoading(loader);
    page->removeFromSuperview();
    spare_.push_back(page);
  }
  pages_.clear();
  moveTo(current_, false);
}

void PhotoBrowser::setCurrentPhotoIndex(std::size_t index) {
  if (!loaded_) {
    current_ = index;  // clamped when the photos are first counted
    return;
  }
  // Clamped to 0..count-1; with no photos the index is 0.
  moveTo(count_ == 0 ? 0 : std::min(index, count_ - 1), false);
}

void PhotoBrowser::showNextPhoto(bool animated) {
  if (current_ + 1 < count_) moveTo(current_ + 1, animated);
}

void PhotoBrowser::showPreviousPhoto(bool animated) {
  if (current_ > 0) moveTo(current_ - 1, animated);
}

// A linear search over at most three pages; null when the current photo has no page, as with no
// photos.
std::shared_ptr<PhotoBrowser::Page> PhotoBrowser::currentPage() const {
  for (auto& page : pages_)
    if (page->index == current_) return page;
  return nullptr;
}

std::vector<std::size_t> PhotoBrowser::pagedIndexes() const {
  std::vector<std::size_t> out;
  for (auto& page : pages_) out.push_back(page->index);
  std::sort(out.begin(), out.end());
  return out;
}

ImageView* PhotoBrowser::imageViewForPhotoAtIndex(std::size_t index) const {
  for (auto& page : pages_)
    if (page->index == index) return page->imageView();
  return nullptr;
}

View* PhotoBrowser::actionButton() const { return toolbar_ ? toolbar_->viewWithTag(3) : nullptr; }

double PhotoBrowser::zoomScale() const {
  auto page = currentPage();
  return page ? page->zoom() : 1;
}

void PhotoBrowser::setZoomScale(double scale) {
  if (auto page = currentPage()) page->setZoom(scale, page->bounds().center());
}

void PhotoBrowser::toggleZoom(Point point) {
  auto page = currentPage();
  if (!page) return;
  // The point arrives in the browser's view and is converted into the page before zooming around
  // it.
  const Point inPage = page->convertPointFrom(point, viewIfLoaded());
  page->setZoom(page->zoom() > 1 ? 1 : kDoubleTapZoom, inPage);
}

// current_ is set before updatePages picks the window, and the pages exist before layoutPages
// places them. The title reads the new index. The delegate is told only on a change and never with
// zero photos.
void PhotoBrowser::moveTo(std::size_t index, bool animated) {
  const bool changed = index != current_ || pages_.empty();
  current_ = index;
  updatePages();
  layoutPages(animated);
  updateTitleAndControls();
  if (changed && count_ > 0)
    if (auto d = delegate_.lock()) d->photoBrowserDidDisplayPhotoAtIndex(*this, current_);
}

// Keeps pages for current_-1..current_+1 within the count. Example: count 5 and current 0 give
// 0..1, current 4 gives 3..4, and count 1 gives 0..0. Pages outside that range are stopped,
// removed and moved to spare_, and each missing index gets the newest spare page or a new one.
void PhotoBrowser::updatePages() {
  auto& loader = loader_ ? *loader_ : ImageLoader::shared();
  const std::size_t first = current_ > 0 ? current_ - 1 : 0;
  const std::size_t last = count_ == 0 ? 0 : std::min(count_ - 1, current_ + 1);
  // Pages that left the window of neighbours become spare; their loads stop.
  for (auto it = pages_.begin(); it != pages_.end();) {
    if (count_ == 0 || (*it)->index < first || (*it)->index > last) {
      (*it)->stopLoading(loader);
      (*it)->removeFromSuperview();
      spare_.push_back(*it);
      it = pages_.erase(it);
    } else {
      ++it;
    }
  }
  if (count_ == 0) return;
  const Size size = pager_->bounds().size;
  for (std::size_t i = first; i <= last; ++i) {
    if (std::any_of(pages_.begin(), pages_.end(), [i](auto& p) { return p->index == i; })) continue;
    std::shared_ptr<Page> page;
    if (!spare_.empty()) {
      page = spare_.back();
      spare_.pop_back();
    } else {
      page = std::make_shared<Page>();
    }
    page->fill = zoomPhotosToFill_;
    // A new page starts where it belongs, outside any running animation.
    const double offset = (static_cast<double>(i) - static_cast<double>(current_)) * (size.width + kPageGap);
    // The offset is (i - current_) times width plus kPageGap, so at width 320 the next page starts
    // at x 340.
    page->setFrame({offset, 0, size.width, size.height});
    pager_->addSubview(page);
    pages_.push_back(page);
    // The photo from the delegate may be null; show then displays the placeholder.
    page->show(i, photoAt(i), placeholder_, loader);
  }
}

// Places every page at its offset from the current index, shifted by dragOffset, eased over
// kPagingDuration when animated. Does nothing before loadView creates the pager.
void PhotoBrowser::layoutPages(bool animated, double dragOffset) {
  if (!pager_) return;
  const Size size = pager_->bounds().size;
  auto place = [this, size, dragOffset] {
    for (auto& page : pages_) {
      const double offset = (static_cast<double>(page->index) - static_cast<double>(current_)) * (size.width + kPageGap);
      page->setFrame({offset + dragOffset, 0, size.width, size.height});
    }
  };
  if (animated) Animator::animate(kPagingDuration, place, {}, AnimationCurve::EaseOut);
  else place();
}

void PhotoBrowser::updateTitleAndControls() {
  // Title such as "3 / 7" for index 2 of 7; empty for zero or one photo.
  setTitle(count_ > 1 ? std::to_string(current_ + 1) + " / " + std::to_string(count_) : std::string());
  // Before the view loads, only the title is set.
  if (!toolbar_) return;
  toolbar_->setHidden(!(displayActionButton_ || displayNavArrows_));
  for (auto& child : toolbar_->subviews()) {
    auto* button = dynamic_cast<Button*>(child.get());
    if (!button) continue;
    switch (child->tag()) {
      case 1:
        button->setHidden(!displayNavArrows_);
        button->setEnabled(current_ > 0);
        break;
      case 2:
        button->setHidden(!displayNavArrows_);
        button->setEnabled(current_ + 1 < count_);
        break;
      // Covers tag 3, the action button.
      default:
        button->setHidden(!displayActionButton_);
        break;
    }
  }
}

void PhotoBrowser::done() {
  if (auto d = delegate_.lock()) d->photoBrowserDidFinishModalPresentation(*this);
}

}  // namespace ui
