/*
 * Tests `VLPictureList`, which keeps an advert's pictures by slot, tracks which slots changed and
 * uploads them. The tests cover slot numbering, swaps, shifts, replacement and reset. They also
 * check the upload request: its query, authorization, "model" part and file parts. After a reply,
 * they check how it replaces the stored rows, or leaves them when refused. The fixture gives the
 * API client max's credentials and records operation events in `heard_`.
 * `listWithThreeStoredPictures` stores advert 7 with pictures 901–903 in two sizes, and `uploads`
 * picks the picture POSTs out of the recorded requests.
 */
#include "velmo/models/pictures/VLPictureList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/support/SamplePictures.h"
#include "tests/support/TestSupport.h"
#include "tests/support/backend/BackendModelFixture.h"
#include "tools/standin/StandinMedia.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLPicture.h"
#include "velmo/models/manager/VLAdvertValidation.h"

namespace {

using modeltest::BackendModelTest;
using modeltest::Heard;
using modeltest::recordingAdapter;
using nlohmann::json;
using velmo::AdvertId;
using velmo::VLAdvertDetail;
using velmo::VLPicture;
using velmo::VLPictureList;

constexpr std::int32_t kAdvert = 7;

// The back-end's answer: one array per picture, each picture in the original and the tiny size.
json pictureReply(const std::vector<std::pair<int, int>>& idAndSortOrder) {
  json reply = json::array();
  for (const auto& [id, sortOrder] : idAndSortOrder) {
    json sizes = json::array();
    for (int size : {1, 5}) {
      sizes.push_back({{"Id", id},
                       {"Size", size},
                       {"SortOrder", sortOrder},
                       {"FilePath", "http://127.0.0.1/img/" + std::to_string(id) + "_" + std::to_string(size) + ".jpg"}});
    }
    reply.push_back(std::move(sizes));
  }
  return reply;
}

// (pictureId, size, sortOrder) of every stored row of the advert, in a stable order.
std::vector<std::tuple<int, int, int>> storedRows(std::int32_t advertId) {
  // Sorted, so the comparison does not depend on the order the rows come back in.
  std::vector<std::tuple<int, int, int>> rows;
  for (const auto& p : VLPicture::picturesWithAdvertDetailId(advertId))
    rows.emplace_back(p->pictureId(), p->size(), p->sortOrder());
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::vector<std::tuple<int, int, int>> rowsOf(const json& reply) {
  // Flattens a reply into the same sorted (id, size, sortOrder) tuples as `storedRows`, so the two
  // can be compared directly.
  std::vector<std::tuple<int, int, int>> rows;
  for (const auto& picture : reply)
    for (const auto& p : picture) rows.emplace_back(p["Id"].get<int>(), p["Size"].get<int>(), p["SortOrder"].get<int>());
  std::sort(rows.begin(), rows.end());
  return rows;
}

class VLPictureListTest : public BackendModelTest {
 protected:
  void SetUp() override {
    BackendModelTest::SetUp();
    // Max's credentials are what the Authorization header of an upload is checked against.
    client_->setCredentialsProvider([] {
      return std::optional<velmo::VLApiClient::Credentials>(
          velmo::VLApiClient::Credentials{standin::kMemberMax.username, standin::kMemberMax.password});
    });
    heard_ = std::make_shared<Heard>();
    adapter_ = recordingAdapter(heard_);
  }

  // Advert 7 stored on the device with pictures 901, 902, 903 in slots 1, 2, 3 (two sizes each).
  VLPictureList::Ptr listWithThreeStoredPictures() {
    advert_ = VLAdvertDetail::advertDetailWithId(AdvertId(kAdvert));
    EXPECT_TRUE(advert_);
    for (const auto& [id, sortOrder] : std::vector<std::pair<int, int>>{{901, 1}, {902, 2}, {903, 3}}) {
      for (int size : {1, 5}) {
        auto picture = VLPicture::create({.size = size,
                                          .pictureId = id,
                                          .sortOrder = sortOrder,
                                          .filePath = "http://127.0.0.1/img/" + std::to_string(id) + ".jpg",
                                          .advertDetailId = kAdvert});
        EXPECT_TRUE(picture->insertOrUpdate());
      }
    }
    // Built after the rows are inserted, so the list starts with all three stored pictures.
    auto list = VLPictureList::initWithAdvert(advert_);
    list->addObserverForPostPictureOperation(adapter_);
    return list;
  }

  std::string writeFile(const std::string& name, const std::string& contents) {
    const auto path = files_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
    return path.string();
  }

  void uploadAndWait(const VLPictureList::Ptr& list) {
    // The returned start result carries the operation, whether the call was refused, and a failed
    // state when nothing could start.
    const auto start = list->asyncPostPictures();
    ASSERT_TRUE(start.operation);
    ASSERT_FALSE(start.refused);
    ASSERT_TRUE(pump([&] { return heard_->finished(); }));
  }

  std::vector<standin::RecordedRequest> uploads() const { return requestsTo("POST", "pictures"); }

  static json modelOf(const standin::RecordedRequest& request) {
    // Parsed without exceptions, so unparsable text gives a discarded value, and a request without
    // a model part gives null JSON.
    for (const auto& part : request.parts)
      if (part.name == "model") return json::parse(part.content, nullptr, false);
    return json();
  }
  static std::vector<standin::RecordedPart> filePartsOf(const standin::RecordedRequest& request) {
    std::vector<standin::RecordedPart> files;
    for (const auto& part : request.parts)
      if (part.name != "model") files.push_back(part);
    return files;
  }

  testsupport::TempDir files_;
  std::shared_ptr<VLAdvertDetail> advert_;
  std::shared_ptr<Heard> heard_;
  kit::DVOperationObserverAdapterPtr adapter_;
};

TEST_F(VLPictureListTest, ANewAdvertCollectsAddedPicturesInOrder) {
  // A new advert has no stored pictures, so slots start at 1; the files only hold "x" because
  // adding does not read them.
  auto list = VLPictureList::initWithAdvert(VLAdvertDetail::create());
  EXPECT_EQ(list->nextFreeSortOrder(), 1);
  for (const char* name : {"a.jpg", "b.png", "c.gif"}) list->addPictureWithFilePath(writeFile(name, "x"));
  EXPECT_EQ(list->nextFreeSortOrder(), 4);
  // Keyed by slot, which is why the tests use `.at(slot)` and the map's keys.
  const auto shown = list->getPicturesBySize(VLPicture::kOriginal);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown.at(1)->fileName(), "a.jpg");
  EXPECT_EQ(shown.at(3)->fileName(), "c.gif");
  EXPECT_EQ(shown.at(2)->sortOrder(), 2);
  EXPECT_EQ(list->changedPictures().size(), 3u);
}

TEST_F(VLPictureListTest, RemoveOneAddOneUploadsTheChangedSlots) {
  auto list = listWithThreeStoredPictures();
  EXPECT_EQ(list->nextFreeSortOrder(), 4);
  const std::string jpeg = standin::makeSampleJpeg(4);
  // Slot 2 is removed, and the new picture takes slot 4, the next free one, so slots 1, 3 and 4
  // remain.
  list->removePicture(list->getPicturesBySize(VLPicture::kOriginal).at(2));
  list->addPictureWithFilePath(writeFile("camera/IMG_0001.JPG", jpeg));
  const auto shown = list->getPicturesBySize(VLPicture::kOriginal);
  EXPECT_EQ((std::vector<int>{shown.begin()->first, std::next(shown.begin())->first, shown.rbegin()->first}),
            (std::vector<int>{1, 3, 4}));

  const json reply = pictureReply({{901, 1}, {903, 3}, {990, 4}});
  server_->script("POST", "pictures", this->reply(reply.dump()));
  uploadAndWait(list);
  ASSERT_TRUE(heard_->succeeded()) << (heard_->error ? heard_->error->localizedDescription : "");

  const auto sent = uploads();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].query, "advertid=7");
  EXPECT_EQ(sent[0].header("Authorization"),
            standin::BackendStandin::basicAuthorization(standin::kMemberMax.username, standin::kMemberMax.password));
  // The new picture goes with Id 0, its file name and slot 4, and the removed slot 2 goes with Id
  // 0 and a null name; slots are sent as text.
  EXPECT_EQ(modelOf(sent[0]), json::parse(R"([{"Id":0,"ImageName":"IMG_0001.JPG","SortOrder":"4"},
                                              {"Id":0,"ImageName":null,"SortOrder":"2"}])"));
  const auto files = filePartsOf(sent[0]);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "IMG_0001.JPG");
  EXPECT_EQ(files[0].filename, "IMG_0001.JPG");
  EXPECT_EQ(files[0].contentType, "image/jpeg");
  EXPECT_EQ(files[0].content, jpeg);

  // The stored rows now match the reply: 901, 903 and 990, each in sizes 1 and 5.
  EXPECT_EQ(storedRows(kAdvert), rowsOf(reply));
  EXPECT_TRUE(list->changedPictures().empty());
  EXPECT_EQ(list->getPicturesBySize(VLPicture::kOriginal).size(), 3u);
  EXPECT_EQ(list->nextFreeSortOrder(), 5);  // past the highest stored slot, not into it
  // The finished operation is no longer held by the list.
  EXPECT_FALSE(list->postPictureOperation());
}

