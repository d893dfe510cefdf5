#pragma once

namespace velmo {
struct VLLocation;
}

namespace app {

// What the place search reports to the screen that opened it (optional).
class AreasViewDelegate {
 public:
  virtual ~AreasViewDelegate() = default;
  // The place the user chose; the search closes right after.
  virtual void selectedLocation(const velmo::VLLocation& location) { (void)location; }
};

}  // namespace app
