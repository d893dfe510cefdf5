/*
 * Runs tweens on the main queue and turns property changes made inside animate into tweens. While
 * animate runs its changes block, state().captures points at a local list, so capture calls made
 * meanwhile record each old and new value. animate then marks itself as each captured property's
 * owner, resets the property to its old value, and ticks a Running record every sixtieth of a
 * second until the eased fraction reaches 1. A newer animation of the same property takes
 * ownership, so the older one stops touching it. A pending token counts each animation until it
 * ends or its queued work is dropped.
 */
#include "platform/ui/Animator.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/MainQueue.h"
#include "platform/ui/View.h"

namespace ui {

namespace {

constexpr double kFrame = 1.0 / 60;

enum class Property { Frame, Alpha, Background };

// One captured change; only the pair of fields for its property is used.
struct Capture {
  std::weak_ptr<View> view;
  Property property = Property::Frame;
  Rect fromFrame, toFrame;
  double fromAlpha = 0, toAlpha = 0;
  Color fromColor, toColor;
};

struct State {
  bool enabled = true;
  int capturingDepth = 0;
  // Non-null only while a changes block runs. A nested animate saves and restores the outer list.
  std::vector<Capture>* captures = nullptr;
  int pending = 0;
  long long nextId = 1;
  // The animation that owns each view property; an older tween stops touching it.
  std::map<std::pair<const View*, Property>, long long> owner;
};

State& state() {
  static State s;
  return s;
}

double now() { return platform::MainQueue::shared().clock()->now(); }

Rect lerp(const Rect& a, const Rect& b, double t) {
  return {a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
          a.height() + (b.height() - a.height()) * t};
}
Color lerp(Color a, Color b, double t) {
  return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t,
          a.alpha + (b.alpha - a.alpha) * t};
}

// Counts an animation as pending for as long as it lives: one whose next frame was dropped with the main
// queue's tasks (a window torn down, a queue cleared) stops counting instead of holding every later wait.
using PendingToken = std::shared_ptr<void>;
// The null pointer carries a deleter that runs when the last copy is reset or destroyed, so the
// count drops exactly once.
PendingToken pendingToken() {
  ++state().pending;
  return PendingToken(nullptr, [](void*) { --state().pending; });
}

struct Running {
  long long id;
  double start;
  double duration;
  AnimationCurve curve;
  std::function<void(double)> step;
  Animator::Completion completion;
  PendingToken pending;
};

void tick(std::shared_ptr<Running> r) {
  const double elapsed = now() - r->start;
  // A duration of zero or less gives t = 1 on the first tick.
  const double t = r->duration > 0 ? std::clamp(elapsed / r->duration, 0.0, 1.0) : 1.0;
  if (r->step) r->step(Animator::ease(r->curve, t));
  if (t < 1) {
    // The queued task holds r, so the Running record lives as long as a frame is pending.
    platform::MainQueue::shared().postAfter(kFrame, [r] { tick(r); });
    return;
  }
  // The token is released before the completion runs, so inside it pendingCount already excludes
  // this animation.
  r->pending.reset();
  if (r->completion) r->completion(true);
}

void apply(const Capture& c, long long id, double t) {
  auto v = c.view.lock();
  if (!v) return;
  auto& owner = state().owner;
  auto key = std::make_pair(static_cast<const View*>(v.get()), c.property);
  // Only the current owner may write, so two animations of one property never fight over it.
  if (auto it = owner.find(key); it == owner.end() || it->second != id) return;
  // Setting values from a tween must not be captured again.
  auto* saved = state().captures;
  // Without this, setters called here would record into an enclosing animate's list.
  state().captures = nullptr;
  switch (c.property) {
    case Property::Frame: v->setFrame(lerp(c.fromFrame, c.toFrame, t)); break;
    case Property::Alpha: v->setAlpha(c.fromAlpha + (c.toAlpha - c.fromAlpha) * t); break;
    case Property::Background: v->setBackgroundColor(lerp(c.fromColor, c.toColor, t)); break;
  }
  state().captures = saved;
  // The entry is dropped once the end value is set, so the map only holds running animations.
  if (t >= 1) owner.erase(key);
}

}  // namespace

