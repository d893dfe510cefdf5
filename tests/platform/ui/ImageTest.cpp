#include <gmock/gmock.h>
#include <malloc.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "UiTestSupport.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Painter.h"
#include "platform/ui/detail/ImageData.h"
#include "platform/ui/detail/PainterImpl.h"
#include "platform/ui/detail/ImageFormat.h"
#include "tools/standin/StandinPictures.h"

using uitest::UiTest;

namespace {

class Images : public UiTest {};

TEST_F(Images, PngAndJpegRoundTrip) {
  auto red = ui::Image::filled(ui::Color::rgb(255, 0, 0), {10, 6}, 2);
  ASSERT_TRUE(red);
  EXPECT_EQ(red->size(), (ui::Size{10, 6}));
  EXPECT_EQ(red->pixelWidth(), 20);
  auto png = ui::Image::fromData(red->pngData());
  ASSERT_TRUE(png);
  EXPECT_EQ(png->pixelAt(3, 3), red->pixelAt(3, 3));
  auto jpeg = ui::Image::fromData(red->jpegData(0.9));
  ASSERT_TRUE(jpeg);
  EXPECT_NEAR(jpeg->pixelAt(5, 5).red, 1.0, 0.05);
  EXPECT_EQ(ui::Image::fromData("not an image"), nullptr);
  EXPECT_EQ(ui::Image::fromData(red->pngData().substr(0, 20)), nullptr) << "a truncated PNG is no image";
}

TEST_F(Images, PixelsComeOutAsTheyWentInAndAWrongCountIsNoImage) {
  const std::vector<std::uint32_t> pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF808080};
  auto image = ui::Image::fromArgbPixels(3, 2, pixels);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 3);
  EXPECT_EQ(image->pixelHeight(), 2);
  EXPECT_EQ(image->argbPixels(), pixels);
  EXPECT_EQ(image->pixelAt(1, 0), ui::Color::rgb(0, 255, 0));
  EXPECT_EQ(ui::Image::fromArgbPixels(2, 2, pixels), nullptr);
  EXPECT_EQ(ui::Image::fromArgbPixels(0, 6, pixels), nullptr);
  // A decoded opaque JPEG reads back as opaque pixels too.
  auto jpeg = ui::Image::fromData(ui::Image::filled(ui::Color::rgb(0, 0, 255), {4, 4})->jpegData(0.9));
  for (auto p : jpeg->argbPixels()) EXPECT_EQ(p >> 24, 0xFFu);
}

TEST_F(Images, ScalingToPixelsResamplesAndRefusesAnEmptySide) {
  auto red = ui::Image::filled(ui::Color::rgb(255, 0, 0), {40, 20});
  auto half = red->scaledToPixels(20, 10);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->pixelWidth(), 20);
  EXPECT_EQ(half->pixelHeight(), 10);
  EXPECT_EQ(half->pixelAt(10, 5), red->pixelAt(10, 5));
  EXPECT_EQ(red->scaledToPixels(0, 10), nullptr);
}

