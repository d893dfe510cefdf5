#include "velmo/models/manager/VLAdvertManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/support/SamplePictures.h"
#include "tests/support/TestSupport.h"
#include "tests/support/backend/BackendModelFixture.h"
#include "tools/standin/StandinMedia.h"
#include "tools/standin/StandinStore.h"
#include "velmo/models/adverts/VLAddress.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLAdvertDetailAttribute.h"
#include "velmo/models/adverts/VLPicture.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/member/VLMember.h"

namespace {

using modeltest::BackendModelTest;
using modeltest::Heard;
using modeltest::recordingAdapter;
using nlohmann::json;
using velmo::AttributeId;
using velmo::VLAdvertDetail;
using velmo::VLAdvertManager;
using velmo::VLAttributeEntry;
using velmo::VLCategory;
using Codes = velmo::VLAdvertValidation::Codes;

// Category 410: attributes 1, 207 and 208 mandatory, 28, 29, 36 and 37 optional.
constexpr std::int32_t kBikes = 410;
// Category 14: attribute 38 and 208 mandatory, 39 and 40 optional.
constexpr std::int32_t kJobs = 14;

// Concatenates `piece` `count` times; a count of 0 gives an empty string.
std::string repeated(const std::string& piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// Three words, `length` characters.
std::string threeWords(std::size_t length) { return "a b " + std::string(length - 4, 'c'); }

// Fixture over the backend model test that adds a login helper, attribute entry lookup, a manager
// filled to pass the full check, and helpers that write picture files or links into files_.
class VLAdvertManagerTest : public BackendModelTest {
 public:
  void logIn(const standin::StandinMemberLogin& who) {
    auto member = client_->currentMember();
    ASSERT_TRUE(member);
    member->setUsername(std::string(who.username));
    member->setPassword(std::string(who.password));
    auto heard = std::make_shared<Heard>();
    auto adapter = recordingAdapter(heard);
    member->addObserverForLoginOperation(adapter);
    member->asyncLogin();
    ASSERT_TRUE(pump([&] { return heard->finished(); }));
    // Detached before the success check so the recording adapter hears no later login made on the
    // same member.
    member->removeObserverForLoginOperation(adapter);
    ASSERT_TRUE(heard->succeeded());
  }

  // Looks an entry up by id. A missing entry fails the test with its id in the message, but null
  // is still returned to the caller.
  static std::shared_ptr<VLAttributeEntry> entry(std::int32_t id) {
    auto found = VLAttributeEntry::getById(id);
    EXPECT_TRUE(found) << id;
    return found;
  }

  // Every field a sendable advert of category 410 needs, through the setters.
  static VLAdvertManager::Ptr completeManager() {
    // Worked check of each value against the rules the setter tests expect. The title has 26
    // characters and five words, inside 10 to 100 and at least three pieces. The description has
    // five words and is under 4000 characters. Zip 8001 has four digits, as a Swiss zip needs. The
    // form contact type needs no phone. Entry 15219 is a price type that carries an amount, so 150
    // is kept. Entry 1 is the insertion type.
    auto manager = VLAdvertManager::init();
    EXPECT_TRUE(manager->setCategory(VLCategory::getById(kBikes)));
    EXPECT_TRUE(manager->setTitle("Velo fast neu zu verkaufen"));
    EXPECT_TRUE(manager->setDescription("Ein schönes Velo mit Licht"));
    EXPECT_TRUE(manager->setLanguage("de"));
    EXPECT_TRUE(manager->setZip("8001", "Zürich", "ch"));
    EXPECT_TRUE(manager->setContactType(velmo::VLContactTypeForm));
    EXPECT_TRUE(manager->setPriceType(entry(15219)));
    EXPECT_TRUE(manager->setPrice(150));
    EXPECT_TRUE(manager->setInsertionType(entry(1)));
    return manager;
  }

  // A whole picture of the kind the name says (a JPEG for any other name), grown to `size` bytes.
  std::string writeFile(const std::string& name, std::uintmax_t size) {
    // The extension is lowercased so that "photo.GIF" and "big.JPG" pick the same content as their
    // lowercase forms.
    std::string extension = std::filesystem::path(name).extension().string();
    for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A GIF is written as the sample without padding, so `size` has no effect for it. A PNG is
    // padded to `size`. Every other extension, ".bmp" included, gets a padded JPEG.
    const std::string picture = extension == ".gif"   ? testsupport::sampleGif()
                                : extension == ".png" ? testsupport::paddedPicture(testsupport::samplePng(), size)
                                                      : testsupport::paddedPicture(standin::makeSampleJpeg(3), size);
    return writeBytes(name, picture);
  }

  // Creates any folders in `name` first, so nested names work.
  std::string writeBytes(const std::string& name, const std::string& bytes) {
    const auto path = files_ / name;
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps every byte as given. The temporary stream is destroyed at the end of this
    // statement, so the file is flushed and closed before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  // A link named `name` in the chosen folder to `target`.
  std::string writeLink(const std::string& name, const std::filesystem::path& target) {
    const auto path = files_ / name;
    // The link is made at `path` and points to `target`; the argument order is target first.
    std::filesystem::create_symlink(target, path);
    return path.string();
  }

  // Temporary folder that all file helpers write under. Google Test builds a new fixture for each
  // test, so each test gets its own folder.
  testsupport::TempDir files_;
};

TEST_F(VLAdvertManagerTest, SetTitle) {
  struct Case {
    const char* name;
    std::optional<std::string> title;
    std::int32_t categoryId;
    Codes codes;  // of 256, 2 and 8, after the call
  };
  // Worked lengths: threeWords(100) is "a b " plus 96 "c", which is 100 characters and three
  // words. "ää öö üüü" has 9 code points but 16 UTF-8 bytes, so the length code 2 comes from the
  // character count. "aaaaa  bbbbb" splits on single spaces into "aaaaa", "" and "bbbbb", which is
  // three pieces, so code 8 is not raised. Code 256 appears only for the empty string and not for
  // null.
  const std::vector<Case> cases = {
      {"9 characters", "ab cd efg", kBikes, {2}},
      {"10 characters", "ab cd efgh", kBikes, {}},
      {"100 characters", threeWords(100), kBikes, {}},
      {"101 characters", threeWords(101), kBikes, {2}},
      {"a car (113) takes a title like any other", "Golf GTI in gutem Zustand", 113, {}},
      {"two words", "aa bb", kBikes, {2, 8}},
      {"double space makes three pieces", "aaaaa  bbbbb", kBikes, {}},
      {"null", std::nullopt, kBikes, {2, 8}},
      {"empty", "", kBikes, {256, 2, 8}},
      {"code points, not bytes: 9", "ää öö üüü", kBikes, {2}},
      {"code points, not bytes: 100", "ä ö " + repeated("ü", 96), kBikes, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto manager = VLAdvertManager::init();
    // The category id is set on the advert directly, so no category setter check runs. The car
    // case shows that a title rule does not depend on category 113.
    manager->advert()->setCategoryId(c.categoryId);
    auto& errors = manager->advertValidation().advertValidationError;
    // All three title codes are seeded, plus code 1. A passing call must clear the three, and an
    // unrelated code must survive.
    errors = {256, 2, 8, 1};
    // The setter returns true exactly when none of its three codes remain.
    EXPECT_EQ(manager->setTitle(c.title), c.codes.empty());
    // The title is stored even when it is refused.
    EXPECT_EQ(manager->advert()->title(), c.title);
    Codes expected = c.codes;
    expected.insert(1);  // other codes stay
    EXPECT_EQ(errors, expected);
  }
}

TEST_F(VLAdvertManagerTest, SetDescription) {
  struct Case {
    const char* name;
    std::optional<std::string> description;
    Codes codes;
  };
  // A description needs at least three words and at most 4000 characters, so threeWords(4001) and
  // "zwei Worte" both raise 1024. An empty string adds 16384 on top of that. Null gives only 1024.
  const std::vector<Case> cases = {
      {"4000 characters", threeWords(4000), {}},
      {"4001 characters", threeWords(4001), {1024}},
      {"two words", "zwei Worte", {1024}},
      {"empty", "", {16384, 1024}},
      {"null", std::nullopt, {1024}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto manager = VLAdvertManager::init();
    auto& errors = manager->advertValidation().advertValidationError;
    // Both description codes are seeded, so the resulting set must equal the case's codes. This
    // shows a passing call clears both.
    errors = {16384, 1024};
    EXPECT_EQ(manager->setDescription(c.description), c.codes.empty());
    EXPECT_EQ(errors, c.codes);
  }
}

TEST_F(VLAdvertManagerTest, SetLanguage) {
  // Only the lowercase codes de, fr, it and en pass. "rm", the uppercase "DE", the empty string
  // and null are all refused with code 1 of the advert errors.
  for (const auto& [language, valid] : std::vector<std::pair<std::optional<std::string>, bool>>{
           {"de", true}, {"fr", true}, {"it", true}, {"en", true}, {"rm", false}, {"DE", false}, {"", false},
           {std::nullopt, false}}) {
    auto manager = VLAdvertManager::init();
    // value_or lets the failure message show the null case as "null".
    EXPECT_EQ(manager->setLanguage(language), valid) << language.value_or("null");
    EXPECT_EQ(manager->advertValidation().advertValidationError.contains(1), !valid);
  }
}

TEST_F(VLAdvertManagerTest, SetZipCityAndCountry) {
  struct Case {
    const char* name;
    std::optional<std::string> zip, city, country;
    Codes before;
    Codes after;
  };
  const std::string city31(31, 'c');
  // A Swiss zip must have four digits; five or six digits raise 16, and the country code is
  // matched without regard to case ("CH"). For a German zip, code 16 is left exactly as it was,
  // while 8 is cleared. A zip that starts with a number, such as "6900 Lugano" for de, passes. Zip
  // "0", letters, empty or null raise 8. An empty city or one of 31 characters raises 1, an empty
  // country raises 64, and the phone code 256 is untouched.
  const std::vector<Case> cases = {
      {"Swiss four digits", "6900", "Lugano", "ch", {1, 8, 16, 64}, {}},
      {"Swiss five digits", "69000", "Lugano", "ch", {}, {16}},
      {"Swiss six digits", "690000", "Lugano", "ch", {}, {16}},
      {"Swiss five digits, upper-case code", "69000", "Lugano", "CH", {}, {16}},
      {"German five digits keeps 16 as it was", "10115", "Berlin", "de", {8, 16}, {16}},
      {"German five digits without 16", "10115", "Berlin", "de", {8}, {}},
      {"zip 0", "0", "Lugano", "ch", {}, {8}},
      {"zip not numeric", "abc", "Lugano", "ch", {}, {8}},
      {"zip empty", "", "Lugano", "ch", {}, {8}},
      {"zip null", std::nullopt, "Lugano", "ch", {}, {8}},
      {"zip with a leading number", "6900 Lugano", "Lugano", "de", {}, {}},
      {"city empty", "6900", "", "ch", {}, {1}},
      {"city 31 characters", "6900", city31, "ch", {}, {1}},
      {"country empty", "6900", "Lugano", "", {}, {64}},
      {"address phone code stays", "6900", "Lugano", "ch", {256}, {256}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto manager = VLAdvertManager::init();
    // With the address removed, the setter has to create one; the ASSERT below relies on that.
    manager->advert()->setAddress(nullptr);
    auto& errors = manager->advertValidation().addressContactValidationError;
    errors = c.before;
    Codes added;
    // The codes the call adds are after minus before. For example, German with before {8, 16} and
    // after {16} adds nothing, so setZip must return true even though code 16 stays.
    std::set_difference(c.after.begin(), c.after.end(), c.before.begin(), c.before.end(),
                        std::inserter(added, added.begin()));
    EXPECT_EQ(manager->setZip(c.zip, c.city, c.country), added.empty());
    EXPECT_EQ(errors, c.after);
    auto address = manager->advert()->address();
    ASSERT_TRUE(address);
    // All three values are stored as given, even when they are refused.
    EXPECT_EQ(address->zip(), c.zip);
    EXPECT_EQ(address->city(), c.city);
    EXPECT_EQ(address->countryCode(), c.country);
  }
}

TEST_F(VLAdvertManagerTest, SetPhonePrivate) {
  // A phone may have at most 30 characters; 31 raises 256. An empty or null phone passes.
  for (const auto& [phone, valid] : std::vector<std::pair<std::optional<std::string>, bool>>{
           {std::string(30, '1'), true}, {std::string(31, '1'), false}, {"", true}, {std::nullopt, true}}) {
    auto manager = VLAdvertManager::init();
    EXPECT_EQ(manager->setPhonePrivate(phone), valid);
    EXPECT_EQ(manager->advertValidation().addressContactValidationError.contains(256), !valid);
    // A fresh manager already holds an address, so dereferencing it needs no check.
    EXPECT_EQ(manager->advert()->address()->phonePrivate(), phone);
  }
}

TEST_F(VLAdvertManagerTest, SetContactType) {
  struct Case {
    const char* name;
    std::int32_t contactType;
    std::optional<std::string> phone;
    bool valid;
  };
  // Type 1 (form) needs no phone. Types 2 and 3 need a non-empty phone. Type 0 and type 4, a bit
  // outside the named ones, are refused even when a phone is present.
  for (const Case& c : {Case{"nothing chosen", 0, "044 123 45 67", false}, Case{"form", 1, std::nullopt, true},
                        Case{"phone without phone", 2, std::nullopt, false}, Case{"phone with empty phone", 2, "", false},
                        Case{"phone", 2, "044 123 45 67", true}, Case{"both without phone", 3, std::nullopt, false},
                        Case{"an unnamed bit only", 4, "044", false}}) {
    SCOPED_TRACE(c.name);
    auto manager = VLAdvertManager::init();
    // The phone is set first because the contact type check reads it.
    manager->setPhonePrivate(c.phone);
    EXPECT_EQ(manager->setContactType(c.contactType), c.valid);
    EXPECT_EQ(manager->advertValidation().isContactTypeValid, c.valid);
    // The contact type is stored even when it is refused.
    EXPECT_EQ(manager->advert()->contactType(), c.contactType);
  }
}

TEST_F(VLAdvertManagerTest, PriceAndPriceType) {
  // These helpers read the detail values held for the price-type and price attribute ids.
  // getAdvertDetailAttribute adds a value when none exists, as the category test below shows, so
  // the dereference has something to act on.
  auto priceTypeOf = [](const VLAdvertManager::Ptr& m) {
    return m->getAdvertDetailAttribute(AttributeId(VLAdvertManager::kPriceTypeAttributeId))->attributeEntryId();
  };
  auto priceOf = [](const VLAdvertManager::Ptr& m) {
    return m->getAdvertDetailAttribute(AttributeId(VLAdvertManager::kPriceAttributeId))->inputNumber();
  };
  {
    SCOPED_TRACE("price 0 with a price type that has an amount");
    auto m = VLAdvertManager::init();
    ASSERT_TRUE(m->setPriceType(entry(15219)));
    // A price of 0 under a price type that carries an amount switches the type to entry 15221. The
    // amount is dropped and the advert's price becomes 0.
    EXPECT_TRUE(m->setPrice(0));
    EXPECT_EQ(priceTypeOf(m), 15221);
    EXPECT_EQ(priceOf(m), std::nullopt) << "no amount is held";
    EXPECT_EQ(m->advert()->price(), 0);
  }
  {
    SCOPED_TRACE("an amount");
    auto m = VLAdvertManager::init();
    ASSERT_TRUE(m->setPriceType(entry(15219)));
    EXPECT_TRUE(m->setPrice(120.5));
    EXPECT_EQ(priceOf(m), 120.5);
    EXPECT_EQ(m->advert()->price(), 120.5);
  }
  {
    SCOPED_TRACE("a price without price type");
    auto m = VLAdvertManager::init();
    // A price without a price type is refused with advert code 0x8000 and attribute codes 1 and
    // 207. The amount of 50 is still stored.
    EXPECT_FALSE(m->setPrice(50));
    EXPECT_TRUE(m->advertValidation().advertValidationError.contains(0x8000));
    EXPECT_EQ(m->advertValidation().attributeGroupValidationErrors, (Codes{1, 207}));
    EXPECT_EQ(priceOf(m), 50);
    // Choosing the price type afterwards clears the codes with the next price.
    ASSERT_TRUE(m->setPriceType(entry(15219)));
    EXPECT_TRUE(m->setPrice(50));
    EXPECT_FALSE(m->advertValidation().advertValidationError.contains(0x8000));
    EXPECT_TRUE(m->advertValidation().attributeGroupValidationErrors.empty());
  }
  {
    SCOPED_TRACE("a price type without amount zeroes the price");
    auto m = VLAdvertManager::init();
    ASSERT_TRUE(m->setPriceType(entry(15219)));
    ASSERT_TRUE(m->setPrice(80));
    // Entry 15220 is a price type without an amount. Choosing it drops the stored 80 and sets the
    // advert's price to 0.
    EXPECT_TRUE(m->setPriceType(entry(15220)));
    EXPECT_EQ(priceOf(m), std::nullopt) << "no amount is held";
    EXPECT_EQ(m->advert()->price(), 0);
    EXPECT_FALSE(m->setPrice(0) && priceTypeOf(m) != 15220);  // stays 15220, price stays 0
    EXPECT_EQ(priceTypeOf(m), 15220);
  }
  {
    SCOPED_TRACE("an entry of another attribute");
    auto m = VLAdvertManager::init();
    // Entry 1 is an insertion type entry, so it is refused as a price type and 207 is recorded. A
    // null entry is refused too.
    EXPECT_FALSE(m->setPriceType(entry(1)));
    EXPECT_TRUE(m->advertValidation().attributeGroupValidationErrors.contains(207));
    EXPECT_FALSE(m->setPriceType(nullptr));
  }
}

TEST_F(VLAdvertManagerTest, AMissingFreePriceTypeIsRecordedNotFollowed) {
  // The attribute entry database is opened so the entry 15221 that a zero price falls back to can
  // be removed from it.
  auto db = VLAttributeEntry::db();
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->open());
  ASSERT_TRUE(db->executeUpdate("DELETE FROM VLAttributeEntries WHERE id = ?", {kit::DVSqlValue(15221)}));
  // The cached object is evicted as well; otherwise getById could still return 15221 from memory.
  VLAttributeEntry::sharedCache().removeObjectForKey(15221);
  auto m = VLAdvertManager::init();
  ASSERT_TRUE(m->setPriceType(entry(15219)));
  // Without entry 15221 to switch to, price 0 is refused with 207, and the price type stays at
  // 15219 rather than being followed.
  EXPECT_FALSE(m->setPrice(0));
  EXPECT_TRUE(m->advertValidation().attributeGroupValidationErrors.contains(207));
  EXPECT_EQ(m->getAdvertDetailAttribute(AttributeId(207))->attributeEntryId(), 15219);
}

TEST_F(VLAdvertManagerTest, SetInsertionType) {
  auto m = VLAdvertManager::init();
  // A price type entry is refused as an insertion type with 208. Entry 2 is then accepted, and the
  // code clears.
  EXPECT_FALSE(m->setInsertionType(entry(15219)));
  EXPECT_TRUE(m->advertValidation().attributeGroupValidationErrors.contains(208));
  EXPECT_TRUE(m->setInsertionType(entry(2)));
  EXPECT_FALSE(m->advertValidation().attributeGroupValidationErrors.contains(208));
  EXPECT_EQ(m->getAdvertDetailAttribute(AttributeId(208))->attributeEntryId(), 2);
}

TEST_F(VLAdvertManagerTest, CategoryChangesKeepOnlyValuesThatStillApply) {
  // Collects the attribute ids of the values the advert holds.
  auto attributeIds = [](const VLAdvertManager::Ptr& m) {
    std::set<std::int32_t> ids;
    for (const auto& value : m->advert()->attributes()) ids.insert(value->attributeId());
    return ids;
  };
  // getAdvertDetailAttribute adds an empty value for each id, giving the advert values to keep or
  // drop.
  auto withValues = [](const std::vector<std::int32_t>& ids) {
    auto m = VLAdvertManager::init();
    for (std::int32_t id : ids) m->getAdvertDetailAttribute(AttributeId(id));
    return m;
  };
  {
    SCOPED_TRACE("no category");
    auto m = withValues({1, 28, 36});
    // A null category is refused and state 4 is set. Of 1, 28 and 36 only 1 is kept, and the
    // category id becomes 0.
    EXPECT_FALSE(m->setCategory(nullptr));
    EXPECT_EQ(attributeIds(m), (std::set<std::int32_t>{1}));
    EXPECT_TRUE(m->advertValidation().states.contains(4));
    EXPECT_EQ(m->advert()->categoryId(), 0);
  }
  {
    SCOPED_TRACE("a category of its own attributes");
    auto m = withValues({1, 207, 208, 28, 38, 36});
    // Switching to jobs keeps 1, 207, 208 and 38 and drops 28 and 36. State 4 clears.
    EXPECT_TRUE(m->setCategory(VLCategory::getById(kJobs)));
    EXPECT_EQ(attributeIds(m), (std::set<std::int32_t>{1, 207, 208, 38}));
    EXPECT_FALSE(m->advertValidation().states.contains(4));
    EXPECT_EQ(m->advert()->categoryId(), kJobs);
  }
  {
    SCOPED_TRACE("a stored advert");
    // Advert 77 comes from the database with category 410. A stored advert's category cannot be
    // changed: canSetCategory is false and setCategory is refused without touching it.
    auto stored = VLAdvertDetail::advertDetailWithId(velmo::AdvertId(77));
    ASSERT_TRUE(stored && stored->isFromDb());
    auto m = VLAdvertManager::initWithAdvert(stored);
    EXPECT_FALSE(m->canSetCategory());
    EXPECT_FALSE(m->setCategory(VLCategory::getById(kBikes)));
    EXPECT_EQ(stored->categoryId(), kBikes);
  }
  EXPECT_TRUE(VLAdvertManager::init()->canSetCategory());
}

TEST_F(VLAdvertManagerTest, AttributeValuesByIdFollowTheMandatoryRule) {
  struct Case {
    const char* name;
    std::int32_t attributeId;
    std::function<bool(VLAdvertManager&)> set;
    bool answer;
    bool recorded;
    bool valueKept;
  };
  // Under bikes, attribute 1 is mandatory and 28 and 29 are optional. Emptying a mandatory number
  // with -1 removes its value, records the id and returns false. Emptying an optional text or date
  // keeps the value and returns true. Id 0 is refused without recording anything.
  const std::vector<Case> cases = {
      {"mandatory number", 1, [](VLAdvertManager& m) { return m.setAdvertDetailAttributeId(AttributeId(1), 99.0); },
       true, false, true},
      {"mandatory number emptied", 1,
       [](VLAdvertManager& m) { return m.setAdvertDetailAttributeId(AttributeId(1), -1.0); }, false, true, false},
      {"optional text", 28,
       [](VLAdvertManager& m) { return m.setAdvertDetailAttributeId(AttributeId(28), std::optional<std::string>("x")); },
       true, false, true},
      {"optional text emptied keeps the value", 28,
       [](VLAdvertManager& m) { return m.setAdvertDetailAttributeId(AttributeId(28), std::optional<std::string>("")); },
       true, false, true},
      {"optional date emptied", 29,
       [](VLAdvertManager& m) {
         return m.setAdvertDetailAttributeId(AttributeId(29), std::optional<kit::DVDate>());
       },
       true, false, true},
      {"id 0", 0, [](VLAdvertManager& m) { return m.setAdvertDetailAttributeId(AttributeId(0), 1.0); }, false, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = VLAdvertManager::init();
    ASSERT_TRUE(m->setCategory(VLCategory::getById(kBikes)));
    // The existing value is given a text so that a kept or removed value can be seen afterwards.
    if (c.attributeId > 0) m->getAdvertDetailAttribute(AttributeId(c.attributeId))->setInputText("before");
    EXPECT_EQ(c.set(*m), c.answer);
    // For id 0 the lookup checks code 0, which the case expects to be absent.
    EXPECT_EQ(m->advertValidation().attributeGroupValidationErrors.contains(c.attributeId), c.recorded);
    bool present = false;
    for (const auto& value : m->advert()->attributes()) present |= value->attributeId() == c.attributeId;
    EXPECT_EQ(present, c.valueKept);
  }
  auto noCategory = VLAdvertManager::init();
  // Without a category, no attribute value can be set by id.
  EXPECT_FALSE(noCategory->setAdvertDetailAttributeId(AttributeId(28), 1.0));
}

TEST_F(VLAdvertManagerTest, PictureChecks) {
  struct Case {
    const char* name;
    std::function<std::optional<std::string>(VLAdvertManagerTest&)> path;
    bool taken;
    Codes states;  // of 10 to 13 after the call; all four were set before
  };
  // State 12 covers the file type and content, 13 covers a size over 10 000 000 bytes, and a
  // picture that is taken clears all four states. Only .jpg, .png and .gif are accepted, in any
  // case, so ".jpeg" is refused. The content need only be a whole image, so a PNG named .gif
  // passes. A symbolic link is refused even when it points to a valid JPEG, and so are a folder
  // and a /proc file.
  const std::vector<Case> cases = {
      {"missing file", [](VLAdvertManagerTest& t) { return (t.files_ / "nope.jpg").string(); }, false, {10, 11, 12, 13}},
      {"null path", [](VLAdvertManagerTest&) { return std::nullopt; }, false, {10, 11, 12, 13}},
      {"jpeg extension", [](VLAdvertManagerTest& t) { return t.writeFile("x.jpeg", 100); }, false, {12}},
      {"a JPEG", [](VLAdvertManagerTest& t) { return t.writeFile("photo.jpg", 10); }, true, {}},
      {"a PNG", [](VLAdvertManagerTest& t) { return t.writeFile("photo.png", 10); }, true, {}},
      {"a GIF", [](VLAdvertManagerTest& t) { return t.writeFile("photo.GIF", 10); }, true, {}},
      {"exactly 10 000 000 bytes", [](VLAdvertManagerTest& t) { return t.writeFile("big.JPG", 10000000); }, true, {}},
      {"10 000 001 bytes", [](VLAdvertManagerTest& t) { return t.writeFile("bigger.png", 10000001); }, false, {13}},
      {"too large and wrong type", [](VLAdvertManagerTest& t) { return t.writeFile("bigger.bmp", 10000001); }, false,
       {12, 13}},
      {"random bytes named .jpg",
       [](VLAdvertManagerTest& t) {
         std::string noise(4096, '\0');
         // The bytes are computed from the index, so the file is identical on every run and has no
         // image structure.
         for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
         return t.writeBytes("noise.jpg", noise);
       },
       false, {12}},
      {"a JPEG cut to 300 bytes",
       [](VLAdvertManagerTest& t) {
         const std::string jpeg = standin::makeSampleJpeg(3, 16);
         // The guard keeps the cut meaningful: the sample must be longer than the 300 bytes kept.
         EXPECT_GT(jpeg.size(), 300u);
         return t.writeBytes("cut.jpg", jpeg.substr(0, 300));
       },
       false, {12}},
      {"a JPEG without its end", [](VLAdvertManagerTest& t) {
         const std::string jpeg = standin::makeSampleJpeg(3);
         // Drops the final two bytes, the JPEG end-of-image marker, so the rest of the image is
         // intact.
         return t.writeBytes("open.jpg", jpeg.substr(0, jpeg.size() - 2));
       }, false, {12}},
      {"a PNG without its end chunk",
       [](VLAdvertManagerTest& t) { return t.writeBytes("cut.png", testsupport::samplePng().substr(0, 55)); }, false,
       {12}},
      {"a PNG named .gif", [](VLAdvertManagerTest& t) { return t.writeBytes("png.gif", testsupport::samplePng()); },
       true, {}},
      {"a link to /etc/shadow", [](VLAdvertManagerTest& t) { return t.writeLink("shadow.jpg", "/etc/shadow"); }, false,
       {12}},
      {"a link to /proc/self/environ",
       [](VLAdvertManagerTest& t) { return t.writeLink("environ.jpg", "/proc/self/environ"); }, false, {12}},
      {"a link to a JPEG in another folder",
       [](VLAdvertManagerTest& t) {
         // Static so the other folder survives after the lambda returns and the link still has a
         // target when the manager reads it.
         static testsupport::TempDir elsewhere;
         const auto target = elsewhere.path() / "real.jpg";
         std::ofstream(target, std::ios::binary) << standin::makeSampleJpeg(4);
         return t.writeLink("link.jpg", target);
       },
       false, {12}},
      {"/proc/self/environ itself", [](VLAdvertManagerTest&) { return std::string("/proc/self/environ"); }, false,
       {12}},
      {"a folder named .jpg",
       [](VLAdvertManagerTest& t) {
         std::filesystem::create_directories(t.files_ / "folder.jpg");
         return (t.files_ / "folder.jpg").string();
       },
       false, {12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = VLAdvertManager::init();
    // All four picture states are seeded, so the check must show which ones each call clears or
    // keeps.
    m->advertValidation().states = {10, 11, 12, 13};
    EXPECT_EQ(m->addPictureByFilePath(c.path(*this)), c.taken);
    Codes pictureStates;
    for (auto state : m->advertValidation().states)
      if (state >= 10 && state <= 13) pictureStates.insert(state);
    // A missing file stops before the other checks: their old states stay.
    EXPECT_EQ(pictureStates, c.states);
    // Only a picture that is taken is added to the list.
    EXPECT_EQ(m->getPictures().size(), c.taken ? 1u : 0u);
  }
}

TEST_F(VLAdvertManagerTest, TheEleventhPictureIsRefused) {
  auto m = VLAdvertManager::init();
  // Ten pictures fill every slot; the eleventh is refused with state 11 and the count stays at 10.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(m->addPictureByFilePath(writeFile(std::to_string(i) + ".jpg", 10)));
  EXPECT_FALSE(m->addPictureByFilePath(writeFile("eleven.jpg", 10)));
  EXPECT_TRUE(m->advertValidation().states.contains(11));
  EXPECT_EQ(m->getPictures().size(), 10u);
  // Replacing needs no free slot.
  EXPECT_TRUE(m->replacePictureByFilePath(writeFile("new.gif", 10), m->getPictures().at(4)));
  EXPECT_EQ(m->getPictures().at(4)->fileName(), "new.gif");
  // After a removal there is room again.
  EXPECT_TRUE(m->removePicture(m->getPictures().at(1)));
  EXPECT_TRUE(m->addPictureByFilePath(writeFile("eleven.jpg", 10)));
  // A successful add clears state 11.
  EXPECT_FALSE(m->advertValidation().states.contains(11));
}

TEST_F(VLAdvertManagerTest, ValidateLocally) {
  // The full check refuses an advert from a logged-out member, so the member is logged in first.
  logIn(standin::kMemberMax);
  {
    SCOPED_TRACE("complete");
    auto m = completeManager();
    EXPECT_TRUE(m->validateLocally());
    const auto& v = m->advertValidation();
    // A clean full check leaves state 21 and the single code 0 in each error set, not empty sets,
    // and produces no error lines.
    EXPECT_EQ(v.states, Codes{21});
    EXPECT_EQ(v.advertValidationError, Codes{0});
    EXPECT_EQ(v.addressContactValidationError, Codes{0});
    EXPECT_EQ(v.addressLocationValidationError, Codes{0});
    EXPECT_TRUE(v.attributeGroupValidationErrors.empty());
    EXPECT_EQ(v.errorInfors(), std::nullopt);
  }
  {
    SCOPED_TRACE("without category");
    auto m = completeManager();
    // Both the id and the object are cleared, so neither can supply a category; state 3 is then
    // raised and 21 is not.
    m->advert()->setCategoryId(0);
    m->advert()->setCategory(nullptr);
    EXPECT_FALSE(m->validateLocally());
    EXPECT_TRUE(m->advertValidation().states.contains(3));
    EXPECT_FALSE(m->advertValidation().states.contains(21));
  }
  {
    SCOPED_TRACE("values stored past the setters");
    auto m = completeManager();
    // The values are written straight into the advert, past the setters, and the full check must
    // still find them. "short" is 5 characters and one word, giving 2 and 8. threeWords(4001)
    // gives 1024, and the Swiss zip 690000 gives 16.
    m->advert()->setTitle("short");
    m->advert()->setDescription(threeWords(4001));
    auto address = m->advert()->address();
    auto fields = address->fields();
    fields.zip = "690000";
    address->setFields(fields);
    EXPECT_FALSE(m->validateLocally());
    EXPECT_EQ(m->advertValidation().advertValidationError, (Codes{2, 8, 1024}));
    EXPECT_EQ(m->advertValidation().addressContactValidationError, (Codes{16}));
  }
  {
    SCOPED_TRACE("a mandatory attribute without value");
    auto m = completeManager();
    auto values = m->advert()->attributes();
    // Removing the insertion type value leaves attribute 208 with no value, so the check records
    // 208.
    std::erase_if(values, [](const auto& v) { return v->attributeId() == 208; });
    m->advert()->setAttributes(values);
    EXPECT_FALSE(m->validateLocally());
    EXPECT_EQ(m->advertValidation().attributeGroupValidationErrors, Codes{208});
    // The states stay {21}; a missing attribute is reported only in the attribute errors.
    EXPECT_EQ(m->advertValidation().states, Codes{21});
  }
  {
    SCOPED_TRACE("no address");
    auto m = completeManager();
    // With no address, state 5 is raised and the city, zip and country codes 1, 8 and 64 are all
    // recorded.
    m->advert()->setAddress(nullptr);
    EXPECT_FALSE(m->validateLocally());
    EXPECT_TRUE(m->advertValidation().states.contains(5));
    EXPECT_EQ(m->advertValidation().addressContactValidationError, (Codes{1, 8, 64}));
  }
  {
    SCOPED_TRACE("no contact type");
    auto m = completeManager();
    m->advert()->setContactType(0);
    EXPECT_FALSE(m->validateLocally());
    EXPECT_FALSE(m->advertValidation().isContactTypeValid);
  }
  // The logout comes after the blocks above, so they ran logged in.
  client_->currentMember()->logout();
  {
    SCOPED_TRACE("logged out");
    auto m = completeManager();
    EXPECT_FALSE(m->validateLocally());
    // A logged-out member gets state 2 alone; the other checks leave no state.
    EXPECT_EQ(m->advertValidation().states, Codes{2});
  }
}

// Every bound on a text counts characters (code points), not bytes: 4000 "ü" are 8000 bytes and pass. A text
// over its bound is recorded as too long, with a line that says so, by the full check and the draft check.
TEST_F(VLAdvertManagerTest, ATextOverItsBoundIsRecordedAsTooLong) {
  logIn(standin::kMemberMax);
  // This lambda hides the file-level repeated and takes its arguments the other way round: count
  // first, then piece.
  auto repeated = [](std::size_t n, const std::string& piece) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += piece;
    return text;
  };
  const struct {
    const char* name;
    std::string company;  // attribute 40 of the jobs
    bool passes;
  } companies[] = {
      {"4000 W", repeated(4000, "W"), true},
      {"4001 W", repeated(4001, "W"), false},
      {"2000 ü", repeated(2000, "ü"), true},
      {"2001 ü", repeated(2001, "ü"), true},
      {"4000 ü", repeated(4000, "ü"), true},
      {"4001 ü", repeated(4001, "ü"), false},
      {"3999 W and an emoji", repeated(3999, "W") + "😀", true},
  };
  for (const auto& c : companies) {
    SCOPED_TRACE(c.name);
    auto m = completeManager();
    ASSERT_TRUE(m->setCategory(VLCategory::getById(kJobs)));
    // The insertion type is chosen again after the move to the jobs category.
    ASSERT_TRUE(m->setInsertionType(entry(1)));
    // The kind of employment, which a job needs.
    auto employment = m->getAdvertDetailAttribute(AttributeId(38));
    // The employment value is filled through the detail object itself, with both the entry and its
    // id, rather than through a manager setter.
    employment->setAttributeEntry(entry(3801));
    employment->setAttributeEntryId(3801);
    EXPECT_TRUE(m->setAdvertDetailAttributeId(AttributeId(40), std::optional<std::string>(c.company)));
    EXPECT_EQ(m->validateLocally(), c.passes);
    EXPECT_EQ(m->advertValidation().attributeTextTooLong, c.passes ? Codes{} : Codes{40});
    EXPECT_EQ(m->advertValidation().errorInfors(),
              c.passes ? std::nullopt : std::optional<std::string>("#•AttributeTextTooLong:40"));
    // Clearing the validation keeps the draft check's result apart from the codes the full check
    // left.
    m->setAdvertValidation({});
    EXPECT_EQ(m->validateMinimumRequirementsForDraft(), c.passes) << "a draft";
  }

  const struct {
    const char* name;
    std::string city, country;
    Codes errors, tooLong;
    std::optional<std::string> lines;
  } places[] = {
      {"30 characters", repeated(30, "ü"), "ch", {0}, {}, std::nullopt},
      {"a town of 31", repeated(31, "ü"), "ch", {1}, {1}, "#•VLValidationAddressCityTooLong"},
      {"a country of 31", "Zürich", repeated(31, "x"), {64}, {64}, "#•VLValidationAddressCountryTooLong"},
      {"an empty town", "", "ch", {1}, {}, "#•VLValidationAddressCity"},
  };
  for (const auto& c : places) {
    SCOPED_TRACE(c.name);
    auto m = completeManager();
    // The setter's result is not checked here; the full check must record the same codes again.
    m->setZip("8001", c.city, c.country);
    m->validateLocally();
    EXPECT_EQ(m->advertValidation().addressContactValidationError, c.errors);
    EXPECT_EQ(m->advertValidation().addressContactTooLong, c.tooLong);
    EXPECT_EQ(m->advertValidation().errorInfors(), c.lines);
  }

  // The phone and a Swiss zip: refused with a line of their own. A zip is kept as given, blanks and a
  // leading 0 included, and refused whole.
  const struct {
    const char* name;
    std::string zip, phone;
    std::optional<std::string> lines;
  } contacts[] = {
      {"a phone of 30", "8001", repeated(30, "4"), std::nullopt},
      {"a phone of 31", "8001", repeated(31, "4"), "#•VLValidationAddressPhone"},
      {"the phone with a note", "8001", "044 123 45 67 (abends ab 18 Uhr)", "#•VLValidationAddressPhone"},
      {"a zip with blanks", " 8001 ", "", "#•VLValidationAddressZipLength"},
      {"a zip of five digits", "08001", "", "#•VLValidationAddressZipLength"},
  };
  for (const auto& c : contacts) {
    SCOPED_TRACE(c.name);
    auto m = completeManager();
    m->setZip(c.zip, "Zürich", "ch");
    m->setPhonePrivate(c.phone);
    EXPECT_EQ(m->validateLocally(), !c.lines);
    EXPECT_EQ(m->advertValidation().errorInfors(), c.lines);
    // The zip is stored unchanged, with its blanks and leading 0.
    EXPECT_EQ(m->advert()->address()->zip(), c.zip);
  }
}

TEST_F(VLAdvertManagerTest, AMemberWithoutSmsValidationMayNotInsert) {
  // This member logs in successfully, yet the full check gives state 2 alone, as for a logged-out
  // member.
  logIn(standin::kMemberAlice);
  auto m = completeManager();
  EXPECT_FALSE(m->validateLocally());
  EXPECT_EQ(m->advertValidation().states, Codes{2});
}

TEST_F(VLAdvertManagerTest, DraftCheck) {
  logIn(standin::kMemberMax);
  struct Case {
    const char* name;
    std::function<void(VLAdvertDetail&)> change;
    bool passes;
    Codes states, advertErrors;
  };
  // A category object whose id is 0, as the case name says; an object alone does not satisfy the
  // draft check.
  auto invalidCategory = std::make_shared<VLCategory>();
  const std::vector<Case> cases = {
      {"complete", [](VLAdvertDetail&) {}, true, {}, {}},
      {"null language", [](VLAdvertDetail& a) { a.setLanguage(std::nullopt); }, false, {}, {1}},
      {"empty language", [](VLAdvertDetail& a) { a.setLanguage(""); }, false, {}, {1}},
      {"null title", [](VLAdvertDetail& a) { a.setTitle(std::nullopt); }, false, {}, {256}},
      {"null description", [](VLAdvertDetail& a) { a.setDescription(std::nullopt); }, false, {}, {16384}},
      {"category object with id 0",
       [invalidCategory](VLAdvertDetail& a) {
         a.setCategoryId(0);
         a.setCategory(invalidCategory);
       },
       false, {3}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = completeManager();
    // Cleared first, so the sets hold only what the draft check records. A passing draft leaves
    // them empty, unlike the {0} the full check leaves.
    m->setAdvertValidation({});
    // The change is made on the advert directly, past the setters.
    c.change(*m->advert());
    // A draft needs a non-empty language (1), a non-null title (256), a non-null description
    // (16384) and a category with a non-zero id (state 3). A title's length and word count are not
    // checked here.
    EXPECT_EQ(m->validateMinimumRequirementsForDraft(), c.passes);
    EXPECT_EQ(m->advertValidation().states, c.states);
    EXPECT_EQ(m->advertValidation().advertValidationError, c.advertErrors);
  }
}

TEST_F(VLAdvertManagerTest, ANewManagerNamesWhatADraftLacks) {
  auto m = VLAdvertManager::init();
  // A new manager already carries the states and codes the draft check would raise for its missing
  // category, language, title and description, and it holds an empty address with id 0.
  EXPECT_EQ(m->advertValidation().states, (Codes{2, 3}));
  EXPECT_EQ(m->advertValidation().advertValidationError, (Codes{1, 256, 16384}));
  ASSERT_TRUE(m->advert()->address());
  EXPECT_EQ(m->advert()->id(), 0);
}

TEST_F(VLAdvertManagerTest, MandatoryAttributeHelpers) {
  auto m = VLAdvertManager::init();
  auto bikes = VLCategory::getById(kBikes);
  // Bikes requires 1, 207 and 208 and jobs requires 38 and 208, matching the notes on kBikes and
  // kJobs. A null category has no mandatory attributes.
  EXPECT_EQ(m->getMandatoryAttributes(bikes), (std::set<std::int32_t>{1, 207, 208}));
  EXPECT_TRUE(m->isMandatory(bikes, AttributeId(207)));
  EXPECT_FALSE(m->isMandatory(bikes, AttributeId(28)));
  EXPECT_TRUE(m->getMandatoryAttributes(nullptr).empty());
  std::set<std::int32_t> ids;
  for (const auto& attribute : m->getMandatoryAttributesByCategoryId(velmo::CategoryId(kJobs))) ids.insert(attribute->id());
  EXPECT_EQ(ids, (std::set<std::int32_t>{38, 208}));

  ASSERT_TRUE(m->setCategory(bikes));
  // Right after choosing bikes, none of its three mandatory attributes has a value, so all three
  // are recorded.
  m->validateAttributes();
  EXPECT_EQ(m->advertValidation().attributeGroupValidationErrors, (Codes{1, 207, 208}));
  // A value that sends nothing (the empty one a setter leaves, before an entry is chosen) gives nothing.
  m->getAdvertDetailAttribute(AttributeId(208));
  m->validateAttributes();
  EXPECT_EQ(m->advertValidation().attributeGroupValidationErrors, (Codes{1, 207, 208}));
  // Once entry 1 fills 208, only 1 and 207 remain.
  ASSERT_TRUE(m->setInsertionType(entry(1)));
  m->validateAttributes();
  EXPECT_EQ(m->advertValidation().attributeGroupValidationErrors, (Codes{1, 207}));
}

TEST_F(VLAdvertManagerTest, ServerVerdictOnlyFor400) {
  // The server body carries the verdict fields the manager reads from the error's JSON body.
  kit::DVError error;
  (*error.userInfo)[kit::kDVJsonBodyKey] = json::parse(R"({"State":6,"AdvertValidationError":258,
      "AddressContactValidationError":8,"AddressLocationValidationError":0,"ContactTypeValid":true,
      "AttributeGroupValidationErrors":[207]})");
  auto m = VLAdvertManager::init();
  const auto before = m->advertValidation().states;
  // A status other than 400, a missing error, and a 400 whose body holds only a message are all
  // ignored: the result is false and the states are untouched.
  EXPECT_FALSE(m->getServerValidationOnFailure(nullptr, 500, error));
  EXPECT_EQ(m->advertValidation().states, before);
  EXPECT_FALSE(m->getServerValidationOnFailure(nullptr, 400, std::nullopt));
  EXPECT_EQ(m->advertValidation().states, before);
  kit::DVError message;
  (*message.userInfo)[kit::kDVJsonBodyKey] = json::parse(R"({"Message":"the advert must be a JSON object"})");
  EXPECT_FALSE(m->getServerValidationOnFailure(nullptr, 400, message)) << "a 400 that is no verdict";
  EXPECT_EQ(m->advertValidation().states, before);
  // Only a 400 that carries a verdict is taken. AdvertValidationError 258 is split into its bits,
  // 256 + 2, giving {2, 256}; state 6 replaces the states, and isValid turns false.
  EXPECT_TRUE(m->getServerValidationOnFailure(nullptr, 400, error));
  EXPECT_EQ(m->advertValidation().states, Codes{6});
  EXPECT_EQ(m->advertValidation().advertValidationError, (Codes{2, 256}));
  EXPECT_EQ(m->advertValidation().attributeGroupValidationErrors, Codes{207});
  EXPECT_FALSE(m->advertValidation().isValid());
}

TEST_F(VLAdvertManagerTest, ThePictureUploadIsForwardedWithItsObservers) {
  logIn(standin::kMemberMax);
  // Advert 7 already has an id, so the upload can name it in its query.
  auto m = VLAdvertManager::initWithAdvert(VLAdvertDetail::advertDetailWithId(velmo::AdvertId(7)));
  ASSERT_TRUE(m->addPictureByFilePath(writeFile("photo.jpg", 64)));
  auto heard = std::make_shared<Heard>();
  auto adapter = recordingAdapter(heard);
  m->addObserverForPostPictureOperation(adapter);
  server_->script("POST", "pictures",
                  reply(R"([[{"Id":990,"Size":1,"SortOrder":1,"FilePath":"http://127.0.0.1/img/990_1.jpg"}]])"));
  // The start result carries the operation; its presence shows the upload began.
  const auto start = m->asyncSavePictures();
  ASSERT_TRUE(start.operation);
  ASSERT_TRUE(pump([&] { return heard->finished(); }));
  EXPECT_TRUE(heard->succeeded());
  m->removeObserverForPostPictureOperation(adapter);
  const auto pictures = m->getPictures();
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures.at(1)->pictureId(), 990);
  const auto sent = requestsTo("POST", "pictures");
  ASSERT_EQ(sent.size(), 1u);
  // The picture upload names the advert as "advertid", in lowercase, unlike the "advertId" the
  // advert operations use.
  EXPECT_EQ(sent[0].query, "advertid=7");
}

TEST_F(VLAdvertManagerTest, TheAdvertOperationsAreForwardedWithTheirObservers) {
  logIn(standin::kMemberMax);
  auto m = completeManager();
  auto saved = std::make_shared<Heard>();
  auto onSave = recordingAdapter(saved);
  m->addObserverForSaveAdvertOperation(onSave);
  // Saving a new advert gets status 201 and gives the advert a positive id, which the later steps
  // must send.
  ASSERT_TRUE(m->asyncSaveAdvert());
  ASSERT_TRUE(pump([&] { return saved->finished(); }));
  ASSERT_TRUE(saved->succeeded()) << (saved->error ? saved->error->localizedDescription : "");
  EXPECT_EQ(saved->status, 201);
  m->removeObserverForSaveAdvertOperation(onSave);
  const std::int32_t id = m->advert()->id();
  ASSERT_GT(id, 0);
  const std::string query = "advertId=" + std::to_string(id);

  struct Step {
    const char* name;
    std::function<kit::DVJsonRequestOperationPtr()> start;
    std::function<void(const kit::DVOperationObserverAdapterPtr&)> add, remove;
    const char* method;
    const char* path;
  };
  // Each step starts one operation with its own observer pair. The request paths differ, so each
  // count below covers only that step's request even though requests are not cleared.
  const std::vector<Step> steps = {
      {"deactivate", [&] { return m->asyncDeactivateAdvert(); },
       [&](auto& o) { m->addObserverForDeactivateAdvertOperation(o); },
       [&](auto& o) { m->removeObserverForDeactivateAdvertOperation(o); }, "POST", "advertdetails/deactivate"},
      {"activate", [&] { return m->asyncActivateAdvert(); },
       [&](auto& o) { m->addObserverForActivateAdvertOperation(o); },
       [&](auto& o) { m->removeObserverForActivateAdvertOperation(o); }, "POST", "advertdetails/activate"},
      {"delete", [&] { return m->asyncDeleteAdvert(); }, [&](auto& o) { m->addObserverForDeleteAdvertOperation(o); },
       [&](auto& o) { m->removeObserverForDeleteAdvertOperation(o); }, "DELETE", "advertdetails"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    auto heard = std::make_shared<Heard>();
    auto adapter = recordingAdapter(heard);
    step.add(adapter);
    ASSERT_TRUE(step.start());
    ASSERT_TRUE(pump([&] { return heard->finished(); }));
    EXPECT_TRUE(heard->succeeded()) << (heard->error ? heard->error->localizedDescription : "");
    step.remove(adapter);
    const auto sent = requestsTo(step.method, step.path);
    ASSERT_EQ(sent.size(), 1u);
    // Checked with find, so that other query parameters do not matter.
    EXPECT_NE(sent[0].query.find(query), std::string::npos) << sent[0].query;
  }
  // A removed observer hears nothing more.
  auto late = std::make_shared<Heard>();
  auto lateAdapter = recordingAdapter(late);
  m->addObserverForActivateAdvertOperation(lateAdapter);
  m->removeObserverForActivateAdvertOperation(lateAdapter);
  ASSERT_TRUE(m->asyncActivateAdvert());
  // With no observer to wait on, the pump runs until the advert no longer holds an activation
  // operation.
  ASSERT_TRUE(pump([&] { return !m->advert()->activateAdvertOperation(); }));
  EXPECT_TRUE(late->events.empty());
}

TEST_F(VLAdvertManagerTest, TheSendChainSavesUploadsAndActivates) {
  logIn(standin::kMemberMax);
  struct Case {
    const char* name;
    bool draft;
    bool uploadFails;
    VLAdvertManager::SendStep ends;
    std::int32_t status;
  };
  using Step = VLAdvertManager::SendStep;
  const std::vector<Case> cases = {
      {"an advert", false, false, Step::Done, 200},
      {"a draft is not activated", true, false, Step::Done, 200},
      {"a failed upload stops before the activation", false, true, Step::Pictures, 500},
  };
  // Numbers the files and seeds the JPEG differently for each case, so no two cases share a
  // picture file.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so the request counts cover only that case.
    server_->clearRequests();
    if (c.uploadFails) server_->script("POST", "pictures", reply(R"({"Message":"broken"})", 500));
    auto m = completeManager();
    // The state decides whether the chain ends with an activation: a draft is not activated.
    m->advert()->setState(c.draft ? velmo::VLAdvertStateDraft : velmo::VLAdvertStateActive);
    const std::string jpeg = standin::makeSampleJpeg(static_cast<unsigned>(7 + n));
    const auto path = files_ / ("photo" + std::to_string(n++) + ".jpg");
    { std::ofstream(path, std::ios::binary) << jpeg; }
    ASSERT_TRUE(m->addPictureByFilePath(path.string()));
    // The advert object is kept because a chain that reaches Done replaces the manager's advert
    // with one reopened from the store.
    const auto sentAdvert = m->advert();

    std::optional<VLAdvertManager::SendOutcome> outcome;
    ASSERT_TRUE(m->asyncSendAdvert([&](const VLAdvertManager::SendOutcome& o) { outcome = o; }));
    // While a chain runs, a second send is refused and its callback never runs.
    EXPECT_TRUE(m->isSending());
    EXPECT_FALSE(m->asyncSendAdvert([](const VLAdvertManager::SendOutcome&) { FAIL() << "a second chain ran"; }));
    ASSERT_TRUE(pump([&] { return outcome.has_value(); }));
    EXPECT_FALSE(m->isSending());
    EXPECT_EQ(outcome->step, c.ends);
    EXPECT_EQ(outcome->status, c.status);

    const std::int32_t id = sentAdvert->id();
    ASSERT_GT(id, 0);
    EXPECT_EQ(requestsTo("POST", "advertdetails/insert").size(), 1u);
    const auto uploads = requestsTo("POST", "pictures");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].query, "advertid=" + std::to_string(id));
    const auto activations = requestsTo("POST", "advertdetails/activate");
    // Activation happens only for a non-draft advert whose upload succeeded; the query uses
    // "advertId".
    const bool activates = !c.draft && !c.uploadFails;
    ASSERT_EQ(activations.size(), activates ? 1u : 0u);
    if (activates) {
      EXPECT_EQ(activations[0].query, "advertId=" + std::to_string(id));
    }

    // Saved stays saved, whatever came after.
    const auto stored = server_->store().advert(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->userId, standin::kMemberMax.id);
    EXPECT_EQ(stored->pictures.size(), c.uploadFails ? 0u : 1u);
    // On Done the advert is reopened from the store: the same id, one stored picture and no
    // pending changes. Otherwise the manager keeps the sent advert with its picture still pending.
    if (c.ends == Step::Done) {
      // Reopened from the store: the uploaded picture as stored, nothing pending, a fresh record.
      EXPECT_EQ(m->advert()->id(), id);
      EXPECT_EQ(m->getPictures().size(), 1u);
      EXPECT_TRUE(m->pictureList()->changedPictures().empty());
    } else {
      EXPECT_EQ(m->advert(), sentAdvert);
      EXPECT_EQ(m->pictureList()->changedPictures().size(), 1u);
    }
    // Removes the failing upload script so it cannot affect a later case.
    server_->clearScripts();
  }
}

TEST_F(VLAdvertManagerTest, TheSendChainStopsAtValidationAndAtARefusedSave) {
  {
    SCOPED_TRACE("logged out: the validation fails, nothing is sent");
    auto m = completeManager();
    std::optional<VLAdvertManager::SendOutcome> outcome;
    // Still logged out here, so the chain stops at validation, reports it and sends no insert
    // request.
    ASSERT_TRUE(m->asyncSendAdvert([&](const VLAdvertManager::SendOutcome& o) { outcome = o; }));
    ASSERT_TRUE(pump([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->step, VLAdvertManager::SendStep::Validation);
    EXPECT_FALSE(m->advertValidation().isValid());
    EXPECT_TRUE(requestsTo("POST", "advertdetails/insert").empty());
  }
  logIn(standin::kMemberMax);
  {
    SCOPED_TRACE("the save is refused: no upload");
    // With the insert refused with 500, the chain ends at the Save step and uploads no picture.
    server_->script("POST", "advertdetails/insert", reply(R"({"Message":"no"})", 500));
    auto m = completeManager();
    std::optional<VLAdvertManager::SendOutcome> outcome;
    ASSERT_TRUE(m->asyncSendAdvert([&](const VLAdvertManager::SendOutcome& o) { outcome = o; }));
    ASSERT_TRUE(pump([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->step, VLAdvertManager::SendStep::Save);
    EXPECT_EQ(outcome->status, 500);
    EXPECT_TRUE(requestsTo("POST", "pictures").empty());
  }
}

}  // namespace
