/*
 * Parses a line-based test script into ScriptStep records and plays them against a window through
 * a Driver. parse checks each line's word and arguments and stops at the first bad line with a
 * "line N: reason" message. run resolves @-references in a step's text, hands the step to
 * Impl::perform, calls the options' afterStep hook after steps that act on the app, and stops at
 * the first failure, keeping a message and a dump of the view tree. Impl holds the window, its
 * driver, the options and a shared `why` string that the failing helper fills and run reads. Every
 * wait is built on settle, which pumps the driver and pauses until the main queue, animations,
 * transfers, picture loads and the picker are idle.
 */
#include "platform/ui/testing/ScriptRunner.h"

#include <QApplication>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>

#include "platform/MainQueue.h"
#include "platform/http/HttpSession.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"
#include "platform/ui/testing/ViewTree.h"

namespace ui::testing {

namespace {

// Delayed main-queue work due within this time counts as work still to come (a screen's short delays,
// the end of an animation); later timers (a periodic dispatch, an overlay hiding after seconds) do not.
constexpr double kSettleHorizonSeconds = 1.0;
// Scroll-to gives up after this many wheel steps in each direction.
constexpr int kScrollToSteps = 60;

using SteadyClock = std::chrono::steady_clock;

// Removes spaces and tabs from both ends and a carriage return from the end only, so a script
// saved with CRLF line ends parses like one with LF.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A whole token must be a number: "12.5" gives 12.5, while "12px" and "1 2" give nothing because
// strtod stops before the end. value != value holds only for NaN, which strtod accepts from "nan",
// so NaN is refused as well.
std::optional<double> number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // strtod needs a terminated string, and a string_view into the script is not terminated where
  // the token ends.
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (!end || *end != '\0' || value != value) return std::nullopt;
  return value;
}

// Digits only, so no sign: count("-1", 0) and count("+3", 0) give nothing. At most six digits
// keeps atoi within an int (999999 at most). count("0", 1) gives nothing because of the minimum.
std::optional<int> count(std::string_view text, int minimum) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  const int value = std::atoi(std::string(text).c_str());
  if (value < minimum) return std::nullopt;
  return value;
}

// TEXT as written: either in double quotes (\" and \\ escaped), leaving what follows in `after`, or the
// whole rest of the line.
bool readText(std::string_view rest, std::string& text, std::string_view& after, bool& quoted,
              std::string& why) {
  // The text counts as quoted only when it begins with a double quote; a quote further in stays
  // part of an unquoted text.
  quoted = !rest.empty() && rest.front() == '"';
  if (!quoted) {
    text = std::string(rest);
    after = {};
    return true;
  }
  text.clear();
  for (std::size_t i = 1; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '\\' && i + 1 < rest.size() && (rest[i + 1] == '"' || rest[i + 1] == '\\')) {
      text += rest[++i];
    } else if (c == '"') {
      // Whatever follows the closing quote goes, trimmed, to the caller, which decides whether it
      // is allowed there.
      after = trim(rest.substr(i + 1));
      return true;
    } else {
      text += c;
    }
  }
  // The end of the line came before a closing quote; the caller fails the line with this reason.
  why = "a quoted text is not closed";
  return false;
}

// Splits a trailing word off an unquoted text ("Golf 5" -> "Golf", "5"), or takes what follows a quoted one.
void splitTrailing(std::string& text, std::string_view after, bool quoted, std::string& trailing) {
  // For example, a quoted "Save" followed by #2 gives the text Save and the trailing word "#2",
  // with no splitting inside the quotes.
  if (quoted) {
    trailing = std::string(after);
    return;
  }
  const auto space = text.find_last_of(" \t");
  // A single word has nothing to split off, and `trailing` keeps the empty value the caller passed
  // in.
  if (space == std::string::npos) return;
  trailing = text.substr(space + 1);
  const std::string head(trim(std::string_view(text).substr(0, space)));
  // When only blanks come before the last word, nothing is split off and the text stays whole.
  if (head.empty()) {
    trailing.clear();
    return;
  }
  text = head;
}

std::string quote(const std::string& text) { return "\"" + text + "\""; }

// %g gives the short form used in messages: 120 becomes "120" and 0.5 becomes "0.5".
std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Rebuilds a step close to how it was written, for failure messages. tap-at coordinates are cut to
// whole numbers (12.7 becomes 12), tab and alert print their index from x, scroll and key
// arguments are left unquoted, other texts are quoted, and an ordinal is added as #N.
std::string describe(const ScriptStep& s) {
  std::string out = s.word;
  if (s.word == "tap-at")
    return out + " " + std::to_string(static_cast<long>(s.x)) + " " + std::to_string(static_cast<long>(s.y));
  if (s.word == "tab" || s.word == "alert") return out + " " + std::to_string(static_cast<int>(s.x));
  if (!s.text.empty()) out += " " + (s.word == "scroll" || s.word == "key" ? s.text : quote(s.text));
  if (s.ordinal > 0) out += " #" + std::to_string(s.ordinal);
  return out;
}