TEST_F(Images, NineSliceKeepsTheCapsAndStretchesTheMiddle) {
  // A 9x9 image: a 3-point blue frame around a red middle, stretched to 60x30.
  auto base = ui::Image::filled(ui::Color::rgb(0, 0, 255), {9, 9});
  auto middle = ui::Image::filled(ui::Color::rgb(255, 0, 0), {3, 3});
  auto composed = std::make_shared<ui::View>(ui::Rect{0, 0, 9, 9});
  auto a = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 9, 9});
  a->setImage(base);
  auto b = std::make_shared<ui::ImageView>(ui::Rect{3, 3, 3, 3});
  b->setImage(middle);
  composed->addSubview(a);
  composed->addSubview(b);
  window().rootView().addSubview(composed);
  auto source = window().snapshot(*composed);
  ASSERT_TRUE(source);
  composed->removeFromSuperview();

  auto stretched = std::make_shared<ui::ImageView>(ui::Rect{0, 100, 60, 30});
  stretched->setImage(source->resizable({3, 3, 3, 3}));
  window().rootView().addSubview(stretched);
  auto shot = window().snapshot(*stretched);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->pixelAt(1, 1), ui::Color::rgb(0, 0, 255)) << "corner";
  EXPECT_EQ(shot->pixelAt(30, 1), ui::Color::rgb(0, 0, 255)) << "top edge stays 3 points thick";
  EXPECT_EQ(shot->pixelAt(30, 15), ui::Color::rgb(255, 0, 0)) << "middle stretched";
  EXPECT_EQ(shot->pixelAt(58, 28), ui::Color::rgb(0, 0, 255)) << "far corner";
  EXPECT_EQ(shot->pixelAt(56, 15), ui::Color::rgb(255, 0, 0)) << "the right cap starts 3 points from the edge";

  // One picture drawn at several sizes in turn (the sections of a page share a background): each draw
  // has its own size's frame, also when drawn again.
  auto resizable = source->resizable({3, 3, 3, 3});
  std::vector<std::shared_ptr<ui::ImageView>> views;
  for (const ui::Size size : {ui::Size{60, 30}, ui::Size{40, 20}, ui::Size{24, 50}, ui::Size{70, 12}, ui::Size{12, 12},
                              ui::Size{33, 33}}) {
    views.push_back(std::make_shared<ui::ImageView>(ui::Rect{0, 140, size.width, size.height}));
    views.back()->setImage(resizable);
  }
  for (int round = 0; round < 2; ++round) {
    for (const auto& view : views) {
      SCOPED_TRACE(std::to_string(round) + ": " + std::to_string(view->frame().width()));
      window().rootView().addSubview(view);
      auto drawn = window().snapshot(*view);
      view->removeFromSuperview();
      ASSERT_TRUE(drawn);
      const int w = drawn->pixelWidth(), h = drawn->pixelHeight();
      EXPECT_EQ(drawn->pixelAt(w - 2, h - 2), ui::Color::rgb(0, 0, 255)) << "far corner";
      EXPECT_EQ(drawn->pixelAt(w / 2, h - 2), ui::Color::rgb(0, 0, 255)) << "bottom edge";
      EXPECT_EQ(drawn->pixelAt(w - 4, h / 2), ui::Color::rgb(255, 0, 0)) << "the middle reaches the right cap";
    }
  }
}

// The card behind a section, 13 x 5: a grey frame, its top corners rounded (transparent and half-covered
// pixels), around a white middle.
std::shared_ptr<const ui::Image> cardPicture() {
  constexpr std::uint32_t o = 0x00000000, h = 0x80444444, g = 0xFF888888, w = 0xFFFFFFFF;
  const std::vector<std::uint32_t> pixels = {
      o, h, g, g, g, g, g, g, g, g, g, h, o,  //
      h, w, w, w, w, w, w, w, w, w, w, w, h,  //
      g, w, w, w, w, w, w, w, w, w, w, w, g,  //
      g, w, w, w, w, w, w, w, w, w, w, w, g,  //
      g, g, g, g, g, g, g, g, g, g, g, g, g,
  };
  return ui::Image::fromArgbPixels(13, 5, pixels);
}

// The nine slices of `picture` put together at `size` (corners at their size, edges stretched along one
// axis, the middle along both, smoothly) and blended whole at `at`: how a stretched picture looks.
void blendWhole(QPainter& qp, const QImage& picture, ui::EdgeInsets c, const ui::Rect& rect) {
  QImage composed(static_cast<int>(std::ceil(rect.width())), static_cast<int>(std::ceil(rect.height())),
                  QImage::Format_ARGB32_Premultiplied);
  composed.fill(Qt::transparent);
  QPainter q(&composed);
  q.setRenderHint(QPainter::SmoothPixmapTransform);
  const double sw = picture.width(), sh = picture.height();
  const double xs[4] = {0, c.left, sw - c.right, sw}, ys[4] = {0, c.top, sh - c.bottom, sh};
  const double xd[4] = {0, c.left, rect.width() - c.right, rect.width()};
  const double yd[4] = {0, c.top, rect.height() - c.bottom, rect.height()};
  for (int iy = 0; iy < 3; ++iy)
    for (int ix = 0; ix < 3; ++ix)
      q.drawImage(QRectF(xd[ix], yd[iy], xd[ix + 1] - xd[ix], yd[iy + 1] - yd[iy]), picture,
                  QRectF(xs[ix], ys[iy], xs[ix + 1] - xs[ix], ys[iy + 1] - ys[iy]));
  q.end();
  qp.save();
  qp.setRenderHint(QPainter::SmoothPixmapTransform);
  qp.drawImage(QPointF(rect.x(), rect.y()), composed);
  qp.restore();
}

