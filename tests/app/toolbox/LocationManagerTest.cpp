/*
 * Tests LocationManager, which gets one position per attempt. A valid position stored under
 * kCurrentLocationKey is reported at once without asking the device. Otherwise the manager asks
 * for authorization, starts the provider and puts the last known position into the Location. It
 * then reports the first fix or, once the time-out passed to create runs out (10 seconds here),
 * the last known position, and stops updating either way. A refusal reports the error code and
 * shows an alert only when canShowAlert is set, which clears it. Time runs on a ManualClock behind
 * the shared MainQueue, so advance moves time and runs due tasks; ConfiguredLocationProvider,
 * coordinate parsing and Location suggestions are tested here too.
 */
#include "app/toolbox/LocationManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "tests/velmo/models/masterdata/MasterDataTestFixture.h"

namespace app {
namespace {

// A positioning service the test drives by hand.
class FakeProvider : public LocationProvider {
 public:
  bool locationServicesEnabled() const override { return enabled; }
  std::optional<Coordinate> lastKnownLocation() const override { return lastKnown; }
  void requestWhenInUseAuthorization() override { ++authorizationRequests; }
  // Keeps the handlers so fix and fail can call the manager later; starts and stops are counted so
  // tests can see whether the device was asked.
  void startUpdatingLocation(Handlers h) override {
    ++starts;
    updating = true;
    handlers = std::move(h);
  }
  void stopUpdatingLocation() override {
    ++stops;
    updating = false;
  }
  // The service reports whatever the device does, also after a stop.
  void fix(Coordinate c) { handlers.didUpdateLocations({c}); }
  // Hands the code straight to the manager's failure handler, as a refusal from the device would.
  void fail(int code) { handlers.didFail(code); }

  bool enabled = true;
  std::optional<Coordinate> lastKnown;
  // Not cleared by stopUpdatingLocation, so a late fix still reaches the manager, which must
  // ignore it.
  Handlers handlers;
  bool updating = false;
  int starts = 0, stops = 0, authorizationRequests = 0;
};

class LocationManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<platform::ManualClock>();
    // Cleared before the manual clock is set, so tasks left by another test cannot fire on this
    // test's time.
    platform::MainQueue::shared().clear();
    platform::MainQueue::shared().setClock(clock_);
    // A 10-second time-out; the time-out test checks that nothing is reported at 9.9 s and a
    // report comes at 10.1 s.
    manager_ = LocationManager::create(10, provider_);
    manager_->setDelegate({
        .didFinishUpdatingLocation = [this](const std::shared_ptr<Location>& l) { reports_.push_back(l->coordinate()); },
        .gpsDetectingFinished = [this] { ++finished_; },
        .gpsDetectingError = [this](int code) { errors_.push_back(code); },
    });
  }
  void TearDown() override {
    platform::MainQueue::shared().clear();
    // Puts back a real clock so code outside these tests does not wait on a clock nobody advances.
    platform::MainQueue::shared().setClock(std::make_shared<platform::SteadyClock>());
  }
  // Moves the manual clock and then runs every task that has become due, so time-outs fire only
  // here.
  void advance(double seconds) {
    clock_->advance(seconds);
    platform::MainQueue::shared().runPending();
  }

  // Gives each test its own defaults, so the stored position and the attempt counter start empty.
  testsupport::ScopedDataDir data_;
  std::shared_ptr<platform::ManualClock> clock_;
  std::shared_ptr<FakeProvider> provider_ = std::make_shared<FakeProvider>();
  std::shared_ptr<LocationManager> manager_;
  std::shared_ptr<Location> location_ = std::make_shared<Location>();
  std::vector<Coordinate> reports_;
  std::vector<int> errors_;
  int finished_ = 0;
};

TEST_F(LocationManagerTest, StoredPositionIsReportedAtOnce) {
  platform::UserDefaults::standard().setString(LocationManager::kCurrentLocationKey, "47.37,8.54");
  manager_->startUpatingLocation(location_);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0], (Coordinate{47.37, 8.54}));
  EXPECT_EQ(provider_->starts, 0) << "the device is not asked";
  EXPECT_FALSE(manager_->hasRunningTimeout());
}

