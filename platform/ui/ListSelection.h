#pragma once

#include <functional>
#include <optional>
#include <set>

#include "platform/ui/IndexPath.h"

namespace ui::detail {

// The single selection and the touch highlight of a list view (table or collection view): which index
// path is selected and which is highlighted, kept in step with the visible cell at that path. The view
// says how to mark a visible cell; a path without a visible cell is only remembered.
class ListSelection {
 public:
  using MarkSelected = std::function<void(IndexPath, bool selected, bool animated)>;
  using MarkHighlighted = std::function<void(IndexPath, bool highlighted)>;

  ListSelection(MarkSelected markSelected, MarkHighlighted markHighlighted)
      : markSelected_(std::move(markSelected)), markHighlighted_(std::move(markHighlighted)) {}

  const std::optional<IndexPath>& selected() const { return selected_; }
  bool isSelected(IndexPath indexPath) const { return selected_ == indexPath; }

  // Selects the path; the cell of a different previous selection is unmarked first.
  void select(IndexPath indexPath, bool animated) {
    if (selected_ && *selected_ != indexPath) markSelected_(*selected_, false, animated);
    selected_ = indexPath;
    markSelected_(indexPath, true, animated);
  }
  // False when the path was not the selected one.
  bool deselect(IndexPath indexPath, bool animated) {
    if (selected_ != indexPath) return false;
    selected_.reset();
    markSelected_(indexPath, false, animated);
    return true;
  }
  // A tap on the target: a different previous selection is deselected and handed to `didDeselect`
  // before the target is selected, so that callback sees no selection.
  template <class DidDeselect>
  void tap(IndexPath target, DidDeselect&& didDeselect) {
    if (selected_ && *selected_ != target) {
      const IndexPath old = *selected_;
      deselect(old, false);
      didDeselect(old);
    }
    select(target, false);
  }

  void highlight(std::optional<IndexPath> indexPath) {
    if (highlighted_ == indexPath) return;
    if (highlighted_) markHighlighted_(*highlighted_, false);
    highlighted_ = indexPath;
    if (highlighted_) markHighlighted_(*highlighted_, true);
  }

  // After a reload: the highlight is gone and a selection the new content no longer holds is dropped
  // (no cell to unmark: every cell was recycled).
  template <class Exists>
  void afterReload(Exists&& exists) {
    if (selected_ && !exists(*selected_)) selected_.reset();
    highlighted_.reset();
  }

  // The selection's path once these paths are deleted (the selection itself deleted: none) or
  // inserted: rows before it in its section move it up or down.
  void shiftForDeleted(const std::set<IndexPath>& deleted) {
    if (!selected_) return;
    if (deleted.count(*selected_)) {
      selected_.reset();
      return;
    }
    int shift = 0;
    for (const auto& ip : deleted)
      if (ip.section == selected_->section && ip.row < selected_->row) ++shift;
    selected_->row -= shift;
  }
  void shiftForInserted(const std::set<IndexPath>& inserted) {
    if (!selected_) return;
    for (const auto& ip : inserted)
      if (ip.section == selected_->section && ip.row <= selected_->row) ++selected_->row;
  }
  // Sets the selection without touching cells (to carry it over a reload that recycles them).
  void restore(std::optional<IndexPath> selected) { selected_ = selected; }

 private:
  MarkSelected markSelected_;
  MarkHighlighted markHighlighted_;
  std::optional<IndexPath> selected_;
  std::optional<IndexPath> highlighted_;
};

}  // namespace ui::detail