// A hit on the target, on a view inside it, or on a view that contains it all reach the target, so
// a hit on a cell's label counts for the cell. Both pointers must be non-null.
bool related(const View* a, const View* b) { return a == b || a->isDescendantOf(b) || b->isDescendantOf(a); }

// The scroll view a wheel along the axis moves, from the view under the pointer upwards: one with scrolling
// off, or that cannot move that way, hands the wheel on to the one around it, as on screen.
ScrollView* wheelTarget(View* view, bool vertical) {
  // Walks the superview chain from the hit view up to the root; a null starting view gives null at
  // once.
  for (View* v = view; v; v = v->superview()) {
    auto* scroll = dynamic_cast<ScrollView*>(v);
    if (!scroll || !scroll->isScrollEnabled()) continue;
    if (vertical ? scroll->canScrollVertically() : scroll->canScrollHorizontally()) return scroll;
  }
  return nullptr;
}

}  // namespace

// The script language's help text; the descriptions of every step are indented so they line up in
// a column.
const char* ScriptRunner::syntax() {
  return "  tap TEXT [#N]        the front-most showing view whose text or accessibility name is TEXT (#N: "
         "the\n"
         "                       N-th of several, in reading order); a cell's label taps its cell; while\n"
         "                       something covers it (an overlay still fading), tap, back, tab and alert wait\n"
         "  tap-at X Y           a tap at window point (X, Y)\n"
         "  type TEXT            types into the field that has the focus\n"
         "  key return|backspace|tab|escape\n"
         "  scroll up|down|left|right [N]  N wheel steps (most of a screen each) on the front-most scroll "
         "view;\n"
         "                       down and right show what lies below and to the right (the next page)\n"
         "  scroll-to TEXT       scrolls down, then up, until TEXT shows\n"
         "  back                 the navigation bar's back button\n"
         "  resign-active        the app stops being the active one, as when its window loses the focus\n"
         "                       to another program\n"
         "  tab N                tab N of the tab bar (0 first)\n"
         "  alert N              button N of the showing alert or action sheet (numbered as the alert does:\n"
         "                       a cancel button is 0)\n"
         "  wait                 until the app has settled (queue, layout, animations, network, pictures;\n"
         "                       not the analytics pings, which change nothing on screen)\n"
         "  wait-background      as wait, and until the window's first frame is drawn and every background\n"
         "                       transfer (the analytics pings, sent after that frame) has been answered\n"
         "  wait-for TEXT [SECONDS]  until TEXT shows\n"
         "  expect TEXT, expect-not TEXT\n"
         "  dump [FILE]          the showing view tree (standard output without FILE)\n"
         "  only phone|pad       the rest of the script is for that device; on the other it ends here\n"
         "  screenshot FILE      the window as PNG\n"
         "  # comment            comments and blank lines are skipped; TEXT may be written in double "
         "quotes;\n"
         "                       @KEY is the text of KEY in the app's text database (\"@#Meine Inserate\"),\n"
         "                       @KEY|A|B with A and B for its placeholders, @^KEY in capitals; {@KEY} the\n"
         "                       same inside a text (\"32 {@apps.hits}\"); @@ a TEXT that begins with @\n";
}

