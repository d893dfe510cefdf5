#pragma once

#include <functional>
#include <memory>

#include "app/services/SharingPresenter.h"
#include "platform/ui/ViewController.h"

namespace ui {
class Button;
class TextField;
class TextView;
}  // namespace ui

namespace app {

// The in-window composer sheet of a share: a bar with Cancel, the channel's name and Send; the subject
// (mail), the editable text (the mail's body as plain text), the link and the picture. Full screen, or a
// popup on the tablet. Main thread.
class SharingComposerViewController : public ui::ViewController {
 public:
  SharingComposerViewController(SharingDraft draft, SharingPresenter::ComposerFinished finished);

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewDidDisappear(bool animated) override;

  // Shown as a popup (the tablet's): the bar has no status strip above it, and `close` takes the popup
  // away when the user sends or cancels, instead of a dismissal. Before the view loads.
  void setPopup(std::function<void(ui::ViewController& composer)> close);
  // The popup's height for the draft: the bar, the subject of a mail, the text at its tallest and the link.
  static double popupHeight(const SharingDraft& draft);

  ui::Button& sendButton() const { return *send_; }
  ui::Button& cancelButton() const { return *cancel_; }
  // The plain text of an HTML body: line breaks for <br/>, tags dropped, the five entities undone.
  static std::string plainTextOfHtml(const std::string& html);

 private:
  void finish(SharingResult result);

  SharingDraft draft_;
  SharingPresenter::ComposerFinished finished_;
  std::function<void(ui::ViewController& composer)> closePopup_;  // set while shown as a popup
  std::shared_ptr<ui::View> bar_;
  std::shared_ptr<ui::Button> cancel_, send_;
  std::shared_ptr<ui::TextField> subject_;
  std::shared_ptr<ui::TextView> text_;
  std::shared_ptr<ui::View> link_, picture_, title_;
};

}  // namespace app
