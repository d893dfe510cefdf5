/*
 * Tests sharing an advert, from SharingObject's trimming and cutting of its text, through
 * SharingClient's message and HTML bodies, to a full share driven through a recording presenter.
 * The fixture's text lookup wraps each key as T(key), and its tracker records "category/action".
 * Its image loader records every URL and answers later on the main queue, so tests run the queue
 * until a draft appears. A composer finished as sent writes one file into the outbox directory and
 * tracks one event. Cancelled, unknown or unavailable shares leave neither.
 */
#include "app/services/SharingClient.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/services/SharingObject.h"
#include "tests/support/fakes/RecordingSharingPresenter.h"
#include "kit/encoding/DVBase64.h"
#include "platform/MainQueue.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Patience.h"

namespace app {
namespace {

// Concatenates piece the given number of times; zero or a negative count gives an empty string.
std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The limit is 150 characters: 151 are cut to 150 plus "...", and surrounding whitespace is
// trimmed before counting, so 150 padded letters stay whole. Each é (two bytes) counts once, and
// so does each e followed by a combining accent, so 160 of those are cut to 150 whole pairs.
TEST(SharingObjectTest, DescriptionsAboveTheLimitAreCutAtACharacterBoundary) {
  struct Case {
    std::string description;
    std::string expected;
  } cases[] = {
      {repeat("a", 150), repeat("a", 150)},
      {repeat("a", 151), repeat("a", 150) + "..."},
      {"  " + repeat("a", 150) + " \n", repeat("a", 150)},
      // Two-byte and combined characters count as one each and are never split.
      {repeat("\xC3\xA9", 151), repeat("\xC3\xA9", 150) + "..."},
      {repeat("e\xCC\x81", 160), repeat("e\xCC\x81", 150) + "..."},
  };
  for (const auto& c : cases) {
    SharingObject object(1, SharingChannelEmail);
    // The title given under this key is trimmed of its spaces and newline as well.
    object.updateFromDictionary({{"SharingObjectDescription", c.description}, {"SharingObjectTile", " Sofa \n"}});
    EXPECT_EQ(object.description, c.expected) << c.description.size();
    EXPECT_EQ(object.title, "Sofa");
  }
}

TEST(SharingObjectTest, MessageBodyJoinsWhatThereIs) {
  struct Case {
    std::optional<std::string> price, link;
    const char* expected;
  } cases[] = {
      {"CHF 50.-", "https://k.test/1", "Sofa, CHF 50.-, https://k.test/1"},
      {std::nullopt, "https://k.test/1", "Sofa, https://k.test/1"},
      {"CHF 50.-", std::nullopt, "Sofa, CHF 50.-"},
  };
  for (const auto& c : cases) {
    SharingObject object(1, SharingChannelSMS);
    object.title = "Sofa";
    object.price = c.price;
    object.detailLink = c.link;
    // The body joins title, price and link with ", " and simply leaves out any part that is
    // absent.
    EXPECT_EQ(SharingClient::messageBody(object), c.expected);
  }
}

class SharingClientTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::MainQueue::shared().clear(); }

  // Each client gets an outbox inside the per-test data directory and fakes that record into the
  // fixture's fields.
  std::unique_ptr<SharingClient> client(ServiceConfiguration::Sharing availability) {
    SharingClient::Dependencies d;
    d.availability = availability;
    d.outboxDir = dataDir_.path() / "outbox";
    d.text = [](const std::string& key) { return "T(" + key + ")"; };
    d.track = [this](const std::string& category, const std::string& action) {
      tracked_.push_back(category + "/" + action);
    };
    d.loadImage = [this](const std::string& url, std::function<void(std::optional<std::string>)> done) {
      imageUrls_.push_back(url);
      // The answer is posted rather than given at once, so a share always waits for the main
      // queue. image_ is read when the task runs, so a test sets it before running the queue.
      platform::MainQueue::shared().post([this, done] { done(image_); });
    };
    return std::make_unique<SharingClient>(std::move(d));
  }
  // Every sharing channel is marked available.
  static ServiceConfiguration::Sharing everything() { return {true, true, true, true, true}; }
  // Title, link and description hold HTML-special characters so the escaping of the mail body can
  // be checked.
  std::shared_ptr<SharingObject> advert() {
    auto object = std::make_shared<SharingObject>(77, SharingChannelEmail);
    object->updateFromDictionary({{"SharingObjectTile", "<b>Sofa</b> & \"Co\""},
                                  {"SharingObjectDetailLink", "https://www.kivano.test/de/77?a=1&b=\"2\""},
                                  {"SharingObjectImageLink", "https://img.kivano.test/77.jpg"},
                                  {"SharingObjectPrice", "CHF 1'250.-"},
                                  {"SharingObjectDescription", "Fast neu <script>alert(1)</script>"}});
    return object;
  }
  bool waitFor(const std::function<bool()>& condition) {
    return platform::MainQueue::shared().runUntil(condition, testsupport::kPatienceSeconds);
  }
  std::vector<std::filesystem::path> outbox() const {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // The error_code overload makes a missing outbox directory yield an empty list instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(dataDir_.path() / "outbox", ec)) {
      files.push_back(entry.path());
    }
    return files;
  }
  static std::string read(const std::filesystem::path& path) {
    // Binary mode keeps the mail's CRLF line ends intact for the searches below.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testsupport::ScopedDataDir dataDir_;
  std::shared_ptr<RecordingSharingPresenter> presenter_ = std::make_shared<RecordingSharingPresenter>();
  std::vector<std::string> tracked_;
  std::vector<std::string> imageUrls_;
  // The length is given explicitly so all ten bytes are kept, starting with the PNG signature
  // byte.
  std::optional<std::string> image_ = std::string("\x89PNG-bytes", 10);
};

