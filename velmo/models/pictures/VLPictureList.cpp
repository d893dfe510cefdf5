/*
 * Keeps one advert's editable picture set: reset() loads the stored rows, and changedPictures_
 * holds pending changes keyed by sort order, which getPicturesBySize() lays over the stored
 * pictures. The editing calls (add, replace, remove, swap, shift) run on the main thread and write
 * only into changedPictures_. asyncPostPictures() reads every new file, builds the matching
 * "model" JSON and starts the POST through postPicture_. readPictures() checks the whole reply and
 * replaces the advert's rows in one transaction, and the success hook then calls reset() so
 * nothing stays pending. uploadingAdvertId_ carries the advert id from the start of the upload to
 * the reply reader.
 */
#include "velmo/models/pictures/VLPictureList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "kit/db/DVDatabaseQueue.h"
#include "kit/operations/DVOperationTypes.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/ThreadCheck.h"
#include "velmo/client/OperationSupport.h"
#include "velmo/json/JsonReader.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLPicture.h"
#include "velmo/models/manager/VLAdvertValidation.h"
#include "velmo/models/pictures/PictureFile.h"

namespace velmo {

namespace {

// Error domain for every refusal and for the not-started error, and the prefix of their log lines.
constexpr const char* kDomain = "VLPictureList";

// A pending stand-in for a picture in another slot: the same row id and contents, its own sort order.
// The shared record of the identity cache stays as stored.
VLPictureList::PicturePtr inSlot(const VLPictureList::PicturePtr& picture, std::int32_t sortOrder) {
  // Only the sort order changes. setId keeps the source's row id, so a moved stored picture (id()
  // != 0) is still listed as an existing picture in the upload. A moved pending picture keeps its
  // id and is still sent as a file.
  auto fields = picture->fields();
  fields.sortOrder = sortOrder;
  auto copy = VLPicture::create(std::move(fields));
  copy->setId(picture->id());
  return copy;
}

// One picture object of the reply, or null when a field has the wrong type or is missing.
std::optional<VLPicture::Fields> readPicture(const nlohmann::json& object, std::int32_t advertId) {
  // Id, Size and SortOrder must be present, and a missing one is marked as a failure on the
  // reader. SortOrder is read with the numeric-text option. The advert id comes from the caller,
  // not from the reply. Any failure recorded by the reader nulls the whole object.
  if (!object.is_object()) return std::nullopt;
  JsonReader reader(object);
  for (const char* key : {"Id", "Size", "SortOrder"})
    if (!reader.has(key)) reader.fail(key);
  VLPicture::Fields fields;
  fields.pictureId = reader.int32("Id");
  fields.size = reader.int32("Size");
  fields.sortOrder = reader.int32("SortOrder", JsonReader::kNumericText);
  fields.filePath = reader.text("FilePath");
  fields.advertDetailId = advertId;
  if (!reader.ok()) return std::nullopt;
  return fields;
}

// "picture_<sortOrder>" with the local file's extension, lower-cased, when that is letters and digits.
std::string neutralUploadName(std::int32_t sortOrder, const std::optional<std::string>& filePath) {
  // extension() keeps the dot and is lower-cased before the check. For example, sortOrder 3 with
  // "/x/Ad 1.JPG" gives ".jpg" and "picture_3.jpg". With no path, a bare ".", or an extension
  // holding other characters (".we b"), the result is plain "picture_3".
  std::string extension = filePath ? std::filesystem::path(*filePath).extension().string() : std::string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const bool plain = extension.size() > 1 && std::all_of(extension.begin() + 1, extension.end(), [](unsigned char c) {
                       return std::isalnum(c) != 0;
                     });
  return "picture_" + std::to_string(sortOrder) + (plain ? extension : std::string());
}

}  // namespace

// The list must be owned by a shared_ptr, because asyncPostPictures() calls shared_from_this() and
// weak_from_this().
VLPictureList::Ptr VLPictureList::initWithAdvert(std::shared_ptr<VLAdvertDetail> advert) {
  return std::make_shared<VLPictureList>(std::move(advert));
}

// The upload pairs each new file with its entry of the JSON list ("model" part).
VLPictureList::VLPictureList(std::shared_ptr<VLAdvertDetail> advert)
    : advert_(std::move(advert)),
      postPicture_(kPostPicturesOperationName,
                   {.method = kit::DVHttpMethodPost,
                    .path = "pictures?advertid={}",
                    .options = kit::DVOperationOptionBasicAuthorization,
                    .language = LanguageParameter::kNone,
                    .uploadsImages = true},
                   {.reader = [this](const OperationReply& reply, kit::DVOptionalError& error) {
                      // The reply reader calls back into this list, so the list must outlive
                      // postPicture_'s replies.
                      return readPictures(reply, error);
                    },
                    .successNeedsRead = true,
                    .refusalDomain = kDomain,
                    .unreadReason = "the upload reply carries no pictures"}) {
  // Loads the stored pictures and the first free slot before any edit.
  reset();
}

// 0 when there is no advert. reset() then loads no stored pictures.
std::int32_t VLPictureList::advertId() const { return advert_ ? advert_->id() : 0; }

void VLPictureList::reset() {
  // Stored rows hold several sizes per picture, so only kOriginal rows are counted. For example,
  // originals at orders 1, 2 and 5 give count 3 and highest 5, so the next free order is 6. Orders
  // 1 to 3 give 4.
  pictures_ = advert_ ? VLPicture::picturesWithAdvertDetailId(advertId()) : std::vector<PicturePtr>{};
  changedPictures_.clear();
  // Past both the count and the highest stored order, so a new picture never lands in a stored slot
  // when the stored orders have gaps.
  std::int32_t count = 0;
  std::int32_t highest = 0;
  for (const auto& picture : pictures_) {
    if (picture->size() != VLPicture::kOriginal) continue;
    ++count;
    highest = std::max(highest, picture->sortOrder());
  }
  nextFreeSortOrder_ = std::max(count, highest) + 1;
}

VLPictureList::PictureMap VLPictureList::getPicturesBySize(std::int32_t size) const {
  return getPicturesBySize(size, pictures_);
}

VLPictureList::PictureMap VLPictureList::getPicturesBySize(std::int32_t size,
                                                           const std::vector<PicturePtr>& pictures) const {
  // Stored pictures go in first; when two share an order, the later one in the vector wins. The
  // pending map is then laid over them for whatever size is asked.
  PictureMap bySortOrder;
  for (const auto& picture : pictures)
    if (picture && picture->size() == size) bySortOrder[picture->sortOrder()] = picture;
  for (const auto& [sortOrder, picture] : changedPictures_) {
    // A null pending entry means the slot was emptied, so the stored picture there is hidden.
    if (picture)
      bySortOrder[sortOrder] = picture;
    else
      bySortOrder.erase(sortOrder);
  }
  return bySortOrder;
}

VLPictureList::PicturePtr VLPictureList::newPicture(std::int32_t sortOrder, const std::string& filePath) const {
  // No row id is set here. The upload treats a pending picture as a new file only when id() is 0.
  VLPicture::Fields fields;
  fields.size = VLPicture::kOriginal;
  fields.sortOrder = sortOrder;
  fields.filePath = filePath;
  fields.advertDetailId = advertId();
  return VLPicture::create(std::move(fields));
}

void VLPictureList::addPictureWithFilePath(const std::string& filePath) {
  KIVANO_ASSERT_MAIN_THREAD();
  // The counter only grows. A slot freed by removePicture() is not reused before reset().
  changedPictures_[nextFreeSortOrder_] = newPicture(nextFreeSortOrder_, filePath);
  ++nextFreeSortOrder_;
}

void VLPictureList::replacePicture(const PicturePtr& oldPicture, const std::string& filePath) {
  KIVANO_ASSERT_MAIN_THREAD();
  if (!oldPicture) return;
  const std::int32_t sortOrder = oldPicture->sortOrder();
  // Overwrites the slot's pending entry. A replaced pending new picture disappears without trace.
  changedPictures_[sortOrder] = newPicture(sortOrder, filePath);
}

void VLPictureList::removePicture(const PicturePtr& picture) {
  KIVANO_ASSERT_MAIN_THREAD();
  if (!picture) return;
  // The stored row is not touched here. It goes only when a successful upload replaces all of the
  // advert's rows.
  changedPictures_[picture->sortOrder()] = nullptr;
}

void VLPictureList::swapPicture(const PicturePtr& first, const PicturePtr& second) {
  KIVANO_ASSERT_MAIN_THREAD();
  if (!first || !second) return;
  const std::int32_t firstOrder = first->sortOrder();
  const std::int32_t secondOrder = second->sortOrder();
  // For example, first in slot 1 and second in slot 3 give changed[3] = copy of first with order
  // 3, and changed[1] = copy of second with order 1.
  if (firstOrder == secondOrder) return;
  changedPictures_[secondOrder] = inSlot(first, secondOrder);
  changedPictures_[firstOrder] = inSlot(second, firstOrder);
}

void VLPictureList::shiftPictureLeft(const PicturePtr& picture, std::int32_t steps) { shift(picture, steps, -1); }

void VLPictureList::shiftPictureRight(const PicturePtr& picture, std::int32_t steps) { shift(picture, steps, +1); }

void VLPictureList::shift(const PicturePtr& picture, std::int32_t steps, std::int32_t direction) {
  KIVANO_ASSERT_MAIN_THREAD();
  if (!picture || steps <= 0) return;
  // Steps must be fewer than the visible originals. With three pictures, at most 2 steps are
  // taken.
  if (steps >= static_cast<std::int32_t>(getPicturesBySize(VLPicture::kOriginal).size())) return;
  std::int32_t slot = picture->sortOrder();
  for (std::int32_t step = 0; step < steps; ++step) {
    // The map is read again on each step, because swapPicture() puts new copies into both slots
    // and the previous step's pointers no longer show the current state. For example, originals at
    // 1, 2 and 3, shifted right 2 steps from 1: swap 1↔2, then 2↔3, and the picture ends in slot
    // 3.
    const PictureMap current = getPicturesBySize(VLPicture::kOriginal);
    const auto here = current.find(slot);
    const auto neighbour = current.find(slot + direction);
    // A gap or either end stops the move part way, and the steps already taken stay.
    if (here == current.end() || neighbour == current.end()) return;
    swapPicture(here->second, neighbour->second);
    slot += direction;
  }
}

void VLPictureList::addObserverForPostPictureOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  postPicture_.addObserver(observer);
}

