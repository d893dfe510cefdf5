// Writes a small JPEG (a sky-blue gradient with a house outline) to the path given.
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

// Exit status is 2 for wrong usage, 1 when saving fails, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kivano-demophoto OUTPUT.jpg\n");
    return 2;
  }
  QImage image(320, 240, QImage::Format_RGB32);
  QPainter painter(&image);
  // The gradient spans y 0 to 240, the full image height, so the sky fades from top to bottom.
  QLinearGradient sky(0, 0, 0, 240);
  sky.setColorAt(0, QColor(0x87, 0xce, 0xeb));
  sky.setColorAt(1, QColor(0xf4, 0xf8, 0xfb));
  painter.fillRect(image.rect(), sky);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x33, 0x4d, 0x66), 6));
  QPainterPath house;
  // The path runs up the left wall, to the roof peak at (160, 60), and down the right wall;
  // closeSubpath adds the floor.
  house.moveTo(90, 200);
  house.lineTo(90, 120);
  house.lineTo(160, 60);
  house.lineTo(230, 120);
  house.lineTo(230, 200);
  house.closeSubpath();
  painter.drawPath(house);
  painter.drawRect(145, 150, 30, 50);
  // Painting is ended before saving, so the image holds every stroke.
  painter.end();
  return image.save(QString::fromLocal8Bit(argv[1]), "JPG", 85) ? 0 : 1;
}
