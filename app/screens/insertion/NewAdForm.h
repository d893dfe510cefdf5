#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/screens/insertion/KeptInsertion.h"
#include "velmo/models/member/VLMember.h"

namespace kit {
class DVDatabaseQueue;
}
namespace velmo {
class AttributeOption;
class Pair;
class VLAdvertDetail;
class VLAdvertDetailAttribute;
class VLAdvertManager;
class VLAttribute;
class VLAttributeEntry;
class VLCategory;
class VLCategoryAttribute;
class VLSearchParameters;
}  // namespace velmo

namespace app {

// The insertion form without its screen: the advert being built (its manager, and the values the pickers
// write into row 16), the rows shown for it, the member the form belongs to, the state the back-end holds
// for its advert, and what is kept in the user database across a restart or a log-out. The screen lays
// the rows out, answers taps, opens pickers and runs the send chain. Main thread.
class NewAdForm : public velmo::VLMember::LogoutParticipant {
 public:
  using PairPtr = std::shared_ptr<velmo::Pair>;
  using CategoryPtr = std::shared_ptr<velmo::VLCategory>;
  using RowPtr = std::shared_ptr<velmo::VLCategoryAttribute>;
  using EntryPtr = std::shared_ptr<velmo::VLAttributeEntry>;
  using Sections = std::vector<std::vector<PairPtr>>;

  static constexpr std::int32_t kInsertionTypeCategoryAttributeId = 3012;
  static constexpr std::int32_t kPriceTypeCategoryAttributeId = 5618;

  struct Services {
    std::shared_ptr<kit::DVDatabaseQueue> userDatabase;  // where forms are kept
    std::function<std::string(const std::string& key)> text;
    std::function<std::optional<std::string>()> language;  // the app language's ISO code
    // Removes the local picture files but those named (the pictures of kept forms).
    std::function<void(const std::set<std::string>& keep)> deleteLocalPictures;
  };

  // An empty form over row 16; local picture files that no kept form needs are removed.
  explicit NewAdForm(Services services);

  const std::shared_ptr<velmo::VLAdvertManager>& advertManager() const { return manager_; }
  std::shared_ptr<velmo::VLAdvertDetail> advert() const;
  const std::shared_ptr<velmo::VLSearchParameters>& searchParameters() const { return search_; }
  // The member whose form it is: 0 until a member uses it, and again after its member logged out.
  std::int32_t owner() const { return owner_; }
  // Nothing typed, chosen or saved.
  bool isEmpty() const;
  // The form edits an own advert handed over from the member area (edited or, a draft, finished), also
  // when kept and given back; a new advert, also once saved, is not one.
  bool editsOwnAdvert() const { return editsOwnAdvert_; }

  // ---- whose form ----
  // The member `memberId` uses the form now. A form another member typed is kept for that member and the
  // form emptied first. The member's own kept form comes back once per log-in: one left at log-out at
  // once into an empty form (Restored); a publication cut short, or a form left at log-out while this one
  // holds something typed, is offered (Offer: the screen asks, then continueKept() or clear(true)).
  enum class Arrival { Nothing, Restored, Offer };
  Arrival memberArrives(std::int32_t memberId);
  // The publication cut short to offer, handed out once.
  std::optional<KeptInsertion::Content> takeOffer();
  // The member's unsent form waits for that member; the form is left empty for the next one.
  void memberWillLogOut(velmo::MemberId leaving) override;

  // ---- the advert held ----
  // Empties the form; with dropKept also its member's kept form and the local pictures no other kept form
  // needs (the member cancels, or the publication finished).
  void clear(bool dropKept);
  // An own advert handed over for editing, with its values in row 16.
  void takeOver(const std::shared_ptr<velmo::VLAdvertDetail>& advert);
  // The held advert's values refetched in full: row 16 takes them again.
  void refillFromAdvert(const std::shared_ptr<velmo::VLAdvertDetail>& advert);
  void continueKept(const KeptInsertion::Content& content);
  // Drafts are saved only for a new advert or one the back-end holds as a draft: half-finished edits of a
  // live advert stay on the device until the member publishes them.
  bool mayDraft() const;

  // ---- publishing ----
  // Copies row 16's values into the advert (no amount with a no-amount price type) and its category; of
  // an advert taken over, what the member left as it was goes as the back-end holds it.
  void prepareToSend(bool draft);
  // The names of the attributes whose values the advert taken over holds but that cannot go back as they
  // are held (unreadable, an entry that is not the attribute's own, a value held in another type's field
  // such as a multiple choice or a number held as a text), while the member left them as they were: a
  // publication deletes them at the back-end. A value that holds nothing is not one: nothing is sent for
  // it, which leaves the attribute without a value.
  std::vector<std::string> lostStoredValues() const;
  // The numbers row 16 holds on the rows shown in a form the form cannot place or show as it is (rooms
  // that are none of the picker's options, a price or decimal with more than two decimals), each as
  // "name (value as its row shows it)". Only a value the form did not
  // write can be one (the back-end's or an older client's): it goes back as it is held, and a publication
  // names it first.
  std::vector<std::string> unshownValues() const;
  // Kept before anything is sent and again with the back-end's id.
  KeptInsertion::Result keep();
  // A run ended; `saved` once the back-end holds the advert (in the state that run sent).
  void sendEnded(bool saved, bool draft, bool finished);
  // The back-end no longer holds the advert `advertId` (deleted here or elsewhere): the form lets go of it
  // and a kept form forgets it, so that the next publication inserts a new advert with everything typed
  // (the pictures whose local files are still there included). True when the form held it.
  bool releaseAdvert(std::int32_t advertId);