// Builds one step per line that is neither blank nor a comment. Line numbers count every line from
// 1, skipped ones included, so errors and failures point at the line as it appears in the file.
// The loop runs at least once, which gives an empty list for an empty script.
std::optional<std::vector<ScriptStep>> ScriptRunner::parse(std::string_view script, std::string& error) {
  std::vector<ScriptStep> steps;
  int lineNumber = 0;
  while (!script.empty() || lineNumber == 0) {
    ++lineNumber;
    const auto newline = script.find('\n');
    const std::string_view raw = script.substr(0, newline);
    // Consumes the line together with its newline; a last line without a newline leaves the script
    // empty.
    script = newline == std::string_view::npos ? std::string_view() : script.substr(newline + 1);
    const std::string_view line = trim(raw);
    // '#' starts a comment only as the first non-blank character, so "tap Save #2" is read as a
    // step.
    if (line.empty() || line.front() == '#') {
      if (script.empty()) break;
      continue;
    }
    ScriptStep step;
    step.line = lineNumber;
    // The step word runs up to the first space or tab; everything after it, trimmed, is the
    // argument.
    const auto space = line.find_first_of(" \t");
    step.word = std::string(line.substr(0, space));
    const std::string_view rest =
        space == std::string_view::npos ? std::string_view() : trim(line.substr(space));
    std::string why;
    // Prefixes the line number to the reason and returns nullopt, so `return fail(...)` ends parse
    // with that message.
    auto fail = [&](const std::string& reason) {
      error = "line " + std::to_string(lineNumber) + ": " + reason;
      return std::nullopt;
    };
    const std::string& w = step.word;
    std::string_view after;
    bool quoted = false;
    // The words that take a TEXT. Only tap and wait-for may carry something after it; the others
    // reject anything left after a quoted text.
    if (w == "tap" || w == "type" || w == "scroll-to" || w == "expect" || w == "expect-not" ||
        w == "wait-for") {
      if (!readText(rest, step.text, after, quoted, why)) return fail(w + ": " + why);
      std::string trailing;
      if (w == "tap" || w == "wait-for")
        splitTrailing(step.text, after, quoted, trailing);
      else if (!after.empty())
        return fail(w + ": unexpected \"" + std::string(after) + "\" after the text");
      // Only "#N" with N of at least 1 becomes an ordinal. For an unquoted text any other last
      // word is joined back, so "tap Page #x" keeps "Page #x"; after a quoted text it is an error.
      if (w == "tap" && !trailing.empty()) {
        const auto n =
            trailing.front() == '#' ? count(std::string_view(trailing).substr(1), 1) : std::nullopt;
        if (n)
          step.ordinal = *n;
        else if (quoted)
          return fail("tap: expected #N after the text, not \"" + trailing + "\"");
        else
          step.text += " " + trailing;  // part of the text after all
      }
      // A positive last word becomes the time-out: "wait-for Done 5" waits up to 5 s for "Done".
      // The same holds for an unquoted text that ends in a number, so "wait-for Room 101" waits
      // 101 s for "Room"; quoting the text keeps the number in it.
      if (w == "wait-for" && !trailing.empty()) {
        const auto seconds = number(trailing);
        if (seconds && *seconds > 0) {
          step.x = *seconds;
          step.hasNumber = true;
        } else if (quoted) {
          return fail("wait-for: expected seconds after the text, not \"" + trailing + "\"");
        } else {
          step.text += " " + trailing;
        }
      }
      // Checked after splitting, so an empty quoted text "" fails here as well.
      if (step.text.empty()) return fail(w + " needs a text");
    } else if (w == "tap-at") {
      // X and Y are separated by blanks. "1 2 3" fails because the second token, "2 3", is not a
      // whole number. Negative points are refused.
      const auto gap = rest.find_first_of(" \t");
      const auto x = number(rest.substr(0, gap));
      const auto y = gap == std::string_view::npos ? std::nullopt : number(trim(rest.substr(gap)));
      if (!x || !y || *x < 0 || *y < 0) return fail("tap-at needs two numbers X Y (window points)");
      step.x = *x;
      step.y = *y;
    } else if (w == "key") {
      // Compared with the whole argument, so case matters: "Return" is refused.
      if (rest != "return" && rest != "backspace" && rest != "tab" && rest != "escape")
        return fail("key takes return, backspace, tab or escape");
      step.text = std::string(rest);
    } else if (w == "scroll") {
      const auto gap = rest.find_first_of(" \t");
      step.text = std::string(rest.substr(0, gap));
      if (step.text != "up" && step.text != "down" && step.text != "left" && step.text != "right")
        return fail("scroll takes up, down, left or right");
      // Without a count, a scroll is one wheel step.
      step.x = 1;
      if (gap != std::string_view::npos) {
        const auto n = count(trim(rest.substr(gap)), 1);
        if (!n) return fail("scroll: the number of steps is a whole number from 1");
        step.x = *n;
      }
    } else if (w == "tab" || w == "alert") {
      // The minimum is 0, so index 0 is accepted; whether the index exists is only checked when
      // the step runs.
      const auto n = count(rest, 0);
      if (!n) return fail(w + " needs a number (0 for the first)");
      step.x = *n;
    } else if (w == "only") {
      // Only the device name is checked here; run decides whether the rest of the script applies.
      if (rest != "phone" && rest != "pad") return fail("only takes phone or pad");
      step.text = std::string(rest);
    } else if (w == "back" || w == "wait" || w == "wait-background" || w == "resign-active") {
      if (!rest.empty()) return fail(w + " takes nothing after it");
    } else if (w == "dump") {
      // An empty FILE is allowed and means standard output when the step runs.
      if (!readText(rest, step.text, after, quoted, why)) return fail(w + ": " + why);
    } else if (w == "screenshot") {
      if (!readText(rest, step.text, after, quoted, why)) return fail(w + ": " + why);
      if (step.text.empty()) return fail("screenshot needs a file");
    } else {
      return fail("unknown step \"" + w + "\"");
    }
    steps.push_back(std::move(step));
    // Ends after the last line, so a trailing newline does not add an empty pass through the loop.
    if (script.empty()) break;
  }
  return steps;
}

// The state the steps share: the window, the driver on that same window, the options, and `why`,
// which the helper that fails sets and run reads when it builds the failure message.
struct ScriptRunner::Impl {
  Window& window;
  Driver driver;
  Options options;
  std::string why;

  Impl(Window& w, Options o) : window(w), driver(w), options(std::move(o)) {}

  // The manual clock comes from the application, so without an application there is none and pause
  // waits in real time.
  std::shared_ptr<platform::ManualClock> manualClock() const {
    return Application::shared() ? Application::shared()->manualClock() : nullptr;
  }