TEST_F(VLPictureListTest, ASwapSendsExchangedOrdersAndLeavesSharedRecordsAlone) {
  auto list = listWithThreeStoredPictures();
  const auto before = list->getPicturesBySize(VLPicture::kOriginal);
  // Only the list's slot view changes; the cached picture records keep their own sort orders.
  list->swapPicture(before.at(1), before.at(3));
  const auto after = list->getPicturesBySize(VLPicture::kOriginal);
  EXPECT_EQ(after.at(1)->pictureId(), 903);
  EXPECT_EQ(after.at(3)->pictureId(), 901);
  EXPECT_EQ(after.at(1)->sortOrder(), 1);
  // The cached records keep the stored orders.
  EXPECT_EQ(before.at(1)->sortOrder(), 1);
  EXPECT_EQ(before.at(3)->sortOrder(), 3);

  server_->script("POST", "pictures", reply(pictureReply({{903, 1}, {902, 2}, {901, 3}}).dump()));
  uploadAndWait(list);
  ASSERT_TRUE(heard_->succeeded());
  const auto sent = uploads();
  ASSERT_EQ(sent.size(), 1u);
  // A swap sends no files, and the model names only the two moved pictures with their new slots,
  // leaving 902 out.
  EXPECT_TRUE(filePartsOf(sent[0]).empty());
  EXPECT_EQ(modelOf(sent[0]), json::parse(R"([{"Id":903,"ImageName":null,"SortOrder":"1"},
                                              {"Id":901,"ImageName":null,"SortOrder":"3"}])"));
}