TEST_F(LocationManagerTest, MalformedStoredPositionIsIgnored) {
  // Cases in order: only one number, the wrong separator, no numbers, three parts, a latitude over
  // 90, and an empty longitude.
  for (const char* stored : {"47.37", "47.37;8.54", "abc,def", "47.37,8.54,1", "91,8", "47.37,"}) {
    SCOPED_TRACE(stored);
    // A fresh manager for each string, so one attempt's state cannot decide the next one.
    auto manager = LocationManager::create(10, provider_);
    platform::UserDefaults::standard().setString(LocationManager::kCurrentLocationKey, stored);
    manager->startUpatingLocation(location_);
    EXPECT_TRUE(provider_->updating) << "the device is asked instead";
    // Stopped by hand so that `updating` shows whether the next string started the device again.
    provider_->stopUpdatingLocation();
  }
  EXPECT_TRUE(reports_.empty());
}

TEST_F(LocationManagerTest, FixStopsUpdatingAndReportsOnce) {
  provider_->lastKnown = Coordinate{46.9, 7.4};
  manager_->startUpatingLocation(location_);
  // The last known position is put in before any fix arrives.
  EXPECT_EQ(location_->coordinate(), (Coordinate{46.9, 7.4})) << "the last known position first";
  EXPECT_EQ(provider_->authorizationRequests, 1);
  provider_->fix({-33.86, 151.2});
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0], (Coordinate{-33.86, 151.2}));
  EXPECT_FALSE(provider_->updating);
  // A fix after the stop, and time past the 10-second time-out, must both be dropped.
  provider_->fix({1, 1});
  advance(30);
  EXPECT_EQ(reports_.size(), 1u) << "neither a late fix nor the time-out reports again";
}

TEST_F(LocationManagerTest, TimeOutReportsTheLastKnownPositionOnceAndEndsTheAttempt) {
  provider_->lastKnown = Coordinate{46.9, 7.4};
  manager_->startUpatingLocation(location_);
  advance(9.9);
  EXPECT_TRUE(reports_.empty());
  // 9.9 + 0.2 = 10.1 s passes the 10-second time-out, which reports the last known position.
  advance(0.2);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0], (Coordinate{46.9, 7.4}));
  EXPECT_FALSE(provider_->updating) << "updating stops with the time-out";
  provider_->fix({47, 8});
  EXPECT_EQ(reports_.size(), 1u);
  // A new attempt starts a new time-out.
  manager_->startUpatingLocation(location_);
  EXPECT_TRUE(manager_->hasRunningTimeout());
  provider_->fix({47, 8});
  ASSERT_EQ(reports_.size(), 2u);
  // Twenty seconds after the fix, no time-out report follows, so the fix ended this attempt's
  // time-out.
  advance(20);
  EXPECT_EQ(reports_.size(), 2u);
}

TEST_F(LocationManagerTest, RefusalReportsTheErrorAndShowsTheAlertOnlyWhenAllowed) {
  std::vector<std::string> alerts;
  manager_->setAlertPresenter([&](const std::string& title, const std::string&) { alerts.push_back(title); });
  manager_->startUpatingLocation(location_);
  provider_->fail(LocationProvider::kErrorDenied);
  // The delegate gets 1 for a denial.
  EXPECT_EQ(errors_, std::vector<int>{1});
  EXPECT_TRUE(alerts.empty()) << "canShowAlert starts off";
  // After a refusal the time-out reports nothing, not even a last known position.
  advance(20);
  EXPECT_TRUE(reports_.empty());

  // From a fresh counter of 0, passing true gives 2.
  LocationManager::saveGettingGPS(true);  // counter 2
  manager_->setCanShowAlert(true);
  manager_->startUpatingLocation(location_);
  provider_->fail(LocationProvider::kErrorDenied);
  EXPECT_EQ(alerts, std::vector<std::string>{"Kivano"});
  // Showing the alert turns canShowAlert off, so a later refusal stays silent until it is set
  // again.
  EXPECT_FALSE(manager_->canShowAlert());
  // A refused attempt leaves the coordinate at its default value.
  EXPECT_EQ(manager_->currentLocation(), Coordinate{});
}

