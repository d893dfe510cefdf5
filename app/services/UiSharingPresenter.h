#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/services/SharingPresenter.h"

namespace ui {
class StatusOverlay;
class ViewController;
}  // namespace ui

namespace app {

// Sharing in the window: the status overlay, alerts, and composer sheets presented from the given
// controller (held weakly, as the presenting controller of a share): full screen, or as a popup.
class UiSharingPresenter final : public SharingPresenter {
 public:
  // How the tablet shows the composer: `present` puts it up as a popup over the presenting controller,
  // `close` takes it away again; the composer has the popup's width and its own height by then.
  struct ComposerPopup {
    double width = 320;
    std::function<void(ui::ViewController& presenting, std::shared_ptr<ui::ViewController> composer)> present;
    std::function<void(ui::ViewController& composer)> close;
  };

  // Without `popup` the composer covers the window.
  UiSharingPresenter(const std::shared_ptr<ui::ViewController>& presenting,
                     std::shared_ptr<ui::StatusOverlay> overlay,
                     std::optional<ComposerPopup> popup = std::nullopt);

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
  std::optional<ComposerPopup> popup_;
};

}  // namespace app
