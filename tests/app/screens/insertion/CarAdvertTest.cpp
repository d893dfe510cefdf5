// A car advert (category 113, "Personenwagen") is published and edited like any other: the form shows its
// title row and the title's check takes it. Driven as a member goes, by taps on what the screens show,
// against the stand-in, on the phone and the tablet.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/Screens.h"
#include "app/screens/account/MyKivanoViewController.h"
#include "app/screens/insertion/AdvertViewController.h"
#include "app/screens/insertion/NewAdHeaderView.h"
#include "app/screens/insertion/NewAdViewController.h"
#include "app/shell/NoteView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/insertion/InsertionTestSupport.h"
#include "tests/app/screens/insertion/ScriptedSteps.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace {

// The category asserted in both the sent body and the stored advert. It must match the
// `@category:113` tap in the script.
constexpr int kCarCategory = 113;

// Each test runs once for each value in the instantiation at the end, named Phone and Pad after
// that bool.
class CarAdvert : public insertiontest::ScriptedForm {};

using insertiontest::kAddressSteps;

// The form steps come first and the shared address steps are appended, so the publish below sees a
// complete form.
TEST_P(CarAdvert, ANewCarWithItsTitleIsPublished) {
  // The title first, then the category: the title row stays, and the title is checked in the car's category.
  ASSERT_NO_FATAL_FAILURE(run(std::string(R"(
tap "@#Title hinzufugen"
type Audi A4 Avant gepflegt
key return
wait
tap description
type Gepflegter Kombi aus erster Hand, frisch ab Service.
wait
tap adtype
wait
tap @entry:1
wait
scroll-to category_0
tap category_0
wait
tap @category:4
wait
scroll-to category_1
tap category_1
wait
tap @category:113
wait
scroll-to "Audi A4 Avant gepflegt"
scroll-to pricetype
tap pricetype
wait
tap @entry:15219
wait
scroll-to price
tap price
wait
type 18500
back
wait
scroll-to 30
tap 30
wait
tap @entry:3001
wait
)") + kAddressSteps));
  // The device is part of the name, so the phone and tablet snapshots are kept apart.
  driver().snapshot("insertion-car-filled-" + device());
  ASSERT_NO_FATAL_FAILURE(run(R"(
tap "@#Publish"
wait-for "@#lhr Inserat ist live" 10
expect "Audi A4 Avant gepflegt"
)"));
  EXPECT_EQ(box(), "") << "no failed check";
  // Exactly one insert request; two would mean the advert was sent twice.
  const auto inserts = requestsTo("POST", "advertdetails/insert");
  ASSERT_EQ(inserts.size(), 1u);
  const auto body = nlohmann::json::parse(inserts[0].body);
  // `value()` falls back to 0 or "" when a key is missing, so a missing field fails the comparison
  // instead of throwing.
  EXPECT_EQ(body.value("CategoryId", 0), kCarCategory);
  EXPECT_EQ(body.value("Title", ""), "Audi A4 Avant gepflegt");
  EXPECT_EQ(body["Attributes"].value("30", ""), "3001");
  auto* screen = published();
  ASSERT_NE(screen, nullptr);
  // The published screen's advert id links what the screen shows to the record the back-end store
  // kept.
  const int id = screen->advertDetail()->id();
  auto stored = standin().store().advert(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->categoryId, kCarCategory);
  EXPECT_EQ(stored->title, "Audi A4 Avant gepflegt");
  EXPECT_EQ(stored->state, velmo::VLAdvertStateActive);
  driver().snapshot("insertion-car-published-" + device());
}

TEST_P(CarAdvert, AnOwnCarIsEditedAndPublishedAgain) {
  // max's newest car that is online, as the own adverts list shows it.
  std::optional<standin::Advert> car;
  // Every stored advert is scanned for user 42's active adverts in the car category. Among those,
  // the lowest id is kept, so the choice does not depend on the order of `advertIds()`.
  for (int id : standin().store().advertIds()) {
    auto advert = standin().store().advert(id);
    if (advert && advert->userId == 42 && advert->categoryId == kCarCategory && advert->state == velmo::VLAdvertStateActive &&
        (!car || advert->id < car->id))
      car = *advert;
  }
  // Stops before any tapping if the sample data lacks such an advert.
  ASSERT_TRUE(car) << "the sample data holds an online car of max's";
  // Puts the chosen title in every failure message below.
  SCOPED_TRACE(car->title);
  // The script is built by joining strings because the title comes from the store. The title is
  // quoted so that a title with spaces is a single step argument.
  ASSERT_NO_FATAL_FAILURE(run("tab 2\nwait\ntap \"@#Meine Inserate\"\nwait-for \"" + car->title + "\" 5\nscroll-to \"" +
                              car->title + "\"\ntap \"" + car->title + "\"\nwait\ntap \"@#Bearbeiten\"\nwait\nscroll-to \"" +
                              car->title + "\"\nscroll-to @category:113\nscroll-to price\ntap price\nwait\n"));
  // The amount shown is replaced by a new one.
  auto* field = ui::testing::Driver::find<ui::TextField>(
      window().rootView(), [](ui::TextField& f) { return f.accessibilityIdentifier() == "value" && ui::testing::Driver::isShowing(f); });
  // The shown text field named "value"; hidden fields with that name on screens further down the
  // stack are skipped.
  ASSERT_NE(field, nullptr);
  // One backspace per byte of the current text, so "18500" takes 5, before the new amount is
  // typed. That way 9900 replaces the old price rather than being appended to it.
  driver().pressBackspace(*field, static_cast<int>(field->text().size()));
  driver().type(*field, "9900");
  ASSERT_NO_FATAL_FAILURE(run("back\nwait\n"));
  driver().snapshot("insertion-car-editing-" + device());
  ASSERT_NO_FATAL_FAILURE(run(R"(
tap "@#Publish"
wait-for "@#lhr Inserat ist live" 10
)"));
  EXPECT_EQ(box(), "") << "no failed check";
  // An edited advert must go out as an update; any insert would be a second advert.
  EXPECT_TRUE(requestsTo("POST", "advertdetails/insert").empty()) << "the car is updated, not posted anew";
  const auto updates = requestsTo("POST", "advertdetails/update");
  ASSERT_EQ(updates.size(), 1u);
  const auto body = nlohmann::json::parse(updates[0].body);
  // The update carries the chosen car's id, so the store changes that advert.
  EXPECT_EQ(body.value("Id", 0), car->id);
  EXPECT_EQ(body.value("CategoryId", 0), kCarCategory);
  EXPECT_EQ(body.value("Title", ""), car->title);
  auto stored = standin().store().advert(car->id);
  ASSERT_TRUE(stored);
  // The price typed into the field reached the store.
  EXPECT_EQ(stored->price, 9900);
  EXPECT_EQ(stored->state, velmo::VLAdvertStateActive);
}

// `false` runs the tests as on the phone and `true` as on the tablet; the lambda names the cases
// Phone and Pad.
INSTANTIATE_TEST_SUITE_P(Devices, CarAdvert, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Pad" : "Phone"); });

}  // namespace
