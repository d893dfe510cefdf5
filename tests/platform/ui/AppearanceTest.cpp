/*
 * Checks the order of load and appearance callbacks that view controllers receive in navigation
 * stacks, presentations, tab bars and split views, and how a navigation bar places its title, back
 * button and styling. Each recorder logs its callbacks as "Name.callback" strings into the
 * fixture's log. take() returns that log and clears it, so a test drains it before the step under
 * test and compares only that step's entries. Animated steps run on the driver's manual clock: the
 * "will" callbacks arrive at the call, and advancing by the transition's duration delivers the
 * "did" ones, while runUntilIdle settles queued work.
 */
#include <gmock/gmock.h>

#include "UiTestSupport.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/TabBarController.h"

using testing::ElementsAre;
using testing::IsEmpty;
using uitest::UiTest;

namespace {

class Appearance : public UiTest {};

TEST_F(Appearance, ViewDidLoadRunsOnceAtTheFirstViewAccess) {
  auto a = recorder("A");
  EXPECT_THAT(log, IsEmpty()) << "constructing a controller must not load its view";
  EXPECT_FALSE(a->isViewLoaded());
  // The second view() call must not load again: after both calls the log holds exactly one
  // viewDidLoad.
  a->view();
  a->view();
  EXPECT_THAT(take(), ElementsAre("A.viewDidLoad"));
}

TEST_F(Appearance, PushAndPopFollowThePlatformOrder) {
  auto a = recorder("A");
  auto nav = std::make_shared<ui::NavigationController>(a);
  window().setRootViewController(nav);
  // Setting the stack as the window's root loads and shows only its top controller, and nothing is
  // logged as disappearing.
  EXPECT_THAT(take(), ElementsAre("A.viewDidLoad", "A.willAppear", "A.didAppear"));

  auto b = recorder("B");
  nav->pushViewController(b, true);
  // On an animated push the incoming controller loads before the outgoing one gets willDisappear,
  // and both "will" callbacks arrive before the clock moves.
  EXPECT_THAT(take(), ElementsAre("B.viewDidLoad", "A.willDisappear", "B.willAppear"));
  // Advancing by exactly kPushDuration ends the transition, and the outgoing controller's
  // didDisappear comes before the incoming one's didAppear.
  driver->advance(ui::NavigationController::kPushDuration);
  EXPECT_THAT(take(), ElementsAre("A.didDisappear", "B.didAppear"));
  EXPECT_EQ(b->navigationController(), nav.get());

  nav->popViewController(true);
  EXPECT_THAT(take(), ElementsAre("B.willDisappear", "A.willAppear"));
  driver->advance(ui::NavigationController::kPushDuration);
  EXPECT_THAT(take(), ElementsAre("B.didDisappear", "A.didAppear"));
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  // Once the pop's animation ends, B is off the stack and has no parent.
  EXPECT_EQ(b->parentViewController(), nullptr);
}

TEST_F(Appearance, PopToRootSkipsTheControllersBetween) {
  auto a = recorder("A"), b = recorder("B"), c = recorder("C");
  auto nav = std::make_shared<ui::NavigationController>(a);
  window().setRootViewController(nav);
  nav->pushViewController(b, false);
  nav->pushViewController(c, false);
  // Even unanimated pushes leave queued work, so running until idle and then calling take() starts
  // the pop with an empty log.
  driver->runUntilIdle();
  take();
  auto popped = nav->popToRootViewController(false);
  // B, between the root and the top, gets no callbacks: only the visible top leaves and the root
  // appears, with all will and did callbacks inside this unanimated call.
  EXPECT_THAT(take(), ElementsAre("C.willDisappear", "A.willAppear", "C.didDisappear", "A.didAppear"));
  // The popped controllers come back in stack order, bottom first: B, then C.
  ASSERT_EQ(popped.size(), 2u);
  EXPECT_EQ(popped[0], b);
  EXPECT_EQ(popped[1], c);
  EXPECT_EQ(nav->topViewController(), a.get());
}

TEST_F(Appearance, APushDuringATransitionWaitsForIt) {
  auto a = recorder("A"), b = recorder("B"), c = recorder("C");
  auto nav = std::make_shared<ui::NavigationController>(a);
  window().setRootViewController(nav);
  take();
  nav->pushViewController(b, true);
  nav->pushViewController(c, true);
  // The second push waits while the first one animates, so C is not on the stack yet.
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  // One second of clock finishes both transitions here, and the log shows B's push complete before
  // C even loads, with no interleaving.
  driver->advance(1);
  EXPECT_EQ(nav->viewControllers().size(), 3u);
  EXPECT_THAT(take(), ElementsAre("B.viewDidLoad", "A.willDisappear", "B.willAppear", "A.didDisappear",
                                  "B.didAppear", "C.viewDidLoad", "B.willDisappear", "C.willAppear",
                                  "B.didDisappear", "C.didAppear"));
}

TEST_F(Appearance, FullScreenPresentAndDismiss) {
  auto a = recorder("A");
  auto nav = std::make_shared<ui::NavigationController>(a);
  window().setRootViewController(nav);
  take();
  auto p = recorder("P");
  bool presented = false;
  // The completion block runs only when the presentation ends, not at the call.
  a->presentViewController(p, true, [&] { presented = true; });
  EXPECT_THAT(take(), ElementsAre("P.viewDidLoad", "A.willDisappear", "P.willAppear"));
  EXPECT_FALSE(presented);
  driver->advance(ui::ViewController::kPresentDuration);
  // Unlike a push, the presented controller's didAppear comes before the covered controller's
  // didDisappear.
  EXPECT_THAT(take(), ElementsAre("P.didAppear", "A.didDisappear"));
  EXPECT_TRUE(presented);
  EXPECT_EQ(p->presentingViewController(), nav.get()) << "full screen presents from the outermost controller";
  // Converted to window coordinates, the full-screen presented view covers exactly the window's
  // bounds.
  EXPECT_EQ(p->view()->convertRect(p->view()->bounds(), nullptr), window().bounds());

  p->dismissViewController(true);
  EXPECT_THAT(take(), ElementsAre("P.willDisappear", "A.willAppear"));
  driver->advance(ui::ViewController::kPresentDuration);
  // Dismissal mirrors presentation: the uncovered controller's didAppear comes before the
  // dismissed one's didDisappear.
  EXPECT_THAT(take(), ElementsAre("A.didAppear", "P.didDisappear"));
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  // After dismissal, nav no longer presents anything and P's view has left the hierarchy.
  EXPECT_EQ(p->view()->superview(), nullptr);
}

TEST_F(Appearance, PresentingWhileAlreadyPresentingDoesNothing) {
  auto a = recorder("A");
  window().setRootViewController(a);
  a->presentViewController(recorder("P"), false);
  take();
  auto q = recorder("Q");
  // A is already presenting P, so this second request is dropped: there are no callbacks, and Q
  // never gets a presenting controller.
  a->presentViewController(q, false);
  EXPECT_THAT(take(), IsEmpty());
  EXPECT_EQ(q->presentingViewController(), nullptr);
}

TEST_F(Appearance, CurrentContextCoversOnlyTheContextController) {
  useDevice(ui::Device::pad());
  auto a = recorder("A"), d = recorder("D");
  auto tabs = std::make_shared<ui::TabBarController>();
  tabs->setViewControllers({std::make_shared<ui::NavigationController>(a)});
  // The tab controller defines the context, so a CurrentContext presentation from A inside it
  // covers the tabs rather than the whole split view.
  tabs->setDefinesPresentationContext(true);
  auto split = std::make_shared<ui::SplitViewController>();
  split->setViewControllers({tabs, d});
  window().setRootViewController(split);
  take();

  auto p = recorder("P");
  p->setModalPresentationStyle(ui::ModalPresentationStyle::CurrentContext);
  a->presentViewController(p, false);
  EXPECT_THAT(take(), ElementsAre("P.viewDidLoad", "A.willDisappear", "P.willAppear", "P.didAppear",
                                  "A.didDisappear"))
      << "the detail pane keeps appearing";
  // The presenter is the tab controller, the nearest ancestor that defines a context, not A and
  // not the split view.
  EXPECT_EQ(p->presentingViewController(), tabs.get());
  // The presented view fills the primary column alone: it starts at the window's origin and is
  // kPrimaryColumnWidth wide and 768 high on this pad.
  EXPECT_EQ(p->view()->convertRect(p->view()->bounds(), nullptr),
            (ui::Rect{0, 0, ui::SplitViewController::kPrimaryColumnWidth, 768}));

  // Dismissing through A, the presenting side, removes P in the same mirrored order as a
  // full-screen dismissal.
  a->dismissViewController(false);
  EXPECT_THAT(take(), ElementsAre("P.willDisappear", "A.willAppear", "A.didAppear", "P.didDisappear"));
  driver->snapshot("appearance-current-context-pad");
}

TEST_F(Appearance, TabSwitchFollowsThePlatformOrder) {
  auto a = recorder("A"), b = recorder("B");
  auto tabs = std::make_shared<ui::TabBarController>();
  a->setTitle("First");
  b->setTitle("Second");
  tabs->setViewControllers({a, b});
  window().setRootViewController(tabs);
  EXPECT_THAT(take(), ElementsAre("A.viewDidLoad", "A.willAppear", "A.didAppear"));

  std::vector<size_t> selected;
  // The callback reads selectedIndex during the switch and sees 1, so the selection is already
  // updated when didSelectViewController runs.
  tabs->didSelectViewController = [&](ui::TabBarController& t, ui::ViewController&) { selected.push_back(t.selectedIndex()); };
  auto& bar = tabs->tabBar();
  // The tap goes to the centre of item 1's rectangle, converted from the bar's coordinates to the
  // window's.
  driver->tapAt(bar.convertRect(bar.rectForItem(1), nullptr).center());
  // A tab switch tells the outgoing controller first: A.willDisappear comes before B loads, which
  // is the reverse of a push.
  EXPECT_THAT(take(), ElementsAre("A.willDisappear", "B.viewDidLoad", "B.willAppear", "A.didDisappear", "B.didAppear"));
  EXPECT_THAT(selected, ElementsAre(1u));

  tabs->shouldSelectViewController = [](ui::TabBarController&, ui::ViewController&) { return false; };
  // Because shouldSelectViewController refuses every controller, tapping the first tab changes
  // nothing.
  driver->tapAt(bar.convertRect(bar.rectForItem(0), nullptr).center());
  EXPECT_THAT(take(), IsEmpty()) << "a refused tab stays unselected";
  EXPECT_EQ(tabs->selectedIndex(), 1u);
}

TEST_F(Appearance, TappingTheSelectedTabPopsItsStackToTheRoot) {
  auto a = recorder("A"), b = recorder("B");
  auto nav = std::make_shared<ui::NavigationController>(a);
  auto tabs = std::make_shared<ui::TabBarController>();
  tabs->setViewControllers({nav, recorder("Other")});
  window().setRootViewController(tabs);
  nav->pushViewController(b, false);
  take();
  auto& bar = tabs->tabBar();
  // Tapping the tab that is already selected pops its stack to the root, animated, and the clock
  // advance delivers the did callbacks.
  driver->tapAt(bar.convertRect(bar.rectForItem(0), nullptr).center());
  driver->advance(1);
  EXPECT_THAT(take(), ElementsAre("B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"));
}

// As on the phone, a stack's bar can be styled before the stack is shown: that builds none of its screens,
// and the same bar, styled and titled, tops the stack when its tab is chosen.
TEST_F(Appearance, StylingAStacksBarBuildsNoScreenUntilItsTabShows) {
  auto home = recorder("Home"), insertion = recorder("Insertion");
  insertion->setTitle("Inserat");
  auto nav = std::make_shared<ui::NavigationController>(insertion);
  auto tabs = std::make_shared<ui::TabBarController>();
  tabs->setViewControllers({home, nav});
  window().setRootViewController(tabs);
  driver->runUntilIdle();
  take();
  // The bar is reached through nav without loading nav's view or its top controller's, as the next
  // checks confirm.
  auto& bar = nav->navigationBar();
  bar.setBarTintColor(ui::Color::rgb(10, 20, 30));
  EXPECT_FALSE(nav->isViewLoaded());
  EXPECT_FALSE(insertion->isViewLoaded());
  EXPECT_THAT(take(), IsEmpty());

  // Selecting by index gives the same callback order as tapping a tab.
  tabs->setSelectedIndex(1);
  driver->runUntilIdle();
  EXPECT_THAT(take(), ElementsAre("Home.willDisappear", "Insertion.viewDidLoad", "Insertion.willAppear",
                                  "Home.didDisappear", "Insertion.didAppear"));
  // The bar styled earlier is the very object nav shows; it is now added to nav's loaded view,
  // keeps its tint and shows Insertion's title.
  EXPECT_EQ(&nav->navigationBar(), &bar);
  EXPECT_EQ(bar.superview(), nav->view().get());
  EXPECT_EQ(bar.barTintColor(), ui::Color::rgb(10, 20, 30));
  ASSERT_NE(bar.titleLabel(), nullptr);
  EXPECT_EQ(bar.titleLabel()->text(), "Inserat");
}

TEST_F(Appearance, BackButtonPopsAndShowsThePreviousTitle) {
  auto a = recorder("A"), b = recorder("B");
  a->setTitle("Suche");
  b->setTitle("Detail");
  auto nav = std::make_shared<ui::NavigationController>(a);
  window().setRootViewController(nav);
  nav->pushViewController(b, false);
  driver->runUntilIdle();
  // With B pushed over A, the bar has a back button whose title contains A's title.
  auto* back = nav->navigationBar().backButton();
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back->currentTitle().find("Suche"), std::string::npos);
  take();
  // Tapping back pops with animation; after the clock advance the root shows and the bar has no
  // back button.
  driver->tap(*back);
  driver->advance(1);
  EXPECT_THAT(take(), ElementsAre("B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"));
  EXPECT_EQ(nav->navigationBar().backButton(), nullptr);
}

