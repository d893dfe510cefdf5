#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/View.h"

namespace ui {
class AlertView;
class CollectionView;
class TableView;
class TextField;
class TextView;
class Window;
}  // namespace ui

namespace ui::testing {

// Drives a window headless the way a person would: real mouse and key events through Qt into our hit-testing
// and text fields, the main queue pumped with Qt's events, time moved on the manual clock, and snapshots
// written as PNG files under the build folder for a person to look at (never compared).
class Driver {
 public:
  Driver();  // the application's window
  explicit Driver(Window& window);

  Window& window() { return *window_; }

  // Press and release at the centre of the view's visible rectangle.
  void tap(const View& view);
  void tapAt(Point windowPoint);
  void press(Point windowPoint);
  void move(Point windowPoint);
  void release(Point windowPoint);
  // Brings the row (item) into view without animation and taps its cell; false when it does not exist.
  bool tapRow(TableView& table, IndexPath indexPath);
  bool tapItem(CollectionView& collection, IndexPath indexPath);
  // A drag from the view's centre by (dx, dy) in steps.
  void swipe(const View& view, double dx, double dy, int steps = 8);
  // Taps button i of the visible alert; false when no alert shows or it has no such button.
  bool tapAlertButton(int index);
  AlertView* visibleAlert() const;

  // Taps the field unless it is editing already, then sends one key event per character cluster, carrying
  // the UTF-8 text; nothing when the tap did not focus it (logged).
  void type(TextField& field, std::string_view text);
  void type(TextView& view, std::string_view text);
  void pressBackspace(TextField& field, int times = 1);
  void pressReturn(TextField& field);
  enum class Key { Return, Backspace, Tab, Escape };
  // Presses the key in the view that has the keyboard focus (a field), or in the window when none has it.
  void pressKey(Key key);
  // Turns the wheel over the point by (dx, dy) points; positive values show what lies right and below,
  // as a mouse wheel or a swipe to the left and up does.
  void wheel(Point windowPoint, double dx, double dy);

  // Qt events, layout passes and ready main-queue tasks, until nothing is left to do now.
  void runUntilIdle();
  // Moves the manual clock by seconds, stopping at each delayed task's due time to run it.
  void advance(double seconds);
  // Pumps until the predicate holds or timeoutSeconds of real time pass (for work on other threads). The
  // default is a guard against a hang, not a limit: a wait ends when its condition holds, and under a
  // sanitizer on a loaded machine one transfer can take several seconds.
  bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds = 120);

  // Shows the window and makes it the active one (keyboard focus).
  void activate();

  // Writes the window (or one view) to <build>/snapshots/<name>.png; returns the path.
  std::filesystem::path snapshot(const std::string& name);
  std::filesystem::path snapshot(View& view, const std::string& name);
  static std::filesystem::path snapshotDir();

  // Depth-first search below root (root included) for a T matching the predicate.
  template <class T>
  static T* find(View& root, const std::function<bool(T&)>& predicate = {}) {
    if (auto* t = dynamic_cast<T*>(&root); t && (!predicate || predicate(*t))) return t;
    for (auto& child : root.subviews())
      if (auto* found = find<T>(*child, predicate)) return found;
    return nullptr;
  }
  template <class T>
  static std::vector<T*> findAll(View& root, const std::function<bool(T&)>& predicate = {}) {
    std::vector<T*> out;
    collect<T>(root, predicate, out);
    return out;
  }
  // Only views that show: not hidden, not transparent, with every ancestor showing.
  static bool isShowing(const View& view);

 private:
  template <class T>
  static void collect(View& root, const std::function<bool(T&)>& predicate, std::vector<T*>& out) {
    if (auto* t = dynamic_cast<T*>(&root); t && (!predicate || predicate(*t))) out.push_back(t);
    for (auto& child : root.subviews()) collect<T>(*child, predicate, out);
  }
  void sendKey(void* nativeWidget, int key, const std::string& text);

  Window* window_;
};

// Watches what a window draws on screen while it lives: its paint events (a snapshot draws the views again
// and counts too: take none meanwhile), and a call at each paint of a view or one under it.
class PaintWatch {
 public:
  explicit PaintWatch(Window& window);
  ~PaintWatch();
  PaintWatch(const PaintWatch&) = delete;
  PaintWatch& operator=(const PaintWatch&) = delete;

  int paints() const;
  void onPaintOf(const View& view, std::function<void()> painted);

 private:
  class Filter;
  std::unique_ptr<Filter> filter_;
};

}  // namespace ui::testing
