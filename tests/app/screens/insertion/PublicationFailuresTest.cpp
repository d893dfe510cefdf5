// What a member reads when the back-end does not take an advert: a publication that fails says that the
// advert could not be sent (not "the message", the feedback form's text), and a refusal that trying again
// will not change says what is wrong instead of "try again later". Through the form's rows and its
// publish button, and through the own advert's management, against the stand-in.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "app/screens/insertion/AdvertEditingButtonsCell.h"
#include "app/screens/insertion/AdvertEditingViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/insertion/ScriptedSteps.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"

namespace {

using insertiontest::kAddressSteps;
using insertiontest::kGiftSteps;

class PublicationFailures : public insertiontest::ScriptedForm {
 protected:
  std::string overlay() { return window().statusOverlay().status(); }
  bool showsError() { return window().statusOverlay().kind() == ui::StatusOverlay::Kind::Error; }
};

struct PublicationFailureCase {
  const char* name;
  const char* path;  // the request the stand-in refuses
  int status;
  const char* body;
  const char* key;  // the overlay's text; null: the verdict's lines in the form's box
};

TEST_P(PublicationFailures, EachFailureSaysWhatHappenedToTheAdvert) {
  const PublicationFailureCase cases[] = {
      {"the back-end failed", "advertdetails/insert", 500, "{}", "apps.message.advertsendfail"},
      {"the back-end refused it for good", "advertdetails/insert", 403, R"({"Message":"not yours"})",
       "apps.message.advertrefused"},
      {"the activation's verdict", "advertdetails/activate", 400,
       R"({"State":6,"AdvertValidationError":2,"AddressContactValidationError":0,"AddressLocationValidationError":0,"ContactTypeValid":true,"AttributeGroupValidationErrors":[]})",
       nullptr},
      // Last: the advert is saved by now, and only its activation is left to refuse.
      {"the log-in ran out", "advertdetails/activate", 401, "{}", "apps.message.failedauthetication"},
  };
  ASSERT_NO_FATAL_FAILURE(run(std::string(kGiftSteps) + kAddressSteps));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    standin().clearScripts();
    standin().script("POST", c.path, {.status = c.status, .body = c.body});
    ASSERT_NO_FATAL_FAILURE(run("scroll-to \"@#Publish\"\ntap \"@#Publish\"\nwait\n"));
    // The run ends in the error overlay or in the box.
    ASSERT_TRUE(pumpUntil([&] { return showsError() || !box().empty(); })) << "no word of the failure";
    EXPECT_EQ(published(), nullptr);
    if (c.key) {
      ASSERT_TRUE(showsError());
      EXPECT_EQ(overlay(), env()->text(c.key));
      EXPECT_NE(overlay(), env()->text("apps.message.sendfail")) << "the feedback form's text";
      driver().snapshot(std::string("insertion-publish-failed-") + std::to_string(c.status) + "-" + device());
      driver().advance(6);
      settle();
    } else {
      EXPECT_FALSE(showsError());
      EXPECT_EQ(box(), env()->text("#•VLInsertionDataStateFailAdvertValidation") + "\n" +
                           env()->text("#•VLValidationAdvertTitle"))
          << "what is wrong, in the box";
      driver().snapshot("insertion-publish-activation-refused-" + device());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, PublicationFailures, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Pad" : "Phone"); });

// The own advert's management: a refusal names what is wrong, a failure of the back-end stays as it was.
class ManagementFailures : public PublicationFailures {};

TEST_P(ManagementFailures, ARefusalSaysWhatIsWrong) {
  struct Case {
    const char* name;
    const char* button;  // the management screen's button
    const char* method;
    const char* path;
    int status;
    const char* body;
    std::string shown;
  };
  const Case cases[] = {
      {"activation refused by the verdict", "@#Aktivieren", "POST", "advertdetails/activate", 400,
       R"({"State":6,"AdvertValidationError":258,"AddressContactValidationError":0,"AddressLocationValidationError":0,"ContactTypeValid":true,"AttributeGroupValidationErrors":[]})",
       env()->text("#•VLInsertionDataStateFailAdvertValidation") + "\n" + env()->text("#•VLValidationAdvertTitleEmpty")},
      {"activation of an advert that is gone", "@#Aktivieren", "POST", "advertdetails/activate", 404, "{}",
       env()->text("apps.message.advertgone")},
      {"activation refused", "@#Aktivieren", "POST", "advertdetails/activate", 409, "{}",
       env()->text("apps.message.advertrefused")},
      {"the back-end failed", "@#Aktivieren", "POST", "advertdetails/activate", 500, "{}",
       env()->text("apps.message.servernotavailable")},
  };
  // One of max's online adverts, from the member area's own adverts, paused first.
  std::string title;
  for (int id : standin().store().advertIds())
    if (auto advert = standin().store().advert(id); advert && advert->userId == 42 && advert->state == 10 && title.empty())
      title = advert->title;
  ASSERT_FALSE(title.empty()) << "the sample data holds an online advert of max's";
  ASSERT_NO_FATAL_FAILURE(run("tab 2\nwait\ntap \"@#Meine Inserate\"\nwait-for \"" + title + "\" 5\nscroll-to \"" + title +
                              "\"\ntap \"" + title + "\"\nwait\ntap \"@#Pausieren\"\nwait\nexpect \"@#Aktivieren\"\n"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    standin().clearScripts();
    standin().script(c.method, c.path, {.status = c.status, .body = c.body});
    ASSERT_NO_FATAL_FAILURE(run(std::string("tap \"") + c.button + "\"\nwait\n"));
    ASSERT_TRUE(pumpUntil([&] { return showsError(); }));
    EXPECT_EQ(overlay(), c.shown);
    EXPECT_NE(overlay(), env()->text("apps.message.otherfail")) << "not \"try again later\"";
    driver().snapshot(std::string("own-advert-refused-") + std::to_string(c.status) + "-" + device());
    driver().advance(6);
    settle();
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, ManagementFailures, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Pad" : "Phone"); });

}  // namespace
