/*
 * Routes a section's action to its host only while the host exists and answers that action.
 */
#include "app/screens/detail/common/CustomDetailContentView.h"

namespace app {

bool CustomDetailContentView::executeMethod(DetailAction action, const DetailActionArgument& argument) {
  auto host = host_.lock();
  if (!host || !host->answers(action)) return false;
  host->perform(action, argument);
  return true;
}

}  // namespace app
