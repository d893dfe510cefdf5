// A view whose own fill covers all its pixels with an opaque colour keeps what lies under it (the views
// below it, its superview's drawing) from being painted; a view that may let them show through does not.
#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QObject>
#include <functional>
#include <optional>

#include "UiTestSupport.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Painter.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/detail/ViewWidget.h"

namespace {

const QColor kUnder(200, 0, 0);

// Counts its paints and fills itself red.
class CountingView : public ui::View {
 public:
  using ui::View::View;
  void drawRect(ui::Painter& painter, const ui::Rect&) override {
    ++paints;
    painter.fillRect(bounds(), ui::Color::rgb(kUnder.red(), kUnder.green(), kUnder.blue()));
  }
  int paints = 0;
};

// The view drawn into an image as the window draws it (the same pass a repaint and a grab take).
QImage render(ui::View& view) {
  const auto size = view.frame().size;
  QImage image(static_cast<int>(size.width), static_cast<int>(size.height), QImage::Format_ARGB32);
  image.fill(Qt::magenta);
  view.widget()->render(&image);
  return image;
}

class OpaqueFill : public uitest::UiTest {};

TEST_F(OpaqueFill, WhatAnOpaqueViewCoversIsNotPaintedAndAnythingThatLetsItShowIs) {
  struct Case {
    const char* cover;
    std::function<void(ui::View&)> style;
    bool underPainted;
    std::optional<QPoint> underShowsAt;  // a pixel where the view under it shows through
  };
  const QPoint middle(160, 100), corner(0, 0);
  const Case cases[] = {
      {"an opaque colour", [](ui::View&) {}, false, std::nullopt},
      {"a translucent colour", [](ui::View& v) { v.setBackgroundColor(ui::Color::white(1, 0.5)); }, true, middle},
      {"no colour", [](ui::View& v) { v.setBackgroundColor(ui::Color::clear()); }, true, middle},
      {"rounded corners", [](ui::View& v) { v.setCornerRadius(8); }, true, corner},
      {"a transform", [](ui::View& v) { v.setTransform(ui::AffineTransform::scale(0.5, 0.5)); }, true, corner},
      {"alpha below 1", [](ui::View& v) { v.setAlpha(0.5); }, true, middle},
      // Drawn through an effect, which Qt never takes for opaque.
      {"a shadow", [](ui::View& v) { v.setShadow({.opacity = 0.5}); }, true, std::nullopt},
      // Its widget is rounded outwards to 321 pixels, the fill covers 320 (the container clips the column).
      {"a fractional frame", [](ui::View& v) { v.setFrame({0.5, 0, 320, 200}); }, true, std::nullopt},
      // Made transparent and opaque again: the rule follows each change.
      {"an opaque colour set again",
       [](ui::View& v) {
         v.setBackgroundColor(ui::Color::clear());
         v.setBackgroundColor(ui::Color::white());
       },
       false, std::nullopt},
  };
  for (const auto& c : cases) {
    auto container = std::make_shared<ui::View>(ui::Rect{0, 20, 320, 200});
    auto under = std::make_shared<CountingView>(ui::Rect{0, 0, 320, 200});
    auto cover = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 200});
    cover->setBackgroundColor(ui::Color::white());
    container->addSubview(under);
    container->addSubview(cover);
    c.style(*cover);
    window().rootView().addSubview(container);
    driver->runUntilIdle();
    EXPECT_EQ(cover->paintsOpaque(), !c.underPainted) << c.cover;

    under->paints = 0;
    const QImage image = render(*container);
    EXPECT_EQ(under->paints > 0, c.underPainted) << c.cover;
    if (c.underShowsAt) {
      EXPECT_NE(image.pixelColor(*c.underShowsAt), QColor(Qt::white)) << c.cover;
    }
    if (!c.underPainted) {
      // Every pixel is the cover's: nothing under it was left unpainted.
      for (const QPoint p : {middle, corner, QPoint(319, 199)})
        EXPECT_EQ(image.pixelColor(p), QColor(Qt::white)) << c.cover;
    }
    container->removeFromSuperview();
  }
}

