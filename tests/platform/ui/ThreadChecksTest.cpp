// Views and controllers live on the main thread, and say so: a call from another thread aborts the test
// binary under every preset, the default (release) one included.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

// Each case pairs a name, which becomes the suffix of the generated test name, with one call that
// the test makes from a worker thread.
struct Breach {
  const char* name;
  // The action gets the view and controller by reference and the spare child view and controller
  // as shared pointers, so that calls needing a second object (adding a subview, adding a child,
  // presenting) have one ready; cases that need fewer leave parameters unnamed.
  std::function<void(ui::View& view, ui::ViewController& controller, std::shared_ptr<ui::View> child,
                     std::shared_ptr<ui::ViewController> other)>
      act;
};

class ViewThreadRuleBreach : public uitest::UiTest, public ::testing::WithParamInterface<Breach> {};

TEST_P(ViewThreadRuleBreach, AbortsTheTestBinary) {
  // The threadsafe style re-runs the test binary for the death statement instead of only forking,
  // which matters here because the statement starts its own thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Made on the main thread; only the call under test runs on another.
  auto view = std::make_shared<ui::View>(ui::Rect{0, 0, 100, 100});
  auto controller = std::make_shared<ui::ViewController>();
  auto child = std::make_shared<ui::View>(ui::Rect{0, 0, 10, 10});
  auto other = std::make_shared<ui::ViewController>();
  const auto& act = GetParam().act;
  // The thread is joined inside the death statement, so the child process dies inside the call
  // under test, and the case passes only if that output matches the expected message.
  EXPECT_DEATH(std::thread([&] { act(*view, *controller, child, other); }).join(),
               "Thread check failed: not on the main thread");
}

// The final lambda names each case after its Breach, giving names such as
// EntryPoints/ViewThreadRuleBreach.AbortsTheTestBinary/AddSubview; the names must stay unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    EntryPoints, ViewThreadRuleBreach,
    ::testing::Values(
        Breach{"AddSubview", [](ui::View& v, ui::ViewController&, auto child, auto) { v.addSubview(child); }},
        Breach{"SetNeedsLayout", [](ui::View& v, ui::ViewController&, auto, auto) { v.setNeedsLayout(); }},
        Breach{"SetNeedsDisplay", [](ui::View& v, ui::ViewController&, auto, auto) { v.setNeedsDisplay(); }},
        Breach{"LoadTheView", [](ui::View&, ui::ViewController& c, auto, auto) { c.view(); }},
        Breach{"BeginAppearance", [](ui::View&, ui::ViewController& c, auto, auto) { c.beginAppearanceTransition(true, false); }},
        Breach{"EndAppearance", [](ui::View&, ui::ViewController& c, auto, auto) { c.endAppearanceTransition(); }},
        Breach{"AddChild",
               [](ui::View&, ui::ViewController& c, auto, auto other) { c.addChildViewController(other); }},
        Breach{"Present",
               [](ui::View&, ui::ViewController& c, auto, auto other) { c.presentViewController(other, false); }},
        Breach{"Dismiss", [](ui::View&, ui::ViewController& c, auto, auto) { c.dismissViewController(false); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
