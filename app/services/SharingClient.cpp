/*
 * Carries one share from the app to a channel. shareWithSourceChannel stores the object and a weak
 * presenter, then runs the channel's method after a short delay. That method checks the channel's
 * availability, fetches the picture through withImage where the channel uses one, builds a
 * SharingDraft and hands it to the presenter's composer. When a composer reports Sent, the draft
 * is written into the outbox, as JSON or as a MIME message for mail, before tracking and the
 * delayed success message. Every delayed or asynchronous callback holds a weak handle to alive_,
 * which expires with the client, so late callbacks do nothing.
 */
#include "app/services/SharingClient.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "app/services/Services.h"
#include "app/services/SharingObject.h"
#include "app/services/SharingPresenter.h"
#include "kit/encoding/DVBase64.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/http/Redactor.h"
#include "platform/SafeJson.h"

namespace app {
namespace {

// Category given to d_.track for every tracked share; only the action differs per channel.
constexpr const char* kShareCategory = "app_Share_PI";
// Shown when a channel's availability flag is off, except for SMS, which shows kFailed instead;
// kFailed is also the error after a failed mail write.
constexpr const char* kNotConfigured = "apps.message.sharingnotconfigured";
constexpr const char* kFailed = "apps.message.sharingfailed";

// Used in outbox file names and in the JSON's channel field; every value other than the first four
// channels maps to "sms", as the share switch's default does.
const char* channelName(std::int32_t channel) {
  switch (channel) {
    case SharingChannelFacebook: return "facebook";
    case SharingChannelTwitter: return "twitter";
    case SharingChannelEmail: return "email";
    case SharingChannelWhatsApp: return "whatsapp";
    default: return "sms";
  }
}

// Text and attribute values alike: the five characters that can end a text or an attribute.
std::string escapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Example: Tom & "Jerry" becomes Tom &amp; &quot;Jerry&quot;, safe both inside text and inside a
  // double- or single-quoted attribute.
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

bool isWebLink(const std::string& link) {
  auto startsWith = [&link](const char* prefix) {
    const std::string p(prefix);
    if (link.size() <= p.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(link[i])) != p[i]) return false;
    }
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}

// "title, price" when both exist, else whichever exists.
std::optional<std::string> titleAndPrice(const SharingObject& object) {
  // Example: title "Lamp" and price "20" give "Lamp, 20"; price alone gives "20"; neither gives
  // nullopt.
  if (object.title && object.price) return *object.title + ", " + *object.price;
  if (object.title) return object.title;
  return object.price;
}

// An RFC 2047 word, so a subject can carry any text and never a line break of its own.
std::string encodedHeaderWord(const std::string& text) {
  return "=?UTF-8?B?" + kit::DVBase64::encode(text) + "?=";
}

std::string wrapped(const std::string& base64) {
  std::string out;
  // Example: 100 base64 characters give a 76-character line and a 24-character line, each ending
  // in CRLF; empty input gives an empty string.
  for (std::size_t i = 0; i < base64.size(); i += 76) out += base64.substr(i, 76) + "\r\n";
  return out;
}

}  // namespace

SharingClient::SharingClient(Dependencies dependencies) : d_(std::move(dependencies)) {}
SharingClient::~SharingClient() = default;

std::shared_ptr<SharingClient> SharingClient::sharingClient() {
  const auto services = Services::current();
  // Null while no Services instance is installed.
  return services ? services->sharing() : nullptr;
}

void SharingClient::shareWithSourceChannel(std::int32_t, std::shared_ptr<SharingObject> object, std::int32_t channel,
                                           const std::shared_ptr<SharingPresenter>& presenter) {
  object_ = std::move(object);
  presenter_ = presenter;
  // The object and presenter are already stored, so an out-of-range channel returns without an
  // overlay but still replaces the previous share's object.
  if (channel < SharingChannelFacebook || channel > SharingChannelSMS) return;
  if (presenter) presenter->showProgress(d_.text("apps.loading"));
  std::weak_ptr<int> alive = alive_;
  // presenter_ and object_ are read when the timer fires, not now, so another call within the 0.1
  // s decides what is shared.
  platform::MainQueue::shared().postAfter(0.1, [this, alive, channel] {
    if (alive.expired()) return;
    const auto presenter = presenter_.lock();
    if (!presenter || !object_) return;
    switch (channel) {
      case SharingChannelFacebook: shareFacebook(object_, presenter); break;
      case SharingChannelTwitter: shareTwitter(object_, presenter); break;
      case SharingChannelEmail: shareEmail(object_, presenter); break;
      case SharingChannelWhatsApp: shareWhatsApp(object_, presenter); break;
      default: shareSms(object_, presenter); break;
    }
  });
}