  // A negative value means that no delayed task is waiting, so such a queue does not count as due
  // soon.
  bool dueSoon() const {
    const double next = platform::MainQueue::shared().secondsUntilNextDelayed();
    return next >= 0 && next <= kSettleHorizonSeconds;
  }

  // Work that goes on outside the main queue's delayed tasks: replies, pictures, the photo picker.
  bool outsideWorkPending() const {
    // Only foreground transfers count here; background ones (activeCount) are waited for only by
    // wait-background.
    return platform::http::HttpSession::shared().foregroundCount() != 0 || ImageLoader::shared().pendingCount() != 0 ||
           ImagePicker::pendingWork() != 0;
  }

  // Settled means that every source is quiet at the same moment: no ready tasks, nothing due
  // within the horizon, no animations and no outside work.
  bool settledNow() const {
    auto& queue = platform::MainQueue::shared();
    return !queue.hasReadyTasks() && !dueSoon() && Animator::pendingCount() == 0 && !outsideWorkPending();
  }

  // One short pause of real time, or one step of the manual clock in test mode. The pause ends at the next
  // event (a reply or task posted to the main queue wakes Qt's loop), or after 2 ms: a sleep of its own made
  // a reply wait for it before the screen could go on.
  void pause() {
    // In test mode the clock jumps to the next delayed task when it is due within the horizon, and
    // otherwise by 50 ms: a task due in 0.3 s gives a 0.3 s step, one due in 5 s gives 0.05 s.
    if (auto clock = manualClock()) {
      const double next = platform::MainQueue::shared().secondsUntilNextDelayed();
      driver.advance(next >= 0 && next <= kSettleHorizonSeconds ? next : 0.05);
      return;
    }
    // A run on a skipping clock jumps to the next delayed task (an animation's end, a debounce) when that
    // is all there is to wait for; replies and pictures still take their real time, and so do background
    // transfers (the launch's pings): a run that jumped ahead while they went on ended before they were sent.
    auto& queue = platform::MainQueue::shared();
    // The jump is taken only when every other source is idle, background transfers (activeCount)
    // included.
    if (auto skipping = std::dynamic_pointer_cast<platform::SkippingClock>(queue.clock());
        skipping && !queue.hasReadyTasks() && dueSoon() && !outsideWorkPending() &&
        platform::http::HttpSession::shared().activeCount() == 0) {
      skipping->skip(queue.secondsUntilNextDelayed());
      return;
    }
    // The timer's expiry is itself an event, so processEvents with WaitForMoreEvents returns after
    // about 2 ms even when nothing else arrives; the timer is destroyed when pause returns.
    QTimer bound;
    bound.setSingleShot(true);
    bound.setTimerType(Qt::PreciseTimer);
    bound.start(2);
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }

  // `more`: what else must hold besides the settled state (wait-background's first frame and pings).
  bool settle(double timeoutSeconds, const std::function<bool()>& more = {}) {
    // The deadline is in real time even when the manual clock is used, so a time-out always
    // measures the test's own duration.
    const auto deadline = SteadyClock::now() + std::chrono::duration<double>(timeoutSeconds);
    auto done = [&] { return settledNow() && (!more || more()); };
    for (;;) {
      driver.runUntilIdle();
      if (done()) {
        // The drain hook runs only once the app looks settled. The state is checked again
        // afterwards because the hook may queue new work, and when it did the loop goes on
        // pausing.
        if (!options.drainOutsideWork) return true;
        options.drainOutsideWork();
        driver.runUntilIdle();
        if (done()) return true;
      }
      // Checked only after one idle pass, so a time-out of 0 still gives the app a single chance
      // to be settled.
      if (SteadyClock::now() >= deadline) return false;
      pause();
    }
  }

  // Names each busy source in turn, separated by commas, for example "main-queue tasks, 2
  // animation(s)". Falls back to a general phrase when none of the listed sources is busy at the
  // time of the report.
  std::string busyReport() const {
    std::string out;
    auto add = [&out](const std::string& what) { out += (out.empty() ? "" : ", ") + what; };
    auto& queue = platform::MainQueue::shared();
    if (queue.hasReadyTasks()) add("main-queue tasks");
    if (dueSoon()) add("a delayed main-queue task");
    if (const int n = Animator::pendingCount()) add(std::to_string(n) + " animation(s)");
    if (const auto n = platform::http::HttpSession::shared().foregroundCount())
      add(std::to_string(n) + " network transfer(s)");
    if (const auto n = ImageLoader::shared().pendingCount()) add(std::to_string(n) + " picture load(s)");
    if (const auto n = ImagePicker::pendingWork()) add(std::to_string(n) + " picked picture(s) being read or written");
    return out.empty() ? "work the models were still doing" : out;
  }

