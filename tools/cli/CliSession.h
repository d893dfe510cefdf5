#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kit/operations/DVOperationObserverAdapter.h"
#include "kit/operations/Observation.h"

namespace cli {

struct GlobalOptions {
  std::optional<std::string> dataDir;
  std::optional<std::string> baseUrl;
  std::optional<std::string> language;  // de, fr, it or en
  std::optional<std::string> configFile;
};

// How one back-end call ended, as its observer heard it on the main thread.
struct Outcome {
  bool finished = false;
  bool succeeded = false;
  bool cancelled = false;
  std::int32_t status = 0;
  kit::DVOptionalError error;
};

// The app's data initialisation for one run of the program: settings defaults, the back-end client
// with its databases, the user-database schema, the language. False with a message on failure. A command
// that prints no interface text has the text database checked at the first text asked for, if any.
bool startUp(const GlobalOptions& options, std::string& error, bool printsTexts = true);

// An adapter that records the outcome of one call into `outcome`.
kit::DVOperationObserverAdapterPtr recordingAdapter(Outcome& outcome);

// The outcome's recording adapter, registered with one operation of the model for as long as the
// returned token lives.
template <class Model>
kit::Observation observeOutcome(const std::shared_ptr<Model>& model,
                                void (Model::*add)(const kit::DVOperationObserverAdapterPtr&),
                                void (Model::*remove)(const kit::DVOperationObserverAdapterPtr&), Outcome& outcome) {
  return kit::Observation::observe(model, add, remove, recordingAdapter(outcome));
}

// Runs the main queue until the outcome is known or the request time-out (plus a margin) has passed.
bool waitFor(const Outcome& outcome);

// Text from the back-end or the databases as the terminal may show it: control characters (C0, DEL
// and the C1 range, which can rewrite a title or clear the screen) become "\xNN" / "\u00NN" escapes.
std::string printable(std::string_view text);

// A failed write that the back-end may have done all the same: no reply (0), the time-out (504), or an
// accepted reply that could not be read (refused by the model, 1000, or cut off).
bool replyLost(std::int32_t status);

// One line naming what the model reported: no reply (0), time-out (504), refused reply (1000, with the
// model's reason) or the HTTP status with the back-end's message.
std::string describeFailure(const Outcome& outcome);

}  // namespace cli
