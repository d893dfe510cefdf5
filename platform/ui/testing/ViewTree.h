#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {
class View;
class Window;
}  // namespace ui

namespace ui::testing {

// What a person sees in a window, as data: the views that show (not hidden, not transparent, not clipped
// away, not fully covered by an opaque view painted later) and the items some views paint themselves (the
// tab bar's items, the texts of a PaintedTextSource), each with its visible text and where it shows.
// Scripts find what to tap here, and the dump prints it. Main thread only.
class ViewTree {
 public:
  struct Entry {
    View* view = nullptr;
    int depth = 0;     // 0 for the window's root view
    int item = -1;     // a painted item of the view (a tab-bar item's index, a painted text's index), or -1
                     // for the view itself
    Rect visible;      // window points: clipped by every superview and the window
    std::string text;  // the visible text: a label's text, a button's title, a field's text (its
                       // placeholder while empty), a painted item's title; "" when none
  };

  // Back to front (the order of painting): a view before its subviews, siblings in order, painted items
  // right after their view.
  static std::vector<Entry> showing(Window& window);

  // True when the entry's visible text, or its view's accessibility label or identifier, is exactly text.
  static bool matches(const Entry& entry, std::string_view text);

  // The showing tree as indented text, one entry a line: class, frame in window points, "text",
  // label=, id=, states, image=. The same screen gives the same text.
  static std::string dump(Window& window);
  static std::string line(const Entry& entry);

  // The distinct visible texts and names of the showing views, front-most last, joined for one line of
  // an error message (at most about maxLength characters).
  static std::string summary(Window& window, std::size_t maxLength = 300);
};

}  // namespace ui::testing