TEST_F(LocationManagerTest, AttemptCounter) {
  EXPECT_EQ(LocationManager::countGetGPS(), 0);
  EXPECT_TRUE(LocationManager::isAvailableSettingsGPS());
  // The counter goes up by 1 on a plain call and by 2 with true: 0→1, then 1→3, and 1→2 with false
  // below; at 3 isAvailableSettingsGPS turns false.
  manager_->saveGettingGPS();
  EXPECT_EQ(LocationManager::isGettingFirstGPS(), 1);
  LocationManager::saveGettingGPS(true);
  EXPECT_EQ(LocationManager::isGettingFirstGPS(), 3);
  EXPECT_FALSE(LocationManager::isAvailableSettingsGPS());
  platform::UserDefaults::standard().setInteger(LocationManager::kGettingGpsKey, 1);
  LocationManager::saveGettingGPS(false);
  // Read through a fresh UserDefaults on the same file, so the new count must already be written.
  EXPECT_EQ(platform::UserDefaults(platform::UserDefaults::standard().file()).integerForKey(LocationManager::kGettingGpsKey), 2);
}

TEST_F(LocationManagerTest, OlderCallbackKeepsTheCoordinate) {
  manager_->setCanShowAlert(true);
  // The older callback takes the coordinate directly; it also clears canShowAlert and signals
  // gpsDetectingFinished exactly once.
  manager_->didUpdateToLocation({47.1, 8.2});
  EXPECT_EQ(manager_->currentLocation(), (Coordinate{47.1, 8.2}));
  EXPECT_FALSE(manager_->canShowAlert());
  EXPECT_EQ(finished_, 1);
}

TEST_F(LocationManagerTest, ConfiguredProviderAnswersItsPositionOrDenied) {
  auto withPosition = LocationManager::create(10, std::make_shared<ConfiguredLocationProvider>(Coordinate{47.37, 8.54}));
  withPosition->setDelegate({.didFinishUpdatingLocation = [this](const std::shared_ptr<Location>& l) {
    reports_.push_back(l->coordinate());
  }});
  withPosition->startUpatingLocation(location_);
  // The configured provider posts its answer to the main queue, so nothing arrives until
  // runPending.
  EXPECT_TRUE(reports_.empty()) << "results come on the main queue";
  platform::MainQueue::shared().runPending();
  EXPECT_EQ(reports_, std::vector<Coordinate>{(Coordinate{47.37, 8.54})});

  // With no coordinate, the provider reports location services as off, and an attempt ends with
  // denial code 1.
  auto denied = LocationManager::create(10, std::make_shared<ConfiguredLocationProvider>(std::nullopt));
  denied->setDelegate({.gpsDetectingError = [this](int code) { errors_.push_back(code); }});
  EXPECT_FALSE(denied->locationServiceEnabled());
  denied->startUpatingLocation(location_);
  platform::MainQueue::shared().runPending();
  EXPECT_EQ(errors_, std::vector<int>{1});

  ::setenv("KIVANO_LOCATION", "-33.86, 151.2", 1);
  // A value of two numbers with a space after the comma turns services on but gives no last known
  // position.
  auto fromEnvironment = ConfiguredLocationProvider::fromEnvironment();
  EXPECT_EQ(fromEnvironment->lastKnownLocation(), std::nullopt);
  EXPECT_TRUE(fromEnvironment->locationServicesEnabled());
  ::setenv("KIVANO_LOCATION", "8.54", 1);
  // A single number does not turn services on.
  EXPECT_FALSE(ConfiguredLocationProvider::fromEnvironment()->locationServicesEnabled());
  ::unsetenv("KIVANO_LOCATION");
}

// On the master-data fixture, so Location can save to and read from the user database through
// context_.
class LocationTest : public MasterDataTest {};

