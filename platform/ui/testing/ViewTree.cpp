/*
 * Builds a picture of what shows in a window as data. The recursive walk visits views in paint
 * order and records each visible one with its window rectangle and text, plus the tab bar items
 * and painted texts drawn inside it, in three parallel vectors of a Walk. showing() then drops
 * entries that a later opaque, unrelated view covers entirely. line() turns an entry into one row
 * of text, dump() joins the rows, and summary() reduces them to a short list of distinct names for
 * error messages.
 */
#include "platform/ui/testing/ViewTree.h"

#include <cxxabi.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <typeinfo>

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PaintedText.h"
#include "platform/ui/Painter.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/ui/detail/PainterImpl.h"

namespace ui::testing {

namespace {

// UTF-8 characters (not bytes) of a text, for hiding a password by its length only.
std::size_t characterCount(const std::string& text) {
  std::size_t n = 0;
  // Counts only bytes that are not UTF-8 continuation bytes (10xxxxxx); "é" is 0xC3 0xA9 and
  // counts as 1.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// The first matching type wins. An empty field reads as its placeholder, and a secure field reads
// as one dot per character, so "abc" gives three dots.
std::string ownText(const View& view) {
  if (auto* label = dynamic_cast<const Label*>(&view)) return label->text();
  if (auto* button = dynamic_cast<const Button*>(&view)) return button->currentTitle();
  if (auto* field = dynamic_cast<const TextField*>(&view)) {
    const std::string text = field->text();
    if (text.empty()) return field->placeholder();
    // A password shows as dots on screen; the dump and the scripts see no more than that.
    if (!field->isSecureTextEntry()) return text;
    std::string dots;
    for (std::size_t i = 0, n = characterCount(text); i < n; ++i) dots += "\u2022";
    return dots;
  }
  if (auto* textView = dynamic_cast<const TextView*>(&view)) return textView->text();
  return {};
}

// The texts a view paints itself, as a person reads them on screen: its own drawing, run with a painter
// that notes each text where it would show instead of drawing it, told which part of the view shows (in
// window coordinates), as a paint is. Views whose text the tree reads otherwise (labels, buttons,
// fields, the tab bar, a painted-text source) are not asked.
std::vector<PaintedText> drawnTexts(View& view, const Rect& shown) {
  if (dynamic_cast<const Label*>(&view) || dynamic_cast<const Button*>(&view) ||
      dynamic_cast<const TextField*>(&view) || dynamic_cast<const TextView*>(&view) ||
      dynamic_cast<const TabBar*>(&view) || dynamic_cast<const PaintedTextSource*>(&view))
    return {};
  // The painter only records texts and never draws pixels, so a single reused 1×1 surface is
  // enough.
  static QImage surface(1, 1, QImage::Format_ARGB32_Premultiplied);
  std::vector<PaintedText> texts;
  QPainter qp(&surface);
  detail::PainterImpl impl(&qp, &texts);
  // The window rectangle that shows, converted into the view's coordinates, lets the view's
  // drawing skip texts outside it, just as a real paint would.
  impl.visible = detail::qrect(view.convertRectFrom(shown, nullptr));
  Painter painter(&impl);
  view.drawRect(painter, view.bounds());
  return texts;
}

// Rounded corners or a transform would leave parts of the frame rectangle unpainted, and any
// transparency would let what lies beneath show through. Only a fully opaque, square,
// untransformed view counts as covering its rectangle.
bool isOpaqueCover(const View& view, double inheritedAlpha) {
  return view.backgroundColor().alpha >= 0.999 && inheritedAlpha >= 0.999 && view.cornerRadius() <= 0 &&
         view.transform().isIdentity();
}

// The three vectors share indices: entries[i], covers[i] and subtreeEnd[i] describe the same
// entry.
struct Walk {
  std::vector<ViewTree::Entry> entries;
  std::vector<bool> covers;             // per entry: an opaque rectangle over whatever was painted before
  std::vector<std::size_t> subtreeEnd;  // per entry: one past its last descendant entry
};

void walk(Walk& w, View& view, int depth, Rect clip, double alpha) {
  // A hidden, nearly transparent or fully clipped view is skipped together with its whole subtree.
  if (view.isHidden() || view.alpha() < 0.01) return;
  const Rect frame = view.convertRect(view.bounds(), nullptr);
  const Rect visible = frame.intersection(clip);
  if (visible.isEmpty()) return;
  const double inherited = alpha * view.alpha();
  // The view's own entry goes in before its items and children, which keeps paint order. Its
  // subtreeEnd stays a placeholder until all children have been walked.
  const std::size_t index = w.entries.size();
  w.entries.push_back({&view, depth, -1, visible, ownText(view)});
  w.covers.push_back(isOpaqueCover(view, inherited));
  w.subtreeEnd.push_back(0);
  // Each tab bar item becomes a child entry carrying its index. Items never cover anything, and
  // their subtree ends right after themselves.
  if (auto* bar = dynamic_cast<TabBar*>(&view)) {
    for (std::size_t i = 0; i < bar->items().size(); ++i) {
      const Rect slot = bar->convertRect(bar->rectForItem(i), nullptr).intersection(visible);
      if (slot.isEmpty()) continue;
      w.entries.push_back({&view, depth + 1, static_cast<int>(i), slot, bar->items()[i].title});
      w.covers.push_back(false);
      w.subtreeEnd.push_back(w.entries.size());
    }
  }
  {
    const auto* source = dynamic_cast<const PaintedTextSource*>(&view);
    // A PaintedTextSource lists its texts directly. Other views are asked to draw, and drawnTexts
    // returns nothing for the types whose text is read elsewhere.
    const auto texts = source ? source->paintedTexts() : drawnTexts(view, visible);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const Rect slot = view.convertRect(texts[i].rect, nullptr).intersection(visible);
      // Skipped texts still use up their index, so an entry's item number always matches its
      // position in the source's list.
      if (slot.isEmpty() || texts[i].text.empty()) continue;
      w.entries.push_back({&view, depth + 1, static_cast<int>(i), slot, texts[i].text});
      w.covers.push_back(false);
      w.subtreeEnd.push_back(w.entries.size());
    }
  }
  // Children are clipped to this view's rectangle (the widgets beneath do so).
  for (auto& child : view.subviews()) walk(w, *child, depth + 1, visible, inherited);
  w.subtreeEnd[index] = w.entries.size();
}

// Edges are inclusive, so a rectangle equal to outer counts as contained.
bool contains(const Rect& outer, const Rect& inner) {
  return inner.x() >= outer.x() && inner.y() >= outer.y() &&
         inner.x() + inner.width() <= outer.x() + outer.width() &&
         inner.y() + inner.height() <= outer.y() + outer.height();
}

std::string className(const View& view) {
  const char* mangled = typeid(view).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   std::free);
  // If demangling fails, the mangled name is used as it is.
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  // Classes private to a file read as their plain names.
  for (std::size_t at; (at = name.find("(anonymous namespace)::")) != std::string::npos;) name.erase(at, 23);
  return name;
}

std::string number(double value) {
  // Points to one decimal; "-0" and "12.0" read as "0" and "12".
  const double rounded = std::round(value * 10) / 10;
  char text[32];
  if (rounded == std::floor(rounded))
    std::snprintf(text, sizeof text, "%.0f", rounded == 0 ? 0.0 : rounded);
  else
    std::snprintf(text, sizeof text, "%.1f", rounded);
  return text;
}

// Escapes quotes, backslashes and control bytes so each entry stays on one line. Bytes at or above
// 0x80 pass through unchanged, which keeps UTF-8 readable.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\')
      out += '\\', out += c;
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
      out += escaped;
    } else
      out += c;
  }
  return out + "\"";
}