void VLPictureList::removeObserverForPostPictureOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  postPicture_.removeObserver(observer);
}

std::vector<std::int32_t> VLPictureList::pendingKeys() const {
  // std::map yields ascending sort orders. Both upload lists are built from these same keys, which
  // keeps data item i paired with file entry i.
  std::vector<std::int32_t> keys;
  keys.reserve(changedPictures_.size());
  for (const auto& [sortOrder, picture] : changedPictures_) keys.push_back(sortOrder);
  return keys;
}

std::string VLPictureList::uploadNameForPicture(std::int32_t sortOrder, const std::optional<std::string>& filePath) {
  // Only the file name is used, never its folders. dot > 0 turns away names such as ".jpg", and
  // dot <= 100 caps the stem length. The extension is compared lower-cased, but the name is
  // returned as it stands, so "Ad_0.JPG" goes out as "Ad_0.JPG". "my pic.jpg" has a space in its
  // stem and becomes "picture_<sortOrder>.jpg".
  const std::string name = filePath ? std::filesystem::path(*filePath).filename().string() : std::string();
  const auto dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0 && dot <= 100) {
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The name goes into the part headers: only a plain one is sent as it is.
    const bool plainStem = std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(dot), [](unsigned char c) {
      return std::isalnum(c) != 0 || c == '_' || c == '-';
    });
    if (plainStem && std::isalnum(static_cast<unsigned char>(name[0])) &&
        (extension == "jpg" || extension == "png" || extension == "gif"))
      return name;
  }
  return neutralUploadName(sortOrder, filePath);
}

