#pragma once

#include <functional>

#include "platform/ui/TableView.h"

namespace app {

// A table that tells when a reload is done.
class DUTableView : public ui::TableView {
 public:
  using ui::TableView::TableView;
  // Reloads, then calls the completion (may be empty) at once on this thread.
  void reloadDataWithCompletion(const std::function<void()>& completion);
};

}  // namespace app
