#include "app/toolbox/HeldNumber.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace app {

namespace {
// The fixed-point text of the value that reads back as the same double.
std::string exactFixed(double value) {
  // 17 significant digits read back as any double; beyond the point, 17 more digits than its size needs
  // are never required.
  for (int decimals = 0; decimals <= 40; ++decimals) {
    std::string text = fmt::format("{:.{}f}", value, decimals);
    double back = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
    if (error == std::errc() && end == text.data() + text.size() && back == value) return text;
  }
  return fmt::format("{:.40f}", value);
}
}  // namespace

std::string HeldNumber::text(double value, std::string_view decimalMark) {
  if (!std::isfinite(value)) return {};
  std::string text = exactFixed(value);
  if (text == "-0") text = "0";
  if (const auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, decimalMark);
  return text;
}

bool HeldNumber::fitsForm(double value, bool whole) {
  if (!std::isfinite(value)) return false;
  if (whole) return value == std::trunc(value);
  // Two decimals that read back as the value: 12.34 is, 12.345 is not.
  const std::string two = fmt::format("{:.2f}", value);
  double back = 0;
  const auto [end, error] = std::from_chars(two.data(), two.data() + two.size(), back);
  return error == std::errc() && back == value;
}

}  // namespace app
