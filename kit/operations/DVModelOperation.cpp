/*
 * Keeps one kind of model operation. A shared State holds the slot for the running operation, a
 * generation number naming the start that owns it, the model's hooks and a fan-out adapter built
 * at the first start. start() claims a generation under the mutex, builds a per-start adapter,
 * runs the factory unlocked, then stores and starts the operation. Terminal callbacks and cancel()
 * release the slot. Callbacks reach State only through weak pointers, so once the model's State is
 * gone an operation that outlives it runs no hook and reaches no observer.
 */
#include "kit/operations/DVModelOperation.h"

#include <mutex>

#include "platform/Log.h"
#include "platform/ThreadCheck.h"

namespace kit {

struct DVModelOperation::State {
  std::string operationName;
  DVOperationObserverCollectionPtr collection;

  mutable std::mutex mutex;
  DVJsonRequestOperationPtr slot;
  // Identifies the start that owns the slot; 0 when idle. Set before the factory runs, so a start
  // from inside the factory is refused too.
  std::uint64_t slotGeneration = 0;
  // Starts at 1, so no generation ever equals the idle value 0.
  std::uint64_t nextGeneration = 1;
  DVOperationObserverAdapterPtr fanOut;
  Hooks hooks;

  // A copy of the adapters registered under the name, or an empty list when the collection has
  // none for it.
  std::vector<DVOperationObserverAdapterPtr> observers() const {
    auto list = collection->observersForOperationNamed(operationName);
    return list ? std::move(*list) : std::vector<DVOperationObserverAdapterPtr>{};
  }

  // Only the start that owns the slot may clear it: a stale operation's late outcome leaves the
  // slot of its successor alone.
  void clearIfOwnedBy(std::uint64_t generation) {
    std::lock_guard<std::mutex> lock(mutex);
    // Example: start 1 is cancelled and start 2 now owns slotGeneration 2. A late success from
    // operation 1 calls this with 1, which does not match, so the slot keeps operation 2.
    if (slotGeneration == generation) {
      slot.reset();
      slotGeneration = 0;
    }
  }

  // Hands back a copy, so the hook runs with the mutex released and may call setHooks or start
  // without deadlocking.
  Hooks currentHooks() const {
    std::lock_guard<std::mutex> lock(mutex);
    return hooks;
  }
};

DVModelOperation::DVModelOperation(std::string operationName, DVOperationObserverCollectionPtr collection)
    : state_(std::make_shared<State>()) {
  state_->operationName = std::move(operationName);
  // A null collection falls back to the shared one from observerCollection().
  state_->collection = collection ? std::move(collection) : DVOperationObserverCollection::observerCollection();
}

DVModelOperation::~DVModelOperation() = default;

const std::string& DVModelOperation::operationName() const { return state_->operationName; }

const DVOperationObserverCollectionPtr& DVModelOperation::observerCollection() const { return state_->collection; }

DVJsonRequestOperationPtr DVModelOperation::operation() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->slot;
}

DVOperationObserverAdapterPtr DVModelOperation::observer() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->fanOut;
}

void DVModelOperation::addObserver(const DVOperationObserverAdapterPtr& observer) {
  state_->collection->addObserver(observer, state_->operationName);
}

void DVModelOperation::removeObserver(const DVOperationObserverAdapterPtr& observer) {
  state_->collection->removeObserver(observer, state_->operationName);
}

void DVModelOperation::setHooks(Hooks hooks) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->hooks = std::move(hooks);
}

