#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/formatters/DVFormatters.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/operations/DVOperationObserverAdapter.h"
#include "velmo/models/base/TypedId.h"
#include "velmo/models/manager/VLAdvertValidation.h"
#include "velmo/models/pictures/PictureFile.h"
#include "velmo/models/pictures/VLPictureList.h"

namespace velmo {

class VLAdvertDetail;
class VLAdvertDetailAttribute;
class VLAttribute;
class VLAttributeEntry;
class VLCategory;
class VLMember;
class VLPicture;

// The editor of one own advert for the insertion form: a new advert, or one of the member's adverts
// opened for editing, with its picture set and its validation record. Every setter stores its value and
// at once records or clears the validation codes of its field; it answers true only when none of its
// rules added a code in this call. Texts are measured in Unicode code points; a word count is the number
// of pieces between single spaces (two spaces in a row make an empty piece, which counts); a null text
// is not equal to "" and has length 0.
//
// validateLocally() re-runs every field rule against the advert's current values (so a value stored
// past a setter, or a record replaced since, cannot slip through) and then the presence checks. A
// category id below 1 records state 3 (category missing) there and in the draft check; only
// setCategory() records state 4.
//
// Save, delete, activate, deactivate and the picture upload are the advert's and the picture list's
// operations; the manager forwards them and their observers, and runs them as one send chain.
// Main thread.
class VLAdvertManager : public std::enable_shared_from_this<VLAdvertManager> {
 public:
  using Ptr = std::shared_ptr<VLAdvertManager>;
  using AdvertPtr = std::shared_ptr<VLAdvertDetail>;
  using AttributeValuePtr = std::shared_ptr<VLAdvertDetailAttribute>;
  using EntryPtr = std::shared_ptr<VLAttributeEntry>;
  using CategoryPtr = std::shared_ptr<VLCategory>;
  using PicturePtr = std::shared_ptr<VLPicture>;

  static constexpr std::int32_t kPriceAttributeId = 1;
  static constexpr std::int32_t kPriceTypeAttributeId = 207;
  static constexpr std::int32_t kInsertionTypeAttributeId = 208;
  static constexpr std::int32_t kPriceTypeNegotiableEntryId = 15220;  // price types without an amount
  static constexpr std::int32_t kPriceTypeFreeEntryId = 15221;
  static constexpr std::int32_t kMaxPictures = 10;
  static constexpr std::uintmax_t kMaxPictureBytes = PictureFile::kMaxBytes;
  // The most characters (code points) the back-end takes in an attribute's text.
  static constexpr std::size_t kMaxAttributeTextCharacters = 4000;

  // A manager for a new advert (reset()).
  static Ptr init();
  // A manager for an existing advert, with an empty record; no check runs.
  static Ptr initWithAdvert(AdvertPtr advert);
  VLAdvertManager() = default;

  // Starts over: a new advert with an empty address, an empty record, a new picture list, then the
  // draft check so that the record names at once what a draft still lacks.
  void reset();

  AdvertPtr getCurrentAdvert() const { return advert_; }
  std::shared_ptr<VLMember> currentLoggedMember() const;

  const AdvertPtr& advert() const { return advert_; }
  void setAdvert(AdvertPtr advert) { advert_ = std::move(advert); }
  const VLPictureList::Ptr& pictureList() const { return pictureList_; }
  void setPictureList(VLPictureList::Ptr list) { pictureList_ = std::move(list); }
  VLAdvertValidation& advertValidation() { return advertValidation_; }
  void setAdvertValidation(VLAdvertValidation validation) { advertValidation_ = std::move(validation); }

  // --- pictures ---
  // Checks the file, read once (PictureFile: no link in its place; exists: state 10; at most
  // 10 000 000 bytes: 13; extension jpg, png or gif and its bytes a whole JPEG, PNG or GIF: 12; fewer
  // than 10 pictures: 11) and adds it; true when the picture was taken.
  bool addPictureByFilePath(const std::optional<std::string>& filePath);
  // The same checks without the count; the new file takes the old picture's slot.
  bool replacePictureByFilePath(const std::optional<std::string>& filePath, const PicturePtr& oldPicture);
  bool swapPictures(const PicturePtr& first, const PicturePtr& second);
  bool removePicture(const PicturePtr& picture);
  // The original-size pictures by sort order, pending changes applied.
  VLPictureList::PictureMap getPictures() const;
  // True when the file passes (and clears the state), false when it does not (and records it).
  bool checkPictureSize(const std::string& filePath);
  bool checkPictureMimeType(const std::string& filePath);