TEST_F(SharingClientTest, SentMailLandsInTheOutboxWithEscapedHtmlAndThePicture) {
  auto sharing = client(everything());
  sharing->shareWithSourceChannel(0, advert(), SharingChannelEmail, presenter_);
  // Right after the call only the progress overlay is up; the draft waits for the queued image
  // answer.
  EXPECT_EQ(presenter_->calls, std::vector<std::string>{"progress:T(apps.loading)"});
  ASSERT_TRUE(waitFor([&] { return !presenter_->drafts.empty(); }));
  EXPECT_EQ(imageUrls_, std::vector<std::string>{"https://img.kivano.test/77.jpg"});
  EXPECT_EQ(presenter_->calls.back(), "dismiss") << "the overlay goes once the composer is up";
  const auto& draft = presenter_->drafts[0];
  // Price, description and anchor are each HTML-escaped. The apostrophe becomes &#39;, and the
  // link's & and quotes are escaped inside href. The subject below stays unescaped.
  const std::string expectedHtml =
      "<br/><br/>CHF 1&#39;250.-<br/>Fast neu &lt;script&gt;alert(1)&lt;/script&gt;"
      "<br/><a href=\"https://www.kivano.test/de/77?a=1&amp;b=&quot;2&quot;\">&lt;b&gt;Sofa&lt;/b&gt; &amp; &quot;Co&quot;</a>";
  EXPECT_EQ(draft.htmlBody, expectedHtml);
  EXPECT_EQ(draft.subject, "<b>Sofa</b> & \"Co\"");
  EXPECT_TRUE(outbox().empty()) << "nothing is written before the user sends";

  presenter_->finishComposer(SharingResult::Sent);
  const auto files = outbox();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".eml");
  const std::string mail = read(files[0]);
  // The subject is written as a UTF-8 base64 encoded-word.
  EXPECT_NE(mail.find("Subject: =?UTF-8?B?"), std::string::npos);
  EXPECT_NE(mail.find("Content-Type: image/png; name=\"image\""), std::string::npos);
  // Takes the first base64 part, skipping its 10-character "base64" line and blank line, up to the
  // next boundary. Line breaks are stripped before decoding, so this expects the HTML part to come
  // before the picture.
  const auto htmlStart = mail.find("base64\r\n\r\n") + 10;
  const auto htmlEnd = mail.find("--kivano-share", htmlStart);
  std::string encoded = mail.substr(htmlStart, htmlEnd - htmlStart);
  std::erase(encoded, '\r');
  std::erase(encoded, '\n');
  EXPECT_EQ(kit::DVBase64::decodeToString(encoded), expectedHtml);
  EXPECT_EQ(tracked_, std::vector<std::string>{"app_Share_PI/Share_Email"});
  // The success alert comes in a later main-queue task, after the file is written and the share
  // tracked.
  ASSERT_TRUE(waitFor([&] { return presenter_->calls.back() == "success:T(apps.message.sharingsuccess)"; }));
}

TEST_F(SharingClientTest, OnlyWebLinksBecomeAnchors) {
  // Script and file schemes get no anchor, and neither does "http:" with nothing after it.
  for (const char* link : {"javascript:alert(1)", "file:///etc/passwd", "http:"}) {
    SharingObject object(1, SharingChannelEmail);
    object.title = "T";
    object.detailLink = link;
    EXPECT_EQ(SharingClient::htmlBody(object).find("<a "), std::string::npos) << link;
  }
}

TEST_F(SharingClientTest, UnavailableChannelsShowTheirAlert) {
  struct Case {
    std::int32_t channel;
    const char* message;
  } cases[] = {{SharingChannelFacebook, "T(apps.message.sharingnotconfigured)"},
               {SharingChannelTwitter, "T(apps.message.sharingnotconfigured)"},
               {SharingChannelEmail, "T(apps.message.sharingnotconfigured)"},
               {SharingChannelWhatsApp, "T(apps.message.sharingnotconfigured)"},
               {SharingChannelSMS, "T(apps.message.sharingfailed)"}};
  for (const auto& c : cases) {
    presenter_ = std::make_shared<RecordingSharingPresenter>();
    // A value-initialised Sharing marks every channel unavailable.
    auto sharing = client(ServiceConfiguration::Sharing{});
    sharing->shareWithSourceChannel(1, advert(), c.channel, presenter_);
    ASSERT_TRUE(waitFor([&] { return presenter_->calls.size() >= 3; })) << c.channel;
    const std::vector<std::string> expected = {"progress:T(apps.loading)", "dismiss",
                                               std::string("alert:|") + c.message + "|T(apps.action.ok)"};
    EXPECT_EQ(presenter_->calls, expected) << c.channel;
  }
  EXPECT_TRUE(tracked_.empty());
  EXPECT_TRUE(outbox().empty());
}

