/*
 * Builds a shared observer adapter by moving each of the five named callbacks into its
 * constructor; callbacks left unset stay empty.
 */
#include "kit/operations/Observation.h"

namespace kit {

DVOperationObserverAdapterPtr makeObserver(ObserverCallbacks callbacks) {
  return std::make_shared<DVOperationObserverAdapter>(std::move(callbacks.start), std::move(callbacks.progress),
                                                      std::move(callbacks.success), std::move(callbacks.failure),
                                                      std::move(callbacks.cancellation));
}

}  // namespace kit
