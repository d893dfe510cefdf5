// A hold on the window's repaints keeps what it shows on screen until the last hold ends or a hold's time
// is up; then what changed meanwhile is drawn. Layout and snapshots are not held.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <memory>
#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/Painter.h"
#include "platform/ui/Window.h"

namespace {

// Counts its paints and fills itself with its colour.
class ColouredView : public ui::View {
 public:
  using ui::View::View;
  void drawRect(ui::Painter& painter, const ui::Rect&) override {
    ++paints;
    painter.fillRect(bounds(), colour);
  }
  int paints = 0;
  ui::Color colour = ui::Color::rgb(200, 0, 0);
};

class PaintHold : public uitest::UiTest {};

TEST_F(PaintHold, TheWindowIsDrawnWhenTheLastHoldEndsOrAHoldsTimeIsUp) {
  struct Case {
    const char* name;
    int holds;          // taken together
    bool waitOutTheTime;  // else released one by one by their owner
  };
  const Case cases[] = {{"one hold released", 1, false}, {"two holds released in turn", 2, false},
                        {"a hold kept past its time", 1, true}};
  window().show();
  auto view = std::make_shared<ColouredView>(ui::Rect{0, 20, 320, 200});
  window().rootView().addSubview(view);
  ASSERT_TRUE(driver->runUntil([&] { return view->paints > 0; }, 10)) << "the window paints on screen";
  constexpr double kFrame = 1.0 / 60;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::shared_ptr<void>> holds;
    for (int i = 0; i < c.holds; ++i) holds.push_back(window().holdPainting(kFrame));
    const int before = view->paints;
    view->colour = view->colour == ui::Color::rgb(200, 0, 0) ? ui::Color::rgb(0, 0, 200) : ui::Color::rgb(200, 0, 0);
    view->setNeedsDisplay();
    view->setFrame({0, 30, 320, 200});
    driver->runUntilIdle();
    EXPECT_EQ(view->paints, before) << "held";
    EXPECT_EQ(view->frame().y(), 30) << "laid out all the same";
    if (c.waitOutTheTime) {
      driver->advance(kFrame);
    } else {
      while (holds.size() > 1) {
        holds.pop_back();
        driver->runUntilIdle();
        EXPECT_EQ(view->paints, before) << "another hold is left";
      }
      holds.clear();
    }
    ASSERT_TRUE(driver->runUntil([&] { return view->paints > before; }, 10)) << "drawn once the hold ended";
    holds.clear();
    view->setFrame({0, 20, 320, 200});
    const int after = view->paints;
    ASSERT_TRUE(driver->runUntil([&] { return view->paints > after; }, 10)) << "and unheld from then on";
  }
  // A snapshot draws the window as it is now, held or not.
  auto hold = window().holdPainting(kFrame);
  view->colour = ui::Color::rgb(0, 160, 0);
  view->setNeedsDisplay();
  driver->runUntilIdle();
  const QImage shot = window().rootView().widget()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(100, 100), QColor(0, 160, 0));
  hold.reset();
  view->removeFromSuperview();
}

}  // namespace
