#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kit/operations/DVJsonRequestOperation.h"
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
  // No outcome before the time-out: the command gave up waiting (and cancelled the operation).
  bool timedOut = false;
};

// Cancels what a command waits for, as it runs when the wait gives up (a search's ids request is followed
// by its page's); false when nothing runs.
using Cancel = std::function<bool()>;
// The cancel of the one operation a start gave, held weakly: nothing once it ended.
Cancel cancelOperation(const kit::DVJsonRequestOperationPtr& operation);
// The cancel of the model's operation that `running` names when the wait gives up.
template <class Model>
Cancel cancelRunning(const std::shared_ptr<Model>& model, kit::DVJsonRequestOperationPtr (Model::*running)() const) {
  return [weak = std::weak_ptr<Model>(model), running] {
    auto m = weak.lock();
    return m && cancelOperation(((*m).*running)())();
  };
}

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

// Runs the main queue until `done` holds or `seconds` have passed. A wait that gives up cancels what runs
// and runs the queue until the cancellation came (`done` holds then), within a request time-out: a running
// operation and its model hold each other, and only its end lets both go. False when it gave up.
bool waitUntil(const std::function<bool()>& done, double seconds, const Cancel& cancel);
// The same until the outcome is known, giving up after two request time-outs plus a second (the idle
// time-out ends a quiet peer's request; a peer that trickles bytes would hold it for good). A wait that gave
// up marks the outcome timed out.
bool waitFor(Outcome& outcome, const Cancel& cancel);

// Whether a printed text may keep its line breaks (a description shown on lines of its own) or is one
// field of a line (a title in a list, a name in a message).
enum class LineBreaks { Escaped, Kept };

// Text from the back-end, the databases or the command line as the terminal may show it, unambiguous:
// a backslash becomes "\\", a line feed "\n", a carriage return "\r", a tab "\t", any other control
// character (C0 and DEL, which can rewrite a line, ring the bell or start an escape sequence) "\xNN",
// a C1 control (U+0080 to U+009F, CSI and OSC among them) "\u00NN" and a byte that is no UTF-8 "\xNN".
// With LineBreaks::Kept a line feed, a CR LF and a lone CR each end a line instead.
std::string printable(std::string_view text, LineBreaks breaks = LineBreaks::Escaped);

// A failed write that the back-end may have done all the same: no reply (0), the time-out (504), or an
// accepted reply that could not be read (refused by the model, 1000, or cut off).
bool replyLost(std::int32_t status);

// The same told by the whole outcome: also a wait given up, and no reply (0) only when the connection ended
// after the request went out (a refused connection or certificate sent nothing); a reply that came but that
// this device could not store is not lost.
bool replyLost(const Outcome& outcome);

// Whether the failure is this device refusing to keep what the back-end answered: the model said so, or
// the reply was refused (1000) while the user database takes no write (a full or read-only storage).
bool storageRefused(const Outcome& outcome);

// The line for an advert whose row could not be made on the device: its storage refuses writes, or there
// is no user database.
std::string advertRowFailure(std::int32_t advertId);

// One line naming what the model reported: no reply (0), time-out (504), refused reply (1000, with the
// model's reason) or the HTTP status with the back-end's message.
std::string describeFailure(const Outcome& outcome);

}  // namespace cli