// A page pushed over a list covers it: the page's repaints on screen leave the list alone.
TEST_F(OpaqueFill, ARepaintOnScreenOfAnOpaqueViewPaintsItAloneAndAHiddenOneUncoversWhatIsUnder) {
  window().show();
  auto container = std::make_shared<ui::View>(ui::Rect{0, 20, 320, 200});
  auto under = std::make_shared<CountingView>(ui::Rect{0, 0, 320, 200});
  auto cover = std::make_shared<CountingView>(ui::Rect{0, 0, 320, 200});
  cover->setBackgroundColor(ui::Color::white());
  container->addSubview(under);
  container->addSubview(cover);
  window().rootView().addSubview(container);
  ASSERT_TRUE(driver->runUntil([&] { return cover->paints > 0; }, 10)) << "the window paints on screen";
  EXPECT_EQ(under->paints, 0);
  cover->setNeedsDisplay();
  ASSERT_TRUE(driver->runUntil([&] { return cover->paints > 1; }, 10));
  EXPECT_EQ(under->paints, 0);
  cover->setHidden(true);
  ASSERT_TRUE(driver->runUntil([&] { return under->paints > 0; }, 10));
  container->removeFromSuperview();
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};

// The window's modal, popup, alert and overlay layers hold nothing most of the time: a repaint of the
// screen under them leaves them out, and they are painted again as soon as something is shown in them.
TEST_F(OpaqueFill, TheWindowsEmptyLayersAreNotPaintedAndShowWhatTheyHold) {
  useDevice(ui::Device::pad());
  auto root = std::make_shared<ui::ViewController>();
  window().setRootViewController(root);
  auto content = std::make_shared<CountingView>(ui::Rect{0, 0, 1024, 768});
  root->view()->addSubview(content);
  window().show();
  struct Layer {
    const char* name;
    ui::View& view;
    std::unique_ptr<PaintCounter> counter;
  };
  Layer layers[] = {{"modal", window().modalLayer(), nullptr},
                    {"popup", window().popupLayer(), nullptr},
                    {"alert", window().alertLayer(), nullptr},
                    {"overlay", window().overlayLayer(), nullptr}};
  for (auto& l : layers) l.counter = std::make_unique<PaintCounter>(l.view.widget());
  auto repaintUnder = [&] {
    const int before = content->paints;
    for (auto& l : layers) l.counter->paints = 0;
    content->setNeedsDisplay();
    return driver->runUntil([&] { return content->paints > before; }, 10);
  };
  auto paintsOf = [&](const char* name) {
    for (auto& l : layers)
      if (std::string(l.name) == name) return l.counter->paints;
    return -1;
  };
  ASSERT_TRUE(repaintUnder()) << "the window paints on screen";
  for (auto& l : layers) {
    EXPECT_EQ(l.counter->paints, 0) << l.name;
    EXPECT_FALSE(l.view.isHidden()) << l.name << ": only its widget is left out";
  }

  // A popup over a dimmed background: its layer is painted, and the dimming shows in the window.
  const QColor under = window().rootView().widget()->grab().toImage().pixelColor(50, 700);
  auto popup = std::make_shared<ui::ViewController>();
  popup->view()->setFrame({0, 0, 400, 300});
  popup->view()->setBackgroundColor(ui::Color::white());
  window().popupPresenter().present(popup, ui::PopupAnimation::Fade, {.backgroundDismisses = true});
  driver->advance(ui::PopupPresenter::kDuration);
  ASSERT_TRUE(driver->runUntil([&] { return paintsOf("popup") > 0; }, 10));
  const QImage shown = window().rootView().widget()->grab().toImage();
  EXPECT_NE(shown.pixelColor(50, 700), under) << "the dimming lies over the screen";
  EXPECT_EQ(shown.pixelColor(512, 100), QColor(Qt::white)) << "the popup lies over the dimming";
  window().popupPresenter().dismissTop(ui::PopupAnimation::Fade);
  driver->advance(ui::PopupPresenter::kDuration);
  ASSERT_EQ(window().popupPresenter().count(), 0u);
  ASSERT_TRUE(repaintUnder());
  EXPECT_EQ(paintsOf("popup"), 0) << "emptied again";
  EXPECT_EQ(window().rootView().widget()->grab().toImage().pixelColor(50, 700), under);

  // An alert: its layer is painted while it shows, and left out again once it is gone.
  auto alert = std::make_shared<ui::AlertView>("Title", "Message", "OK");
  alert->show();
  ASSERT_TRUE(driver->runUntil([&] { return paintsOf("alert") > 0; }, 10));
  ASSERT_TRUE(driver->tapAlertButton(0));
  driver->runUntilIdle();
  ASSERT_TRUE(repaintUnder());
  EXPECT_EQ(paintsOf("alert"), 0);
  root->view()->removeFromSuperview();
}

}  // namespace