// A stretched card whose middle is one opaque colour is drawn as its frame and a filled middle: the same
// pixels as the whole picture blended, at each size, also under a clip of several rectangles (an opaque
// subview over the card), where the card does not start on a whole pixel, and drawn again from the kept
// sizes.
TEST_F(Images, AStretchedCardWithAPlainMiddleLooksAsTheWholePictureBlended) {
  const auto picture = cardPicture();
  const ui::EdgeInsets caps{2, 6, 2, 6};
  const auto card = picture->resizable(caps);
  struct Case {
    const char* name;
    ui::Rect rect;
    bool clipped;
  };
  const Case cases[] = {
      {"a gallery's card", {8, 0, 304, 325}, false},
      {"under an opaque subview", {8, 3, 304, 143}, true},
      {"another height, the same width", {8, 3, 304, 101}, true},
      {"a small card", {20, 20, 30, 12}, false},
      {"between pixels", {8.5, 2.25, 200, 90}, true},
      {"a fifth size", {0, 0, 320, 60}, true},
  };
  const auto draw = [&](const Case& c, bool ours) {
    QImage image(330, 340, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(30, 120, 200));
    QPainter qp(&image);
    if (c.clipped) qp.setClipRegion(QRegion(0, 0, 330, 60) + QRegion(0, 60, 100, 280) + QRegion(250, 60, 80, 280));
    if (ours) {
      ui::detail::PainterImpl impl(&qp);
      ui::Painter painter(&impl);
      painter.drawImage(*card, c.rect);
    } else {
      blendWhole(qp, picture->data().image, caps, c.rect);
    }
    qp.end();
    return image;
  };
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (round ? ", drawn again" : ""));
      const QImage ours = draw(c, true);
      EXPECT_TRUE(ours == draw(c, false));
      const int x = static_cast<int>(std::ceil(c.rect.x())), y = static_cast<int>(std::ceil(c.rect.y()));
      EXPECT_EQ(ours.pixel(x + 2, static_cast<int>(c.rect.maxY()) - 1), 0xFF888888u) << "bottom frame";
      EXPECT_EQ(ours.pixel(x + 15, y + 4), 0xFFFFFFFFu) << "middle";
      if (c.clipped) {
        EXPECT_EQ(ours.pixel(150, 80), QColor(30, 120, 200).rgb()) << "left out by the clip";
      }
    }
  }
}

// A section as tall as thousands of lines (a search job's criteria, an advert's attribute of a megabyte)
// has a card behind it: it is drawn slice by slice where the paint shows it, the same pixels as a card
// of a few hundred points seen at the same place, instead of a picture of its whole size being put
// together (a gigabyte for a million points).
TEST_F(Images, ACardTallerThanAnyScreenIsDrawnWhereThePaintShowsIt) {
  const auto card = cardPicture()->resizable({2, 6, 2, 6});
  const double tall = 1000000, small = 1000;
  const auto draw = [&](double height, double from) {
    QImage image(330, 340, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(30, 120, 200));
    QPainter qp(&image);
    ui::detail::PainterImpl impl(&qp);
    impl.visible = QRectF(0, 0, 330, 340);
    ui::Painter painter(&impl);
    painter.translate(0, -from);
    painter.drawImage(*card, {8, 3, 304, height});
    qp.end();
    return image;
  };
  struct Case {
    const char* name;
    double tallFrom, smallFrom;  // the top of the part that shows
  };
  for (const Case& c : {Case{"its top", 0, 0}, Case{"its middle", tall / 2, small / 2},
                        Case{"its bottom", tall - 300, small - 300}}) {
    SCOPED_TRACE(c.name);
    const QImage shown = draw(tall, c.tallFrom);
    EXPECT_TRUE(shown == draw(small, c.smallFrom));
    EXPECT_EQ(shown.pixel(100, 150), 0xFFFFFFFFu) << "the middle";
  }
  for (const auto& kept : card->data().stretched)
    EXPECT_LT(kept.image.height(), 100000) << "no picture of the whole card is put together";
}

