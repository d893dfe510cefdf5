/*
 * Builds an alert and forwards its button taps to the caller's completion, which the alert's click
 * handler then owns.
 */
#include "app/toolbox/AlertViewBlockExtensions.h"

#include "platform/ui/AlertView.h"

namespace app {

std::shared_ptr<ui::AlertView> AlertViewBlockExtensions::alertWithTitle(
    const std::string& title, const std::string& message, Completion completion,
    const std::optional<std::string>& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles) {
  auto alert = std::make_shared<ui::AlertView>(title, message, cancelButtonTitle.value_or(std::string()),
                                               otherButtonTitles);
  if (completion) {
    // The handler's (view, index) arguments are swapped into the completion's (index, view) order;
    // with no completion, the alert gets no handler.
    alert->onClicked = [completion = std::move(completion)](ui::AlertView& view, int index) { completion(index, view); };
  }
  return alert;
}

}  // namespace app
