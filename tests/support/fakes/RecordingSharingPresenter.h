#pragma once

#include <string>
#include <vector>

#include "app/services/SharingPresenter.h"

namespace app {

// Unit-test fake: every call as a line ("progress:TEXT", "dismiss", "success:TEXT", "error:TEXT",
// "alert:TITLE|MESSAGE|BUTTON", "composer"); composers wait until the test finishes them.
class RecordingSharingPresenter final : public SharingPresenter {
 public:
  void showProgress(const std::string& text) override { calls.push_back("progress:" + text); }
  void dismissProgress() override { calls.push_back("dismiss"); }
  void showSuccess(const std::string& text) override { calls.push_back("success:" + text); }
  void showError(const std::string& text) override { calls.push_back("error:" + text); }
  void showAlert(const std::optional<std::string>& title, const std::string& message,
                 const std::string& buttonTitle) override {
    calls.push_back("alert:" + title.value_or("") + "|" + message + "|" + buttonTitle);
  }
  void presentComposer(const SharingDraft& draft, std::function<void()> presented, ComposerFinished finished) override {
    calls.push_back("composer");
    drafts.push_back(draft);
    finished_ = std::move(finished);
    if (presented) presented();
  }
  // Ends the open composer as the user would.
  void finishComposer(SharingResult result) {
    auto finished = std::move(finished_);
    if (finished && !drafts.empty()) finished(result, drafts.back());
  }

  std::vector<std::string> calls;
  std::vector<SharingDraft> drafts;

 private:
  ComposerFinished finished_;
};

}  // namespace app
