/*
 * Reloads the table, then runs any given completion synchronously.
 */
#include "app/shell/DUTableView.h"

namespace app {

void DUTableView::reloadDataWithCompletion(const std::function<void()>& completion) {
  reloadData();
  if (completion) completion();
}

}  // namespace app
