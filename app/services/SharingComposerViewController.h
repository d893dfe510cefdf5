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
// (mail), the editable text (the mail's body as plain text), the link and the picture. Main thread.
class SharingComposerViewController : public ui::ViewController {
 public:
  SharingComposerViewController(SharingDraft draft, SharingPresenter::ComposerFinished finished);

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  ui::Button& sendButton() const { return *send_; }
  ui::Button& cancelButton() const { return *cancel_; }
  // The plain text of an HTML body: line breaks for <br/>, tags dropped, the five entities undone.
  static std::string plainTextOfHtml(const std::string& html);

 private:
  void finish(SharingResult result);

  SharingDraft draft_;
  SharingPresenter::ComposerFinished finished_;
  std::shared_ptr<ui::View> bar_;
  std::shared_ptr<ui::Button> cancel_, send_;
  std::shared_ptr<ui::TextField> subject_;
  std::shared_ptr<ui::TextView> text_;
  std::shared_ptr<ui::View> link_, picture_, title_;
};

}  // namespace app
