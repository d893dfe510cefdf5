#pragma once

#include <memory>

#include "app/services/SharingPresenter.h"

namespace ui {
class StatusOverlay;
class ViewController;
}  // namespace ui

namespace app {

// Sharing in the window: the status overlay, alerts, and composer sheets presented full screen from
// the given controller (held weakly, as the presenting controller of a share).
class UiSharingPresenter final : public SharingPresenter {
 public:
  UiSharingPresenter(const std::shared_ptr<ui::ViewController>& presenting, std::shared_ptr<ui::StatusOverlay> overlay);

  void showProgress(const std::string& text) override;
  void dismissProgress() override;
  void showSuccess(const std::string& text) override;
  void showError(const std::string& text) override;
  void showAlert(const std::optional<std::string>& title, const std::string& message,
                 const std::string& buttonTitle) override;
  void presentComposer(const SharingDraft& draft, std::function<void()> presented, ComposerFinished finished) override;

 private:
  std::weak_ptr<ui::ViewController> presenting_;
  std::shared_ptr<ui::StatusOverlay> overlay_;
};

}  // namespace app
