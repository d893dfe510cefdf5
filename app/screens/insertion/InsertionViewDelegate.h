#pragma once

namespace app {

// What the gate notice asks of the insertion form.
class InsertionViewDelegate {
 public:
  virtual ~InsertionViewDelegate() = default;
  virtual void openLogin() {}
};

}  // namespace app
