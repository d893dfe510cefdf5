#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "kit/operations/DVOperationObserverAdapter.h"

namespace kit {

// The five callbacks of an observer by name, so that a call site says which ones it wants:
//   kit::ObserverCallbacks{.success = ..., .failure = ...}
struct ObserverCallbacks {
  DVOperationObserverAdapter::StartBlock start{};
  DVOperationObserverAdapter::ProgressBlock progress{};
  DVOperationObserverAdapter::SuccessBlock success{};
  DVOperationObserverAdapter::FailureBlock failure{};
  DVOperationObserverAdapter::CancellationBlock cancellation{};
};

DVOperationObserverAdapterPtr makeObserver(ObserverCallbacks callbacks);

// The same callbacks, each handed the owner first; used with Observation::bind so that a callback never
// runs for an owner that is gone.
template <class Owner>
struct OwnerCallbacks {
  std::function<void(Owner&)> start{};
  std::function<void(Owner&, std::int32_t progressType, std::int32_t percent)> progress{};
  std::function<void(Owner&, const std::shared_ptr<DVOperationTarget>& target, std::int32_t status)> success{};
  std::function<void(Owner&, const std::shared_ptr<DVOperationTarget>& target, std::int32_t status,
                     const DVOptionalError& error)>
      failure{};
  std::function<void(Owner&)> cancellation{};
};

// One registration of an observer with a model, ended when the token is destroyed or reset: the holder
// keeps it in a member and never pairs add and remove by hand. The model is held weakly (a model that
// went first needs no removal). Move-only; main thread, like the models' observer lists.
class Observation {
 public:
  Observation() = default;
  ~Observation() { reset(); }
  Observation(Observation&& other) noexcept : remove_(std::exchange(other.remove_, nullptr)) {}
  Observation& operator=(Observation&& other) noexcept {
    if (this != &other) {
      reset();
      remove_ = std::exchange(other.remove_, nullptr);
    }
    return *this;
  }
  Observation(const Observation&) = delete;
  Observation& operator=(const Observation&) = delete;

  // Registers `observer` through the model's spec-named add method; the token calls the remove method.
  template <class Model>
  static Observation observe(const std::shared_ptr<Model>& model,
                             void (Model::*add)(const DVOperationObserverAdapterPtr&),
                             void (Model::*remove)(const DVOperationObserverAdapterPtr&),
                             DVOperationObserverAdapterPtr observer) {
    Observation token;
    if (!model || !observer) return token;
    ((*model).*add)(observer);
    std::weak_ptr<Model> weakModel = model;
    token.remove_ = [weakModel, remove, observer] {
      if (auto m = weakModel.lock()) ((*m).*remove)(observer);
    };
    return token;
  }

  template <class Model>
  static Observation observe(const std::shared_ptr<Model>& model,
                             void (Model::*add)(const DVOperationObserverAdapterPtr&),
                             void (Model::*remove)(const DVOperationObserverAdapterPtr&), ObserverCallbacks callbacks) {
    return observe(model, add, remove, makeObserver(std::move(callbacks)));
  }

  // Callbacks that run only while the owner lives, with the owner in hand.
  template <class Owner>
  static ObserverCallbacks bind(const std::shared_ptr<Owner>& owner, OwnerCallbacks<Owner> callbacks) {
    std::weak_ptr<Owner> weak = owner;
    ObserverCallbacks out;
    if (callbacks.start)
      out.start = [weak, f = std::move(callbacks.start)] {
        if (auto o = weak.lock()) f(*o);
      };
    if (callbacks.progress)
      out.progress = [weak, f = std::move(callbacks.progress)](std::int32_t type, std::int32_t percent) {
        if (auto o = weak.lock()) f(*o, type, percent);
      };
    if (callbacks.success)
      out.success = [weak, f = std::move(callbacks.success)](const std::shared_ptr<DVOperationTarget>& t,
                                                              std::int32_t status) {
        if (auto o = weak.lock()) f(*o, t, status);
      };
    if (callbacks.failure)
      out.failure = [weak, f = std::move(callbacks.failure)](const std::shared_ptr<DVOperationTarget>& t,
                                                              std::int32_t status, const DVOptionalError& error) {
        if (auto o = weak.lock()) f(*o, t, status, error);
      };
    if (callbacks.cancellation)
      out.cancellation = [weak, f = std::move(callbacks.cancellation)] {
        if (auto o = weak.lock()) f(*o);
      };
    return out;
  }

  bool isActive() const { return static_cast<bool>(remove_); }
  // Ends the registration now (nothing when none is active).
  void reset() {
    if (auto remove = std::exchange(remove_, nullptr)) remove();
  }

 private:
  std::function<void()> remove_;
};

}  // namespace kit
