/*
 * Sends a mail or a feedback entry built from command-line options. Each command checks its
 * options, builds the model object, and starts the send inside a scope that holds a recording
 * observer, then waits for the outcome. Failures are split into a lost reply, where the message
 * may still have arrived and running the command again may deliver it twice, and a plain refusal;
 * both exit with 1.
 */
#include "tools/cli/MessageCommands.h"

#include "platform/DeviceInfo.h"
#include "tools/cli/Args.h"
#include "tools/cli/CliSession.h"
#include "tools/cli/CommandTable.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/feedback/VLFeedback.h"
#include "velmo/models/mail/VLMail.h"

namespace cli {

int runMail(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  Args args(words);
  // One positional word, the mail kind; --copy is a bare flag and the other options take a value.
  args.positionals(1, 1).option("--advert").option("--name").option("--email").option("--message").flag("--copy");
  std::string error;
  if (!args.parse(error)) return usageError(err, "mail: " + error);
  const auto& kind = args.positional()[0];
  std::int32_t type = 0;
  if (kind == "owner")
    type = velmo::VLMailTypeContactOwner;
  else if (kind == "us")
    type = velmo::VLMailTypeContactUs;
  else if (kind == "abuse")
    type = velmo::VLMailTypeAbuseWarning;
  else
    return usageError(err, "mail owner|us|abuse, not " + kind);
  std::optional<std::int32_t> advert;
  // --advert, when given, must be a whole number of at least 1; only the contact-us kind may leave
  // it out.
  if (!args.intValue("--advert", advert, error, 1)) return usageError(err, error);
  if (type != velmo::VLMailTypeContactUs && !advert) return usageError(err, "mail " + kind + " needs --advert ID");
  if (!args.value("--message")) return usageError(err, "mail needs --message");

  velmo::VLMailContent content;
  content.selfCopy = args.has("--copy");
  content.sendername = args.value("--name");
  content.senderEMail = args.value("--email");
  content.message = args.value("--message");
  // Without --advert, which only contact-us allows, the content carries advert id 0.
  content.advertId = velmo::AdvertId(advert.value_or(0));
  auto mail = velmo::VLMail::mailWithType(type, content);
  Outcome outcome;
  {
    using M = velmo::VLMail;
    // The observer is attached before asyncSendMail, and the braces destroy observation before
    // outcome is examined.
    auto observation =
        observeOutcome(mail, &M::addObserverForSendMailOperation, &M::removeObserverForSendMailOperation, outcome);
    auto operation = mail->asyncSendMail();
    // A start that returns no operation counts as already finished, so waitFor gets a cancel for a
    // null operation.
    if (!operation) outcome.finished = true;
    waitFor(outcome, cancelOperation(operation));
  }
  if (!outcome.succeeded && replyLost(outcome)) {
    // A mail carries no key: the back-end cannot drop a second one.
    err << "kivano-cli: the mail may have been sent, its reply was lost: " << describeFailure(outcome)
        << "; the same command again may deliver it twice\n";
    return 1;
  }
  if (!outcome.succeeded) {
    err << "kivano-cli: the mail was not sent: " << describeFailure(outcome) << "\n";
    return 1;
  }
  out << "mail sent\n";
  return 0;
}

int runFeedback(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  Args args(words);
  args.option("--rating").option("--message").option("--email");
  std::string error;
  if (!args.parse(error)) return usageError(err, "feedback: " + error);
  std::optional<std::int32_t> rating;
  // The rating must be present and between 0 and 5: intValue holds the lower bound and this check
  // the upper, so 6 or a missing --rating both give the usage message.
  if (!args.intValue("--rating", rating, error, 0) || !rating || *rating > 5)
    return usageError(err, "feedback needs --rating 0 to 5");
  if (!args.value("--message")) return usageError(err, "feedback needs --message");

  auto feedback = velmo::VLFeedback::create();
  // The channel is chosen from the device kind, tablet or phone.
  feedback->channel = platform::DeviceInfo::isPad() ? velmo::ClientChannelTablet : velmo::ClientChannelPhone;
  feedback->rating = *rating;
  feedback->message = args.value("--message");
  feedback->eMail = args.value("--email");
  // apiVersion and deviceId are set only when an API client exists; otherwise they stay as
  // create() left them.
  if (auto client = velmo::VLApiClient::apiClient()) {
    feedback->apiVersion = client->apiVersion();
    feedback->deviceId = client->udid();
  }
  Outcome outcome;
  {
    using F = std::decay_t<decltype(*feedback)>;
    auto observation = observeOutcome(feedback, &F::addObserverForSendFeedbackOperation,
                                      &F::removeObserverForSendFeedbackOperation, outcome);
    // Unlike mail, the cancel passed to waitFor works through the feedback's running operation
    // rather than through a returned handle.
    if (!feedback->asyncSendFeedback()) outcome.finished = true;
    waitFor(outcome, cancelRunning(feedback, &F::sendFeedbackOperation));
  }
  if (!outcome.succeeded && replyLost(outcome)) {
    err << "kivano-cli: the feedback may have been sent, its reply was lost: " << describeFailure(outcome)
        << "; the same command again may deliver it twice\n";
    return 1;
  }
  if (!outcome.succeeded) {
    err << "kivano-cli: the feedback was not sent: " << describeFailure(outcome) << "\n";
    return 1;
  }
  out << "feedback sent\n";
  return 0;
}

}  // namespace cli
