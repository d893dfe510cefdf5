#pragma once

#include <string>

namespace app {

// The opener of the free-text picker that keeps the advert number itself (the search form). Optional:
// the default ignores the number.
class AttributeInputViewDelegate {
 public:
  virtual ~AttributeInputViewDelegate() = default;
  virtual void advertNumberChanged(const std::string& advertNumber) { (void)advertNumber; }
  // The text typed as the advert number was refused as it stands (it is not 1 to 10 digits): the opener
  // keeps it, not the number held before, until a number is taken or the row is cleared.
  virtual void advertNumberRefused(const std::string& text) { (void)text; }
};

}  // namespace app
