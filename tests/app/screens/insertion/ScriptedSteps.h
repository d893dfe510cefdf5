#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "app/screens/Screens.h"
#include "app/screens/account/MyKivanoViewController.h"
#include "app/screens/insertion/AdvertViewController.h"
#include "app/screens/insertion/NewAdHeaderView.h"
#include "app/screens/insertion/NewAdViewController.h"
#include "app/shell/NoteView.h"
#include "app/shell/ScreenEnvironment.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/Driver.h"
#include "tests/app/screens/insertion/InsertionTestSupport.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScriptRunner.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategory.h"

namespace insertiontest {

// Runs script steps as a person does them (taps on what shows, typing), as the tour does: "@KEY" is the
// text of KEY in the app's language, "@category:ID", "@entry:ID" and "@attribute:ID" the catalogue's
// names. "wait" is the fixture's `settle` (the test's manual clock moves on); "wait-for TEXT N" settles
// until TEXT shows, at most N times. A failed step fails the test with the step and what was showing.
inline void runSteps(ui::Window& window, const app::ScreenEnvironment& env, const std::string& script,
                     const std::function<void()>& settle) {
  std::string error;
  auto steps = ui::testing::ScriptRunner::parse(script, error);
  ASSERT_TRUE(steps) << error;
  ui::testing::ScriptRunner::Options options;
  options.resolveText = [&env](const std::string& key) -> std::optional<std::string> {
    const auto colon = key.find(':');
    if (key.starts_with("category:"))
      if (auto category = velmo::VLCategory::getById(std::stoi(key.substr(colon + 1)))) return category->name();
    if (key.starts_with("entry:"))
      if (auto entry = velmo::VLAttributeEntry::getById(std::stoi(key.substr(colon + 1)))) return entry->name();
    if (key.starts_with("attribute:"))
      if (auto attribute = velmo::VLAttribute::getById(std::stoi(key.substr(colon + 1))))
        return attribute->name();
    const std::string text = env.text(key);
    if (text == key) return std::nullopt;
    return text;
  };
  ui::testing::ScriptRunner runner(window, options);
  for (const auto& step : *steps) {
    SCOPED_TRACE("line " + std::to_string(step.line) + ": " + step.word + " " + step.text);
    if (step.word == "wait") {
      settle();
      continue;
    }
    if (step.word == "scroll-to") {
      // The wheel on the front-most table, down then up, settled by the fixture between the steps.
      auto expect = step;
      expect.word = "expect";
      bool shown = false;
      for (int round = 0; !shown && round < 24; ++round) {
        settle();
        shown = runner.run({expect});
        if (shown) break;
        ui::TableView* table = nullptr;
        for (auto* t : ui::testing::Driver::findAll<ui::TableView>(window.rootView()))
          if (ui::testing::Driver::isShowing(*t)) table = t;
        ASSERT_NE(table, nullptr) << "no table to scroll";
        const ui::Rect frame = table->convertRect(table->bounds(), nullptr);
        const double extent = frame.height() * 0.8 * (round < 12 ? 1 : -1);
        ui::testing::Driver(window).wheel({frame.midX(), frame.midY()}, 0, extent);
      }
      ASSERT_TRUE(shown) << runner.failure() << "\n" << runner.failureDump();
      continue;
    }
    if (step.word == "wait-for") {
      auto expect = step;
      expect.word = "expect";
      bool shown = false;
      for (int round = 0; !shown && round < std::max(1, static_cast<int>(step.x)); ++round) {
        settle();
        shown = runner.run({expect});
      }
      ASSERT_TRUE(shown) << runner.failure() << "\n" << runner.failureDump();
      continue;
    }
    ASSERT_TRUE(runner.run({step})) << runner.failure() << "\n" << runner.failureDump();
  }
}

// The place 8001 Zürich and the contact by the form, through the form's location row and the address form.
inline constexpr const char* kAddressSteps = R"(
scroll-to address
tap address
wait
tap address.zip
wait
type 8001
wait-for "8001 Zürich" 5
tap "8001 Zürich"
wait
tap "@#Bevorzugte Kontaktart"
wait
tap "@#Form"
wait
tap "@#Übernehmen"
wait
)";

// A gift in "Wohnungen" (category 4101) whose title needs two lines on a card, filled in through the
// form's rows and ready to publish.
inline constexpr const char* kGiftSteps = R"(
tap "@#Title hinzufugen"
type Kinderwagen gut erhalten abzugeben
key return
wait
tap description
type Zu verschenken an Abholer, gut erhalten.
wait
tap adtype
wait
tap @entry:3
wait
scroll-to category_0
tap category_0
wait
tap @category:16
wait
scroll-to category_1
tap category_1
wait
tap @category:410
wait
scroll-to category_2
tap category_2
wait
tap @category:4101
wait
scroll-to pricetype
tap pricetype
wait
tap @entry:15220
wait
)";

// max logged in, the app's tabs with the insertion form (selected) and the member area, on the phone or
// (parameter true) the tablet; steps run against them as a person taps.
class ScriptedForm : public InsertionScreenTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    InsertionScreenTest::SetUp();
    if (GetParam()) useDevice(ui::Device::pad());
    logIn("max", "max-secret");
    form = make<app::NewAdViewController>();
    menu = make<app::MyKivanoViewController>();
    bar = showTabs({.insertion = form, .memberArea = menu});
    bar->setSelectedIndex(1);
    settleAll();
  }
  std::string device() const { return GetParam() ? "pad" : "phone"; }
  void run(const std::string& script) {
    runSteps(window(), *env(), script, [this] { settleAll(); });
  }
  // The validation box's lines, "" when there is no box.
  std::string box() const {
    auto note = form->headerView()->messageView();
    return note && note->superview() ? note->lblDescription->text() : std::string();
  }
  // The published-advert screen the form presented, null when none shows.
  app::AdvertViewController* published() const {
    for (ui::ViewController* c = bar.get(); c; c = c->presentedViewController())
      if (auto* nav = dynamic_cast<ui::NavigationController*>(c->presentedViewController()))
        if (auto* screen = dynamic_cast<app::AdvertViewController*>(nav->topViewController())) return screen;
    for (ui::ViewController* c = form.get(); c; c = c->parentViewController())
      if (auto* nav = dynamic_cast<ui::NavigationController*>(c->presentedViewController()))
        if (auto* screen = dynamic_cast<app::AdvertViewController*>(nav->topViewController())) return screen;
    return nullptr;
  }

  std::shared_ptr<app::NewAdViewController> form;
  std::shared_ptr<app::MyKivanoViewController> menu;
  std::shared_ptr<ui::TabBarController> bar;
};

}  // namespace insertiontest
