// Bar hairlines are one device pixel inside the bar at every scale: never rounded into the row below.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "UiTestSupport.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/detail/ViewWidget.h"

namespace {

// The view drawn into an image of `scale` pixels per point, as a window of that scale draws it.
QImage render(ui::View& view, int scale) {
  const auto size = view.frame().size;
  QImage image(static_cast<int>(size.width) * scale, static_cast<int>(size.height) * scale,
               QImage::Format_ARGB32);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::magenta);
  view.widget()->render(&image);
  return image;
}

class Hairlines : public uitest::UiTest, public ::testing::WithParamInterface<int> {};

TEST_P(Hairlines, TheNavigationBarsLineIsItsLastPixelRowAndTheTabBarsItsFirst) {
  const int scale = GetParam();
  const QColor bar(247, 247, 247);
  auto nav = std::make_shared<ui::NavigationBar>();
  nav->setFrame({0, 0, 320, ui::NavigationBar::kHeight});
  nav->setBarTintColor(ui::Color::rgb(247, 247, 247));
  window().rootView().addSubview(nav);
  const QImage n = render(*nav, scale);
  const int last = n.height() - 1;
  EXPECT_NE(n.pixelColor(160, last), bar) << "the line shows in the bar's last pixel row";
  EXPECT_LT(n.pixelColor(160, last).red(), 200);
  EXPECT_EQ(n.pixelColor(160, last - 1), bar) << "and is one pixel thick";

  auto tabs = std::make_shared<ui::TabBar>();
  tabs->setFrame({0, 100, 320, ui::TabBar::kHeight});
  tabs->setBarTintColor(ui::Color::rgb(247, 247, 247));
  window().rootView().addSubview(tabs);
  const QImage t = render(*tabs, scale);
  EXPECT_LT(t.pixelColor(160, 0).red(), 200);
  EXPECT_EQ(t.pixelColor(160, 1), bar);
}

INSTANTIATE_TEST_SUITE_P(Scales, Hairlines, ::testing::Values(1, 2, 3));

}  // namespace
