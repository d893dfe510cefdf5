#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {

// A view a collection view reuses by identifier: its cells and its section headers and footers.
// prepareForReuse runs before it comes back from the queue.
class CollectionReusableView : public View {
 public:
  using View::View;
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  // Set by the collection view when its registered factory made the view.
  void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
  virtual void prepareForReuse() {}

 private:
  std::string reuseIdentifier_;
};

// An item of a collection: a content view for the item's subviews over an optional background, and a
// selected background shown while selected or highlighted.
class CollectionViewCell : public CollectionReusableView {
 public:
  CollectionViewCell();
  explicit CollectionViewCell(const Rect& frame);

  View& contentView() { return *contentView_; }
  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);
  const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> view);

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);

  // Clears highlight and selection.
  void prepareForReuse() override;
  void layoutSubviews() override;

 private:
  void updateSelectionLook();
  std::shared_ptr<View> contentView_, backgroundView_, selectedBackgroundView_;
  bool selected_ = false;
  bool highlighted_ = false;
};

using CollectionViewCellPtr = std::shared_ptr<CollectionViewCell>;

}  // namespace ui
