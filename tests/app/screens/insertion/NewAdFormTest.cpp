// The insertion form's model without a window: numbers typed on the form, whose form it is across log-outs
// and which advert it holds, over real databases in a temporary data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/screens/insertion/KeptInsertion.h"
#include "app/screens/insertion/NewAdForm.h"
#include "kit/db/DVDatabaseManager.h"
#include "tests/support/SamplePictures.h"
#include "tests/support/TestSupport.h"
#include "tests/support/context/FreshContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLAdvertDetailAttribute.h"
#include "velmo/models/manager/VLAdvertManager.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/pictures/VLPictureList.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace newadformtest {

using app::KeptInsertion;
using app::NewAdForm;

// ---- numbers ----

TEST(NewAdFormNumbers, NumbersShowInFullWithUpToTwoDecimalsAndTheLanguagesMark) {
  // Each row gives a value, the decimal mark of the language and the text the form must show.
  // Worked from the rows: 99.999 at two decimals comes out as "100", so trailing zeros are dropped
  // and no mark is shown; 12.5 with the mark "," becomes "12,5"; 1234567 shows in full with no
  // grouping.
  struct Case {
    double value;
    const char* mark;
    const char* shown;
  };
  const Case cases[] = {{1234567, ".", "1234567"}, {1234567.5, ".", "1234567.5"}, {0.25, ".", "0.25"},
                        {12.0, ".", "12"},         {99.999, ".", "100"},          {-3, ".", "-3"},
                        {12.5, ",", "12,5"},       {1234567.89, ",", "1234567,89"}};
  // The value is streamed into the failure message, so a failing row names itself.
  for (const auto& c : cases) EXPECT_EQ(NewAdForm::numberText(c.value, c.mark), c.shown) << c.value;
}

// ---- whose form, which advert ----

constexpr std::int32_t kAnna = 55;
// Member ids for two members taking turns on one device. kFlats is the category id that type()
// selects through VLCategory::getById.
constexpr std::int32_t kMax = 42;
constexpr std::int32_t kFlats = 4101;

// Each test gets a fresh context with databases and language 1, and a pictures folder inside the
// scoped data folder. Every form from makeForm() and every KeptInsertion from kept() goes through
// the same user database queue, so a record one form keeps can be read by the test or taken by
// another form.
class NewAdFormModel : public ::testing::Test {
 protected:
  void SetUp() override {
    context_.withDatabases().withLanguage(1);
    pictures_ = dataDir_.path() / "pictures";
    // The folder is made here, before any test writes a picture into it or a form's
    // deleteLocalPictures iterates it.
    std::filesystem::create_directories(pictures_);
  }
  std::shared_ptr<NewAdForm> makeForm() {
    // The lambda captures a copy of the folder path rather than this.
    const auto folder = pictures_;
    // text hands back the key unchanged and language always answers "de". deleteLocalPictures
    // removes every file in the pictures folder whose full path string is not in keep, so a kept
    // path must match entry.path().string() exactly. picture() returns paths built the same way.
    return std::make_shared<NewAdForm>(NewAdForm::Services{
        .userDatabase = store(),
        .text = [](const std::string& key) { return key; },
        .language = [] { return std::optional<std::string>("de"); },
        .deleteLocalPictures =
            [folder](const std::set<std::string>& keep) {
              // Only the folder's direct entries are visited.
              for (const auto& entry : std::filesystem::directory_iterator(folder))
                if (!keep.count(entry.path().string())) std::filesystem::remove(entry.path());
            }});
  }
  // Each call asks the context's database manager for the user data queue. kept() builds a new
  // KeptInsertion over that queue on every call, so each read goes to the database.
  std::shared_ptr<kit::DVDatabaseQueue> store() { return context_->databaseManager().userDataDataDatabaseQueue(); }
  KeptInsertion kept() { return KeptInsertion(store()); }
  std::string picture(const std::string& name) {
    const auto path = (pictures_ / name).string();
    // Sample PNG bytes are written under whatever name is given, a .jpg name included. The tests
    // only need a file that addPictureByFilePath accepts.
    std::ofstream(path, std::ios::binary) << testsupport::samplePng();
    return path;
  }
  // What a member types: a title, a category and a picture.
  static void type(NewAdForm& form, const std::string& title, const std::string& picturePath) {
    form.advertManager()->setTitle(title);
    form.selectCategory(velmo::VLCategory::getById(kFlats));
    // An ASSERT in a void helper only returns from type(). The calling test goes on, with the
    // failure recorded.
    ASSERT_TRUE(form.advertManager()->addPictureByFilePath(picturePath));
  }
  // An advert with no title reads as "", so comparing with "" covers both unset and empty.
  static std::string title(const NewAdForm& form) { return form.advert()->title().value_or(""); }