TEST_F(VLPictureListTest, AnAbandonedSwapDoesNotSurviveAReset) {
  auto list = listWithThreeStoredPictures();
  const auto before = list->getPicturesBySize(VLPicture::kOriginal);
  list->swapPicture(before.at(1), before.at(2));
  // The reset drops the unsent swap and reads the stored order again.
  list->reset();
  const auto shown = list->getPicturesBySize(VLPicture::kOriginal);
  EXPECT_EQ(shown.at(1)->pictureId(), 901);
  EXPECT_EQ(shown.at(2)->pictureId(), 902);
  EXPECT_TRUE(list->changedPictures().empty());
  for (const auto& picture : VLPicture::picturesWithAdvertDetailId(kAdvert))
    EXPECT_EQ(picture->sortOrder(), picture->pictureId() - 900);
}

TEST_F(VLPictureListTest, NoChangesSendAnEmptyModelAndTakeTheReply) {
  auto list = listWithThreeStoredPictures();
  const json reply = pictureReply({{901, 1}});
  server_->script("POST", "pictures", this->reply(reply.dump()));
  uploadAndWait(list);
  ASSERT_TRUE(heard_->succeeded());
  const auto sent = uploads();
  ASSERT_EQ(sent.size(), 1u);
  // With nothing changed, an empty model is still sent, and the reply still replaces the rows,
  // here by 901 alone.
  EXPECT_EQ(modelOf(sent[0]), json::array());
  EXPECT_TRUE(filePartsOf(sent[0]).empty());
  EXPECT_EQ(storedRows(kAdvert), rowsOf(reply));
}