  // Pumps until idle first so the tree reflects the latest layout. The order of the list is kept,
  // and tap treats the last match as the front-most one.
  std::vector<ViewTree::Entry> find(const std::string& text) {
    driver.runUntilIdle();
    std::vector<ViewTree::Entry> found;
    for (auto& entry : ViewTree::showing(window)) {
      if (!ViewTree::matches(entry, text)) continue;
      // A label inside a matching cell (or a cell named like its label) is one thing to tap, not two.
      bool inside = false;
      // Only whole views (item < 0) take in the matches below them, and only when they come
      // earlier in the list; items such as tab bar entries never take in others.
      for (const auto& kept : found)
        inside = inside || (kept.item < 0 && entry.view->isDescendantOf(kept.view));
      if (!inside) found.push_back(entry);
    }
    return found;
  }

  // Set by tapEntry when the last attempt found its target under another view.
  bool covered = false;

  bool tapEntry(const ViewTree::Entry& entry, const std::string& name) {
    // Hit-tests the centre of the visible part before tapping, so a target lying under another
    // view fails instead of tapping whatever lies above it.
    const Point point = entry.visible.center();
    View* hit = window.rootView().hitTest(point);
    if (!hit || !related(hit, entry.view)) {
      covered = true;
      why = name + " is covered" +
            (hit ? " by a " + ViewTree::line({hit, 0, -1, {}, {}}).substr(0, 80) : std::string());
      return false;
    }
    driver.tapAt(point);
    return true;
  }

  // A tap whose target shows but lies under something passing (a status overlay that has not faded, a
  // popup still closing) is tried again until the target is uncovered, within the step's time-out; any
  // other failure ends the step at once.
  bool tapWhenUncovered(const std::function<bool()>& attempt) {
    // Each step gets its own deadline from the options' time-out.
    const auto deadline = SteadyClock::now() + std::chrono::duration<double>(options.timeoutSeconds);
    for (;;) {
      covered = false;
      if (attempt()) return true;
      // `covered` is reset before each attempt, so only a failure of this attempt because of
      // covering leads to another try; a missing text or button ends the step at once.
      if (!covered) return false;
      if (SteadyClock::now() >= deadline) {
        why += " (still after " + seconds(options.timeoutSeconds) + " s)";
        return false;
      }
      pause();
    }
  }

  bool tapView(View& view, const std::string& name) {
    // Only whole-view entries count; the tree supplies the view's visible rectangle for the tap.
    for (auto& entry : ViewTree::showing(window))
      if (entry.view == &view && entry.item < 0) return tapEntry(entry, name);
    why = name + " does not show";
    return false;
  }

  bool tap(const ScriptStep& s) {
    auto found = find(s.text);
    if (found.empty()) {
      why = "no showing view has this text or name";
      return false;
    }
    // An ordinal of 0 means none was given. A larger N than there are matches fails, for example
    // #3 when two match.
    if (s.ordinal > static_cast<int>(found.size())) {
      why = std::to_string(found.size()) + " showing view(s) have this text or name, not " +
            std::to_string(s.ordinal);
      return false;
    }
    // Reading order for #N: top to bottom, then left to right; without it the front-most one.
    if (s.ordinal > 0) {
      // Compares exact top edges, so two views on one row are ordered left to right only when
      // their tops are equal; stable_sort keeps the list order for views at the same position.
      std::stable_sort(found.begin(), found.end(), [](const ViewTree::Entry& a, const ViewTree::Entry& b) {
        return a.visible.y() != b.visible.y() ? a.visible.y() < b.visible.y() : a.visible.x() < b.visible.x();
      });
      return tapEntry(found[static_cast<std::size_t>(s.ordinal - 1)], quote(s.text));
    }
    // With no ordinal, the last match is taken as the front-most one.
    return tapEntry(found.back(), quote(s.text));
  }

