#include <gmock/gmock.h>

#include <filesystem>

#include "platform/MainQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"
#include "tools/kivano/Options.h"
#include "tools/kivano/SampleScreens.h"

namespace {

TEST(KivanoOptions, ParsesTheDeviceScaleAndPaths) {
  std::string error;
  auto o = kivano::parseOptions({"--device", "pad", "--scale", "2", "--data-dir", "/tmp/x", "--base-url",
                                 "http://127.0.0.1:8080/", "--language", "fr", "--screenshot", "a.png"},
                                nullptr, error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->device.isPad());
  EXPECT_EQ(o->device.scale, 2);
  EXPECT_EQ(o->device.screenSize, (ui::Size{1024, 768})) << "metrics do not change with the scale";
  EXPECT_EQ(o->dataDir, "/tmp/x");
  EXPECT_EQ(o->baseUrl, "http://127.0.0.1:8080/");
  EXPECT_EQ(o->language, "fr");
  EXPECT_EQ(o->screenshot, "a.png");

  auto fromEnv = kivano::parseOptions({}, "pad", error);
  ASSERT_TRUE(fromEnv);
  EXPECT_TRUE(fromEnv->device.isPad());
}

TEST(KivanoOptions, RefusesBadInput) {
  const std::vector<std::vector<std::string>> bad = {
      {"--device", "watch"}, {"--scale", "0"}, {"--scale", "two"}, {"--screenshot"}, {"--fullscreen"}};
  for (const auto& args : bad) {
    std::string error;
    EXPECT_FALSE(kivano::parseOptions(args, nullptr, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

class SampleStack : public ::testing::TestWithParam<const char*> {};

TEST_P(SampleStack, ShowsANavigationStackOnEachDevice) {
  auto device = *ui::Device::named(GetParam());
  platform::MainQueue::shared().clear();
  ui::Application::shared()->setDevice(device);
  auto& window = ui::Application::shared()->window();
  ui::testing::Driver driver(window);
  auto root = kivano::makeSampleRoot(device, {"http://127.0.0.1:9000/", "de"});
  window.setRootViewController(root);
  driver.runUntilIdle();

  auto* split = dynamic_cast<ui::SplitViewController*>(root.get());
  ASSERT_NE(split, nullptr);
  auto* tabs = dynamic_cast<ui::TabBarController*>(split->primaryViewController());
  ASSERT_NE(tabs, nullptr);
  auto* nav = dynamic_cast<ui::NavigationController*>(tabs->selectedViewController());
  ASSERT_NE(nav, nullptr);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_EQ(split->detailViewController() != nullptr, device.isPad());
  const auto path = driver.snapshot(std::string("kivano-sample-") + GetParam());
  EXPECT_TRUE(std::filesystem::exists(path));

  // Back to the first screen and forward again by its button.
  ASSERT_NE(nav->navigationBar().backButton(), nullptr);
  driver.tap(*nav->navigationBar().backButton());
  driver.advance(1);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  driver.snapshot(std::string("kivano-home-") + GetParam());
  auto* search = ui::testing::Driver::find<ui::Button>(
      *nav->topViewController()->view(), [](ui::Button& b) { return b.accessibilityIdentifier() == "SearchButton"; });
  ASSERT_NE(search, nullptr);
  driver.tap(*search);
  driver.advance(1);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  window.setRootViewController(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Devices, SampleStack, ::testing::Values("phone", "pad"));

}  // namespace