  // --- field setters ---
  bool setTitle(const std::optional<std::string>& title);
  bool setDescription(const std::optional<std::string>& description);
  bool setLanguage(const std::optional<std::string>& language);
  bool setPriceType(const EntryPtr& entry);
  bool setPrice(double price);
  bool setInsertionType(const EntryPtr& entry);
  bool setCategory(const CategoryPtr& category);
  bool setContactType(std::int32_t contactType);
  bool setZip(const std::optional<std::string>& zip, const std::optional<std::string>& city,
              const std::optional<std::string>& countryCode);
  bool setPhonePrivate(const std::optional<std::string>& phone);
  bool setStreet(const std::optional<std::string>& street);
  bool setLatitude(double latitude);
  bool setLongitude(double longitude);
  // The member record keeps no address of its own: these accept the value and change nothing.
  bool setCurrentStreet(const std::optional<std::string>& street);
  bool setCurrentLatitude(double latitude);
  bool setCurrentLongitude(double longitude);
  // A value of an attribute by id as number, text or date (false without a category or for an id below
  // 1). An empty value (a negative number, "", no date) of a mandatory attribute removes the value and
  // records the id; of another attribute it leaves the stored value alone.
  bool setAdvertDetailAttributeId(AttributeId attributeId, double value);
  bool setAdvertDetailAttributeId(AttributeId attributeId, const std::optional<std::string>& value);
  bool setAdvertDetailAttributeId(AttributeId attributeId, const std::optional<kit::DVDate>& value);
  bool setAttribute(const AttributeValuePtr& value);
  bool setAdvertAttributes(const std::vector<AttributeValuePtr>& values);

  // --- category and attribute helpers ---
  bool canSetCategory() const;
  // The advert's first readable value of the attribute; a new one is appended when there is none.
  AttributeValuePtr getAdvertDetailAttribute(AttributeId attributeId);
  std::set<std::int32_t> getMandatoryAttributes(const CategoryPtr& category) const;
  bool isMandatory(const CategoryPtr& category, AttributeId attributeId) const;
  std::vector<std::shared_ptr<VLAttribute>> getMandatoryAttributesByCategoryId(CategoryId categoryId) const;

  // --- validation ---
  bool validateLocally();
  void validateAttributes();
  bool validateMinimumRequirementsForDraft();
  // For status 400 only: the record takes the verdict that the error carries under "JsonBody"; true when
  // it did (a reply without a readable verdict leaves the record as it was).
  bool getServerValidationOnFailure(const kit::DVJsonRequestOperation* operation, std::int32_t status,
                                    const kit::DVOptionalError& error);

  // --- forwarded operations ---
  // The advert's own operations; each answers the running operation of its kind (null when none could
  // start).
  kit::DVJsonRequestOperationPtr asyncSaveAdvert();
  kit::DVJsonRequestOperationPtr asyncDeleteAdvert();
  kit::DVJsonRequestOperationPtr asyncActivateAdvert();
  kit::DVJsonRequestOperationPtr asyncDeactivateAdvert();
  // The picture list's upload.
  VLPictureList::PostPicturesStart asyncSavePictures();
  void addObserverForSaveAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForSaveAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void addObserverForDeleteAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForDeleteAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void addObserverForActivateAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForActivateAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void addObserverForDeactivateAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForDeactivateAdvertOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void addObserverForPostPictureOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForPostPictureOperation(const kit::DVOperationObserverAdapterPtr& observer);

  // --- the send chain of the insertion form ---
  enum class SendStep { Validation, Save, Pictures, Activation, Done };
  struct SendOutcome {
    SendStep step = SendStep::Validation;  // the step that failed, or Done
    std::int32_t status = 0;               // that step's status (the last one's on success)
    kit::DVOptionalError error;
    bool succeeded() const { return step == SendStep::Done; }
  };
  using SendCompletion = std::function<void(const SendOutcome& outcome)>;
  // Asked before the upload and before the activation (the advert has its back-end id by then); false
  // ends the chain there, as a failure of that step.
  using SendStepHook = std::function<bool(SendStep step)>;
  // Validates (the draft check for an advert in state 6, the full one otherwise), saves, uploads the
  // pictures for the id the save gave, activates (not a draft) and reopens the stored advert in this
  // manager. The first failure ends the chain and is reported once, on the main thread, with its step;
  // what succeeded stays (a saved advert remains saved). False, and nothing started, while a chain runs.
  bool asyncSendAdvert(SendCompletion completion, SendStepHook beforeStep = {});
  bool isSending() const { return chain_ != nullptr; }

 private:
  struct Chain;

  // States 13 and 12 of one read file; answers (size passes, type passes).
  std::pair<bool, bool> pictureChecks(const std::string& filePath, const PictureFile& file);
  // The checks of an add or a replace (states 10, 13, 12); nullopt when there is no file.
  std::optional<std::pair<bool, bool>> checkPictureFile(const std::optional<std::string>& filePath);

  // The rules of each field against a value, without storing it.
  bool titleRules(const std::optional<std::string>& title);
  bool descriptionRules(const std::optional<std::string>& description);
  bool languageRules(const std::optional<std::string>& language);
  bool addressRules(const std::optional<std::string>& zip, const std::optional<std::string>& city,
                    const std::optional<std::string>& countryCode);
  bool phoneRules(const std::optional<std::string>& phone);
  // Records the attributes whose text is over kMaxAttributeTextCharacters; true when there is none.
  bool attributeTextRules();
  bool contactTypeRules(std::int32_t contactType);
  bool memberMayInsert() const;
  std::shared_ptr<class VLAddress> addressForEditing();
  bool setAttributeValue(AttributeId attributeId, bool empty,
                         const std::function<void(VLAdvertDetailAttribute&)>& store);
  void keepOnlyAttributes(const std::set<std::int32_t>& keep);
  void removeAttributeValues(std::int32_t attributeId);
  void finishChain(SendOutcome outcome);

  AdvertPtr advert_;
  VLPictureList::Ptr pictureList_;
  VLAdvertValidation advertValidation_;
  std::shared_ptr<Chain> chain_;
};

}  // namespace velmo
