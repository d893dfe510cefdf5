#pragma once

#include <memory>
#include <string>

#include "platform/ui/Device.h"
#include "platform/ui/ViewController.h"

namespace kivano {

// What the app window shows until the shell exists: a tab bar whose first tab holds a navigation stack of
// sample screens (split with a detail pane on the tablet), with the second screen pushed.
struct SampleOptions {
  std::string baseUrl;
  std::string language;
};

std::shared_ptr<ui::ViewController> makeSampleRoot(const ui::Device& device, const SampleOptions& options);

}  // namespace kivano