// Tall fills and pictures are drawn in bands of rows (so that Qt keeps them on the painting thread): the
// same pixels as Qt drawing them at once, translucent ones blended once, scaled pictures as smooth, with
// and without a clip of several rectangles, and where the area does not start on a whole pixel.
TEST(Painter, ATallFillOrPictureLooksAsQtDrawsItAtOnce) {
  QImage pictureImage(40, 90, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < pictureImage.height(); ++y)
    for (int x = 0; x < pictureImage.width(); ++x)
      pictureImage.setPixel(x, y, qRgba((x * 6) & 255, (y * 3) & 255, (x * y) & 255, 255));
  const auto picture = ui::Image::fromArgbPixels(40, 90, [&] {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 40; ++x) pixels.push_back(pictureImage.pixel(x, y));
    return pixels;
  }());
  ASSERT_TRUE(picture);
  enum class What { OpaqueFill, TranslucentFill, ScaledPicture, PictureAtItsSize };
  struct Case {
    const char* name;
    What what;
    ui::Rect rect;
  };
  const Case cases[] = {
      {"an opaque fill", What::OpaqueFill, {4, 3, 300, 320}},
      {"a translucent fill", What::TranslucentFill, {4, 3, 300, 320}},
      {"a fill between pixels", What::TranslucentFill, {4.5, 3.25, 300, 300.5}},
      {"a picture scaled up", What::ScaledPicture, {10, 5, 304, 218 + 100}},
      {"a picture at its size", What::PictureAtItsSize, {10, 200, 40, 90}},
  };
  const QColor under(30, 120, 200);
  for (const bool clipped : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (clipped ? ", clipped" : ""));
      const auto draw = [&](bool ours) {
        QImage image(330, 340, QImage::Format_ARGB32_Premultiplied);
        image.fill(under);
        QPainter qp(&image);
        if (clipped) qp.setClipRegion(QRegion(0, 0, 330, 60) + QRegion(0, 60, 100, 280) + QRegion(250, 60, 80, 280));
        const ui::Color colour = c.what == What::OpaqueFill ? ui::Color::rgb(250, 250, 250) : ui::Color::rgb(0, 0, 0, 0.3);
        const QRectF r(c.rect.x(), c.rect.y(), c.rect.width(), c.rect.height());
        if (ours) {
          ui::detail::PainterImpl impl(&qp);
          ui::Painter painter(&impl);
          if (c.what == What::OpaqueFill || c.what == What::TranslucentFill) painter.fillRect(c.rect, colour);
          else painter.drawImage(*picture, c.rect);
        } else if (c.what == What::OpaqueFill || c.what == What::TranslucentFill) {
          qp.fillRect(r, ui::detail::qcolor(colour));
        } else {
          qp.setRenderHint(QPainter::SmoothPixmapTransform);
          qp.drawImage(r, picture->data().image);
        }
        qp.end();
        return image;
      };
      const QImage ours = draw(true);
      EXPECT_TRUE(ours == draw(false));
      EXPECT_NE(ours.pixel(30, 250), under.rgb()) << "drawn";
    }
  }
}

// The PNG header's colour type: 2 for RGB, 6 for RGB with alpha.
int pngColourType(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string header(26, '\0');
  in.read(header.data(), static_cast<std::streamsize>(header.size()));
  return in ? static_cast<unsigned char>(header[25]) : -1;
}

TEST_F(Images, AnOpaqueSnapshotIsWrittenWithoutAlphaAndATranslucentOneKeepsIt) {
  testsupport::TempDir dir;
  struct Case {
    const char* name;
    ui::Color background;
    int colourType;
  };
  for (const Case& c : {Case{"opaque", ui::Color::rgb(200, 30, 40), 2},
                        Case{"translucent", ui::Color::rgb(0, 0, 255, 0.5), 6}}) {
    SCOPED_TRACE(c.name);
    auto view = std::make_shared<ui::View>(ui::Rect{0, 0, 20, 10});
    view->setBackgroundColor(c.background);
    window().rootView().addSubview(view);
    auto shot = window().snapshot(*view);
    view->removeFromSuperview();
    ASSERT_TRUE(shot);
    const auto file = (dir / (std::string(c.name) + ".png")).string();
    ASSERT_TRUE(shot->writePng(file));
    EXPECT_EQ(pngColourType(file), c.colourType);
    auto back = ui::Image::fromFile(file);
    ASSERT_TRUE(back);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{10, 5}, std::pair{19, 9}}) {
      EXPECT_EQ(back->pixelAt(x, y), shot->pixelAt(x, y)) << x << "," << y;
      EXPECT_NEAR(back->pixelAt(x, y).alpha, c.background.alpha, 0.01);
      EXPECT_NEAR(back->pixelAt(x, y).blue, c.background.blue, 0.01);
    }
    // The snapshot also draws as an image: into a view and grabbed again, the same pixels.
    auto imageView = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 20, 10});
    imageView->setImage(shot);
    window().rootView().addSubview(imageView);
    auto again = window().snapshot(*imageView);
    imageView->removeFromSuperview();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->argbPixels(), shot->argbPixels());
  }
}

