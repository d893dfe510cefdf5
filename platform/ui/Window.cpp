#include "platform/ui/Window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "platform/MainQueue.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Control.h"
#include "platform/ui/Painter.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/detail/ImageData.h"
#include "platform/ui/detail/ViewWidget.h"
#include "platform/ui/detail/WindowWidget.h"

namespace ui {

namespace {

constexpr double kTapSlop = 10;

// A layer that takes touches only through its subviews.
class PassThroughView : public View {
 public:
  using View::View;
  View* hitTest(Point p) override {
    View* hit = View::hitTest(p);
    return hit == this ? nullptr : hit;
  }
};

// The modal, popup, alert and overlay layers draw nothing themselves and most of the time hold nothing;
// Qt would still paint each of them (a paint event over the whole window) with every repaint under them,
// so a layer's widget is shown only while it holds a subview. The view itself stays unhidden: hit tests,
// layout and the view tree are the same either way.
class LayerView : public PassThroughView {
 public:
  using PassThroughView::PassThroughView;
  void showWidgetIfNeeded(size_t subviewCount) {
    const bool shown = !isHidden() && alpha() > 0.001 && subviewCount > 0;
    if (widget()->isVisibleTo(widget()->parentWidget()) != shown) widget()->setVisible(shown);
  }

 protected:
  void didAddSubview(View*) override { showWidgetIfNeeded(subviews().size()); }
  // Called before the subview leaves the list.
  void willRemoveSubview(View*) override { showWidgetIfNeeded(subviews().size() - 1); }
};

// The 20-point strip at the top: the time in the middle and the battery at the right. The style asks for
// dark or light content; where that would not stand out from what lies beneath (contrast below 4.5:1),
// the other one is drawn, so the status text stays legible over every bar colour.
class StatusStrip : public PassThroughView {
 public:
  using PassThroughView::PassThroughView;
  StatusBarStyle style = StatusBarStyle::Default;
  void drawRect(Painter& painter, const Rect&) override {
    const Rect b = bounds();
    const Font font = Font::system(12, FontWeight::Medium);
    const Color clock = inkOver(b.midX(), b.midY());
    painter.drawTextLine("9:41", {b.x(), b.y() + std::floor((b.height() - font.lineHeight()) / 2), b.width(), font.lineHeight()},
                         font, clock, TextAlignment::Center);
    // Battery at the right edge.
    const Color c = inkOver(b.maxX() - 21, b.midY());
    const Rect battery{b.maxX() - 32, b.y() + 6, 22, 9};
    painter.strokeRoundedRect(battery, 2, c, 1);
    painter.fillRect(battery.insetBy(2, 2), c);
    painter.fillRect({battery.maxX(), battery.y() + 3, 1.5, 3}, c);
  }