std::optional<std::vector<std::string>> VLPictureList::changedImagesToDataArrayFromKeys(
    const std::vector<std::int32_t>& keys) const {
  std::vector<std::string> data;
  for (std::int32_t key : keys) {
    const auto it = changedPictures_.find(key);
    // Only pending new pictures (non-null entry, id() 0) give data. Emptied slots and moved stored
    // pictures are skipped, with the same filter as the JSON's file entries.
    if (it == changedPictures_.end() || !it->second || it->second->id() != 0) continue;
    const auto path = it->second->filePath();
    // Read as the check read it: capped, no link in its place, still a whole picture.
    auto file = path ? PictureFile::read(*path) : PictureFile{};
    // A single unreadable file fails the whole list, so the upload is never partial.
    if (!file.accepted()) return std::nullopt;
    data.push_back(std::move(file.bytes));
  }
  return data;
}

nlohmann::json VLPictureList::changedImagesToJSONFromKeys(const std::vector<std::int32_t>& keys) const {
  nlohmann::json files = nlohmann::json::array();
  nlohmann::json others = nlohmann::json::array();
  // The back-end pairs a file part with its entry by name: two pictures never share one.
  std::set<std::string> used;
  // Tries the plain local name first, then the neutral name, then numbered variants. For example,
  // two "Ad_0.jpg" files at keys 2 and 5 give "Ad_0.jpg" and "picture_5.jpg". If "picture_5.jpg"
  // were also taken, the result would be "picture_5_2.jpg".
  auto uniqueName = [&used](std::int32_t key, const std::optional<std::string>& path) {
    std::string name = uploadNameForPicture(key, path);
    if (used.contains(name)) name = neutralUploadName(key, path);
    const std::string extension = std::filesystem::path(name).extension().string();
    for (int n = 2; used.contains(name); ++n) name = "picture_" + std::to_string(key) + "_" + std::to_string(n) + extension;
    used.insert(name);
    return name;
  };
  // Same keys and same new-picture filter as changedImagesToDataArrayFromKeys(), so the file
  // entries come out in the data array's order.
  for (std::int32_t key : keys) {
    const auto it = changedPictures_.find(key);
    if (it == changedPictures_.end()) continue;
    const auto& picture = it->second;
    if (!picture) {
      // An emptied slot is sent as Id 0 with no image name. SortOrder always goes out as text.
      others.push_back({{"Id", 0}, {"ImageName", nullptr}, {"SortOrder", std::to_string(key)}});
    } else if (picture->id() == 0) {
      files.push_back({{"Id", picture->pictureId()},
                       {"ImageName", uniqueName(key, picture->filePath())},
                       {"SortOrder", std::to_string(key)}});
    } else {
      others.push_back({{"Id", picture->pictureId()}, {"ImageName", nullptr}, {"SortOrder", std::to_string(key)}});
    }
  }
  // The file entries come first, so entry i matches file part i, and the other slot entries
  // follow.
  for (auto& entry : others) files.push_back(std::move(entry));
  return files;
}