  testsupport::ScopedDataDir dataDir_;
  testsupport::FreshContext context_;
  std::filesystem::path pictures_;
};

// Max's typed form is emptied at his log-out and kept for him, flagged leftAtLogout. Anna then
// gets an empty form. Because she typed nothing, her own log-out keeps nothing. Max's return
// restores his title, category and picture.
TEST_F(NewAdFormModel, AFormLeftAtLogOutWaitsForItsMemberAndTheNextMemberFindsItEmpty) {
  auto form = makeForm();
  // ASSERT, not EXPECT: the rest of the test relies on the form having started empty for Max.
  ASSERT_EQ(form->memberArrives(kMax), NewAdForm::Arrival::Nothing);
  const auto photo = picture("Ad_0.jpg");
  type(*form, "Velo Helvetia fast neu", photo);
  form->memberWillLogOut(velmo::MemberId(kMax));

  EXPECT_TRUE(form->isEmpty());
  // Owner 0 means the form belongs to no member between the log-out and the next arrival.
  EXPECT_EQ(form->owner(), 0);
  EXPECT_EQ(form->searchParameters()->categoryId(), 0) << "row 16 is emptied too";
  ASSERT_TRUE(kept().read(kMax));
  EXPECT_TRUE(kept().read(kMax)->leftAtLogout);

  // Arrival::Nothing: Max's kept form is not offered to Anna.
  EXPECT_EQ(form->memberArrives(kAnna), NewAdForm::Arrival::Nothing);
  EXPECT_EQ(title(*form), "") << "anna finds an empty form";
  EXPECT_EQ(form->owner(), kAnna);

  form->memberWillLogOut(velmo::MemberId(kAnna));  // anna typed nothing: nothing is kept for her
  EXPECT_FALSE(kept().read(kAnna));
  // Restored, not Offer: the form is empty when Max comes back, so his kept form is put back
  // without asking.
  EXPECT_EQ(form->memberArrives(kMax), NewAdForm::Arrival::Restored);
  EXPECT_EQ(title(*form), "Velo Helvetia fast neu");
  EXPECT_EQ(form->searchParameters()->categoryId(), kFlats);
  EXPECT_EQ(form->advertManager()->getPictures().size(), 1u);
  // The photo file outlives both log-outs, so neither one deleted it from the pictures folder.
  EXPECT_TRUE(std::filesystem::exists(photo));
  // Restoring uses up the kept record: a second read finds nothing.
  EXPECT_FALSE(kept().read(kMax)) << "given back once";
}

// A title set after Max's log-out but before memberArrives counts as typed since. His return then
// yields Offer instead of Restored, the current title stays, and takeOffer hands back the kept
// record.
TEST_F(NewAdFormModel, AFormLeftAtLogOutNeverOverwritesWhatWasTypedSinceButIsOffered) {
  auto form = makeForm();
  form->memberArrives(kMax);
  type(*form, "Velo Helvetia fast neu", picture("Ad_0.jpg"));
  form->memberWillLogOut(velmo::MemberId(kMax));
  // Typed before the form knew who logged in (a log-in in a popup over the form).
  form->advertManager()->setTitle(std::string("Kinderwagen gut erhalten"));
  EXPECT_EQ(form->memberArrives(kMax), NewAdForm::Arrival::Offer);
  EXPECT_EQ(title(*form), "Kinderwagen gut erhalten");
  auto offer = form->takeOffer();
  ASSERT_TRUE(offer);
  // offer->advert is text searched with find, so the check is that the kept advert's serialized
  // form contains the old title.
  EXPECT_NE(offer->advert.find("Velo Helvetia fast neu"), std::string::npos);
}