TEST_F(Images, StoreFindsFilesPrefersTheScaleAndLogsAMissingNameOnce) {
  testsupport::TempDir dir;
  ui::Image::filled(ui::Color::white(), {4, 4}, 1)->writePng((dir / "icon.png").string());
  ui::Image::filled(ui::Color::black(), {4, 4}, 2)->writePng((dir / "icon@2x.png").string());
  auto& store = ui::ImageStore::shared();
  store.clear();
  store.addSearchPath(dir.path().string());
  store.setPreferredScale(1);
  auto one = store.named("icon");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->scale(), 1);
  store.setPreferredScale(2);
  auto two = store.named("icon");
  ASSERT_TRUE(two);
  EXPECT_EQ(two->scale(), 2);
  EXPECT_EQ(two->size(), (ui::Size{4, 4}));
  platform::LogCapture capture;
  EXPECT_EQ(store.named("missing_icon"), nullptr);
  EXPECT_EQ(store.named("missing_icon"), nullptr);
  EXPECT_EQ(capture.lines().size(), 1u);
  EXPECT_TRUE(capture.contains("missing_icon"));
  ASSERT_TRUE(store.lastLookup());
  EXPECT_EQ(store.lastLookup()->name, "missing_icon");
  EXPECT_FALSE(store.lastLookup()->found);
  store.clear();
  store.setPreferredScale(1);
}

// Views look their pictures up at every paint, for the whole session: the store keeps no record of each
// lookup, so its memory stays where it was however often it is asked.
TEST_F(Images, StoreLookupsDoNotGrowItsMemory) {
  testsupport::TempDir dir;
  ui::Image::filled(ui::Color::white(), {4, 4}, 1)->writePng((dir / "detail_background_section.png").string());
  auto& store = ui::ImageStore::shared();
  store.clear();
  store.addSearchPath(dir.path().string());
  ASSERT_TRUE(store.named("detail_background_section"));
  EXPECT_FALSE(store.named("missing_detail_background"));
  const std::size_t before = ::mallinfo2().uordblks;
  // What the views of some hundred advert pages ask in their paints.
  for (int i = 0; i < 20000; ++i) {
    ASSERT_TRUE(store.named("detail_background_section"));
    ASSERT_FALSE(store.named("missing_detail_background"));
  }
  const std::size_t after = ::mallinfo2().uordblks;
  EXPECT_LT(after, before + 256 * 1024) << "grew by " << (after - before) << " bytes";
  ASSERT_TRUE(store.lastLookup());
  EXPECT_EQ(store.lastLookup()->name, "missing_detail_background");
  store.clear();
}

