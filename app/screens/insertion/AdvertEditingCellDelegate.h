#pragma once

namespace app {

// What the management screen's button cells ask of their host; every call is optional.
class AdvertEditingCellDelegate {
 public:
  virtual ~AdvertEditingCellDelegate() = default;
  virtual void deleteAdvertDetail() {}
  virtual void editAdvertDetail() {}
  virtual void dectivateAdvertDetail() {}
  virtual void finishAdvertDetail() {}
};

}  // namespace app
