/*
 * Keeps the process-wide current device, built as a phone on first use, and maps device names to
 * presets.
 */
#include "platform/ui/Device.h"

#include "platform/DeviceInfo.h"

namespace ui {

namespace {
Device& currentDevice() {
  static Device device = Device::phone();
  return device;
}
}  // namespace

std::optional<Device> Device::named(const std::string& name, double scale) {
  if (name == "phone") return phone(scale);
  if (name == "pad" || name == "tablet") return pad(scale);
  return std::nullopt;
}

const Device& Device::current() { return currentDevice(); }

void Device::setCurrent(const Device& device) {
  currentDevice() = device;
  // Keeps platform::DeviceInfo's family in step with the idiom of each device set.
  platform::DeviceInfo::setFamily(device.isPad() ? platform::DeviceFamily::Pad : platform::DeviceFamily::Phone);
}

}  // namespace ui
