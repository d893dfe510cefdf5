#pragma once

#include "kit/operations/DVJsonRequestOperation.h"

namespace kit {

// Sends the exchange text of a finished operation (request, reply when one arrived, error) on the request
// channel with the tag "REQUEST & RESPONSE". Runs on the reply queue.
void logExchange(const DVJsonRequestOperation& operation, const DVError* error);

// Makes every operation report its exchange through logExchange (call once at start-up).
void installRequestChannelLogging();

}  // namespace kit
