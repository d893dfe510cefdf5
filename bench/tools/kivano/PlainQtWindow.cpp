// The floor for the app's start-up: a plain Qt Widgets program that opens a window of the phone's size with
// a navigation bar, a 20-row list and a tab bar, grabs it as PNG and ends.
//   kivano-plain-qt-window OUT.png

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kivano-plain-qt-window OUT.png\n");
    return 2;
  }
  QApplication app(argc, argv);
  QWidget window;
  window.setFixedSize(320, 568);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 20, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QLabel("Suche");
  bar->setAlignment(Qt::AlignCenter);
  bar->setFixedHeight(44);
  layout->addWidget(bar);
  auto* list = new QListWidget;
  for (int i = 0; i < 20; ++i) list->addItem(QString("Zeile %1").arg(i));
  layout->addWidget(list);
  auto* tabs = new QTabBar;
  for (const char* title : {"Suche", "Inserat", "Mein Konto"}) tabs->addTab(title);
  tabs->setExpanding(true);
  layout->addWidget(tabs);
  window.show();
  QApplication::processEvents();
  return window.grab().save(argv[1]) ? 0 : 1;
}