VLPictureList::PostPicturesStart VLPictureList::asyncPostPictures() {
  KIVANO_ASSERT_MAIN_THREAD();
  // Only one upload at a time. The caller gets the running operation back, flagged as refused.
  if (auto running = postPicture_.operation()) {
    platform::log(kAlreadyUploading);
    return {.operation = running, .refused = true, .failedState = 0};
  }
  const auto keys = pendingKeys();
  // Every file is read before anything is built: a file that vanished would otherwise shift the
  // pairing of data item i and entry i.
  auto data = changedImagesToDataArrayFromKeys(keys);
  // Nothing is sent. The failure is posted to the main queue, so observers hear of it only after
  // this call has returned, from the observers registered at that time.
  if (!data) {
    const std::int32_t state = VLInsertionDataStateFailPictureNotFound;
    kit::DVError error;
    error.domain = kDomain;
    error.code = state;
    error.localizedDescription = "A new picture's file can no longer be read as a picture.";
    platform::log(std::string(kDomain) + ": upload not started: " + error.localizedDescription);
    // Holding self keeps the list alive until the posted failure has been delivered.
    platform::MainQueue::shared().post([collection = postPicture_.observerCollection(), self = shared_from_this(), error] {
      auto observers = collection->observersForOperationNamed(kPostPicturesOperationName);
      if (!observers) return;
      for (const auto& observer : *observers)
        if (observer && observer->failureBlock()) observer->failureBlock()(self, kit::DVOperationStatusRejected, error);
    });
    return {.operation = nullptr, .refused = false, .failedState = state};
  }
  const nlohmann::json json = changedImagesToJSONFromKeys(keys);
  const std::int32_t id = advertId();
  // Set before start(), so the reply reader on the reply queue writes the rows for the advert this
  // upload was made for.
  uploadingAdvertId_ = id;
  // The hook holds only a weak pointer, so it does not keep the list alive. No failure hook is
  // set, so pending changes survive a failed upload and can be sent again.
  postPicture_.setHooks({.success =
                             [weak = weak_from_this()](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t) {
                               // The reply's rows are stored: show them, with nothing pending.
                               if (auto list = weak.lock()) list->reset();
                             },
                         .failure = {},
                         .cancellation = {}});
  auto started = postPicture_.start(
      shared_from_this(),
      {.request = {.pathArgument = std::to_string(id), .parameters = &json, .images = &*data},
       .refusalLogLine = kAlreadyUploading});
  return {.operation = started.operation, .refused = started.refused, .failedState = 0};
}