double Animator::ease(AnimationCurve curve, double t) {
  switch (curve) {
    case AnimationCurve::Linear: return t;
    case AnimationCurve::EaseIn: return t * t;
    case AnimationCurve::EaseOut: return 1 - (1 - t) * (1 - t);
    case AnimationCurve::EaseInOut: break;
  }
  // EaseInOut maps t = 0.25 to 0.125 and t = 0.75 to 0.875.
  return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
}

void Animator::setEnabled(bool enabled) { state().enabled = enabled; }
bool Animator::isEnabled() { return state().enabled; }
int Animator::pendingCount() { return state().pending; }
bool Animator::isCapturing() { return state().captures != nullptr; }

void Animator::captureFrame(View& view, const Rect& from, const Rect& to) {
  auto* list = state().captures;
  auto weak = view.weak_from_this();
  // Unchanged values, and views not held by a shared_ptr, produce no capture.
  if (!list || weak.expired() || from == to) return;
  Capture c;
  c.view = weak;
  c.property = Property::Frame;
  c.fromFrame = from;
  c.toFrame = to;
  list->push_back(c);
}

void Animator::captureAlpha(View& view, double from, double to) {
  auto* list = state().captures;
  auto weak = view.weak_from_this();
  if (!list || weak.expired() || from == to) return;
  Capture c;
  c.view = weak;
  c.property = Property::Alpha;
  c.fromAlpha = from;
  c.toAlpha = to;
  list->push_back(c);
}

void Animator::captureBackground(View& view, Color from, Color to) {
  auto* list = state().captures;
  auto weak = view.weak_from_this();
  if (!list || weak.expired() || from == to) return;
  Capture c;
  c.view = weak;
  c.property = Property::Background;
  c.fromColor = from;
  c.toColor = to;
  list->push_back(c);
}

// With animations off, step(1) runs at once but the completion still waits for the duration. The
// id is consumed without claiming any property.
void Animator::tween(double duration, std::function<void(double)> step, Completion completion, AnimationCurve curve) {
  auto r = std::make_shared<Running>(
      Running{state().nextId++, now(), duration, curve, std::move(step), std::move(completion), pendingToken()});
  if (!state().enabled) {
    if (r->step) r->step(1);
    r->step = nullptr;
    platform::MainQueue::shared().postAfter(duration, [r] {
      r->pending.reset();
      if (r->completion) r->completion(true);
    });
    return;
  }
  if (r->step) r->step(0);
  platform::MainQueue::shared().postAfter(kFrame, [r] { tick(r); });
}

void Animator::animate(double duration, const std::function<void()>& changes, Completion completion,
                       AnimationCurve curve, double delay) {
  std::vector<Capture> captures;
  auto* outer = state().captures;
  state().captures = &captures;
  if (changes) changes();
  state().captures = outer;
  const long long id = state().nextId++;
  // On this path the new values set by the changes block stay as they are. The completion is
  // always posted, never called from inside animate. A delay alone with a zero duration takes the
  // animated path.
  if (!state().enabled || (duration <= 0 && delay <= 0)) {
    auto done = std::make_shared<Completion>(std::move(completion));
    platform::MainQueue::shared().postAfter(delay + std::max(0.0, duration), [done, token = pendingToken()]() mutable {
      token.reset();
      if (*done) (*done)(true);
    });
    return;
  }
  // Back to the old values; the tween walks them to the new ones.
  for (const auto& c : captures) {
    auto v = c.view.lock();
    if (!v) continue;
    // Ownership is taken before apply, which skips any property it does not own, so the reset to
    // the old value takes effect.
    state().owner[{v.get(), c.property}] = id;
    apply(c, id, 0);
  }
  auto shared = std::make_shared<std::vector<Capture>>(std::move(captures));
  // During a delay the views show their old values, because apply with t = 0 has already run.
  auto start = [shared, id, duration, curve, completion = std::move(completion), token = pendingToken()]() mutable {
    auto step = [shared, id](double t) {
      for (const auto& c : *shared) apply(c, id, t);
    };
    auto r = std::make_shared<Running>(
        Running{id, now(), duration, curve, std::move(step), std::move(completion), std::move(token)});
    platform::MainQueue::shared().postAfter(kFrame, [r] { tick(r); });
  };
  if (delay > 0) platform::MainQueue::shared().postAfter(delay, std::move(start));
  else start();
}

}  // namespace ui