 private:
  Color inkOver(double x, double y) const {
    const Color wanted = style == StatusBarStyle::LightContent ? Color::white() : Color::black();
    const Color other = style == StatusBarStyle::LightContent ? Color::black() : Color::white();
    Window* w = window();
    if (!w) return wanted;
    const Color behind = w->statusBarBackdrop(convertPoint({x, y}, nullptr));
    if (contrastRatio(wanted, behind) >= Window::kStatusBarMinimumContrast) return wanted;
    return contrastRatio(other, behind) > contrastRatio(wanted, behind) ? other : wanted;
  }
};

// The colours of `view` and its subviews at a window point, composed over `below` in drawing order.
Color composeAt(const View& view, Point windowPoint, double alpha, const View* skip, Color below) {
  if (&view == skip || view.isHidden()) return below;
  alpha *= view.alpha();
  if (alpha < 0.01) return below;
  const Point local = view.convertPointFrom(windowPoint, nullptr);
  // Subviews are clipped to their superview, so nothing of this branch shows outside its bounds.
  if (!view.bounds().contains(local)) return below;
  Color own = view.contentColorAt(local);
  own.alpha *= alpha;
  Color result = own.alpha > 0 ? own.over(below) : below;
  for (const auto& child : view.subviews()) result = composeAt(*child, windowPoint, alpha, skip, result);
  return result;
}

Point toPoints(const QPointF& p) { return {p.x(), p.y()}; }

}  // namespace

namespace detail {

WindowWidget::WindowWidget(Window* owner) : owner_(owner) {
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(false);
  // Clicks must not take the focus from a text field: the first responder is ours to manage.
  setFocusPolicy(Qt::NoFocus);
}

void WindowWidget::mousePressEvent(QMouseEvent* e) {
  if (owner_ && e->button() == Qt::LeftButton) owner_->mousePressed(toPoints(e->position()), 1);
}
void WindowWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (owner_ && e->button() == Qt::LeftButton) owner_->mousePressed(toPoints(e->position()), 2);
}
void WindowWidget::mouseMoveEvent(QMouseEvent* e) {
  if (owner_ && (e->buttons() & Qt::LeftButton)) owner_->mouseMoved(toPoints(e->position()));
}
void WindowWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (owner_ && e->button() == Qt::LeftButton) owner_->mouseReleased(toPoints(e->position()));
}
void WindowWidget::wheelEvent(QWheelEvent* e) {
  if (!owner_) return;
  // Eighths of a degree; one notch (15 degrees) scrolls 40 points.
  QPointF d = e->pixelDelta().isNull() ? QPointF(e->angleDelta()) / 120.0 * 40.0 : QPointF(e->pixelDelta());
  owner_->wheel(toPoints(e->position()), -d.x(), -d.y());
}
void WindowWidget::closeEvent(QCloseEvent* e) {
  e->accept();
  QApplication::quit();
}

bool WindowWidget::event(QEvent* e) {
  // The repaint manager sends one update request and marks everything changed until it is handled: kept
  // here, the changes gather and are drawn together when the hold ends.
  if (e->type() == QEvent::UpdateRequest && paintHolds > 0) {
    updateWaiting = true;
    return true;
  }
  return QWidget::event(e);
}

void WindowWidget::releasePaintHold() {
  if (paintHolds == 0 || --paintHolds > 0 || !updateWaiting) return;
  updateWaiting = false;
  QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

}  // namespace detail

Window::Window(const Device& device) : device_(device), widget_(new detail::WindowWidget(this)) {
  const Size s = device.screenSize;
  widget_->setFixedSize(static_cast<int>(s.width), static_cast<int>(s.height));
  widget_->setWindowTitle(QStringLiteral("Kivano"));
  rootView_ = std::make_shared<PassThroughView>(bounds());
  rootView_->rootOfWindow_ = this;
  rootView_->setBackgroundColor(Color::black());
  rootView_->widget()->setParent(widget_);
  rootView_->widget()->setGeometry(0, 0, static_cast<int>(s.width), static_cast<int>(s.height));
  rootView_->widget()->show();
  auto layer = [&](const char* name) -> std::shared_ptr<View> {
    auto v = std::make_shared<LayerView>(bounds());
    v->setAutoresizingMask(FlexibleSize);
    v->setAccessibilityIdentifier(name);
    rootView_->addSubview(v);
    v->showWidgetIfNeeded(0);
    return v;
  };
  // The content layer holds the root controller's view and the app colours it: its widget stays shown.
  content_ = std::make_shared<PassThroughView>(bounds());
  content_->setAutoresizingMask(FlexibleSize);
  content_->setAccessibilityIdentifier("ContentLayer");
  rootView_->addSubview(content_);
  modal_ = layer("ModalLayer");
  popup_ = layer("PopupLayer");
  alert_ = layer("AlertLayer");
  overlay_ = layer("OverlayLayer");
  auto strip = std::make_shared<StatusStrip>(Rect{0, 0, s.width, kStatusBarHeight});
  strip->setAccessibilityIdentifier("StatusStrip");
  statusStrip_ = strip;
  rootView_->addSubview(statusStrip_);
  popups_ = std::make_unique<PopupPresenter>(*this);
  overlayHud_ = std::make_unique<StatusOverlay>(*this);
}

