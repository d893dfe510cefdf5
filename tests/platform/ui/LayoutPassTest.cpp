#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/View.h"

using uitest::UiTest;

namespace {

// A view that counts its layouts and may do more in them (add, remove, mark others).
class Counting : public ui::View {
 public:
  explicit Counting(ui::Rect frame = {0, 0, 100, 100}) : ui::View(frame) {}
  void layoutSubviews() override {
    ++layouts;
    if (onLayout) onLayout();
  }
  int layouts = 0;
  std::function<void()> onLayout;
};

std::shared_ptr<Counting> counting() { return std::make_shared<Counting>(); }

// A tree laid out once, so every view in it is clean: root > a > a1, root > b > b1.
class LayoutPass : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    for (auto* v : {&a, &a1, &b, &b1}) *v = counting();
    root->addSubview(a);
    a->addSubview(a1);
    root->addSubview(b);
    b->addSubview(b1);
    root->layoutIfNeeded();
    for (auto* v : {&root, &a, &a1, &b, &b1}) (*v)->layouts = 0;
  }
  std::vector<int> counts() const { return {root->layouts, a->layouts, a1->layouts, b->layouts, b1->layouts}; }

  std::shared_ptr<Counting> root = counting(), a, a1, b, b1;
};

TEST_F(LayoutPass, APassFromTheTopLaysOutOnlyTheViewsThatAskedForIt) {
  root->layoutIfNeeded();
  EXPECT_EQ(counts(), (std::vector<int>{0, 0, 0, 0, 0})) << "a clean tree is not laid out again";

  b1->setNeedsLayout();
  root->layoutIfNeeded();
  EXPECT_EQ(counts(), (std::vector<int>{0, 0, 0, 0, 1})) << "a view deep below clean ancestors is reached";
  root->layoutIfNeeded();
  EXPECT_EQ(counts(), (std::vector<int>{0, 0, 0, 0, 1})) << "and laid out once";

  // A size change of a view asks for its layout; its siblings' subtrees stay as they were.
  a->setFrame({0, 0, 60, 60});
  root->layoutIfNeeded();
  EXPECT_EQ(counts(), (std::vector<int>{0, 1, 0, 0, 1}));
}

TEST_F(LayoutPass, AViewAddedBeforeItsFirstLayoutIsLaidOutByItsNewAncestorsPass) {
  auto fresh = counting();
  auto inner = counting();
  fresh->addSubview(inner);
  a1->addSubview(fresh);
  root->layoutIfNeeded();
  EXPECT_EQ(fresh->layouts, 1);
  EXPECT_EQ(inner->layouts, 1);

  // Moved while waiting for layout: the new place's pass reaches it.
  inner->setNeedsLayout();
  b1->addSubview(inner);
  root->layoutIfNeeded();
  EXPECT_EQ(inner->layouts, 2);
  EXPECT_EQ(fresh->layouts, 1);
}

TEST_F(LayoutPass, ALayoutThatChangesTheSubviewsOrMarksOthersLeavesNothingBehind) {
  // a removes itself and b's subtree asks again; the list shrinks under the pass.
  auto late = counting();
  a->onLayout = [&] {
    a->onLayout = nullptr;
    a->removeFromSuperview();
    late->setNeedsLayout();
    root->addSubview(late);
  };
  a->setNeedsLayout();
  b1->setNeedsLayout();
  root->layoutIfNeeded();
  EXPECT_EQ(a->layouts, 1);
  // b1 may have moved to the index a left; what the pass passed over is there for the next one.
  root->layoutIfNeeded();
  EXPECT_EQ(b1->layouts, 1);
  EXPECT_EQ(late->layouts, 1);

  // A later sibling marks an earlier one that the pass has already left: the next pass lays it out.
  b->onLayout = [&] { a1->setNeedsLayout(); };
  root->insertSubview(a, 0);
  b->setNeedsLayout();
  root->layoutIfNeeded();
  b->onLayout = nullptr;
  const int before = a1->layouts;
  root->layoutIfNeeded();
  EXPECT_EQ(a1->layouts, before + 1);
  root->layoutIfNeeded();
  EXPECT_EQ(a1->layouts, before + 1);
}

TEST_F(LayoutPass, TheWindowsPassReachesWhatAScreenAddedOrMarked) {
  std::vector<std::string> log;
  auto controller = std::make_shared<uitest::Recorder>("C", log);
  window().setRootViewController(controller);
  driver->runUntilIdle();
  auto child = counting();
  controller->view()->addSubview(child);
  driver->runUntilIdle();
  EXPECT_EQ(child->layouts, 1) << "the window's pass lays out what was added";
  child->setNeedsLayout();
  driver->runUntilIdle();
  EXPECT_EQ(child->layouts, 2);
}

}  // namespace
