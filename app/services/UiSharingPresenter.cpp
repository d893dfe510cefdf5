/*
 * Turns the sharing flow's requests into window UI. Progress, success and error go to the status
 * overlay when one was given, and alerts open on the presenting controller's window. The composer
 * opens either as a popup through the injected callbacks or as a full-screen presentation. The
 * presenting controller is held weakly, so each call that needs it locks it first and falls back
 * when it is gone.
 */
#include "app/services/UiSharingPresenter.h"

#include "app/services/SharingComposerViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/ViewController.h"

namespace app {

UiSharingPresenter::UiSharingPresenter(const std::shared_ptr<ui::ViewController>& presenting,
                                       std::shared_ptr<ui::StatusOverlay> overlay,
                                       std::optional<ComposerPopup> popup)
    : presenting_(presenting), overlay_(std::move(overlay)), popup_(std::move(popup)) {}

void UiSharingPresenter::showProgress(const std::string& text) {
  if (overlay_) overlay_->show(text, ui::OverlayMask::Clear);
}

void UiSharingPresenter::dismissProgress() {
  if (overlay_) overlay_->dismiss();
}

void UiSharingPresenter::showSuccess(const std::string& text) {
  if (overlay_) overlay_->showSuccess(text);
}

void UiSharingPresenter::showError(const std::string& text) {
  if (overlay_) overlay_->showError(text);
}

void UiSharingPresenter::showAlert(const std::optional<std::string>& title, const std::string& message,
                                   const std::string& buttonTitle) {
  auto alert = std::make_shared<ui::AlertView>(title.value_or(""), message, buttonTitle);
  // The weak pointer is locked twice here; with no presenting controller left, the alert gets a
  // null window.
  alert->show(presenting_.lock() ? presenting_.lock()->window() : nullptr);
}

void UiSharingPresenter::presentComposer(const SharingDraft& draft, std::function<void()> presented,
                                         ComposerFinished finished) {
  const auto presenting = presenting_.lock();
  // With the presenting controller gone nothing can be shown, so the flow finishes at once as
  // cancelled with the untouched draft, and `presented` is never called.
  if (!presenting) {
    if (finished) finished(SharingResult::Cancelled, draft);
    return;
  }
  auto composer = std::make_shared<SharingComposerViewController>(draft, std::move(finished));
  // The popup path needs both callbacks; if either is missing, the composer falls back to the
  // full-screen presentation below.
  if (popup_ && popup_->present && popup_->close) {
    composer->setPopup(popup_->close);
    // The frame is sized before `present` runs, so the popup opens at its configured width and at
    // the height this draft needs.
    composer->view()->setFrame({0, 0, popup_->width, SharingComposerViewController::popupHeight(draft)});
    popup_->present(*presenting, composer);
    // `present` takes no completion, so `presented` runs right after it returns.
    if (presented) presented();
    return;
  }
  presenting->presentViewController(composer, true, std::move(presented));
}

}  // namespace app