Window::~Window() {
  // Controllers and views go before the widget they live in.
  overlayHud_.reset();
  popups_.reset();
  pendingAlerts_.clear();
  visibleAlert_.reset();
  if (root_ && root_->isViewLoaded()) root_->viewIfLoaded()->removeFromSuperview();
  root_.reset();
  rootView_->rootOfWindow_ = nullptr;
  rootView_.reset();
  content_.reset();
  modal_.reset();
  popup_.reset();
  alert_.reset();
  overlay_.reset();
  statusStrip_.reset();
  widget_->detachOwner();
  delete widget_;
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  if (root_ == controller) return;
  auto old = root_;
  if (old) {
    old->beginAppearanceTransition(false, false);
    if (old->isViewLoaded()) old->viewIfLoaded()->removeFromSuperview();
    old->endAppearanceTransition();
  }
  root_ = std::move(controller);
  if (!root_) return;
  auto v = root_->view();
  v->setFrame(bounds());
  v->setAutoresizingMask(FlexibleSize);
  content_->addSubview(v);
  root_->beginAppearanceTransition(true, false);
  v->layoutIfNeeded();
  root_->endAppearanceTransition();
}

void Window::setStatusBarStyle(StatusBarStyle style) {
  statusBarStyle_ = style;
  static_cast<StatusStrip&>(*statusStrip_).style = style;
  statusStrip_->setNeedsDisplay();
}

Color Window::statusBarBackdrop(Point point) const {
  return composeAt(*rootView_, point, 1, statusStrip_.get(), Color::black());
}

void Window::show() { widget_->show(); }

namespace {
// Watches the native window for its first exposure, which Qt answers by drawing the window at once;
// work queued from here runs after that frame.
class FirstFrameWatcher final : public QObject {
 public:
  using Fire = std::function<void()>;
  FirstFrameWatcher(QObject* parent, Fire fire) : QObject(parent), fire_(std::move(fire)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest) {
      if (auto* window = qobject_cast<QWindow*>(watched); window && window->isExposed()) {
        window->removeEventFilter(this);
        platform::MainQueue::shared().post(std::move(fire_));
        deleteLater();
      }
    }
    return false;
  }

 private:
  Fire fire_;
};
}  // namespace

void Window::afterFirstFrame(std::function<void()> work) {
  auto state = firstFrame_;
  if (state->drawn) {
    platform::MainQueue::shared().post(std::move(work));
    return;
  }
  state->waiting.push_back(std::move(work));
  if (state->waiting.size() > 1) return;  // the watcher is already there
  QWindow* native = widget_->windowHandle();
  auto fire = [state] {
    state->drawn = true;
    auto waiting = std::move(state->waiting);
    state->waiting.clear();
    for (auto& w : waiting) w();
  };
  if (native && native->isExposed()) {
    platform::MainQueue::shared().post(fire);
    return;
  }
  if (!native) {
    widget_->winId();  // makes the native window, which show() would make anyway
    native = widget_->windowHandle();
  }
  native->installEventFilter(new FirstFrameWatcher(widget_, fire));
}
namespace {
// One hold on a window's repaints; released once, by its owner or at its deadline, whichever comes first.
class PaintHold {
 public:
  explicit PaintHold(detail::WindowWidget* widget) : widget_(widget) { ++widget_->paintHolds; }
  ~PaintHold() { release(); }
  PaintHold(const PaintHold&) = delete;
  PaintHold& operator=(const PaintHold&) = delete;
  void release() {
    if (widget_) widget_->releasePaintHold();
    widget_ = nullptr;
  }

 private:
  QPointer<detail::WindowWidget> widget_;
};
}  // namespace

std::shared_ptr<void> Window::holdPainting(double seconds) {
  auto hold = std::make_shared<PaintHold>(widget_);
  std::weak_ptr<PaintHold> weak = hold;
  platform::MainQueue::shared().postAfter(seconds, [weak] {
    if (auto h = weak.lock()) h->release();
  });
  return hold;
}

void Window::hide() { widget_->hide(); }
bool Window::isVisible() const { return widget_->isVisible(); }

