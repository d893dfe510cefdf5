#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/ServiceConfiguration.h"

namespace app {

class SharingObject;
class SharingPresenter;
struct SharingDraft;

// Turns a SharingObject into the composer of a channel, shows progress and outcome, reports each
// completed share to the tracker and writes what was sent into the outbox folder (an .eml for mail, a
// .json for the other channels). One share at a time; main thread.
class SharingClient {
 public:
  struct Dependencies {
    ServiceConfiguration::Sharing availability;
    std::filesystem::path outboxDir;
    std::function<std::string(const std::string& key)> text;  // localized text of a key
    std::function<void(const std::string& category, const std::string& action)> track;
    // Loads a picture off the main thread and answers on the main queue with PNG bytes, or null when it
    // cannot be had in time.
    std::function<void(const std::string& url, std::function<void(std::optional<std::string>)>)> loadImage;
  };

  explicit SharingClient(Dependencies dependencies);
  ~SharingClient();

  // The client of the running services (null before they are set up).
  static std::shared_ptr<SharingClient> sharingClient();

  // Stores object and presenter; for channels 0 to 4 shows the loading overlay and 0.1 s later runs
  // that channel's share. The source is not read.
  void shareWithSourceChannel(std::int32_t source, std::shared_ptr<SharingObject> object, std::int32_t channel,
                              const std::shared_ptr<SharingPresenter>& presenter);
  void shareFacebook(const std::shared_ptr<SharingObject>& object, const std::shared_ptr<SharingPresenter>& presenter);
  void shareTwitter(const std::shared_ptr<SharingObject>& object, const std::shared_ptr<SharingPresenter>& presenter);
  void shareEmail(const std::shared_ptr<SharingObject>& object, const std::shared_ptr<SharingPresenter>& presenter);
  void shareWhatsApp(const std::shared_ptr<SharingObject>& object, const std::shared_ptr<SharingPresenter>& presenter);
  void shareSms(const std::shared_ptr<SharingObject>& object, const std::shared_ptr<SharingPresenter>& presenter);

  // The mail's HTML body: price, description and a link to the page, each escaped; only an http(s)
  // link becomes an anchor.
  static std::string htmlBody(const SharingObject& object);
  // The WhatsApp and text-message body: title, price and link joined by ", ".
  static std::string messageBody(const SharingObject& object);

  const std::shared_ptr<SharingObject>& sharingObject() const { return object_; }

 private:
  void completionHandler();
  void showAlertWithTitle(const std::optional<std::string>& title, const std::string& message);
  void dismissHUD();
  // Writes the share into the outbox; false when it cannot be written.
  bool writeOutbox(const SharingDraft& draft, const char* extension, const std::string& content);
  bool writeJson(const SharingDraft& draft);
  bool writeMail(const SharingDraft& draft);
  void withImage(const std::shared_ptr<SharingObject>& object, std::function<void(std::optional<std::string>)> then);

  Dependencies d_;
  std::shared_ptr<SharingObject> object_;
  std::weak_ptr<SharingPresenter> presenter_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::uint64_t written_ = 0;
};

}  // namespace app