TEST_F(VLPictureListTest, RefusedRepliesLeaveTheRowsAndThePendingChanges) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    int reported;
  };
  // A 500 is reported with its own status, while a 200 whose body does not match the
  // array-of-arrays shape is reported as 1000.
  const std::vector<Case> cases = {
      {"server error", 500, R"({"Message":"boom"})", 500},
      {"an object", 200, R"({"Id":990})", 1000},
      {"array of objects", 200, R"([{"Id":990,"Size":1,"SortOrder":1}])", 1000},
      {"picture without size", 200, R"([[{"Id":990,"SortOrder":1}]])", 1000},
      {"id as text", 200, R"([[{"Id":"990","Size":1,"SortOrder":1}]])", 1000},
  };
  auto list = listWithThreeStoredPictures();
  const auto stored = storedRows(kAdvert);
  // One pending picture is shared by all the cases: each refusal must leave it pending, so every
  // case sends it again.
  list->addPictureWithFilePath(writeFile("new.jpg", standin::makeSampleJpeg(1)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // `heard_` is reused across cases, so its events are cleared first.
    heard_->events.clear();
    server_->script("POST", "pictures", reply(c.body, c.status));
    uploadAndWait(list);
    EXPECT_EQ(heard_->countOf("failure"), 1);
    EXPECT_EQ(heard_->status, c.reported);
    EXPECT_EQ(storedRows(kAdvert), stored);
    EXPECT_EQ(list->changedPictures().size(), 1u);
  }
}

TEST_F(VLPictureListTest, AReplyForAnAdvertWithoutRowChangesNothing) {
  auto list = listWithThreeStoredPictures();
  const auto stored = storedRows(kAdvert);
  // The list now uploads for an advert the device has no row of.
  auto stranger = VLAdvertDetail::create();
  stranger->setId(8);
  auto other = VLPictureList::initWithAdvert(stranger);
  other->addObserverForPostPictureOperation(adapter_);
  server_->script("POST", "pictures", reply(pictureReply({{990, 1}}).dump()));
  uploadAndWait(other);
  EXPECT_EQ(heard_->countOf("failure"), 1);
  EXPECT_EQ(heard_->status, 1000);
  EXPECT_TRUE(storedRows(8).empty());
  EXPECT_EQ(storedRows(kAdvert), stored);
}