std::string imageName(const ImagePtr& image) {
  return image ? ImageStore::shared().nameOf(*image) : std::string();
}

}  // namespace

std::vector<ViewTree::Entry> ViewTree::showing(Window& window) {
  // Layout runs first, so frames reflect pending changes.
  window.layoutIfNeeded();
  Walk w;
  walk(w, window.rootView(), 0, window.bounds(), 1);
  // An entry is dropped (with everything inside it) when a later opaque view that is neither inside it nor
  // around it covers all of its visible rectangle.
  std::vector<ViewTree::Entry> out;
  out.reserve(w.entries.size());
  for (std::size_t i = 0; i < w.entries.size();) {
    bool covered = false;
    // Only entries after i's subtree are checked, because they are painted later and are not
    // inside it. Views that are ancestors or descendants of each other are never treated as
    // covering one another.
    for (std::size_t j = w.subtreeEnd[i]; j < w.entries.size() && !covered; ++j) {
      if (!w.covers[j]) continue;
      if (w.entries[j].view->isDescendantOf(w.entries[i].view) ||
          w.entries[i].view->isDescendantOf(w.entries[j].view))
        continue;
      // Partial overlap is not enough: the cover must contain i's entire visible rectangle.
      covered = contains(w.entries[j].visible, w.entries[i].visible);
    }
    if (covered) {
      // Jumping to subtreeEnd drops everything inside a covered entry, including its items.
      i = w.subtreeEnd[i];
      continue;
    }
    out.push_back(w.entries[i]);
    ++i;
  }
  return out;
}

