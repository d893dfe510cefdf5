/*
 * Builds a cell as layered subviews: a content view made at construction, an optional background
 * view placed at index 0, and an optional selected background placed just below the content view.
 * The selected and highlighted flags both go through updateSelectionLook, which shows the selected
 * background while either flag is set. prepareForReuse clears both flags. layoutSubviews keeps
 * every layer sized to the cell.
 */
#include "platform/ui/CollectionViewCell.h"

namespace ui {

CollectionViewCell::CollectionViewCell() : CollectionViewCell(Rect{}) {}

CollectionViewCell::CollectionViewCell(const Rect& frame) : CollectionReusableView(frame) {
  contentView_ = std::make_shared<View>(Rect{{0, 0}, frame.size});
  addSubview(contentView_);
}

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  if (backgroundView_) {
    backgroundView_->setFrame({{0, 0}, frame().size});
    // Index 0 places the background beneath the other subviews, including any selected background.
    insertSubview(backgroundView_, 0);
  }
}

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  if (selectedBackgroundView_) {
    selectedBackgroundView_->setFrame({{0, 0}, frame().size});
    // Placing it below the content view keeps it above a background view when both are set.
    insertSubviewBelow(selectedBackgroundView_, contentView_.get());
  }
  // A newly set view takes the current state at once, so it starts shown if the cell is already
  // selected.
  updateSelectionLook();
}

void CollectionViewCell::setSelected(bool selected) {
  selected_ = selected;
  updateSelectionLook();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  updateSelectionLook();
}

void CollectionViewCell::updateSelectionLook() {
  // For example, selected false and highlighted true shows the view.
  if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
}

void CollectionViewCell::prepareForReuse() {
  setHighlighted(false);
  setSelected(false);
}

void CollectionViewCell::layoutSubviews() {
  const Rect b{{0, 0}, frame().size};
  contentView_->setFrame(b);
  if (backgroundView_) backgroundView_->setFrame(b);
  if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
}

}  // namespace ui
