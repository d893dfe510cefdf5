#pragma once

#include <string>

namespace app {

// The opener of the free-text picker that keeps the advert number itself (the search form). Optional:
// the default ignores the number.
class AttributeInputViewDelegate {
 public:
  virtual ~AttributeInputViewDelegate() = default;
  virtual void advertNumberChanged(const std::string& advertNumber) { (void)advertNumber; }
};

}  // namespace app
