#pragma once

#include <functional>
#include <optional>
#include <string>

namespace app {

// Loads a picture over HTTP off the main thread and answers on the main queue with it as PNG bytes, or
// null when it failed or took longer than `timeoutSeconds` without progress.
void loadImageAsPng(const std::string& url, double timeoutSeconds,
                    std::function<void(std::optional<std::string>)> completion);

}  // namespace app
