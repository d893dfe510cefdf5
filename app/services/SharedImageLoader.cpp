/*
 * Sends one HTTP request through the shared session, using the given timeout both for connecting
 * and for the whole exchange. On the main queue, it decodes the body as an image and re-encodes it
 * as PNG for the completion. An error, a status other than 200, a body that does not decode or an
 * empty PNG all end in nullopt.
 */
#include "app/services/SharedImageLoader.h"

#include "platform/MainQueue.h"
#include "platform/http/HttpSession.h"
#include "platform/ui/Image.h"

namespace app {

void loadImageAsPng(const std::string& url, double timeoutSeconds,
                    std::function<void(std::optional<std::string>)> completion) {
  platform::http::HttpRequest request;
  request.url = url;
  request.repeatable = true;  // a read
  request.timeoutInterval = timeoutSeconds;
  request.connectTimeout = timeoutSeconds;
  // The session's response limit is 16 × 1024 × 1024 = 16,777,216 bytes.
  request.maxResponseBytes = 16u * 1024u * 1024u;
  platform::http::HttpSession::Callbacks callbacks;
  callbacks.completion = [completion = std::move(completion)](platform::http::HttpResponse response) {
    platform::MainQueue::shared().post([completion, response = std::move(response)] {
      if (!response.error && response.status == 200) {
        if (const auto image = ui::Image::fromData(response.body)) {
          std::string png = image->pngData();
          if (!png.empty()) return completion(std::move(png));
        }
      }
      completion(std::nullopt);
    });
  };
  platform::http::HttpSession::shared().send(std::move(request), std::move(callbacks));
}

}  // namespace app
