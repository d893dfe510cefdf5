/*
 * Builds constraints and applies each equality by moving or sizing its first item's frame.
 * constraintWithItem stores both items through refTo. apply reads the second item's rectangle in
 * the holder's coordinates with valueOf, adds multiplier times that value to the constant, writes
 * the result into the first item's rectangle with withValue, then converts it back to the
 * superview's coordinates. setConstant applies again only when the value really changes.
 */
#include "platform/ui/LayoutConstraint.h"

#include "platform/ui/View.h"

namespace ui {

namespace {

// Leading and Trailing read the same edges as Left and Right. NotAnAttribute yields 0, so a second
// item given that attribute adds nothing to the constant.
double valueOf(const Rect& r, LayoutAttribute attribute) {
  switch (attribute) {
    case LayoutAttribute::Left:
    case LayoutAttribute::Leading: return r.minX();
    case LayoutAttribute::Right:
    case LayoutAttribute::Trailing: return r.maxX();
    case LayoutAttribute::Top: return r.minY();
    case LayoutAttribute::Bottom: return r.maxY();
    case LayoutAttribute::Width: return r.width();
    case LayoutAttribute::Height: return r.height();
    case LayoutAttribute::CenterX: return r.midX();
    case LayoutAttribute::CenterY: return r.midY();
    case LayoutAttribute::NotAnAttribute: break;
  }
  return 0;
}

// Moves or resizes the rectangle so that its attribute has the value (a position keeps the size, a size keeps
// the top-left corner).
Rect withValue(Rect r, LayoutAttribute attribute, double v) {
  switch (attribute) {
    case LayoutAttribute::Left:
    case LayoutAttribute::Leading: r.origin.x = v; break;
    case LayoutAttribute::Right:
    // Example: a rectangle 50 wide set to Right = 200 gets origin.x 150.
    case LayoutAttribute::Trailing: r.origin.x = v - r.width(); break;
    case LayoutAttribute::Top: r.origin.y = v; break;
    case LayoutAttribute::Bottom: r.origin.y = v - r.height(); break;
    case LayoutAttribute::Width: r.size.width = v; break;
    case LayoutAttribute::Height: r.size.height = v; break;
    // Example: CenterX = 100 on a rectangle 40 wide gives origin.x 80.
    case LayoutAttribute::CenterX: r.origin.x = v - r.width() / 2; break;
    case LayoutAttribute::CenterY: r.origin.y = v - r.height() / 2; break;
    case LayoutAttribute::NotAnAttribute: break;
  }
  return r;
}

bool isSize(LayoutAttribute a) { return a == LayoutAttribute::Width || a == LayoutAttribute::Height; }

}  // namespace

View* LayoutConstraint::ItemRef::get() const {
  // A raw address is returned as stored. A weak reference gives null once the view is destroyed,
  // and apply then does nothing.
  if (raw) return raw;
  return weak.lock().get();
}

LayoutConstraint::ItemRef LayoutConstraint::refTo(View* view) {
  ItemRef ref;
  if (!view) return ref;
  ref.weak = view->weak_from_this();
  // weak_from_this is expired for a view no shared pointer owns, so only then is the address kept.
  if (ref.weak.expired()) ref.raw = view;
  return ref;
}

std::shared_ptr<LayoutConstraint> LayoutConstraint::constraintWithItem(View* item, LayoutAttribute attribute,
                                                                       LayoutRelation relation, View* toItem,
                                                                       LayoutAttribute toAttribute,
                                                                       double multiplier, double constant) {
  auto c = std::make_shared<LayoutConstraint>();
  c->first_ = refTo(item);
  c->firstAttribute_ = attribute;
  c->relation_ = relation;
  c->second_ = refTo(toItem);
  c->secondAttribute_ = toAttribute;
  c->multiplier_ = multiplier;
  c->constant_ = constant;
  return c;
}

void LayoutConstraint::setConstant(double constant) {
  // An unchanged constant is not applied again, so setting the same value never moves the item.
  if (constant == constant_) return;
  constant_ = constant;
  apply();
}

void LayoutConstraint::apply() const {
  View* holder = holder_;
  View* first = first_.get();
  // Nothing happens before the constraint has a holder, after the first item is gone, or for an
  // inequality.
  if (!holder || !first || relation_ != LayoutRelation::Equal) return;
  if (first->translatesAutoresizingMaskIntoConstraints()) return;
  // An item's rectangle in the holder's coordinates.
  auto rectOf = [holder](View* v) {
    if (v == holder) return holder->bounds();
    return v->superview() ? v->superview()->convertRect(v->frame(), holder) : v->frame();
  };
  // Both items must lie in the holder's subtree so that rectOf gives them one coordinate space.
  if (first != holder && !first->isDescendantOf(holder)) return;
  double value = constant_;
  if (View* second = second_.get()) {
    if (second != holder && !second->isDescendantOf(holder)) return;
    // Example: second item 100 wide, multiplier 0.5, constant 10: value 60.
    value += multiplier_ * valueOf(rectOf(second), secondAttribute_);
  }
  if (first == holder) {
    // The holder can only size itself: its position belongs to its superview.
    if (!isSize(firstAttribute_)) return;
    const Rect sized = withValue(holder->bounds(), firstAttribute_, value);
    // setSize is called only when the size really differs.
    if (sized.size != holder->frame().size) holder->setSize(sized.size);
    return;
  }
  const Rect target = withValue(rectOf(first), firstAttribute_, value);
  // The first item is a descendant here, so it has a superview, and its frame is expressed in that
  // superview's coordinates.
  const Rect frame = first->superview()->convertRectFrom(target, holder);
  if (frame != first->frame()) first->setFrame(frame);
}

}  // namespace ui
