#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace velmo {
class VLAddress;
class VLPicture;
}  // namespace velmo

namespace app {

// Texts of the insertion form: contact type, address, and a regular-expression match.
class AdvertManagerHelper {
 public:
  // A range in UTF-16 code units, as the text views count.
  struct Range {
    std::size_t location = 0;
    std::size_t length = 0;
    friend bool operator==(const Range&, const Range&) = default;
  };

  // "#Form", "#Phone", "#Form & Phone" for 1, 2, 3; null otherwise.
  static std::optional<std::string> contactTextFromContactType(std::int32_t contactType);
  // Street on the first line, zip and city on the second, missing parts left out; trimmed, null when blank.
  static std::optional<std::string> addressToString(const std::optional<std::string>& street,
                                                    const std::optional<std::string>& zip,
                                                    const std::optional<std::string>& city);
  static std::optional<std::string> addressToString(const std::shared_ptr<velmo::VLAddress>& address);
  // Each picture's path in order (pictures without one are left out); empty for no list.
  static std::vector<std::string> imagesLinkFromPictures(const std::vector<std::shared_ptr<velmo::VLPicture>>& pictures);
  // The first match of the ICU regular expression in the whole text; location ArrayExtended::kNotFound
  // and length 0 when nothing matches or the expression does not compile.
  static Range matchInString(const std::string& text, const std::string& pattern);
};

}  // namespace app
