/*
 * Declares an observer object that holds five callbacks: start, progress (type and percent),
 * success (target and status), failure (target, status and optional error) and cancellation. It
 * also holds a text tag. The callbacks are const members set only by the constructor and handed
 * out by const reference, so an empty one must be checked before it is called. The tag is the only
 * field that can change after construction, and it is the only field with a mutex beside it.
 * Instances are shared through DVOperationObserverAdapterPtr.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "kit/operations/DVOperationTypes.h"

namespace kit {

// Only a forward declaration: the callbacks pass targets by shared pointer, so the full type is
// not needed here.
class DVOperationTarget;

// Five callbacks and a tag: what an operation reports to, and what a screen hands to a model.
// The callbacks are fixed at construction; an empty one is skipped.
class DVOperationObserverAdapter {
 public:
  using StartBlock = std::function<void()>;
  using ProgressBlock = std::function<void(std::int32_t progressType, std::int32_t percent)>;
  using SuccessBlock = std::function<void(const std::shared_ptr<DVOperationTarget>& target, std::int32_t status)>;
  using FailureBlock = std::function<void(const std::shared_ptr<DVOperationTarget>& target, std::int32_t status,
                                          const DVOptionalError& error)>;
  using CancellationBlock = std::function<void()>;

  static std::shared_ptr<DVOperationObserverAdapter> observerAdapterWithStartBlock(
      StartBlock start, ProgressBlock progress, SuccessBlock success, FailureBlock failure,
      CancellationBlock cancellation);

  DVOperationObserverAdapter(StartBlock start, ProgressBlock progress, SuccessBlock success,
                             FailureBlock failure, CancellationBlock cancellation);

  const StartBlock& startBlock() const { return start_; }
  const ProgressBlock& progressBlock() const { return progress_; }
  const SuccessBlock& successBlock() const { return success_; }
  const FailureBlock& failureBlock() const { return failure_; }
  const CancellationBlock& cancellationBlock() const { return cancellation_; }

  std::string tag() const;
  void setTag(std::string tag);

 private:
  // The const callback members and the mutex make the adapter neither copyable nor assignable, so
  // it is shared only by pointer.
  const StartBlock start_;
  const ProgressBlock progress_;
  const SuccessBlock success_;
  const FailureBlock failure_;
  const CancellationBlock cancellation_;
  // It is mutable so that the const tag() can lock it.
  mutable std::mutex tagMutex_;
  std::string tag_;
};

using DVOperationObserverAdapterPtr = std::shared_ptr<DVOperationObserverAdapter>;

}  // namespace kit
