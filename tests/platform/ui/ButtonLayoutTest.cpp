// Where a button draws its title and image, view and button transforms, layout constraints and pattern
// colours.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "UiTestSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TextMeasurer.h"

using uitest::UiTest;

namespace {

using ButtonLayout = UiTest;
using HA = ui::ContentHorizontalAlignment;

const ui::Font kFont = ui::Font::system(15);

double titleWidth(const std::string& title) { return std::ceil(ui::TextMeasurer::standard().widthOf(title, kFont)); }

// A 200 × 40 button with the title "Title" and, when asked, a 20 × 10 image.
std::shared_ptr<ui::Button> makeButton(HA alignment, const ui::EdgeInsets& content, const ui::EdgeInsets& title,
                                       const ui::EdgeInsets& image, bool withImage) {
  auto b = std::make_shared<ui::Button>(ui::Rect{0, 0, 200, 40});
  b->setTitleFont(kFont);
  b->setTitle("Title");
  if (withImage) b->setImage(ui::Image::filled(ui::Color::black(), {20, 10}));
  b->setContentHorizontalAlignment(alignment);
  b->setContentEdgeInsets(content);
  b->setTitleEdgeInsets(title);
  b->setImageEdgeInsets(image);
  return b;
}

// Each part is aligned as a member of the (image, title) group inside the content rectangle inset by the part's
// own insets: a centred part moves by half of an uneven inset, a left or right aligned one by all of it.
TEST_F(ButtonLayout, TitleAndImagePositionsForEachAlignmentAndUnevenInsets) {
  const double tw = titleWidth("Title");
  // An expected x as base + perTitle × title width.
  struct X {
    double base, perTitle;
  };
  const struct {
    const char* name;
    HA alignment;
    ui::EdgeInsets content, title, image;
    bool withImage;
    X titleX, imageX;
  } cases[] = {
      {"centre", HA::Center, {}, {}, {}, false, {100, -0.5}, {}},
      {"centre, title left 20", HA::Center, {}, {0, 20, 0, 0}, {}, false, {110, -0.5}, {}},
      {"centre, title right 20", HA::Center, {}, {0, 0, 0, 20}, {}, false, {90, -0.5}, {}},
      {"centre, content 10 / 30", HA::Center, {0, 10, 0, 30}, {}, {}, false, {90, -0.5}, {}},
      {"left, title left 20", HA::Left, {}, {0, 20, 0, 0}, {}, false, {20, 0}, {}},
      {"left, title right 20", HA::Left, {}, {0, 0, 0, 20}, {}, false, {0, 0}, {}},
      {"right, title right 20", HA::Right, {}, {0, 0, 0, 20}, {}, false, {180, -1}, {}},
      {"right, title left 20", HA::Right, {}, {0, 20, 0, 0}, {}, false, {200, -1}, {}},
      {"centre with image", HA::Center, {}, {}, {}, true, {110, -0.5}, {90, -0.5}},
      {"centre with image, uneven", HA::Center, {}, {0, 10, 0, 0}, {0, 0, 0, 10}, true, {115, -0.5}, {85, -0.5}},
      {"left with image", HA::Left, {0, 5, 0, 0}, {0, 8, 0, 0}, {0, 4, 0, 0}, true, {33, 0}, {9, 0}},
      {"right with image", HA::Right, {}, {0, 0, 0, 6}, {0, 0, 0, 10}, true, {194, -1}, {170, -1}},
  };
  for (const auto& c : cases) {
    const auto b = makeButton(c.alignment, c.content, c.title, c.image, c.withImage);
    EXPECT_DOUBLE_EQ(b->titleRect().x(), c.titleX.base + c.titleX.perTitle * tw) << c.name;
    EXPECT_DOUBLE_EQ(b->titleRect().width(), tw) << c.name;
    if (c.withImage) {
      EXPECT_DOUBLE_EQ(b->imageRect().x(), c.imageX.base + c.imageX.perTitle * tw) << c.name;
    }
    EXPECT_EQ(b->displayedTitle(), "Title") << c.name;
  }
}

TEST_F(ButtonLayout, VerticalInsetsMoveACentredTitleByHalf) {
  const auto plain = makeButton(HA::Center, {}, {}, {}, false);
  const auto down = makeButton(HA::Center, {}, {10, 0, 0, 0}, {}, false);
  EXPECT_DOUBLE_EQ(down->titleRect().y() - plain->titleRect().y(), 5);
  const auto top = makeButton(HA::Center, {}, {10, 0, 0, 0}, {}, false);
  top->setContentVerticalAlignment(ui::ContentVerticalAlignment::Top);
  EXPECT_DOUBLE_EQ(top->titleRect().y(), 10);
}

// A title wider than its room is cut to the room and stays inside it, whatever the insets and alignment.
TEST_F(ButtonLayout, ALongTitleIsTruncatedInsideItsInsetRoom) {
  for (HA alignment : {HA::Left, HA::Center, HA::Right}) {
    ui::Button b(ui::Rect{0, 0, 100, 30});
    b.setTitleFont(kFont);
    b.setTitle("A title far too long for a button this narrow");
    b.setContentHorizontalAlignment(alignment);
    b.setContentEdgeInsets({0, 5, 0, 5});
    b.setTitleEdgeInsets({0, 30, 0, 0});
    EXPECT_GE(b.titleRect().minX(), 35);
    EXPECT_LE(b.titleRect().maxX(), 95);
    EXPECT_NE(b.displayedTitle(), b.currentTitle());
  }
}

// The mirrored image-and-text look: the button mirrored, its title and image mirrored back.
TEST_F(ButtonLayout, AMirroredButtonShowsItsImageRightOfTheTitle) {
  auto b = std::make_shared<ui::Button>(ui::Rect{10, 10, 200, 40});
  b->setTitleFont(kFont);
  b->setTitle("Title");
  b->setTitleColor(ui::Color::black());
  b->setImage(ui::Image::filled(ui::Color::rgb(255, 0, 0), {20, 10}));
  b->setTitleEdgeInsets({0, 10, 0, 0});
  const ui::Rect title = b->titleRect();
  const ui::Rect image = b->imageRect();
  EXPECT_LT(image.maxX(), title.minX());

  const auto mirror = ui::AffineTransform::scale(-1, 1);
  b->setTransform(mirror);
  b->setTitleTransform(mirror);
  b->setImageTransform(mirror);
  EXPECT_EQ(b->titleRect(), title);  // the layout itself is unchanged
  EXPECT_EQ(b->displayedTitleRect(), (ui::Rect{200 - title.maxX(), title.y(), title.width(), title.height()}));
  EXPECT_EQ(b->displayedImageRect(), (ui::Rect{200 - image.maxX(), image.y(), image.width(), image.height()}));
  EXPECT_DOUBLE_EQ(b->displayedImageRect().minX() - b->displayedTitleRect().maxX(), 5);

  // Drawn: the red image is right of the text.
  window().contentLayer().addSubview(b);
  const auto path = driver->snapshot(*b, "button-mirrored");
  const auto shot = ui::Image::fromFile(path.string());
  ASSERT_TRUE(shot);
  const double s = shot->pixelWidth() / 200.0;
  const ui::Rect shown = b->displayedImageRect();
  auto pixel = [&](double x, double y) {
    return shot->pixelAt(static_cast<int>(std::floor(x * s)), static_cast<int>(std::floor(y * s)));
  };
  EXPECT_EQ(pixel(shown.midX(), shown.midY()), ui::Color::rgb(255, 0, 0));
  EXPECT_NE(pixel(image.midX(), image.midY()), ui::Color::rgb(255, 0, 0));
  b->removeFromSuperview();
}

TEST_F(ButtonLayout, AffineTransformAboutACentre) {
  const auto t = ui::AffineTransform::scale(-1, 1).about({50, 20});
  EXPECT_EQ(t.apply(ui::Point{0, 0}), (ui::Point{100, 0}));
  EXPECT_EQ(t.apply(ui::Rect{10, 5, 20, 10}), (ui::Rect{70, 5, 20, 10}));
  EXPECT_EQ(ui::AffineTransform::translation(3, 4).about({50, 20}).apply(ui::Point{1, 1}), (ui::Point{4, 5}));
  EXPECT_TRUE(ui::AffineTransform::identity().isIdentity());
}

TEST_F(ButtonLayout, ConstraintsSetFramesInTheirHolder) {
  auto container = std::make_shared<ui::View>(ui::Rect{0, 0, 300, 100});
  auto a = std::make_shared<ui::View>(ui::Rect{10, 10, 50, 20});
  auto b = std::make_shared<ui::View>(ui::Rect{0, 0, 40, 20});
  container->addSubview(a);
  container->addSubview(b);

  // Ignored while b's frame drives it.
  auto follow = ui::LayoutConstraint::constraintWithItem(b.get(), ui::LayoutAttribute::Left, ui::LayoutRelation::Equal,
                                                         a.get(), ui::LayoutAttribute::Right, 1, 8);
  container->addConstraint(follow);
  EXPECT_EQ(b->frame().x(), 0);
  b->setTranslatesAutoresizingMaskIntoConstraints(false);
  container->setNeedsLayout();
  container->layoutIfNeeded();
  EXPECT_EQ(b->frame(), (ui::Rect{68, 0, 40, 20}));
  follow->setConstant(12);  // applies at once
  EXPECT_EQ(b->frame().x(), 72);

  // A width held by the view itself, without a second item; it follows its constant.
  a->setTranslatesAutoresizingMaskIntoConstraints(false);
  auto width = ui::LayoutConstraint::constraintWithItem(a.get(), ui::LayoutAttribute::Width, ui::LayoutRelation::Equal,
                                                        nullptr, ui::LayoutAttribute::NotAnAttribute, 1, 90);
  a->addConstraint(width);
  EXPECT_EQ(a->frame(), (ui::Rect{10, 10, 90, 20}));
  EXPECT_EQ(width->holder(), a.get());
  width->setConstant(70);
  EXPECT_EQ(a->frame().width(), 70);
  // The container re-applies in order at its next layout: b follows a's new right edge.
  container->setNeedsLayout();
  container->layoutIfNeeded();
  EXPECT_EQ(b->frame().x(), 92);

  // Relations to the container use its bounds; the centre keeps the size.
  auto centre = ui::LayoutConstraint::constraintWithItem(b.get(), ui::LayoutAttribute::CenterY, ui::LayoutRelation::Equal,
                                                         container.get(), ui::LayoutAttribute::CenterY, 1, 0);
  container->addConstraint(centre);
  EXPECT_EQ(b->frame(), (ui::Rect{92, 40, 40, 20}));

  container->removeConstraint(centre.get());
  EXPECT_EQ(centre->holder(), nullptr);
  EXPECT_EQ(container->constraints().size(), 1u);
}

TEST_F(ButtonLayout, APatternColourTilesItsImage) {
  const ui::Color red = ui::Color::rgb(255, 0, 0), blue = ui::Color::rgb(0, 0, 255);
  // A tile drawn by the toolkit: red in its left half, blue in its right.
  auto tileView = std::make_shared<ui::View>(ui::Rect{0, 0, 8, 8});
  tileView->setBackgroundColor(blue);
  auto half = std::make_shared<ui::View>(ui::Rect{0, 0, 4, 8});
  half->setBackgroundColor(red);
  tileView->addSubview(half);
  window().contentLayer().addSubview(tileView);
  const auto tile = ui::Image::fromFile(driver->snapshot(*tileView, "pattern-tile").string());
  tileView->removeFromSuperview();
  ASSERT_TRUE(tile);
  const double tileWidth = tile->size().width;

  const ui::Color pattern = ui::Color::pattern(tile);
  EXPECT_TRUE(pattern.isPattern());
  EXPECT_EQ(pattern, ui::Color::pattern(tile));  // one image, equal colours
  EXPECT_EQ(pattern.patternImage(), tile);
  EXPECT_NE(pattern, ui::Color::pattern(ui::Image::filled(red, {2, 2})));
  EXPECT_TRUE(ui::Color::pattern(nullptr).isClear());
  EXPECT_FALSE(ui::Color::black().isPattern());
  EXPECT_EQ(ui::Color::black().patternImage(), nullptr);

  auto view = std::make_shared<ui::View>(ui::Rect{0, 0, 40, 20});
  view->setBackgroundColor(pattern);
  window().contentLayer().addSubview(view);
  const auto shot = ui::Image::fromFile(driver->snapshot(*view, "pattern-colour").string());
  view->removeFromSuperview();
  ASSERT_TRUE(shot);
  const double s = shot->pixelWidth() / 40.0;
  // The tile repeats from the view's top-left corner across the whole view.
  for (double x = 1; x < 40; x += 2) {
    const bool leftHalf = std::fmod(x, tileWidth) < tileWidth / 2;
    EXPECT_EQ(shot->pixelAt(static_cast<int>(x * s), static_cast<int>(15 * s)), leftHalf ? red : blue) << x;
  }
}

}  // namespace