bool ViewTree::matches(const Entry& entry, std::string_view text) {
  if (entry.text == text) return true;
  // Painted items match by their text only, since their view's accessibility names belong to the
  // whole view.
  if (entry.item >= 0) return false;
  return (!entry.view->accessibilityLabel().empty() && entry.view->accessibilityLabel() == text) ||
         (!entry.view->accessibilityIdentifier().empty() && entry.view->accessibilityIdentifier() == text);
}

std::string ViewTree::line(const Entry& e) {
  std::string out(static_cast<std::size_t>(e.depth) * 2, ' ');
  const View& v = *e.view;
  // An item shows its clipped slot, while a view shows its full frame even where that frame is
  // clipped.
  const Rect r = e.item >= 0 ? e.visible : v.convertRect(v.bounds(), nullptr);
  out += e.item >= 0 ? "item " + std::to_string(e.item) : className(v);
  out += " (" + number(r.x()) + ", " + number(r.y()) + ", " + number(r.width()) + ", " + number(r.height()) +
         ")";
  if (!e.text.empty()) out += " " + quoted(e.text);
  std::vector<std::string> states;
  std::string image;
  if (e.item >= 0) {
    auto* bar = dynamic_cast<const TabBar*>(&v);
    // The item reads as selected when the bar's selected index equals the item's index.
    if (bar && bar->selectedIndex() == static_cast<std::size_t>(e.item)) states.push_back("selected");
    if (bar) image = imageName(bar->items()[static_cast<std::size_t>(e.item)].image);
  } else {
    if (!v.accessibilityLabel().empty()) out += " label=" + quoted(v.accessibilityLabel());
    if (!v.accessibilityIdentifier().empty()) out += " id=" + quoted(v.accessibilityIdentifier());
    if (auto* control = dynamic_cast<const Control*>(&v)) {
      if (control->isSelected()) states.push_back("selected");
      if (control->isHighlighted()) states.push_back("highlighted");
      if (!control->isEnabled()) states.push_back("disabled");
    }
    if (auto* cell = dynamic_cast<const TableViewCell*>(&v)) {
      if (cell->isSelected()) states.push_back("selected");
      if (cell->isHighlighted()) states.push_back("highlighted");
      if (cell->accessoryType() == TableViewCellAccessoryType::Checkmark) states.push_back("checked");
    }
    if (auto* toggle = dynamic_cast<const Switch*>(&v); toggle && toggle->isOn()) states.push_back("checked");
    if (auto* field = dynamic_cast<const TextField*>(&v); field && field->isEditing())
      states.push_back("editing");
    if (auto* textView = dynamic_cast<const TextView*>(&v); textView && textView->isEditing())
      states.push_back("editing");
    if (auto* imageView = dynamic_cast<const ImageView*>(&v)) image = imageName(imageView->image());
    if (auto* button = dynamic_cast<const Button*>(&v)) {
      // A button with no current image falls back to its background image.
      image = imageName(button->currentImage());
      if (image.empty()) image = imageName(button->currentBackgroundImage());
    }
  }
  for (const auto& state : states) out += " " + state;
  if (!image.empty()) out += " image=" + quoted(image);
  return out;
}

std::string ViewTree::dump(Window& window) {
  std::string out;
  for (const auto& entry : showing(window)) out += line(entry) + "\n";
  return out;
}

std::string ViewTree::summary(Window& window, std::size_t maxLength) {
  std::vector<std::string> seen;
  std::set<std::string> unique;
  for (const auto& e : showing(window)) {
    // The first occurrence of each text or label is kept in showing order. Items contribute only
    // their text.
    for (const std::string* name : {&e.text, e.item < 0 ? &e.view->accessibilityLabel() : nullptr}) {
      if (name && !name->empty() && unique.insert(*name).second) seen.push_back(*name);
    }
  }
  std::string out;
  for (const auto& text : seen) {
    const std::string piece = quoted(text);
    // The 2 reserves room for the ", " separator. Example with maxLength 10: "\"Suche\"" (7) fits
    // because 0+7+2 ≤ 10, then "\"OK\"" (4) gives 7+4+2 = 13 > 10, so ", ..." is appended. The
    // result can therefore run slightly past maxLength.
    if (out.size() + piece.size() + 2 > maxLength) {
      out += out.empty() ? "..." : ", ...";
      break;
    }
    if (!out.empty()) out += ", ";
    out += piece;
  }
  return out.empty() ? "nothing with a text" : out;
}

}  // namespace ui::testing