void SharingClient::withImage(const std::shared_ptr<SharingObject>& object,
                              std::function<void(std::optional<std::string>)> then) {
  // The picture never holds up the main thread: it comes asynchronously, or the share goes on without.
  if (!object->imageLink || !d_.loadImage) {
    then(std::nullopt);
    return;
  }
  // The link comes from the advert's reply: only a web address is fetched, never a file of the device.
  if (!isWebLink(*object->imageLink)) {
    platform::log("Sharing: the picture is left out, not a web address: " +
                  platform::http::Redactor::url(*object->imageLink));
    then(std::nullopt);
    return;
  }
  // Guards the `then` callbacks, which capture `this`, against an answer that arrives after the
  // client is destroyed.
  std::weak_ptr<int> alive = alive_;
  d_.loadImage(*object->imageLink, [alive, then = std::move(then)](std::optional<std::string> png) {
    if (!alive.expired()) then(std::move(png));
  });
}

void SharingClient::shareFacebook(const std::shared_ptr<SharingObject>& object,
                                  const std::shared_ptr<SharingPresenter>& presenter) {
  // Set again here because the channel methods are public and can be called directly, without
  // shareWithSourceChannel.
  presenter_ = presenter;
  if (!d_.availability.facebook) return showAlertWithTitle(std::nullopt, d_.text(kNotConfigured));
  // The lambda holds the object's shared_ptr, so the object outlives the picture load even if
  // object_ is replaced meanwhile.
  withImage(object, [this, object](std::optional<std::string> png) {
    const auto presenter = presenter_.lock();
    if (!presenter) return;
    SharingDraft draft;
    draft.channel = SharingChannelFacebook;
    draft.text = titleAndPrice(*object);
    draft.url = object->detailLink;
    draft.png = std::move(png);
    // The first callback dismisses the overlay. Tracking and the success message follow only a
    // Sent result whose JSON was written; a cancel or a failed write ends silently.
    presenter->presentComposer(draft, [this] { dismissHUD(); }, [this](SharingResult result, const SharingDraft& sent) {
      if (result != SharingResult::Sent || !writeJson(sent)) return;
      d_.track(kShareCategory, "Share_Facebook");
      completionHandler();
    });
  });
}

void SharingClient::shareTwitter(const std::shared_ptr<SharingObject>& object,
                                 const std::shared_ptr<SharingPresenter>& presenter) {
  presenter_ = presenter;
  if (!d_.availability.twitter) return showAlertWithTitle(std::nullopt, d_.text(kNotConfigured));
  SharingDraft draft;
  draft.channel = SharingChannelTwitter;
  // Unlike titleAndPrice, a price without a title leaves the text unset here; no picture is
  // fetched for this channel.
  if (object->title) draft.text = object->price ? *object->title + ", " + *object->price : *object->title;
  draft.url = object->detailLink;
  presenter->presentComposer(draft, [this] { dismissHUD(); }, [this](SharingResult result, const SharingDraft& sent) {
    if (result != SharingResult::Sent || !writeJson(sent)) return;
    d_.track(kShareCategory, "Share_Twitter");
    completionHandler();
  });
}

std::string SharingClient::htmlBody(const SharingObject& object) {
  std::string body;
  if (object.price) body += "<br/><br/>" + escapeHtml(*object.price);
  if (object.description) body += "<br/>" + escapeHtml(*object.description);
  if (object.detailLink && isWebLink(*object.detailLink)) {
    body += "<br/><a href=\"" + escapeHtml(*object.detailLink) + "\">" + escapeHtml(object.title.value_or("")) + "</a>";
  }
  return body;
}

void SharingClient::shareEmail(const std::shared_ptr<SharingObject>& object,
                               const std::shared_ptr<SharingPresenter>& presenter) {
  presenter_ = presenter;
  if (!d_.availability.mail) return showAlertWithTitle(std::nullopt, d_.text(kNotConfigured));
  withImage(object, [this, object](std::optional<std::string> png) {
    const auto presenter = presenter_.lock();
    if (!presenter) return;
    SharingDraft draft;
    draft.channel = SharingChannelEmail;
    draft.subject = object->title;
    draft.htmlBody = htmlBody(*object);
    draft.png = std::move(png);
    presenter->presentComposer(draft, [this] { dismissHUD(); }, [this](SharingResult result, const SharingDraft& sent) {
      // A Sent mail that cannot be written becomes Failed, so the user sees the error instead of
      // success. Cancelled matches neither branch and ends silently.
      if (result == SharingResult::Sent && !writeMail(sent)) result = SharingResult::Failed;
      if (result == SharingResult::Failed) {
        if (const auto p = presenter_.lock()) p->showError(d_.text(kFailed));
      } else if (result == SharingResult::Sent) {
        d_.track(kShareCategory, "Share_Email");
        completionHandler();
      }
    });
  });
}

std::string SharingClient::messageBody(const SharingObject& object) {
  std::string message = object.title.value_or("");
  if (object.price) message += ", " + *object.price;
  if (object.detailLink) message += ", " + *object.detailLink;
  return message;
}