bool VLPictureList::deserializeForOperationNamed(const std::string& operationName, std::int32_t status,
                                                 const nlohmann::json& data, const platform::http::HeaderMap& headers,
                                                 kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                                 const std::function<void(std::int32_t percent)>& progressBlock) {
  // postPicture_ is the only operation kind offered. Its reader, readPictures(), gets the reply.
  return OperationKind::read({&postPicture_}, {operationName, status, data, headers, operation, progressBlock}, error);
}

bool VLPictureList::readPictures(const OperationReply& reply, kit::DVOptionalError& error) {
  const nlohmann::json& data = reply.data;
  reply.progress(0);
  // Reads the advert id stored by asyncPostPictures(), not advert_, because this runs off the main
  // thread.
  const std::int32_t id = uploadingAdvertId_.load();
  // The whole reply is checked before any row changes.
  std::vector<VLPicture::Fields> read;
  // Every picture must be an array of size objects, and one bad object rejects the whole reply.
  // For example, [[a, b], [c, d]] yields four Fields in a flat list. An empty outer array passes,
  // and every row of the advert is then deleted.
  bool shaped = data.is_array();
  if (shaped) {
    for (const auto& picture : data) {
      if (!picture.is_array()) {
        shaped = false;
        break;
      }
      for (const auto& size : picture) {
        auto fields = readPicture(size, id);
        if (!fields) {
          shaped = false;
          break;
        }
        read.push_back(std::move(*fields));
      }
      if (!shaped) break;
    }
  }
  if (!shaped) {
    error = refusal(kDomain, "the upload reply is not an array of arrays of picture objects");
    return false;
  }
  auto queue = VLPicture::dbQueue();
  if (!queue) {
    error = refusal(kDomain, "no user database");
    return false;
  }
  std::string failure;
  std::vector<PicturePtr> stored;
  // The advert row must exist. Then all old picture rows are deleted and each new one is inserted.
  // Any failing step records its reason and rolls back.
  const bool committed = queue->inTransactionWithResult([&](kit::DVDatabase& db, bool& rollback) {
    if (!VLAdvertDetail::getById(id, db)) {
      failure = "no stored advert " + std::to_string(id);
      rollback = true;
      return;
    }
    if (!VLPicture::deleteAllPicturesForAdvertDetailId(id, db)) {
      failure = "the old pictures could not be deleted";
      rollback = true;
      return;
    }
    for (auto& fields : read) {
      auto picture = VLPicture::create(fields);
      if (!picture->insertOrUpdateInDb(db)) {
        failure = "a picture row could not be written";
        rollback = true;
        return;
      }
      stored.push_back(std::move(picture));
    }
  });
  if (!committed) {
    // Rows inserted before the rollback are gone: so must be their cached records.
    for (const auto& picture : stored) VLPicture::sharedCache().removeObjectForKey(picture->id());
    error = refusal(kDomain, failure.empty() ? "the picture rows were not committed" : failure);
    return false;
  }
  // The advert's held pictures (and their per-size arrays) follow the rows; the rest stays as held.
  if (auto advert = VLAdvertDetail::getById(id))
    advert->replaceHeldObjects(advert->user(), advert->address(), std::nullopt, std::move(stored));
  // Progress is reported as 0 at the start and 100 only after the rows are committed.
  reply.progress(100);
  return true;
}

}  // namespace velmo