void Window::activate() {
  widget_->show();
  widget_->raise();
  widget_->activateWindow();
  QApplication::setActiveWindow(widget_);
}

void Window::layoutIfNeeded() { rootView_->layoutIfNeeded(); }

namespace {
bool everyPixelOpaque(const QImage& image) {
  // The alphas of a row are put together with AND, which the compiler does many pixels at a time; a
  // snapshot of every frame of a scroll reads all of them.
  const int width = image.width(), height = image.height();
  for (int y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    std::uint32_t all = 0xff000000u;
    for (int x = 0; x < width; ++x) all &= line[x];
    if ((all >> 24) != 0xff) return false;
  }
  return true;
}

// An opaque grab is kept as RGB32, the same pixels with alpha 255: no second copy of the window, and a
// PNG of three channels instead of four. Anything translucent gets the premultiplied format images use.
QImage grabbedImage(QPixmap pixmap) {
  QImage image = pixmap.toImage();
  pixmap = QPixmap();  // the image alone holds the pixels now, so a change of format copies nothing
  if (image.format() == QImage::Format_ARGB32_Premultiplied && everyPixelOpaque(image))
    image.reinterpretAsFormat(QImage::Format_RGB32);
  if (image.format() == QImage::Format_RGB32) return image;
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
}  // namespace

ImagePtr Window::snapshot() {
  layoutIfNeeded();
  auto d = std::make_shared<detail::ImageData>();
  QPixmap pixmap = widget_->grab();
  d->scale = pixmap.devicePixelRatio();
  d->image = grabbedImage(std::move(pixmap));
  return std::make_shared<Image>(std::move(d));
}

ImagePtr Window::snapshot(View& view) {
  layoutIfNeeded();
  auto d = std::make_shared<detail::ImageData>();
  QPixmap pixmap = view.widget()->grab();
  d->scale = pixmap.devicePixelRatio();
  d->image = grabbedImage(std::move(pixmap));
  return std::make_shared<Image>(std::move(d));
}

View* Window::firstResponder() const { return firstResponder_.lock().get(); }

bool Window::makeFirstResponder(View* view) {
  auto current = firstResponder_.lock();
  if (current.get() == view) return true;
  if (current) {
    firstResponder_.reset();
    current->resignFirstResponder();
  }
  firstResponder_ = view->weak_from_this();
  return true;
}

void Window::clearFirstResponder() { firstResponder_.reset(); }

void Window::viewWillLeave(View* view) {
  if (auto fr = firstResponder_.lock(); fr && fr->isDescendantOf(view)) fr->resignFirstResponder();
  if (auto t = touchView_.lock(); t && t->isDescendantOf(view)) {
    Touch touch{TouchPhase::Cancelled, touchLast_, touchLast_, touchStart_, touchTapCount_, t.get()};
    touchView_.reset();
    touchRecognizer_.reset();
    t->touchesCancelled(touch);
  }
}

void Window::enqueueAlert(std::shared_ptr<AlertView> alert) {
  if (!alert) return;
  if (visibleAlert_) {
    pendingAlerts_.push_back(std::move(alert));
    return;
  }
  visibleAlert_ = std::move(alert);
  visibleAlert_->presentIn(*this);
}

void Window::alertDidDismiss(AlertView* alert) {
  if (visibleAlert_.get() == alert) {
    auto keep = std::move(visibleAlert_);  // alive until its callbacks are done
    visibleAlert_.reset();
    if (!pendingAlerts_.empty()) {
      visibleAlert_ = std::move(pendingAlerts_.front());
      pendingAlerts_.pop_front();
      visibleAlert_->presentIn(*this);
    }
    return;
  }
  pendingAlerts_.erase(std::remove_if(pendingAlerts_.begin(), pendingAlerts_.end(),
                                      [&](const auto& a) { return a.get() == alert; }),
                       pendingAlerts_.end());
}

namespace {
// Showing scroll views that take the status-bar tap, depth first.
void collectScrollsToTop(View& view, std::vector<ScrollView*>& out) {
  if (view.isHidden() || view.alpha() < 0.01) return;
  if (auto* s = dynamic_cast<ScrollView*>(&view); s && s->scrollsToTop()) out.push_back(s);
  for (auto& child : view.subviews()) collectScrollsToTop(*child, out);
}
}  // namespace

void Window::mousePressed(Point p, int tapCount) {
  layoutIfNeeded();
  if (p.y < kStatusBarHeight) {
    // A tap on the status bar scrolls the one scroll view that takes it to the top (none when several do).
    std::vector<ScrollView*> candidates;
    collectScrollsToTop(*rootView_, candidates);
    if (candidates.size() == 1) {
      touchView_.reset();
      touchRecognizer_.reset();
      candidates.front()->scrollToTop();
      return;
    }
  }
  View* hit = rootView_->hitTest(p);
  touchView_.reset();
  touchRecognizer_.reset();
  if (!hit) return;
  auto target = hit->shared_from_this();
  touchView_ = target;
  touchStart_ = touchLast_ = p;
  touchTapCount_ = tapCount;
  touchRecognizerFailed_ = false;
  // The nearest tap recognizer on the way up, unless the touch is a control's to handle.
  if (!dynamic_cast<Control*>(hit)) {
    for (View* v = hit; v; v = v->superview()) {
      auto& list = v->gestureRecognizers();
      auto it = std::find_if(list.rbegin(), list.rend(), [](const auto& r) { return r->isEnabled(); });
      if (it != list.rend()) {
        touchRecognizer_ = *it;
        break;
      }
    }
  }
  Touch touch{TouchPhase::Began, p, p, p, tapCount, hit};
  target->touchesBegan(touch);
}

void Window::mouseMoved(Point p) {
  auto target = touchView_.lock();
  if (!target) return;
  Touch touch{TouchPhase::Moved, p, touchLast_, touchStart_, touchTapCount_, target.get()};
  touchLast_ = p;
  if (std::abs(p.x - touchStart_.x) > kTapSlop || std::abs(p.y - touchStart_.y) > kTapSlop) {
    touchRecognizerFailed_ = true;
    // A control keeps its touches from the views around it; a drag that starts on one inside scrolling
    // content still belongs to the scroll view, which takes the touch over from its start.
    if (dynamic_cast<Control*>(target.get())) {
      if (ScrollView* scroller = ScrollView::dragTargetFor(target->superview(), p.x - touchStart_.x, p.y - touchStart_.y)) {
        auto taker = scroller->shared_from_this();
        touch.phase = TouchPhase::Cancelled;
        target->touchesCancelled(touch);
        touchView_ = taker;
        Touch began{TouchPhase::Began, touchStart_, touchStart_, touchStart_, touchTapCount_, touch.view};
        taker->touchesBegan(began);
        touch.phase = TouchPhase::Moved;
        taker->touchesMoved(touch);
        return;
      }
    }
  }
  target->touchesMoved(touch);
}

void Window::mouseReleased(Point p) {
  auto target = touchView_.lock();
  auto recognizer = touchRecognizer_.lock();
  touchView_.reset();
  touchRecognizer_.reset();
  if (!target) return;
  Touch touch{TouchPhase::Ended, p, touchLast_, touchStart_, touchTapCount_, target.get()};
  const bool tapped = recognizer && !touchRecognizerFailed_ && recognizer->view() &&
                      std::abs(p.x - touchStart_.x) <= kTapSlop && std::abs(p.y - touchStart_.y) <= kTapSlop &&
                      touchTapCount_ >= recognizer->numberOfTapsRequired();
  if (tapped && recognizer->cancelsTouchesInView()) {
    touch.phase = TouchPhase::Cancelled;
    target->touchesCancelled(touch);
  } else {
    target->touchesEnded(touch);
  }
  if (tapped) recognizer->fire(p);
}

void Window::wheel(Point p, double dx, double dy) {
  layoutIfNeeded();
  if (View* hit = rootView_->hitTest(p)) hit->scrollWheel(dx, dy);
}

void Window::willAnimateRotation(double duration) {
  popups_->updatePositions();
  rotations_.notify({.duration = duration});
}

}  // namespace ui