  // Tries the front-most navigation bar first. Its button's visible rectangle is looked up among
  // the showing entries; when the button is not among them, the next bar behind it is tried.
  bool back() {
    const auto entries = ViewTree::showing(window);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      auto* bar = dynamic_cast<NavigationBar*>(it->view);
      if (!bar || it->item >= 0 || !bar->backButton()) continue;
      for (const auto& e : entries)
        if (e.view == bar->backButton()) return tapEntry(e, "the back button");
    }
    why = "no navigation bar shows a back button";
    return false;
  }

  // Only the front-most tab bar is used: when it has no item with that index the step fails with
  // its number of tabs and no bar further back is tried.
  bool tab(int index) {
    const auto entries = ViewTree::showing(window);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      auto* bar = dynamic_cast<TabBar*>(it->view);
      if (!bar || it->item >= 0) continue;
      for (const auto& e : entries)
        if (e.view == bar && e.item == index) return tapEntry(e, "tab " + std::to_string(index));
      why = "the tab bar has " + std::to_string(bar->items().size()) + " tabs";
      return false;
    }
    why = "no tab bar shows";
    return false;
  }

  // A visible alert view takes precedence over any action sheet. A null button from buttonAtIndex
  // is treated as an index out of range.
  bool alert(int index) {
    driver.runUntilIdle();
    if (AlertView* shown = window.visibleAlertView()) {
      Button* button = shown->buttonAtIndex(index);
      if (!button) {
        why = "the alert " + quote(shown->title()) + " has " + std::to_string(shown->numberOfButtons()) +
              " buttons";
        return false;
      }
      return tapView(*button, "button " + std::to_string(index) + " of the alert");
    }
    const auto entries = ViewTree::showing(window);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      auto* sheet = dynamic_cast<ActionSheet*>(it->view);
      if (!sheet || !sheet->isVisible()) continue;
      Button* button = sheet->buttonAtIndex(index);
      if (!button) {
        why = "the action sheet has " + std::to_string(sheet->numberOfButtons()) + " buttons";
        return false;
      }
      return tapView(*button, "button " + std::to_string(index) + " of the action sheet");
    }
    why = "no alert or action sheet shows";
    return false;
  }

  // Types into whatever holds the focus; nothing is tapped here, so a script taps the field first.
  bool type(const std::string& text) {
    driver.runUntilIdle();
    View* responder = window.firstResponder();
    if (auto* field = dynamic_cast<TextField*>(responder)) {
      driver.type(*field, text);
      return true;
    }
    if (auto* textView = dynamic_cast<TextView*>(responder)) {
      driver.type(*textView, text);
      return true;
    }
    why = "no text field has the keyboard focus (tap one first)";
    return false;
  }

  // The front-most showing scroll view that can move along the axis (or, with `skip`, the one that many
  // places behind it), and a point of it where the wheel reaches it (not a scroll view nested in it).
  ScrollView* scrollTarget(bool vertical, Point& point, int skip = 0) {
    const auto entries = ViewTree::showing(window);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      auto* scroll = dynamic_cast<ScrollView*>(it->view);
      if (!scroll || it->item >= 0 || !scroll->isScrollEnabled()) continue;
      if (vertical ? !scroll->canScrollVertically() : !scroll->canScrollHorizontally()) continue;
      const Rect r = it->visible;
      constexpr int kGrid = 7;
      for (int i = 0; i < kGrid * kGrid; ++i) {
        // The centre first, then a grid across the view.
        const Point p = i == 0 ? r.center()
                               : Point{r.x() + r.width() * ((i % kGrid) + 0.5) / kGrid,
                                       r.y() + r.height() * ((i / kGrid) + 0.5) / kGrid};
        if (wheelTarget(window.rootView().hitTest(p), vertical) == scroll) {
          // The break leaves this view's grid and goes on with the next scroll view behind it.
          if (skip-- > 0) break;
          point = p;
          return scroll;
        }
      }
    }
    return nullptr;
  }

  // One wheel step; false when nothing could scroll that way. moved: the offset changed.
  bool wheelStep(const std::string& direction, bool& moved, int skip = 0) {
    const bool vertical = direction == "up" || direction == "down";
    // Down and right count as positive, which the driver's wheel shows as content lying below and
    // to the right.
    const double sign = direction == "down" || direction == "right" ? 1 : -1;
    Point point;
    ScrollView* scroll = scrollTarget(vertical, point, skip);
    if (!scroll) {
      why = std::string("no showing scroll view moves ") + (vertical ? "up and down" : "sideways");
      return false;
    }
    const Point before = scroll->contentOffset();
    // 80% of the visible size, so consecutive pages overlap: a view 600 points tall moves by 480.
    const double extent = (vertical ? scroll->bounds().size.height : scroll->bounds().size.width) * 0.8;
    // The wheel and the settling after it may remove the scroll view, so its offset is only read
    // while the weak pointer is still alive.
    std::weak_ptr<View> alive = scroll->weak_from_this();
    driver.wheel(point, vertical ? 0 : sign * extent, vertical ? sign * extent : 0);
    if (!settle(options.timeoutSeconds)) {
      why = "the app did not settle after scrolling (busy: " + busyReport() + ")";
      return false;
    }
    // A scroll view that is gone counts as not moved, which ends the direction in scrollTo.
    moved = !alive.expired() && !(scroll->contentOffset() == before);
    return true;
  }

  // Steps do not check whether anything moved; only a missing scroll view or a failure to settle
  // stops them early.
  bool scroll(const std::string& direction, int steps) {
    for (int i = 0; i < steps; ++i) {
      bool moved = false;
      if (!wheelStep(direction, moved)) return false;
    }
    return true;
  }

  // For each scroll view, scrolls down up to 60 steps and then up, leaving a direction as soon as
  // the offset stops changing (an end was reached). With skip 0 a missing scroll view fails inside
  // wheelStep; from skip 1 on, running out of views ends the search.
  bool scrollTo(const std::string& text) {
    // The front-most scroll view first; when the text is not in it, the ones behind it (the tablet shows
    // a list and a detail page side by side).
    for (int skip = 0;; ++skip) {
      Point point;
      if (skip > 0 && !scrollTarget(true, point, skip)) break;
      for (const char* direction : {"down", "up"}) {
        for (int i = 0; i < kScrollToSteps; ++i) {
          // Checked before every step, so a text that already shows needs no scrolling at all.
          if (!find(text).empty()) return true;
          bool moved = false;
          if (!wheelStep(direction, moved, skip)) return false;
          if (!moved) break;
        }
      }
      if (!find(text).empty()) return true;
    }
    why = "it did not show, scrolled to both ends";
    return false;
  }

  bool waitFor(const ScriptStep& s) {
    // The step's own seconds when given, otherwise the default time-out.
    const double limit = s.hasNumber ? s.x : options.timeoutSeconds;
    const auto deadline = SteadyClock::now() + std::chrono::duration<double>(limit);
    for (;;) {
      if (!find(s.text).empty()) return true;
      if (SteadyClock::now() >= deadline) {
        why = "it did not show within " + seconds(limit) + " s";
        return false;
      }
      pause();
    }
  }

  // Only the parent folder is checked; a bare file name has an empty parent and is written to the
  // current directory.
  static bool folderExists(const std::filesystem::path& file, std::string& why) {
    const auto parent = file.parent_path();
    std::error_code ec;
    if (parent.empty() || std::filesystem::is_directory(parent, ec)) return true;
    why = "no folder " + parent.string();
    return false;
  }

  bool dump(const std::string& file) {
    driver.runUntilIdle();
    const std::string text = ViewTree::dump(window);
    if (file.empty()) {
      // Without an output stream the dump goes nowhere and the step still succeeds.
      if (options.out) *options.out << text << std::flush;
      return true;
    }
    if (!folderExists(file, why)) return false;
    std::ofstream out(file, std::ios::trunc);
    out << text;
    out.close();
    // The stream is checked after close, so a failure while writing out the buffer is reported
    // too.
    if (!out) {
      why = "cannot write " + file;
      return false;
    }
    return true;
  }

  // The folder is checked before pumping, so a bad path fails without running the app any further.
  bool screenshot(const std::string& file) {
    if (!folderExists(file, why)) return false;
    driver.runUntilIdle();
    auto image = window.snapshot();
    if (!image || !image->writePng(file)) {
      why = "cannot write " + file;
      return false;
    }
    return true;
  }

  // Routes each step word to its helper. The words that tap something go through tapWhenUncovered
  // so that a passing overlay only delays them; tap-at and key always succeed.
  bool perform(const ScriptStep& s) {
    const std::string& w = s.word;
    if (w == "tap") return tapWhenUncovered([&] { return tap(s); });
    if (w == "tap-at") {
      driver.tapAt({s.x, s.y});
      return true;
    }
    if (w == "type") return type(s.text);
    if (w == "key") {
      // parse allows only these four names, so anything else reaching here is escape.
      const Driver::Key key = s.text == "return"      ? Driver::Key::Return
                              : s.text == "backspace" ? Driver::Key::Backspace
                              : s.text == "tab"       ? Driver::Key::Tab
                                                      : Driver::Key::Escape;
      driver.pressKey(key);
      return true;
    }
    if (w == "scroll") return scroll(s.text, static_cast<int>(s.x));
    if (w == "scroll-to") return scrollTo(s.text);
    if (w == "back") return tapWhenUncovered([&] { return back(); });
    if (w == "tab") return tapWhenUncovered([&] { return tab(static_cast<int>(s.x)); });
    if (w == "alert") return tapWhenUncovered([&] { return alert(static_cast<int>(s.x)); });
    if (w == "wait") {
      if (settle(options.timeoutSeconds)) return true;
      why = "the app did not settle within " + seconds(options.timeoutSeconds) + " s (busy: " + busyReport() +
            ")";
      return false;
    }
    if (w == "wait-background") {
      // Work the window's first frame releases (the app's pings) was queued before this, so it has left
      // by the time this runs.
      auto drawn = std::make_shared<bool>(false);
      // The flag is held by a shared pointer that the callback captures by value, so the callback
      // can still set it after this step has returned.
      window.afterFirstFrame([drawn] { *drawn = true; });
      auto& session = platform::http::HttpSession::shared();
      // Beyond the settled state this also needs the first frame and no transfers at all, since
      // activeCount counts background transfers as well.
      if (settle(options.timeoutSeconds, [&] { return *drawn && session.activeCount() == 0; })) return true;
      why = "the app did not settle within " + seconds(options.timeoutSeconds) + " s (busy: " +
            (*drawn ? std::to_string(session.activeCount()) + " transfer(s), background ones included"
                    : std::string("no first frame")) +
            (settledNow() ? "" : ", " + busyReport()) + ")";
      return false;
    }
    if (w == "wait-for") return waitFor(s);
    if (w == "resign-active") {
      // Application::shared may give null, which fails the step instead of being called.
      if (auto* application = Application::shared()) {
        application->resignActive();
        return true;
      }
      why = "no application to resign";
      return false;
    }
    if (w == "expect") {
      if (!find(s.text).empty()) return true;
      why = "no showing view has this text or name";
      return false;
    }
    if (w == "expect-not") {
      const auto found = find(s.text);
      if (found.empty()) return true;
      // Reports the first matching view's tree line, trimmed.
      why = "it shows: " + std::string(trim(ViewTree::line(found.front())));
      return false;
    }
    if (w == "dump") return dump(s.text);
    if (w == "screenshot") return screenshot(s.text);
    why = "unknown step";
    return false;
  }
};

