/*
 * Builds and tears down the process-wide Qt application. Environment variables are set before the
 * QApplication exists. Then the style, palette, fonts, device, image scale and, in test mode, a
 * manual main-queue clock are put in place. Last come the bridge from the main queue to Qt's loop
 * and the window. shared() returns the most recently constructed Application, and systemText reads
 * that object's lookup. The destructor undoes these steps in reverse order.
 */
#include "platform/ui/Application.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <cstdlib>
#include <string>

#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/MainQueueBridge.h"
#include "platform/ui/Window.h"
#include "platform/ui/detail/FontEntry.h"

namespace ui {

namespace {
// Set by the constructor and cleared by the destructor only while it still points at that object;
// null before any Application exists.
Application* instance = nullptr;
}

struct Application::Qt {
  QApplication app;
  Qt(int& argc, char** argv) : app(argc, argv) {}
};

void Application::prepareScale(double scale) {
  // A scale of zero, below zero or exactly 1 leaves the environment alone, so a value the caller
  // already set stands.
  if (scale > 0 && scale != 1) qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
}

Application::Application(int& argc, char** argv, ApplicationOptions options) : options_(options) {
  instance = this;
  // Test mode picks the offscreen platform only when the caller has not chosen a platform.
  if (options_.testMode && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  prepareScale(options_.device.scale);
  // Qt's GLib event loop writes its wake-up descriptor at every posted event, hundreds of times while the
  // first screen's widgets are made (each child shown posts a few); Qt's own loop writes once until it
  // has run. Nothing here needs GLib's loop: the Secret Service calls run their own. A caller's choice
  // in the environment stands.
  if (qEnvironmentVariableIsEmpty("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
  // The environment variables above take effect only because they are set before the QApplication
  // is made here.
  qt_ = std::make_unique<Qt>(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kivano"));
  // One look everywhere: the same style and palette on every desktop and offscreen.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QPalette palette;
  palette.setColor(QPalette::Window, QColor(255, 255, 255));
  palette.setColor(QPalette::Base, QColor(255, 255, 255));
  palette.setColor(QPalette::Text, QColor(0, 0, 0));
  palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
  palette.setColor(QPalette::Highlight, QColor(0, 122, 255));
  palette.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
  palette.setColor(QPalette::PlaceholderText, QColor(199, 199, 205));
  QApplication::setPalette(palette);
  // A failed load only logs and leaves ok() false; construction still finishes so the caller can
  // check ok() and stop.
  ok_ = FontLibrary::load();
  if (!ok_) {
    platform::log("Application: start-up refused, the fonts are missing");
  } else {
    QApplication::setFont(detail::qfont(Font::system(14)));
  }
  Device::setCurrent(options_.device);
  ImageStore::shared().setPreferredScale(options_.device.scale);
  if (options_.testMode) {
    // In test mode the main queue runs on a clock that only moves when a test advances it, and
    // animations jump straight to their final values.
    clock_ = std::make_shared<platform::ManualClock>(1000);
    platform::MainQueue::shared().setClock(clock_);
    Animator::setEnabled(false);
  }
  bridge_ = std::make_unique<MainQueueBridge>(platform::MainQueue::shared());
  window_ = std::make_unique<Window>(options_.device);
}

Application::~Application() {
  // Reverse order: the window, then the bridge, then the queue's clock is cleared, and the
  // QApplication goes last so the Qt objects above are gone before it.
  window_.reset();
  bridge_.reset();
  if (clock_) platform::MainQueue::shared().setClock(nullptr);
  qt_.reset();
  // If a later Application has replaced this one, its registration is left in place.
  if (instance == this) instance = nullptr;
}

Application* Application::shared() { return instance; }

std::string Application::systemText(const std::string& key, const char* english) {
  const auto* application = shared();
  // An empty text from the lookup counts as missing, so the English fallback is returned.
  if (application && application->systemTexts_)
    if (auto text = application->systemTexts_(key); text && !text->empty()) return *text;
  return english;
}

void Application::setDevice(const Device& device) {
  // The old window is destroyed before the new one is made, so only one exists at a time; only the
  // idiom and screen size change, and the scale stays as at start-up.
  window_.reset();
  options_.device.idiom = device.idiom;
  options_.device.screenSize = device.screenSize;
  Device::setCurrent(options_.device);
  window_ = std::make_unique<Window>(options_.device);
}

void Application::setOnDeactivated(std::function<void()> callback) {
  onDeactivated_ = std::move(callback);
  // The Qt signal is connected only once and only after the QApplication exists. Later calls only
  // swap the callback, which resignActive reads at each state change.
  if (deactivationConnected_ || !qt_) return;
  deactivationConnected_ = true;
  QObject::connect(&qt_->app, &QGuiApplication::applicationStateChanged, &qt_->app,
                   [this](::Qt::ApplicationState state) {
                     if (state == ::Qt::ApplicationInactive) resignActive();
                   });
}

void Application::resignActive() {
  // Does nothing when no callback is set.
  if (onDeactivated_) onDeactivated_();
}

int Application::exec() { return QApplication::exec(); }

void Application::quit() { QApplication::quit(); }

}  // namespace ui
