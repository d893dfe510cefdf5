#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/screens/common/AdvertListCollectionViewCell.h"
#include "app/screens/detail/AdvertDetailCollectionViewController.h"
#include "platform/Paths.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/search/ResultsListTest.h"
#include "tests/support/FileOpens.h"
#include "tests/support/Patience.h"
#include "tests/support/TestSupport.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace {

using Json = nlohmann::json;

// Kilobytes of the process's memory from /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// Every "Thumbnail" and "FilePath" a reply holds, at any depth, set to `address`.
void setPictureAddresses(Json& json, const std::string& address) {
  if (json.is_object()) {
    for (auto& [key, value] : json.items()) {
      if ((key == "Thumbnail" || key == "FilePath") && value.is_string()) value = address;
      else setPictureAddresses(value, address);
    }
  } else if (json.is_array()) {
    for (auto& value : json) setPictureAddresses(value, address);
  }
}

// What a hostile reply names: /dev/zero (read for ever), a FIFO (an open waits for a writer for ever), a
// picture outside the app's folders.
enum class Target { DevZero, Fifo, Outside };

std::string caseName(Target target) {
  switch (target) {
    case Target::DevZero: return "DevZero";
    case Target::Fifo: return "Fifo";
    case Target::Outside: return "Outside";
  }
  return {};
}

class HostilePictureAddresses : public resultstest::ResultsListTest, public ::testing::WithParamInterface<Target> {
 protected:
  void SetUp() override {
    ResultsListTest::SetUp();
    const std::string jpeg = ui::Image::filled(ui::Color::rgb(20, 160, 20), {320, 240})->jpegData(0.9);
    ASSERT_TRUE(platform::Paths::writeFileAtomically(outside(), jpeg));
    ASSERT_EQ(::mkfifo(fifo().c_str(), 0600), 0);
    ASSERT_TRUE(opens_.watch(outside()));
    ASSERT_TRUE(opens_.watch(fifo()));
  }

  std::filesystem::path outside() const { return elsewhere_.path() / "outside.jpg"; }
  std::filesystem::path fifo() const { return elsewhere_.path() / "fifo.jpg"; }
  std::string address() const {
    switch (GetParam()) {
      case Target::DevZero: return "file:///dev/zero";
      case Target::Fifo: return "file://" + fifo().string();
      case Target::Outside: return "file://" + outside().string();
    }
    return {};
  }

  testsupport::TempDir elsewhere_;  // outside the data folder and the resources
  testsupport::FileOpens opens_;
};

// A back-end (or a proxy in front of it) sets every advert's "Thumbnail" and "FilePath" in the
// "advertdetails" replies to a file address; a search and a tap on a result (phone, German) show no
// picture, open none of the files, keep the memory where it was, and the run goes on normally.
TEST_P(HostilePictureAddresses, ASearchAndATapOnAResultOpenNothingOnTheDevice) {
  const std::string hostile = address();
  auto rewrite = [hostile](const std::string& body) {
    Json json = Json::parse(body, nullptr, false);
    if (json.is_discarded()) return body;
    setPictureAddresses(json, hostile);
    return json.dump();
  };
  standin().rewriteReplies("POST", "advertdetails", rewrite);
  standin().rewriteReplies("GET", "advertdetails", rewrite);
  // The peak resident memory from here on (the kernel resets it to the current size).
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  const long residentBefore = statusKb("VmRSS");
  ASSERT_GT(residentBefore, 0);

  scriptIds(standinIds(45), 45);
  auto screen = open();
  auto& cv = screen->collectionView();
  auto* cell = cellAt(cv, ui::IndexPath::forItem(0, 0));
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(cell->advertDetail());
  ASSERT_TRUE(cell->advertDetail()->thumbnail());
  EXPECT_EQ(*cell->advertDetail()->thumbnail(), hostile) << "the reply reached the list";
  ASSERT_TRUE(pumpUntil([] { return ui::ImageLoader::shared().pendingCount() == 0; }));
  EXPECT_NE(cell->thumbView().image(), nullptr);
  EXPECT_NE(cell->thumbView().image()->pixelWidth(), 320) << "the planted picture does not show";
  driver().snapshot("hostile-pictures-results-" + caseName(GetParam()));

  driver().tap(*cell);
  auto* page = [&]() -> app::AdvertDetailCollectionViewController* {
    app::AdvertDetailCollectionViewController* shown = nullptr;
    pumpUntil([&] {
      shown = dynamic_cast<app::AdvertDetailCollectionViewController*>(stack_->topViewController());
      return shown && shown->lastDisplayedAdvertDetail() && shown->lastDisplayedAdvertDetail()->isFullyPopulated() &&
             ui::ImageLoader::shared().pendingCount() == 0;
    });
    return shown;
  }();
  ASSERT_NE(page, nullptr) << "the advert page opened";
  settleAll();
  ASSERT_FALSE(requestsTo("GET", "advertdetails/" + std::to_string(cell->advertDetail()->id())).empty());
  for (auto* view : ui::testing::Driver::findAll<ui::ImageView>(window().rootView()))
    if (view->image()) {
      EXPECT_NE(view->image()->pixelWidth(), 320) << "the planted picture does not show";
    }

  EXPECT_EQ(opens_.opens(outside()), 0);
  EXPECT_EQ(opens_.opens(fifo()), 0);
  const long peak = statusKb("VmHWM");
  EXPECT_LT(peak - residentBefore, 128 * 1024) << "kB over the resident size before the search";
  driver().snapshot("hostile-pictures-page-" + caseName(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(FileAddresses, HostilePictureAddresses,
                         ::testing::Values(Target::DevZero, Target::Fifo, Target::Outside),
                         [](const auto& info) { return caseName(info.param); });

}  // namespace
