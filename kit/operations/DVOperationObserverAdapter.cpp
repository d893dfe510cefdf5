/*
 * Builds observer adapters that bundle five callbacks, for an operation's start, progress,
 * success, failure and cancellation, moved in once at construction. Each adapter also carries a
 * tag that can be read and replaced under its own mutex.
 */
#include "kit/operations/DVOperationObserverAdapter.h"

namespace kit {

std::shared_ptr<DVOperationObserverAdapter> DVOperationObserverAdapter::observerAdapterWithStartBlock(
    StartBlock start, ProgressBlock progress, SuccessBlock success, FailureBlock failure,
    CancellationBlock cancellation) {
  return std::make_shared<DVOperationObserverAdapter>(std::move(start), std::move(progress), std::move(success),
                                                      std::move(failure), std::move(cancellation));
}

DVOperationObserverAdapter::DVOperationObserverAdapter(StartBlock start, ProgressBlock progress, SuccessBlock success,
                                                       FailureBlock failure, CancellationBlock cancellation)
    : start_(std::move(start)),
      progress_(std::move(progress)),
      success_(std::move(success)),
      failure_(std::move(failure)),
      cancellation_(std::move(cancellation)) {}

// Returns a copy made under the lock, so a concurrent setTag never hands back a half-written
// string.
std::string DVOperationObserverAdapter::tag() const {
  std::lock_guard<std::mutex> lock(tagMutex_);
  return tag_;
}

void DVOperationObserverAdapter::setTag(std::string tag) {
  std::lock_guard<std::mutex> lock(tagMutex_);
  tag_ = std::move(tag);
}

}  // namespace kit