TEST_F(LocationTest, CoordinatesOfEveryHemisphere) {
  const struct {
    const char* text;
    std::optional<Coordinate> coordinate;
  } cases[] = {{"47.37,8.54", Coordinate{47.37, 8.54}}, {" -33.86 , 151.2 ", Coordinate{-33.86, 151.2}},
               {"47.4,-0.5", Coordinate{47.4, -0.5}},  {"90,180", Coordinate{90, 180}},
               {"47.37", std::nullopt},                {"", std::nullopt},
               {"x,8", std::nullopt},                  {"47,8,9", std::nullopt},
               {"91,0", std::nullopt},                 {"0,181", std::nullopt},
               {"nan,1", std::nullopt}};
  // Spaces around the numbers are trimmed. Bounds are inclusive: 90,180 passes, while 91,0 and
  // 0,181 fail. nan, a missing part and an extra part all fail.
  for (const auto& c : cases) EXPECT_EQ(Location::parseCoordinate(c.text), c.coordinate) << c.text;

  auto current = Location::locationForCurrentLocation();
  EXPECT_TRUE(current->isUsingCoordinates());
  EXPECT_EQ(current->label(), "Aktueller Standort");
  const struct {
    Coordinate coordinate;
    bool valid;
  } validity[] = {{{47.4, -0.5}, true}, {{-33.9, 151.2}, true}, {{0, 0}, false}, {{47.4, 8.5}, true}, {{95, 8}, false}};
  for (const auto& v : validity) {
    current->setCoordinate(v.coordinate);
    EXPECT_EQ(current->isValidCurrentLocation(), v.valid) << v.coordinate.latitude << "," << v.coordinate.longitude;
  }
  Location plain;
  plain.setCoordinate({47.4, 8.5});
  // A plain Location is never a valid current location, even with good coordinates; only the
  // current-location kind is.
  EXPECT_FALSE(plain.isValidCurrentLocation());
}

TEST_F(LocationTest, SuggestionFromReplyWithMatchRanges) {
  Location suggestion;
  ASSERT_TRUE(suggestion.fromDictionary(nlohmann::json::parse(
      R"({"ID": 12, "Label": "8001 Zürich", "Hint": "ZH", "Type": null,
          "LabelMatches": [{"Offset": 0, "Length": 4}, {"Offset": 5, "Length": 2}], "HintMatches": []})")));
  EXPECT_EQ(suggestion.id(), 12);
  EXPECT_EQ(suggestion.label(), "8001 Zürich");
  // A null Type reads as no type, not as an error.
  EXPECT_EQ(suggestion.type(), std::nullopt);
  EXPECT_EQ(suggestion.labelMatchesCount(), 2u);
  EXPECT_EQ(suggestion.hintMatchesCount(), 0u);
  EXPECT_EQ(suggestion.labelMatchAtIndex(1), (Location::Range{5, 2}));
  // Any index outside the matches, past the end or negative, gives the largest int32 offset with
  // length 0 rather than failing.
  EXPECT_EQ(suggestion.labelMatchAtIndex(3), (Location::Range{2147483647, 0}));
  EXPECT_EQ(suggestion.labelMatchAtIndex(-1), (Location::Range{2147483647, 0}));
  EXPECT_EQ(suggestion.hintMatchAtIndex(0), (Location::Range{2147483647, 0}));
  // A reply of the wrong shape changes nothing.
  EXPECT_FALSE(suggestion.fromDictionary(nlohmann::json::parse(R"({"ID": "x"})")));
  // One match with a text offset fails the whole read.
  EXPECT_FALSE(suggestion.fromDictionary(nlohmann::json::parse(R"({"LabelMatches": [{"Offset": "0"}]})")));
  EXPECT_FALSE(suggestion.fromDictionary(nlohmann::json::array()));
  // After three failed reads, the fields from the first read are still there.
  EXPECT_EQ(suggestion.id(), 12);
  EXPECT_EQ(suggestion.labelMatchesCount(), 2u);
}

TEST_F(LocationTest, StoredInTheUserDatabase) {
  auto suggestion = std::make_shared<Location>();
  suggestion->setLabel("Bern");
  suggestion->setHint("BE");
  ASSERT_TRUE(suggestion->save());
  const std::int32_t id = suggestion->id();
  // The first save gives the suggestion a positive id; the second save, after the changes, writes
  // to that same id.
  EXPECT_GT(id, 0);
  suggestion->setType("city");
  suggestion->setHint(std::nullopt);
  ASSERT_TRUE(suggestion->save());
  // Forgetting the loaded records makes getById read from the database, so it returns a new object
  // rather than the one in memory.
  context_.forgetRecords();
  auto read = Location::getById(id);
  ASSERT_TRUE(read);
  EXPECT_NE(read, suggestion);
  EXPECT_TRUE(read->isFromDb());
  EXPECT_EQ(read->label(), "Bern");
  // A hint set to nullopt before saving is read back as absent, not as empty text.
  EXPECT_EQ(read->hint(), std::nullopt);
  EXPECT_EQ(read->type(), "city");
}

}  // namespace
}  // namespace app