TEST_F(SharingClientTest, FacebookGoesOnWithoutAPictureThatCannotBeLoaded) {
  image_ = std::nullopt;
  auto sharing = client(everything());
  sharing->shareFacebook(advert(), presenter_);
  ASSERT_TRUE(waitFor([&] { return !presenter_->drafts.empty(); }));
  EXPECT_FALSE(presenter_->drafts[0].png);
  // The Facebook text is title and price only; the link goes into the outbox record's url field
  // instead.
  EXPECT_EQ(presenter_->drafts[0].text, "<b>Sofa</b> & \"Co\", CHF 1'250.-");
  presenter_->finishComposer(SharingResult::Sent);
  const auto files = outbox();
  ASSERT_EQ(files.size(), 1u);
  const auto json = nlohmann::json::parse(read(files[0]));
  EXPECT_EQ(json["channel"], "facebook");
  EXPECT_EQ(json["picture"], false);
  EXPECT_EQ(json["url"], "https://www.kivano.test/de/77?a=1&b=\"2\"");
  EXPECT_EQ(tracked_, std::vector<std::string>{"app_Share_PI/Share_Facebook"});
}

// The picture link comes from the advert's reply: anything but a web address is left out unfetched (a file
// of the device never reaches the loader), and the Facebook post and the mail go on without a picture.
TEST_F(SharingClientTest, APictureLinkThatIsNotAWebAddressIsNeverFetched) {
  // For Facebook and mail, a file URL, a bare path and an ftp link are all left unfetched, and the
  // draft is still shown without a picture.
  for (const std::int32_t channel : {SharingChannelFacebook, SharingChannelEmail}) {
    for (const char* link : {"file:///dev/zero", "/home/member/private.jpg", "ftp://img.kivano.test/77.jpg"}) {
      SCOPED_TRACE(std::to_string(channel) + " " + link);
      presenter_ = std::make_shared<RecordingSharingPresenter>();
      imageUrls_.clear();
      auto object = advert();
      object->imageLink = link;
      auto sharing = client(everything());
      sharing->shareWithSourceChannel(0, object, channel, presenter_);
      ASSERT_TRUE(waitFor([&] { return !presenter_->drafts.empty(); }));
      EXPECT_TRUE(imageUrls_.empty());
      EXPECT_FALSE(presenter_->drafts[0].png);
    }
  }
}

TEST_F(SharingClientTest, CancelledComposersAndUnknownChannelsLeaveNoTrace) {
  auto sharing = client(everything());
  sharing->shareSms(advert(), presenter_);
  presenter_->finishComposer(SharingResult::Cancelled);
  sharing->shareWithSourceChannel(0, advert(), 7, presenter_);
  // Until nothing is queued or waits on the main queue: a share the calls had scheduled has run.
  ASSERT_TRUE(waitFor([] {
    auto& queue = platform::MainQueue::shared();
    return !queue.hasReadyTasks() && queue.secondsUntilNextDelayed() < 0;
  }));
  // Only the SMS composer and a single dismiss are recorded: the cancelled SMS and unknown channel
  // 7 track nothing and write nothing.
  EXPECT_EQ(presenter_->calls, (std::vector<std::string>{"composer", "dismiss"}));
  EXPECT_TRUE(tracked_.empty());
  EXPECT_TRUE(outbox().empty());
  EXPECT_TRUE(sharing->sharingObject()) << "channel 7 still stores the object";
}

TEST_F(SharingClientTest, WhatsAppReportsFirstThenHandsTheMessageOver) {
  auto sharing = client(everything());
  sharing->shareWhatsApp(advert(), presenter_);
  // WhatsApp tracks and writes its record synchronously, before any queue run. The record's text
  // is the full message body including the link, and the presenter only dismisses.
  EXPECT_EQ(tracked_, std::vector<std::string>{"app_Share_PI/Share_Whatsapp"});
  const auto files = outbox();
  ASSERT_EQ(files.size(), 1u);
  const auto json = nlohmann::json::parse(read(files[0]));
  EXPECT_EQ(json["text"], "<b>Sofa</b> & \"Co\", CHF 1'250.-, https://www.kivano.test/de/77?a=1&b=\"2\"");
  EXPECT_EQ(presenter_->calls, std::vector<std::string>{"dismiss"});
}

}  // namespace
}  // namespace app