ScriptRunner::ScriptRunner(Window& window, Options options)
    : impl_(std::make_unique<Impl>(window, std::move(options))) {}
ScriptRunner::~ScriptRunner() = default;

// The same settling as the wait step, for callers outside a script.
bool ScriptRunner::waitUntilSettled(double timeoutSeconds) { return impl_->settle(timeoutSeconds); }

// Only steps that name a TEXT are resolved, and a text without '@' comes back unchanged. "@@x"
// gives "@x". A text that begins with '@' is one reference; otherwise only "{@...}" parts are
// replaced, and any other '@' is kept as written.
std::optional<ScriptStep> ScriptRunner::resolveText(const ScriptStep& step) {
  const bool namesText = step.word == "tap" || step.word == "type" || step.word == "scroll-to" ||
                         step.word == "expect" || step.word == "expect-not" || step.word == "wait-for";
  if (!namesText || step.text.find('@') == std::string::npos) return step;
  ScriptStep resolved = step;
  if (step.text.starts_with("@@")) {
    resolved.text = step.text.substr(1);
    return resolved;
  }
  // One reference, "^KEY|A|B" without its braces: the key's text with A and B for its "%@" in order,
  // in capitals with "^".
  auto lookUp = [this](std::string_view reference, std::string& out) {
    const bool capitals = reference.starts_with('^');
    if (capitals) reference.remove_prefix(1);
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
      const auto bar = reference.find('|', start);
      parts.emplace_back(reference.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
      if (bar == std::string_view::npos) break;
      start = bar + 1;
    }
    // Without a resolveText option every lookup fails with this message.
    const auto text = impl_->options.resolveText ? impl_->options.resolveText(parts.front()) : std::nullopt;
    if (!text) {
      impl_->why = "the text database has no text for \"" + parts.front() + "\"";
      return false;
    }
    std::string filled;
    std::size_t next = 1;
    for (std::size_t i = 0; i < text->size(); ++i) {
      if (text->compare(i, 2, "%@") == 0 && next < parts.size()) {
        filled += parts[next++];
        ++i;
      } else {
        filled += (*text)[i];
      }
    }
    // Capitals go through QString so that non-ASCII letters are raised too.
    out += capitals ? QString::fromStdString(filled).toUpper().toStdString() : filled;
    return true;
  };
  resolved.text.clear();
  // A leading '@' makes the whole rest one reference, written without braces.
  if (step.text.front() == '@') {
    if (!lookUp(std::string_view(step.text).substr(1), resolved.text)) return std::nullopt;
    return resolved;
  }
  // "{@KEY}" inside a text ("{@apps.hits|32}" or "32 {@apps.hits}").
  for (std::size_t i = 0; i < step.text.size();) {
    const auto open = step.text.find("{@", i);
    const auto close = open == std::string::npos ? std::string::npos : step.text.find('}', open);
    if (close == std::string::npos) {
      resolved.text += step.text.substr(i);
      break;
    }
    resolved.text += step.text.substr(i, open - i);
    if (!lookUp(std::string_view(step.text).substr(open + 2, close - open - 2), resolved.text)) return std::nullopt;
    i = close + 1;
  }
  return resolved;
}