DVModelOperation::StartResult DVModelOperation::start(const Factory& factory, std::string_view refusalLogLine) {
  KIVANO_ASSERT_MAIN_THREAD();
  // Callbacks capture State weakly: State owns the fan-out, so a strong capture would form a cycle
  // that keeps State alive.
  std::weak_ptr<State> weak = state_;
  std::uint64_t generation = 0;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Nonzero while any start owns the slot, including one whose factory is still running; the
    // refused result's operation is then null.
    if (state_->slotGeneration != 0) {
      StartResult refused{state_->slot, true};
      if (!refusalLogLine.empty()) platform::log(refusalLogLine);
      return refused;
    }
    if (!state_->fanOut) {
      // The kind's fan-out: every callback goes to the adapters registered under the kind's name at
      // the moment of the call, in registration order (a copy, so they may add or remove adapters).
      state_->fanOut = DVOperationObserverAdapter::observerAdapterWithStartBlock(
          [weak] {
            if (auto s = weak.lock())
              for (auto& o : s->observers())
                if (o->startBlock()) o->startBlock()();
          },
          [weak](std::int32_t type, std::int32_t percent) {
            if (auto s = weak.lock())
              for (auto& o : s->observers()) DVJsonRequestOperation::notifyAboutProgress(o, type, percent);
          },
          [weak](const std::shared_ptr<DVOperationTarget>& target, std::int32_t status) {
            if (auto s = weak.lock())
              for (auto& o : s->observers()) DVJsonRequestOperation::notifyAboutSuccess(o, target, status);
          },
          [weak](const std::shared_ptr<DVOperationTarget>& target, std::int32_t status, const DVOptionalError& error) {
            if (auto s = weak.lock())
              for (auto& o : s->observers()) DVJsonRequestOperation::notifyAboutFailure(o, target, status, error);
          },
          [weak] {
            if (auto s = weak.lock())
              for (auto& o : s->observers()) DVJsonRequestOperation::notifyAboutCancellationToAdapter(o);
          });
    }
    // Claimed before the factory runs, so a start made from inside the factory is refused.
    generation = state_->nextGeneration++;
    state_->slotGeneration = generation;
  }

  // What the operation reports to: clears the slot (if this start still owns it), runs the model's
  // hooks, then the fan-out.
  DVOperationObserverAdapterPtr fanOut = observer();
  auto adapter = DVOperationObserverAdapter::observerAdapterWithStartBlock(
      [fanOut] { fanOut->startBlock()(); },
      [fanOut](std::int32_t type, std::int32_t percent) { fanOut->progressBlock()(type, percent); },
      [weak, fanOut, generation](const std::shared_ptr<DVOperationTarget>& target, std::int32_t status) {
        if (auto s = weak.lock()) {
          s->clearIfOwnedBy(generation);
          if (auto hook = s->currentHooks().success) hook(target, status);
        }
        fanOut->successBlock()(target, status);
      },
      [weak, fanOut, generation](const std::shared_ptr<DVOperationTarget>& target, std::int32_t status,
                                 const DVOptionalError& error) {
        if (auto s = weak.lock()) {
          s->clearIfOwnedBy(generation);
          if (auto hook = s->currentHooks().failure) hook(target, status, error);
        }
        fanOut->failureBlock()(target, status, error);
      },
      [weak, fanOut, generation] {
        if (auto s = weak.lock()) {
          s->clearIfOwnedBy(generation);
          if (auto hook = s->currentHooks().cancellation) hook();
        }
        fanOut->cancellationBlock()();
      });

  // The factory runs without the mutex held because it may call back into this object. On the
  // cached path, operationNamed reports success at once through adapter, which releases this
  // generation before null comes back.
  DVJsonRequestOperationPtr operation = factory ? factory(adapter) : nullptr;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Stores only if this start still owns the slot. A factory whose operation already reported,
    // or a cancel during the factory, has given up the generation, and a null result frees it
    // here.
    if (state_->slotGeneration == generation) {
      if (operation) {
        state_->slot = operation;
      } else {
        state_->slotGeneration = 0;
      }
    }
  }
  // Started after the lock is released because start() runs the start callbacks synchronously, and
  // observers there may call operation() or start().
  if (operation) operation->start();
  return StartResult{operation, false};
}

void DVModelOperation::cancel() {
  KIVANO_ASSERT_MAIN_THREAD();
  DVJsonRequestOperationPtr operation;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Taken out under the lock but cancelled outside it, so any callbacks the cancel leads to can
    // lock the mutex again.
    operation = std::move(state_->slot);
    state_->slot.reset();
    state_->slotGeneration = 0;
  }
  if (operation) operation->cancel();
}

}  // namespace kit
