#pragma once

#include <memory>

namespace ui {

class View;

// The platform's values.
enum class LayoutAttribute {
  NotAnAttribute = 0,
  Left = 1,
  Right = 2,
  Top = 3,
  Bottom = 4,
  Leading = 5,
  Trailing = 6,
  Width = 7,
  Height = 8,
  CenterX = 9,
  CenterY = 10,
};

enum class LayoutRelation { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

// item.attribute = multiplier × toItem.toAttribute + constant; without a second item, = constant. A small
// stand-in for the platform's solver: the view that holds the constraint (View::addConstraint) sets the first
// item's frame from it when the constraint is added, when its constant changes and whenever the holder lays
// out, in the order added. Items are related in the holder's coordinates, so both must be the holder or lie
// inside it. Only equalities are applied, and a first item whose frame drives it
// (translatesAutoresizingMaskIntoConstraints) is left alone. Main thread.
class LayoutConstraint {
 public:
  static std::shared_ptr<LayoutConstraint> constraintWithItem(View* item, LayoutAttribute attribute,
                                                              LayoutRelation relation, View* toItem,
                                                              LayoutAttribute toAttribute, double multiplier,
                                                              double constant);

  View* firstItem() const { return first_.get(); }
  LayoutAttribute firstAttribute() const { return firstAttribute_; }
  LayoutRelation relation() const { return relation_; }
  View* secondItem() const { return second_.get(); }
  LayoutAttribute secondAttribute() const { return secondAttribute_; }
  double multiplier() const { return multiplier_; }
  double constant() const { return constant_; }
  void setConstant(double constant);
  // The view that holds it, or null.
  View* holder() const { return holder_; }

  // Sets the first item's frame from the constraint (see above).
  void apply() const;

 private:
  friend class View;
  // A view owned by a shared pointer is held weakly; any other (one on the stack) by its address.
  struct ItemRef {
    std::weak_ptr<View> weak;
    View* raw = nullptr;
    View* get() const;
  };
  static ItemRef refTo(View* view);

  ItemRef first_;
  ItemRef second_;
  LayoutAttribute firstAttribute_ = LayoutAttribute::NotAnAttribute;
  LayoutAttribute secondAttribute_ = LayoutAttribute::NotAnAttribute;
  LayoutRelation relation_ = LayoutRelation::Equal;
  double multiplier_ = 1;
  double constant_ = 0;
  View* holder_ = nullptr;
};

using LayoutConstraintPtr = std::shared_ptr<LayoutConstraint>;

}  // namespace ui