// Clears the results of any earlier run. An "only" step for the other device ends the run as a
// success; the matching device just continues.
bool ScriptRunner::run(const std::vector<ScriptStep>& steps) {
  failure_.clear();
  failureDump_.clear();
  for (const auto& step : steps) {
    if (step.word == "only") {
      // A step for the other device: nothing of the rest applies here.
      if (impl_->window.device().isPad() != (step.text == "pad")) return true;
      continue;
    }
    impl_->why.clear();
    const auto resolved = resolveText(step);
    // A failed lookup leaves `why` as lookUp set it and the step is not performed.
    bool held = resolved && impl_->perform(*resolved);
    const bool acts = step.word != "expect" && step.word != "expect-not" && step.word != "dump" &&
                      step.word != "screenshot";
    // The hook runs only after steps that act on the app and held; a non-empty answer from it
    // fails the step with that text.
    if (held && acts && impl_->options.afterStep) {
      impl_->why = impl_->options.afterStep(step);
      held = impl_->why.empty();
    }
    if (!held) {
      // Shows the resolved text when resolution succeeded, so the message names the text that was
      // actually looked for.
      failure_ = "line " + std::to_string(step.line) + ": " + describe(resolved ? *resolved : step) + ": " + impl_->why +
                 "; showing: " + ViewTree::summary(impl_->window);
      // Keeps the full tree next to the short summary for looking into the failure afterwards.
      failureDump_ = ViewTree::dump(impl_->window);
      return false;
    }
  }
  return true;
}

}  // namespace ui::testing
