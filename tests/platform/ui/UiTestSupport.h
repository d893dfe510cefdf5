#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/MainQueue.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"

namespace uitest {

// A controller that writes its life cycle into a shared log as "<name>.<event>".
class Recorder : public ui::ViewController {
 public:
  Recorder(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  void viewDidLoad() override {
    log_.push_back(name_ + ".viewDidLoad");
    view()->setBackgroundColor(ui::Color::white());
  }
  void viewWillAppear(bool) override { log_.push_back(name_ + ".willAppear"); }
  void viewDidAppear(bool) override { log_.push_back(name_ + ".didAppear"); }
  void viewWillDisappear(bool) override { log_.push_back(name_ + ".willDisappear"); }
  void viewDidDisappear(bool) override { log_.push_back(name_ + ".didDisappear"); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

// Every UI test starts with a fresh window for its device and an empty main queue.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override { useDevice(ui::Device::phone()); }
  void TearDown() override {
    platform::MainQueue::shared().clear();
    ui::Animator::setEnabled(false);
  }
  void useDevice(const ui::Device& device) {
    platform::MainQueue::shared().clear();
    ui::Application::shared()->setDevice(device);
    // What the old window's teardown posted (a keyboard hiding) belongs to the old test.
    driver = std::make_unique<ui::testing::Driver>();
    driver->runUntilIdle();
    platform::MainQueue::shared().clear();
    driver = std::make_unique<ui::testing::Driver>();
  }
  ui::Window& window() { return ui::Application::shared()->window(); }
  std::vector<std::string> take() {
    auto out = std::move(log);
    log.clear();
    return out;
  }
  std::shared_ptr<Recorder> recorder(const std::string& name) { return std::make_shared<Recorder>(name, log); }

  std::vector<std::string> log;
  std::unique_ptr<ui::testing::Driver> driver;
};

}  // namespace uitest
