/*
 * Builds a multipart POST that uploads picture data together with a JSON "model" part, then wraps
 * it in a JSON request operation. The i-th data item is sent only when the i-th entry of the JSON
 * array names it with a supported extension. Each part name has quotes and line breaks stripped
 * first. The request gets an idle timeout and an overall deadline that grows with the body size.
 * Success and failure are handed to the shared handlers together with the target and adapter.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/ThreadCheck.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/modelcontext/ModelContext.h"

namespace velmo {

namespace {

// The content type of a picture file by its extension; empty for a kind the back-end does not take.
std::string contentTypeForImageName(const std::string& name) {
  // extension() keeps the dot and the case, so "photo.JPG" gives ".JPG", then "JPG", then "jpg",
  // which maps to image/jpeg. A name without an extension stays empty and falls through to the
  // empty result.
  std::string extension = std::filesystem::path(name).extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "jpg") return "image/jpeg";
  if (extension == "png") return "image/png";
  if (extension == "gif") return "image/gif";
  return {};
}

// The name goes into a quoted Content-Disposition parameter: a quote or a line break in it would end the
// parameter or the header and let the name forge part headers.
std::string safePartName(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    // Line breaks are dropped and quotes are percent-encoded. For example, a"b\r\n becomes a%22b.
    if (c == '\r' || c == '\n') continue;
    if (c == '"')
      out += "%22";
    else
      out.push_back(c);
  }
  return out;
}

}  // namespace

double VLApiClient::uploadDeadline(std::size_t bodyBytes) {
  const double deadline = kit::DVJsonRequestOperation::deadlineInterval();
  // A base interval of zero or less means no deadline, and 0 is returned instead of a size-based
  // one.
  if (deadline <= 0) return 0;
  // Each kUploadBytesPerSecond bytes of body add one second to the base interval.
  return deadline + static_cast<double>(bodyBytes) / kUploadBytesPerSecond;
}

kit::DVJsonRequestOperationPtr VLApiClient::uploadImageFileOperationNamed(const std::string& name,
                                                                     std::shared_ptr<kit::DVOperationTarget> target,
                                                                     const std::string& path, std::uint32_t options,
                                                                     kit::DVOperationObserverAdapterPtr adapter,
                                                                     const std::vector<std::string>& imageDataArray,
                                                                     const nlohmann::json& json) {
  KIVANO_ASSERT_MAIN_THREAD();
  auto client = modelContext()->apiClient();
  if (!client) return nullptr;
  client->prepareRequestHeaders(options);

  std::optional<std::string> modelText;
  try {
    // The strict handler throws on invalid UTF-8. The exception is logged, modelText stays empty,
    // and the model part is then sent with empty text.
    modelText = json.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& e) {
    platform::log(std::string("Got an error: ") + e.what());
  }

  auto request = client->multipartFormRequestWithMethod(
      "POST", path, nullptr, [&](platform::http::MultipartFormData& form) {
        // Data items pair with JSON entries by index. Items past the end of the array, or all
        // items when the JSON is not an array, are not sent. Items whose entry lacks a string
        // ImageName or has an unsupported extension are skipped.
        for (size_t i = 0; i < imageDataArray.size(); ++i) {
          if (!json.is_array() || i >= json.size()) break;  // a data item needs its entry
          const auto& entry = json[i];
          if (!entry.is_object()) continue;
          auto imageName = entry.find("ImageName");
          if (imageName == entry.end() || !imageName->is_string()) continue;
          const std::string fileName = imageName->get<std::string>();
          const std::string contentType = contentTypeForImageName(fileName);
          if (contentType.empty()) continue;
          const std::string partName = safePartName(fileName);
          // The cleaned name serves as both the part name and the file name.
          form.appendPartWithFileData(imageDataArray[i], partName, partName, contentType);
        }
        // The model part always follows the pictures, even when serialization failed.
        form.appendPartWithFormData(modelText.value_or(std::string()), "model");
      });
  if (!request) return nullptr;
  // libcurl has no idle limit of its own: a stalled upload would hang for ever.
  request->timeoutInterval = kUploadIdleTimeoutSeconds;
  // The deadline is computed from the finished body, so it includes the model part and the
  // multipart framing.
  request->deadline = uploadDeadline(request->body.size());

  // The handlers capture target and adapter by value, so both stay alive for as long as the
  // operation holds the handlers.
  auto operation = kit::DVJsonRequestOperation::requestOperationWithRequest(
      std::move(*request),
      [target, adapter](kit::DVJsonRequestOperation& op, const kit::DVJsonRequestOperation::Request& req,
                        const kit::DVJsonRequestOperation::Response& response, const kit::DVJsonRequestOperation::Json& body) {
        kit::DVJsonRequestOperation::handleSuccess(op, target, req, response, body, adapter);
      },
      [target, adapter](kit::DVJsonRequestOperation& op, const kit::DVJsonRequestOperation::Request& req,
                        const kit::DVJsonRequestOperation::Response& response, const kit::DVError& error,
                        const kit::DVJsonRequestOperation::Json& body) {
        kit::DVJsonRequestOperation::handleFailure(op, target, req, response, error, body, adapter);
      });
  if (!operation) return nullptr;
  operation->setOperationName(name);
  operation->setAdapter(adapter);
  return operation;
}

}  // namespace velmo