TEST_F(Appearance, HidesBottomBarWhenPushed) {
  auto a = recorder("A"), b = recorder("B");
  b->setHidesBottomBarWhenPushed(true);
  auto nav = std::make_shared<ui::NavigationController>(a);
  auto tabs = std::make_shared<ui::TabBarController>();
  tabs->setViewControllers({nav});
  window().setRootViewController(tabs);
  nav->pushViewController(b, false);
  driver->runUntilIdle();
  // Pushing B, which asks to hide the bottom bar, hides the tab bar of the enclosing tab
  // controller.
  EXPECT_TRUE(tabs->isTabBarHidden());
  // B's view then reaches down to y 568 in window coordinates and takes the room the hidden tab
  // bar left.
  EXPECT_EQ(b->view()->convertRect(b->view()->bounds(), nullptr).maxY(), 568);
  nav->popViewController(false);
  driver->runUntilIdle();
  EXPECT_FALSE(tabs->isTabBarHidden());
}

// A title is centred when it fits there; a longer one beside a wide left item moves into the free room
// instead of being cut at the centred width; one that does not fit there shrinks, then takes two lines;
// only one longer than that is cut.
TEST_F(Appearance, ATitleMovesOffCentreBeforeItIsCut) {
  struct Case {
    const char* title;
    const char* right;  // a right item's text, or none
    int centred;        // 1 centred, 0 off centre, -1 either
    // True when the whole title should fit in the lines the label shows instead of being cut.
    bool whole;
  };
  // "Detail" stays centred, and "Kontaktangaben" beside the left item alone moves off centre
  // instead of being cut; -1 leaves centring unchecked for the two cases that share the bar with a
  // right item.
  const Case cases[] = {
      {"Detail", nullptr, 1, true},
      {"Kontaktangaben", nullptr, 0, true},
      // Between two text items even off centre it does not fit at its size: smaller, then on two lines.
      {"Suchauftrag erstellen", "Speichern", -1, true},
      {"Kontaktangaben zum Inserat mit einem langen Titel, der auch auf zwei Zeilen keinen Platz findet",
       "Speichern", -1, false}};
  for (const auto& c : cases) {
    auto a = recorder("A");
    a->setTitle(c.title);
    // Every case has the left item "Abbrechen", so the title must start right of it.
    a->navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>("Abbrechen"));
    if (c.right) a->navigationItem().setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(c.right));
    auto nav = std::make_shared<ui::NavigationController>(a);
    window().setRootViewController(nav);
    driver->runUntilIdle();
    auto& bar = nav->navigationBar();
    const ui::Label* title = bar.titleLabel();
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(bar.leftViews().size(), 1u);
    const ui::Rect frame = title->frame();
    SCOPED_TRACE(c.title);
    EXPECT_GE(frame.minX(), bar.leftViews().front()->frame().maxX()) << "clear of the left item";
    // The title's right edge stays left of the right item, or within the bar when there is none.
    EXPECT_LE(frame.maxX(), c.right ? bar.rightViews().front()->frame().minX() : bar.bounds().width());
    if (c.centred >= 0) {
      // Centred means the title's midpoint lies within one point of the bar's middle.
      EXPECT_EQ(std::abs(frame.midX() - bar.bounds().width() / 2) <= 1, c.centred == 1) << frame.minX();
    }
    EXPECT_GE(title->font().pointSize(), 14) << "still a title's size";
    // Whole: the text, wrapped at the title's width, takes no more lines than the title shows.
    ui::Label probe;
    probe.setFont(title->font());
    // With no line limit, the probe measures the full height the text needs when wrapped at the
    // title's width.
    probe.setNumberOfLines(0);
    probe.setText(c.title);
    const double needed = probe.sizeThatFits({frame.width(), 0}).height;
    // What the title can show is the lesser of its frame height and its line count times the
    // font's line height.
    const double shown = std::min(frame.height(), title->numberOfLines() * title->font().lineHeight());
    EXPECT_EQ(needed <= shown + 1, c.whole) << needed << " for " << shown;  // sizes are whole points
    // Clearing the root lets each case start with a fresh stack and bar.
    window().setRootViewController(nullptr);
  }
}

}  // namespace