// Whatever the next member does with the form, the first member's kept form and its pictures stay.
TEST_F(NewAdFormModel, AnotherMembersCancelPublicationOrKeepNeverDropsTheFirstMembersKeptForm) {
  // Each case is what Anna does while she holds the form. The last case ignores the form and
  // builds a new one, as the next start of the app would.
  struct Case {
    const char* name;
    std::function<void(NewAdForm&)> annaDoes;
  };
  const Case cases[] = {
      {"cancel", [](NewAdForm& form) { form.clear(true); }},
      {"finished publication", [](NewAdForm& form) { form.sendEnded(true, false, true); form.clear(true); }},
      {"kept publication", [](NewAdForm& form) { form.keep(); }},
      {"a fresh form at the next start", [this](NewAdForm&) { makeForm(); }},
  };
  // Both members' kept records are forgotten at the start of every round, because the database
  // stays the same for all four cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kept().forget(kMax);
    kept().forget(kAnna);
    auto form = makeForm();
    form->memberArrives(kMax);
    const auto photo = picture("Ad_max.jpg");
    type(*form, "Velo Helvetia fast neu", photo);
    // keep() stores Max's record before his log-out, so the record checked at the end comes from
    // keep.
    ASSERT_EQ(form->keep(), KeptInsertion::Result::Kept) << "max's publication was cut short";
    // Max logs out with the kept publication; anna logs in on the device.
    form->memberWillLogOut(velmo::MemberId(kMax));
    form->memberArrives(kAnna);
    type(*form, "Kinderwagen gut erhalten", picture("Ad_anna.jpg"));
    c.annaDoes(*form);

    // After each of Anna's actions, Max's record still exists and lists exactly his one photo
    // path, and that file is still on disk.
    ASSERT_TRUE(kept().read(kMax));
    EXPECT_TRUE(std::filesystem::exists(photo)) << "max's picture stays";
    EXPECT_EQ(kept().read(kMax)->pictures, std::vector<std::string>{photo});
    // Whether Anna has a record depends on the case; keep() gives her one. When she has one, it
    // holds her own advert, not Max's.
    if (kept().read(kAnna)) {
      EXPECT_NE(kept().read(kAnna)->advert.find("Kinderwagen"), std::string::npos);
    }
  }
}

// Max's form is kept, then a second form stands in for the next start. Anna gets nothing and no
// offer. Max gets Offer, and takeOffer answers only once. A repeated arrival gives Nothing, and
// continueKept loads the offered form.
TEST_F(NewAdFormModel, APublicationCutShortIsOfferedOnceAndSendsOnlyForItsMember) {
  auto form = makeForm();
  form->memberArrives(kMax);
  type(*form, "Velo Helvetia fast neu", picture("Ad_0.jpg"));
  ASSERT_EQ(form->keep(), KeptInsertion::Result::Kept);

  auto next = makeForm();  // the next start
  EXPECT_EQ(next->memberArrives(kAnna), NewAdForm::Arrival::Nothing) << "max's advert is not anna's";
  EXPECT_FALSE(next->takeOffer());
  // Anna's form is empty when Max arrives, which is why the kept form is offered rather than
  // clashing with typed text.
  EXPECT_EQ(next->memberArrives(kMax), NewAdForm::Arrival::Offer) << "anna's empty form goes; max is asked";
  auto offer = next->takeOffer();
  ASSERT_TRUE(offer);
  EXPECT_FALSE(next->takeOffer()) << "asked once";
  // Once the offer is taken, arriving again offers nothing.
  EXPECT_EQ(next->memberArrives(kMax), NewAdForm::Arrival::Nothing);
  next->continueKept(*offer);
  EXPECT_EQ(title(*next), "Velo Helvetia fast neu");
  // An insert the killed run sent and never heard back from is sent again under the same key, and the
  // back-end answers it with the advert it made.
  EXPECT_FALSE(form->advert()->insertKey().empty());
  // The insert key travels with the kept record: the continued advert carries the same non-empty
  // key as the first form's advert.
  EXPECT_EQ(next->advert()->insertKey(), form->advert()->insertKey());
}