// A picture from the store holds no pixels until it is drawn or read: a start sets up pictures it never
// shows. Its size comes from the file's header, its pixels are then the eager decoder's, and a stretchable
// copy shares the one decode.
TEST_F(Images, AStorePictureIsDecodedWhenFirstUsedWithTheSamePixels) {
  testsupport::TempDir dir;
  // 2,000 x 1,500 pixels of one colour: a small file, 12 MB once decoded.
  ui::Image::filled(ui::Color::rgb(0, 0, 255), {2000, 1500}, 1)->writePng((dir / "wide.png").string());
  ui::Image::filled(ui::Color::rgb(10, 20, 30), {3, 2}, 2)->writePng((dir / "small@2x.png").string());
  auto& store = ui::ImageStore::shared();
  store.clear();
  store.addSearchPath(dir.path().string());
  const auto inUse = [] {
    const auto info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
  };
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers' allocators leave glibc's counts at zero: the pixels are compared, the memory is not.
  constexpr bool kCountsMemory = false;
#else
  constexpr bool kCountsMemory = true;
#endif

  const std::size_t before = inUse();
  const auto wide = store.named("wide");
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->size(), (ui::Size{2000, 1500}));
  const auto stretched = wide->stretchable(10, 10);
  EXPECT_TRUE(stretched->sharesPixelsWith(*wide));
  EXPECT_EQ(store.nameOf(*stretched), "wide");
  if (kCountsMemory) {
    EXPECT_LT(inUse(), before + 1024 * 1024) << "set up, not decoded";
  }
  EXPECT_EQ(stretched->pixelAt(1999, 1499), ui::Color::rgb(0, 0, 255));
  if (kCountsMemory) {
    EXPECT_GE(inUse(), before + 12'000'000) << "decoded at the first read, through the copy";
  }
  EXPECT_EQ(wide->pixelAt(0, 0), ui::Color::rgb(0, 0, 255));

  const auto small = store.named("small");
  ASSERT_TRUE(small);
  std::string bytes;
  ASSERT_TRUE(platform::Paths::readFile(dir / "small@2x.png", bytes, 1 << 20));
  const auto eager = ui::Image::fromData(bytes, 2);
  EXPECT_EQ(small->scale(), 2);
  EXPECT_EQ(small->size(), eager->size());
  EXPECT_EQ(small->argbPixels(), eager->argbPixels());
  // What is no PNG (or gives no size) is decoded at once, as before.
  const auto jpeg = ui::Image::fromDataWhenUsed(eager->jpegData(0.9), 1);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->pixelWidth(), 6);
  EXPECT_EQ(ui::Image::fromDataWhenUsed("not a picture"), nullptr);
  store.clear();
}

// The format that data's first bytes name, as the decoders would find it; too few bytes name none.
TEST(ImageFormats, TheFirstBytesNameTheFormat) {
  struct Case {
    std::string head;
    const char* format;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, "png"},
      {"\xff\xd8\xff\xe0\0\x10JFIF"s, "jpeg"},
      {"GIF89a\x02\0"s, "gif"},
      {"GIF87a"s, "gif"},
      {"RIFF\x24\0\0\0WEBPVP8 "s, "webp"},
      {"BM\x46\0\0\0\0\0\0\0\x36\0\0\0"s, "bmp"},
      {"\0\0\x01\0\x01\0"s, "ico"},
      {"\x89PNG"s, ""},
      {"GIF8"s, ""},
      {"RIFF\x24\0\0\0WAVEfmt "s, ""},
      {"BM"s, ""},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>"s, ""},
      {"not an image"s, ""},
      {""s, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ui::detail::sniffImageFormat(QByteArrayView(c.head.data(), c.head.size())), QByteArray(c.format))
        << "case of " << c.head.size() << " bytes, expected \"" << c.format << '"';
}

bool mapped(const char* library) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(library) != std::string::npos) return true;
  return false;
}

bool anyImagePluginMapped() {
  for (const char* plugin : {"libqsvg", "libqgif", "libqico", "libqjpeg"})
    if (mapped(plugin)) return true;
  return false;
}

// Each case runs in a child of its own (this program run again), which has loaded no image plugin yet.
class ImagePluginsDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Qt's own format detection loaded every image plugin (SVG with its library among them) at the first picture
// read: tens of milliseconds before the app's first frame. A picture loads the plugin of its format alone.
TEST_F(ImagePluginsDeathTest, APictureLoadsOnlyThePluginOfItsFormat) {
  EXPECT_EXIT(
      {
        // Two pixels, red and blue, written by hand: writing through Qt would load the plugins itself.
        const std::string png("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01\x08\x02\x00\x00\x00\x7b\x40\xe8\xdd\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\x00\x04\xff\x01\x07\x00\x01\xff\xe2\x23\x9e\x59\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82", 70);
        const auto file = std::filesystem::temp_directory_path() / ("kivano-plugins-" + std::to_string(::getpid()) + ".png");
        std::ofstream(file, std::ios::binary) << png;
        const auto fromFile = ui::Image::fromFile(file.string());
        std::filesystem::remove(file);
        if (!fromFile || fromFile->pixelWidth() != 2 || fromFile->pixelAt(1, 0) != ui::Color::rgb(0, 0, 255))
          std::_Exit(1);
        if (!ui::Image::fromData(png) || anyImagePluginMapped()) std::_Exit(2);
        const auto jpeg = ui::Image::fromData(standin::makeAdvertPicture(4001, standin::PictureScene{}, 0, 1));
        if (!jpeg || !mapped("libqjpeg")) std::_Exit(3);
        std::_Exit(mapped("libqsvg") || mapped("libqgif") || mapped("libqico") ? 4 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