// The upload reads each file as the check did (capped, no link in its place, a whole picture): a file
// that changed since it was taken stops the upload before anything is sent.
TEST_F(VLPictureListTest, AFileThatNoLongerPassesStopsTheUploadBeforeAnythingIsSent) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> change;
  };
  const std::vector<Case> cases = {
      {"vanished", [](const std::string& path) { std::filesystem::remove(path); }},
      {"no longer a picture", [](const std::string& path) { std::ofstream(path, std::ios::binary) << "HOME=/root"; }},
      {"a link in its place",
       [](const std::string& path) {
         std::filesystem::remove(path);
         std::filesystem::create_symlink("/proc/self/environ", path);
       }},
      {"grown past 10 000 000 bytes",
       [](const std::string& path) {
         // One byte over the 10 000 000-byte cap named by the case.
         std::ofstream(path, std::ios::binary) << testsupport::paddedPicture(standin::makeSampleJpeg(1), 10000001);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    heard_->events.clear();
    server_->clearRequests();
    // A fresh list for each case, with files in a folder named after the case so the cases never
    // share a path.
    auto list = VLPictureList::initWithAdvert(VLAdvertDetail::advertDetailWithId(AdvertId(kAdvert)));
    list->addObserverForPostPictureOperation(adapter_);
    const auto first = writeFile(std::string(c.name) + "/first.jpg", standin::makeSampleJpeg(1));
    const auto second = writeFile(std::string(c.name) + "/second.jpg", standin::makeSampleJpeg(2));
    list->addPictureWithFilePath(first);
    list->addPictureWithFilePath(second);
    // Only the first file changes; the second stays valid, yet the whole upload must stop.
    c.change(first);
    const auto start = list->asyncPostPictures();
    // No operation starts, but the failure is still reported to the observer before any request
    // goes out.
    EXPECT_FALSE(start.operation);
    EXPECT_EQ(start.failedState, velmo::VLInsertionDataStateFailPictureNotFound);
    ASSERT_TRUE(pump([&] { return heard_->finished(); }));
    EXPECT_EQ(heard_->events, std::vector<std::string>{"failure"});
    ASSERT_TRUE(heard_->error);
    EXPECT_EQ(heard_->error->code, velmo::VLInsertionDataStateFailPictureNotFound);
    EXPECT_TRUE(uploads().empty());
    // Both pictures stay pending, so nothing is lost by the refusal.
    EXPECT_EQ(list->changedPictures().size(), 2u);
    // The same adapter is registered again on the next case's list.
    list->removeObserverForPostPictureOperation(adapter_);
  }
}

TEST_F(VLPictureListTest, ASecondUploadWhileOneRunsStartsNothing) {
  auto list = listWithThreeStoredPictures();
  server_->script("POST", "pictures", reply(pictureReply({{901, 1}}).dump()));
  const auto first = list->asyncPostPictures();
  // Called while the first upload runs: it is refused and hands back the running operation instead
  // of starting another.
  const auto second = list->asyncPostPictures();
  ASSERT_TRUE(first.operation);
  EXPECT_TRUE(second.refused);
  EXPECT_EQ(second.operation, first.operation);
  ASSERT_TRUE(pump([&] { return heard_->finished(); }));
  EXPECT_EQ(heard_->countOf("start"), 1);
  EXPECT_EQ(uploads().size(), 1u);
}

TEST_F(VLPictureListTest, PlainUniqueLocalNamesAreSentOthersNeverReachTheRequest) {
  auto list = VLPictureList::initWithAdvert(VLAdvertDetail::advertDetailWithId(AdvertId(kAdvert)));
  list->addObserverForPostPictureOperation(adapter_);
  const std::string jpeg = standin::makeSampleJpeg(2);
  list->addPictureWithFilePath(writeFile("a/IMG_0001.jpg", jpeg));
  // Same name in a second folder, with one extra byte after the picture's end.
  list->addPictureWithFilePath(writeFile("b/IMG_0001.jpg", jpeg + "b"));
  list->addPictureWithFilePath(writeFile("c/we\"ird\nname.PNG", testsupport::samplePng()));
  // An empty array counts as a readable reply here, unlike an empty body.
  server_->script("POST", "pictures", reply("[]"));
  uploadAndWait(list);
  ASSERT_TRUE(heard_->succeeded());
  const auto sent = uploads();
  ASSERT_EQ(sent.size(), 1u);
  std::map<std::string, std::string> files;
  for (const auto& part : filePartsOf(sent[0])) files[part.name] = part.content;
  // The second IMG_0001.jpg would be taken for the first: it gets a neutral name, as the odd one does.
  // Its byte after the end marker is not part of the picture and stays on the device.
  EXPECT_EQ(files, (std::map<std::string, std::string>{
                       {"IMG_0001.jpg", jpeg}, {"picture_2.jpg", jpeg}, {"picture_3.png", testsupport::samplePng()}}));
  const json model = modelOf(sent[0]);
  ASSERT_EQ(model.size(), 3u);
  EXPECT_EQ(model[0]["ImageName"], "IMG_0001.jpg");
  EXPECT_EQ(model[1]["ImageName"], "picture_2.jpg");
  EXPECT_EQ(model[2]["ImageName"], "picture_3.png");
}

TEST_F(VLPictureListTest, UploadNames) {
  struct Case {
    std::int32_t sortOrder;
    std::optional<std::string> path;
    const char* name;
  };
  // From these cases: plain names like "IMG_0001.JPG" or "a.png" are kept. A name with a space, a
  // leading dot or dash, line breaks, or a ".jpeg" extension becomes picture_<slot> with its
  // extension. Names without an extension or with an odd one, and a missing path, give a bare
  // picture_<slot>.
  for (const Case& c : {Case{4, "/x/IMG_0001.JPG", "IMG_0001.JPG"}, Case{1, "a.png", "a.png"},
                        Case{0, "/data/insertion-photos/Ad_0.jpg", "Ad_0.jpg"},
                        Case{2, "no-extension", "picture_2"}, Case{3, "odd.j\"pg", "picture_3"},
                        Case{6, "/x/my photo.jpg", "picture_6.jpg"}, Case{7, "/x/.hidden.jpg", "picture_7.jpg"},
                        Case{8, "/x/a\r\nX-Forged: 1.jpg", "picture_8.jpg"}, Case{9, "/x/clip.jpeg", "picture_9.jpeg"},
                        Case{10, "/x/-rf.png", "picture_10.png"}, Case{5, std::nullopt, "picture_5"}}) {
    EXPECT_EQ(VLPictureList::uploadNameForPicture(c.sortOrder, c.path), c.name);
  }
}

TEST_F(VLPictureListTest, ShiftsMoveAcrossFilledSlotsOnly) {
  struct Case {
    const char* name;
    bool right;
    int slot;
    int steps;
    std::vector<int> order;  // picture ids in slots 1, 2, 3 afterwards
  };
  // Slot 1 shifted right by one gives 902, 901, 903. Shifting by three with three pictures leaves
  // the order as it was, while slot 2 shifted right by two stops at slot 3.
  const std::vector<Case> cases = {
      {"right by one", true, 1, 1, {902, 901, 903}},
      {"right by two", true, 1, 2, {902, 903, 901}},
      {"left by two", false, 3, 2, {903, 901, 902}},
      {"as many steps as pictures", true, 1, 3, {901, 902, 903}},
      {"no steps", true, 1, 0, {901, 902, 903}},
      {"past the end stops", true, 2, 2, {901, 903, 902}},
  };
  auto list = listWithThreeStoredPictures();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset restores 901, 902, 903 before each case, so the cases do not build on each other.
    list->reset();
    const auto picture = list->getPicturesBySize(VLPicture::kOriginal).at(c.slot);
    if (c.right)
      list->shiftPictureRight(picture, c.steps);
    else
      list->shiftPictureLeft(picture, c.steps);
    const auto shown = list->getPicturesBySize(VLPicture::kOriginal);
    std::vector<int> order;
    for (int slot = 1; slot <= 3; ++slot) order.push_back(shown.at(slot)->pictureId());
    EXPECT_EQ(order, c.order);
  }
}

TEST_F(VLPictureListTest, ReplacingKeepsTheSlot) {
  auto list = listWithThreeStoredPictures();
  // The replacement keeps slot 2 and is a new picture with id 0, so the next free slot stays 4.
  list->replacePicture(list->getPicturesBySize(VLPicture::kOriginal).at(2), writeFile("new.gif", "GIF89a"));
  const auto shown = list->getPicturesBySize(VLPicture::kOriginal);
  EXPECT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown.at(2)->fileName(), "new.gif");
  EXPECT_EQ(shown.at(2)->id(), 0);
  EXPECT_EQ(list->nextFreeSortOrder(), 4);
  // Builds the model for slot 2 alone, carrying the new file's name.
  const json model = list->changedImagesToJSONFromKeys({2});
  EXPECT_EQ(model, json::parse(R"([{"Id":0,"ImageName":"new.gif","SortOrder":"2"}])"));
}

}  // namespace