void SharingClient::shareWhatsApp(const std::shared_ptr<SharingObject>& object,
                                  const std::shared_ptr<SharingPresenter>& presenter) {
  presenter_ = presenter;
  if (!d_.availability.whatsapp) return showAlertWithTitle(std::nullopt, d_.text(kNotConfigured));
  // No composer here: the share is tracked first, and then the JSON is written with its result
  // ignored. The overlay is dismissed without a success message.
  d_.track(kShareCategory, "Share_Whatsapp");
  SharingDraft draft;
  draft.channel = SharingChannelWhatsApp;
  draft.text = messageBody(*object);
  writeJson(draft);  // the hand-over to the messenger
  dismissHUD();
}

void SharingClient::shareSms(const std::shared_ptr<SharingObject>& object,
                             const std::shared_ptr<SharingPresenter>& presenter) {
  presenter_ = presenter;
  // Unlike the other channels, unavailable SMS shows the failure text rather than the
  // not-configured text.
  if (!d_.availability.sms) return showAlertWithTitle(std::nullopt, d_.text(kFailed));
  SharingDraft draft;
  draft.channel = SharingChannelSMS;
  draft.text = messageBody(*object);
  presenter->presentComposer(draft, [this] { dismissHUD(); }, [this](SharingResult result, const SharingDraft& sent) {
    if (result != SharingResult::Sent || !writeJson(sent)) return;
    // Here the success message is scheduled before tracking, and both follow only a written JSON.
    completionHandler();
    d_.track(kShareCategory, "Share_TextMessage");
  });
}

void SharingClient::completionHandler() {
  std::weak_ptr<int> alive = alive_;
  // The success message appears 0.5 s later, and only while both the client and the presenter
  // still exist.
  platform::MainQueue::shared().postAfter(0.5, [this, alive] {
    if (alive.expired()) return;
    if (const auto presenter = presenter_.lock()) presenter->showSuccess(d_.text("apps.message.sharingsuccess"));
  });
}

void SharingClient::showAlertWithTitle(const std::optional<std::string>& title, const std::string& message) {
  const auto presenter = presenter_.lock();
  if (!presenter) return;
  // Closes the loading overlay from shareWithSourceChannel before the alert replaces it.
  presenter->dismissProgress();
  presenter->showAlert(title, message, d_.text("apps.action.ok"));
}

void SharingClient::dismissHUD() {
  if (const auto presenter = presenter_.lock()) presenter->dismissProgress();
}

bool SharingClient::writeOutbox(const SharingDraft& draft, const char* extension, const std::string& content) {
  // An empty outbox path or a directory that ensurePrivateDirectory cannot provide makes every
  // outbox write fail.
  if (d_.outboxDir.empty() || !platform::Paths::ensurePrivateDirectory(d_.outboxDir)) return false;
  // The name is made of numbers only: nothing the user typed reaches the path.
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  // Example: the third write of a mail gives "share-email-<millis>-3.eml"; the counter keeps two
  // writes in the same millisecond apart.
  const std::string name = std::string("share-") + channelName(draft.channel) + "-" + std::to_string(millis) + "-" +
                           std::to_string(++written_) + extension;
  return platform::Paths::writeFileAtomically(d_.outboxDir / name, content);
}

bool SharingClient::writeJson(const SharingDraft& draft) {
  // Records only whether a picture was attached, not its bytes. A missing object gives objectId 0,
  // and missing text or url are written as JSON null.
  nlohmann::json json = {{"channel", channelName(draft.channel)},
                         {"objectId", object_ ? object_->objectId : 0},
                         {"text", draft.text ? nlohmann::json(*draft.text) : nlohmann::json()},
                         {"url", draft.url ? nlohmann::json(*draft.url) : nlohmann::json()},
                         {"picture", draft.png.has_value()}};
  return writeOutbox(draft, ".json", platform::dumpJson(json, 2) + "\n");
}

bool SharingClient::writeMail(const SharingDraft& draft) {
  // written_ + 1 is the number writeOutbox's ++written_ will give this file. Example: after two
  // writes, both the boundary and the file name end in 3.
  const std::string boundary = "kivano-share-" + std::to_string(written_ + 1);
  std::string mail;
  mail += "Subject: " + encodedHeaderWord(draft.subject.value_or("")) + "\r\n";
  mail += "MIME-Version: 1.0\r\n";
  mail += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  mail += "--" + boundary + "\r\n";
  mail += "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  // The HTML part is base64 in 76-character CRLF lines, so no line of the message holds raw body
  // text.
  mail += wrapped(kit::DVBase64::encode(draft.htmlBody.value_or("")));
  // The picture part exists only when the PNG was loaded; without it the message has the HTML part
  // alone.
  if (draft.png) {
    mail += "--" + boundary + "\r\n";
    mail += "Content-Type: image/png; name=\"image\"\r\nContent-Disposition: attachment; filename=\"image\"\r\n"
            "Content-Transfer-Encoding: base64\r\n\r\n";
    mail += wrapped(kit::DVBase64::encode(*draft.png));
  }
  // The closing delimiter, the boundary followed by "--", ends the multipart body.
  mail += "--" + boundary + "--\r\n";
  return writeOutbox(draft, ".eml", mail);
}

}  // namespace app