  // ---- rows ----
  // The rows for the advert and row 16; settles a value a picker changed since markPicked().
  const Sections& buildRows();
  const Sections& rows() const { return rows_; }
  PairPtr pairAt(int section, int row) const;
  const std::vector<CategoryPtr>& categoriesHierarchy() const { return categoriesHierarchy_; }
  const std::vector<RowPtr>& populateAttributes() const { return populateAttributes_; }
  const RowPtr& categoryAttributePrice() const { return categoryAttributePrice_; }
  // The search form's pickers write a type 11 choice where a search keeps it, as one entry more in the OR
  // list; the advert has one entry of it, in the AND list of row 16. The form notes the value before a
  // picker opens and puts it right when the rows are built again. A multiple choice (type 2) holds every
  // entry the picker left ticked, in the AND list where the picker toggles them.
  void markPicked(const RowPtr& categoryAttribute);
  void forgetPicked() { picked_.reset(); }
  void selectCategory(const CategoryPtr& category);
  static std::vector<CategoryPtr> getCategoriesHierarchy(const CategoryPtr& category);

  // ---- numbers and dates typed on the form ----
  // The text of a number for the input: whole, or with up to two decimals and the given mark.
  static std::string numberText(double value, std::string_view decimalMark = ".");
  // The text the member last left in an attribute's number or date input when the input did not take it
  // (for a number a fraction where a whole number is needed, a value outside the catalogue's range, not a
  // number; for a date a text that names no day); none clears it. Row 16 then holds no value for the
  // attribute: the row shows the text, and a publication lists it instead of sending the advert.
  void setRefusedValue(std::int32_t attributeId, std::optional<std::string> text);
  std::optional<std::string> refusedValue(std::int32_t attributeId) const;
  // The failed-check lines (FailedChecksText) of the refused values on the rows shown; null for none.
  std::optional<std::string> refusedValueChecks() const;

 private:
  std::string text(const std::string& key) const;
  void dropLocalPictures();
  std::string selectionText(const RowPtr& categoryAttribute) const;
  // The row's text from row 16 alone.
  std::string rowText(const RowPtr& categoryAttribute) const;
  // Row 16's number for a number row, in full, when the form cannot place or show it as it is; null for
  // a number it can, for no number and for a refused text.
  std::optional<std::string> unshownNumber(const RowPtr& categoryAttribute) const;
  double priceFromSearchParameters() const;
  void settlePicked();
  std::vector<EntryPtr> chosenEntries(const std::shared_ptr<velmo::VLAttribute>& attribute) const;
  // What the form holds now, to be kept: KeptInsertion's content with the taken-over advert's values.
  KeptInsertion::Content contentToKeep() const;
  std::string storedValuesText() const;
  void takeStoredValues(const std::string& text);
  // Row 16's values of each attribute, in a form that compares.
  std::map<std::int32_t, std::string> valuesInRow16() const;
  // Row 16 still holds for the attribute what it made of the advert's values when it was taken over.
  bool isUnchanged(std::int32_t attributeId, const std::map<std::int32_t, std::string>& now) const;
  // The attributes whose stored values go back as stored: unchanged, and in the category the advert was
  // stored in (any attribute) or in the one it moves to (only that category's).
  std::vector<std::int32_t> keptStoredAttributes(const std::map<std::int32_t, std::string>& now) const;
  // The advert's stored values of an unchanged attribute that can go back as they are held; empty when
  // the member changed them (or the advert was not taken over).
  std::vector<std::shared_ptr<velmo::VLAdvertDetailAttribute>> unchangedStoredValues(
      std::int32_t attributeId, const std::map<std::int32_t, std::string>& now) const;
  std::vector<std::string> existingSentPictures() const;

  Services services_;
  KeptInsertion kept_;
  std::shared_ptr<velmo::VLAdvertManager> manager_;
  std::shared_ptr<velmo::VLSearchParameters> search_;
  std::int32_t owner_ = 0;
  // The member whose kept form was looked at since that member's log-in.
  std::optional<std::int32_t> arrived_;
  std::optional<KeptInsertion::Content> offer_;
  // The state the back-end holds for the advert (none: never saved by this form nor taken over).
  std::optional<std::int32_t> serverState_;
  bool editsOwnAdvert_ = false;
  // The local files of pictures already sent for the held advert: a new advert made when the back-end
  // lost it takes them again.
  std::vector<std::string> sentPictures_;
  std::map<std::int32_t, std::string> refusedValues_;  // by attribute id
  // An advert taken over: its values as the back-end holds them, and what row 16 made of each attribute's
  // values then. An attribute the member leaves as it was is published with its stored values, so that
  // an edit sends what it did not change as it was stored, also where row 16 holds it otherwise or not
  // at all (a colour given as a text, a number 0, a date's time of day).
  std::vector<std::shared_ptr<velmo::VLAdvertDetailAttribute>> storedValues_;
  std::map<std::int32_t, std::string> storedInRow16_;
  std::int32_t storedCategoryId_ = 0;  // the category the advert taken over was stored in

  Sections rows_;
  std::vector<CategoryPtr> categoriesHierarchy_;  // may end in null: a further level to choose
  std::vector<RowPtr> populateAttributes_;
  RowPtr categoryAttributePrice_;
  std::vector<std::shared_ptr<velmo::AttributeOption>> roomOptions_;
  struct Picked {
    RowPtr categoryAttribute;
    std::vector<EntryPtr> entriesBefore;  // in row 16
  };
  std::optional<Picked> picked_;
};

}  // namespace app
