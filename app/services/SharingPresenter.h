#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace app {

// What a composer sheet shows and what the user sends: the text (or mail subject), a link, an HTML
// mail body and a PNG picture.
struct SharingDraft {
  std::int32_t channel = 0;
  std::optional<std::string> text;
  std::optional<std::string> url;
  std::optional<std::string> subject;
  std::optional<std::string> htmlBody;
  std::optional<std::string> png;  // PNG bytes
};

enum class SharingResult { Cancelled, Sent, Saved, Failed };

// The window side of sharing: the status overlay, alerts and the in-window composer sheets. Main thread.
class SharingPresenter {
 public:
  using ComposerFinished = std::function<void(SharingResult, const SharingDraft&)>;
  virtual ~SharingPresenter() = default;
  // The loading overlay, touches blocked.
  virtual void showProgress(const std::string& text) = 0;
  virtual void dismissProgress() = 0;
  virtual void showSuccess(const std::string& text) = 0;
  virtual void showError(const std::string& text) = 0;
  virtual void showAlert(const std::optional<std::string>& title, const std::string& message,
                         const std::string& buttonTitle) = 0;
  // Shows the sheet; `presented` once it is on screen, `finished` once the user sent or cancelled (with
  // the draft as edited).
  virtual void presentComposer(const SharingDraft& draft, std::function<void()> presented,
                               ComposerFinished finished) = 0;
};

}  // namespace app
