#pragma once

#include <optional>
#include <string>

#include "platform/ui/Geometry.h"

namespace ui {

enum class UserInterfaceIdiom { Phone, Pad };

// The device the app pretends to run on. Metrics are in points and do not change with the scale, which
// only makes the window bigger on a person's screen.
struct Device {
  UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone;
  Size screenSize{320, 568};
  double scale = 1;

  bool isPad() const { return idiom == UserInterfaceIdiom::Pad; }

  static Device phone(double scale = 1) { return {UserInterfaceIdiom::Phone, {320, 568}, scale}; }
  // The tablet interface is landscape only.
  static Device pad(double scale = 1) { return {UserInterfaceIdiom::Pad, {1024, 768}, scale}; }
  // "phone", "pad" or "tablet"; nothing for anything else.
  static std::optional<Device> named(const std::string& name, double scale = 1);

  // The device of the running app (also tells platform::DeviceInfo its family).
  static const Device& current();
  static void setCurrent(const Device& device);
};

}  // namespace ui
