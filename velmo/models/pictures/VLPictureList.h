#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/operations/DVOperationDelegates.h"
#include "velmo/client/OperationKind.h"

namespace velmo {

class VLAdvertDetail;
class VLPicture;

// The editable picture set of one own advert: its stored pictures (all sizes) with the user's pending
// changes laid over them by 1-based sort order (new, replacing, moved pictures, and emptied slots), and
// the upload of those changes in one multipart POST, after which the stored rows follow the back-end's
// answer and nothing is pending.
//
// Pending pictures are the list's own objects: a moved stored picture is represented by a detached copy
// that keeps its row id and carries its new slot, so the shared records of the identity cache never see
// an order that was not uploaded (an abandoned swap leaves no trace after reset()).
//
// Edited, started and observed on the main thread; the upload's reply is read on the reply queue, and
// the list itself is reset on the main thread before the observers hear of the success.
class VLPictureList : public kit::DVDeserializationDelegate, public std::enable_shared_from_this<VLPictureList> {
 public:
  using Ptr = std::shared_ptr<VLPictureList>;
  using PicturePtr = std::shared_ptr<VLPicture>;
  // Sort order -> picture.
  using PictureMap = std::map<std::int32_t, PicturePtr>;
  static constexpr const char* kPostPicturesOperationName = "kPostPicturesOperationName";
  static constexpr const char* kAlreadyUploading = "Already uploading pictures";

  // Refers to the advert (the advert manager owns it) and loads its stored pictures.
  static Ptr initWithAdvert(std::shared_ptr<VLAdvertDetail> advert);
  explicit VLPictureList(std::shared_ptr<VLAdvertDetail> advert);

  // Reloads the stored pictures, drops every pending change and recomputes nextFreeSortOrder().
  void reset();

  const std::shared_ptr<VLAdvertDetail>& advert() const { return advert_; }
  const std::vector<PicturePtr>& pictures() const { return pictures_; }
  // Pending changes: sort order -> the picture now in that slot, null for an emptied slot.
  const PictureMap& changedPictures() const { return changedPictures_; }
  std::int32_t nextFreeSortOrder() const { return nextFreeSortOrder_; }

  // The stored pictures of one size by sort order (a later one wins), with every pending change laid
  // over them: an emptied slot disappears, a changed slot shows its pending picture.
  PictureMap getPicturesBySize(std::int32_t size) const;
  PictureMap getPicturesBySize(std::int32_t size, const std::vector<PicturePtr>& pictures) const;

  // A new original-size picture of the local file in slot nextFreeSortOrder(), which then grows by 1.
  void addPictureWithFilePath(const std::string& filePath);
  // A new original-size picture of the local file in the old picture's slot.
  void replacePicture(const PicturePtr& oldPicture, const std::string& filePath);
  // Empties the picture's slot (the gap stays; later pictures keep their orders).
  void removePicture(const PicturePtr& picture);
  // Exchanges the slots of two pictures (as getPicturesBySize() hands them out).
  void swapPicture(const PicturePtr& first, const PicturePtr& second);
  // Moves the picture the given number of slots; only when 0 < steps < the number of pictures of the
  // original size, and only across filled slots (the move stops at a gap or at either end).
  void shiftPictureLeft(const PicturePtr& picture, std::int32_t steps);
  void shiftPictureRight(const PicturePtr& picture, std::int32_t steps);

  void addObserverForPostPictureOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForPostPictureOperation(const kit::DVOperationObserverAdapterPtr& observer);

  struct PostPicturesStart {
    kit::DVJsonRequestOperationPtr operation;  // the started upload; the running one when refused
    bool refused = false;                 // an upload was already running
    // VLInsertionDataStateFailPictureNotFound when a pending file can no longer be read: nothing is
    // sent, and the observers hear a failure (status 1000, the error's code the state).
    std::int32_t failedState = 0;
  };
  // POST "pictures?advertid=<id>" with Basic authorization: one file part per new picture, then the
  // part "model" listing every changed slot, the entries of the files first and in the files' order.
  // Pending changes stay until the upload succeeds.
  PostPicturesStart asyncPostPictures();
  kit::DVJsonRequestOperationPtr postPictureOperation() const { return postPicture_.operation(); }

  // The upload's two lists for the given slots: the contents of the new pictures' files in slot order
  // (null when one cannot be read), and the slot forms with the new pictures' entries first. A new
  // picture goes out under its local file's name ("Ad_0.jpg") when that is a plain name (letters,
  // digits, "_" and "-", then a jpg, png or gif extension) not used by another picture of the upload;
  // otherwise as "picture_<sortOrder>.<ext>". Folders and odd characters never reach the request.
  std::optional<std::vector<std::string>> changedImagesToDataArrayFromKeys(const std::vector<std::int32_t>& keys) const;
  nlohmann::json changedImagesToJSONFromKeys(const std::vector<std::int32_t>& keys) const;
  static std::string uploadNameForPicture(std::int32_t sortOrder, const std::optional<std::string>& filePath);

  // The upload's reply: an array with one array of picture objects per picture ("Id", "Size",
  // "SortOrder", "FilePath"). Replaces the advert's picture rows in one transaction. Refused (1000, and
  // nothing changed) when the reply has another shape or the advert has no row.
  bool deserializeForOperationNamed(const std::string& operationName, std::int32_t status, const nlohmann::json& data,
                                    const platform::http::HeaderMap& responseHeaders,
                                    kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                    const std::function<void(std::int32_t percent)>& progressBlock) override;

 private:
  std::int32_t advertId() const;
  std::vector<std::int32_t> pendingKeys() const;
  PicturePtr newPicture(std::int32_t sortOrder, const std::string& filePath) const;
  void shift(const PicturePtr& picture, std::int32_t steps, std::int32_t direction);

  std::shared_ptr<VLAdvertDetail> advert_;
  std::vector<PicturePtr> pictures_;
  PictureMap changedPictures_;
  std::int32_t nextFreeSortOrder_ = 1;
  std::atomic<std::int32_t> uploadingAdvertId_{0};  // read by the reply reader
  bool readPictures(const OperationReply& reply, kit::DVOptionalError& error);
  OperationKind postPicture_;
};

}  // namespace velmo
