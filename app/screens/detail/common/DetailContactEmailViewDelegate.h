#pragma once

namespace app {

class DetailContactEmailViewController;

// The screen that opened the e-mail form; it closes the form when asked.
class DetailContactEmailViewDelegate {
 public:
  virtual ~DetailContactEmailViewDelegate() = default;
  virtual void detailContactEmailViewDidClose(DetailContactEmailViewController& form) { (void)form; }
};

}  // namespace app