// An advert the back-end no longer holds: the form and every kept form let go of its id.
TEST_F(NewAdFormModel, ADeletedAdvertIsReleasedFromTheFormAndFromKeptForms) {
  // held is the form's advert id, where 0 stands for a new advert. Worked rows: 7001 and 7001
  // gives true, id 0, kept id 0. 7001 and 7002 gives false, and both ids stay 7001. 0 and 7001
  // gives false, with nothing to release.
  struct Case {
    const char* name;
    std::int32_t held;      // the form's advert id
    std::int32_t released;  // the id deleted
    bool formLetsGo;
  };
  const Case cases[] = {{"the held advert", 7001, 7001, true},
                        {"another advert", 7001, 7002, false},
                        {"a new advert", 0, 7001, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only Max's record is forgotten between rounds, since only Max keeps a form here.
    kept().forget(kMax);
    auto form = makeForm();
    form->memberArrives(kMax);
    auto advert = velmo::VLAdvertDetail::create();
    advert->setId(c.held);
    advert->setState(velmo::VLAdvertStateDraft);
    advert->setTitle(std::string("Helle Wohnung mit Balkon"));
    advert->setCategoryId(kFlats);
    form->takeOver(advert);
    // keep() writes the held id into Max's record before releaseAdvert runs, so the release must
    // reach the kept record too.
    ASSERT_EQ(form->keep(), KeptInsertion::Result::Kept);

    EXPECT_EQ(form->releaseAdvert(c.released), c.formLetsGo);
    EXPECT_EQ(form->advert()->id(), c.formLetsGo ? 0 : c.held);
    // Releasing drops only the id. The typed title and the category stay in every case, and
    // mayDraft is true afterwards in all three.
    EXPECT_EQ(title(*form), "Helle Wohnung mit Balkon") << "what was typed stays";
    EXPECT_EQ(form->searchParameters()->categoryId(), kFlats);
    EXPECT_TRUE(form->mayDraft()) << "a new advert may be drafted again";
    ASSERT_TRUE(kept().read(kMax));
    EXPECT_EQ(kept().read(kMax)->advertId, c.formLetsGo ? 0 : c.held);
    if (c.formLetsGo) {
      // When the id is released, the form holds a different object from the one passed to
      // takeOver.
      EXPECT_NE(advert.get(), form->advert().get()) << "the deleted record is left alone";
    }
  }
}

// An edit left at log-out (or cut short) and continued later still publishes what the member left as it
// was as the back-end holds it, also a value the form's rows cannot hold (a colour given as a text).
TEST_F(NewAdFormModel, AKeptEditStillSendsTheValuesItDidNotChangeAsStored) {
  auto form = makeForm();
  form->memberArrives(kMax);
  auto advert = velmo::VLAdvertDetail::create();
  advert->setId(7004);
  advert->setState(velmo::VLAdvertStateActive);
  advert->setCategoryId(113);
  advert->setTitle(std::string("Audi frisch ab Service"));
  advert->setIsFullyPopulated(true);
  velmo::VLAdvertDetail::AttributeList values;
  // Three attribute values for advert 7004: entries 3202 and 3201 of attribute 32 with no text,
  // and attribute 34 with entry 0 and the text "Blau". Worked expectation: after the log-out,
  // restore and prepareToSend, attribute 32 is sent as "3202,3201" (both entries, in this order)
  // and 34 as "Blau".
  for (const auto& [attributeId, entryId, text] : {std::tuple{32, 3202, std::optional<std::string>()},
                                                   std::tuple{32, 3201, std::optional<std::string>()},
                                                   std::tuple{34, 0, std::optional<std::string>("Blau")}}) {
    auto value = velmo::VLAdvertDetailAttribute::initWithAdvertDetailId(7004, attributeId);
    value->setAttributeEntryId(entryId);
    value->setInputText(text);
    values.push_back(value);
  }
  advert->setAttributes(values);
  form->takeOver(advert);
  // Nothing is typed after takeOver, yet the handed-over advert still counts, and Max's return
  // restores it with its id.
  form->memberWillLogOut(velmo::MemberId(kMax));
  ASSERT_EQ(form->memberArrives(kMax), NewAdForm::Arrival::Restored);
  EXPECT_EQ(form->advert()->id(), 7004);
  form->prepareToSend(false);
  const auto body = velmo::VLAdvertDetailAttribute::requestAttributes(form->advert()->attributes());
  EXPECT_EQ(body.value("32", "<none>"), "3202,3201") << body.dump();
  EXPECT_EQ(body.value("34", "<none>"), "Blau") << body.dump();
}

// An advert in the Active state held by the form may not be drafted. Once releaseAdvert(7003) lets
// go of its id, the form may draft again.
TEST_F(NewAdFormModel, ALiveAdvertIsNotDraftedButAReleasedOneIs) {
  auto form = makeForm();
  form->memberArrives(kMax);
  auto advert = velmo::VLAdvertDetail::create();
  advert->setId(7003);
  advert->setState(velmo::VLAdvertStateActive);
  advert->setTitle(std::string("Helle Wohnung mit Balkon"));
  form->takeOver(advert);
  EXPECT_FALSE(form->mayDraft());
  ASSERT_TRUE(form->releaseAdvert(7003));
  EXPECT_TRUE(form->mayDraft());
}

}  // namespace newadformtest
