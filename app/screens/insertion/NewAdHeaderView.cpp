/*
 * Builds the picture header of the insertion form: a paged horizontal strip of the advert
 * manager's pictures, a page counter and delete button laid over its lower edge, an add button in
 * a band below, and an optional box listing failed checks under that. The view reads its pictures
 * from the advert manager into `images_` and answers the strip as its own data source and
 * delegate. Adding goes through the photo controller, which calls back into `selectedImagePath`.
 * After any change, `updateUI` recomputes the visible parts, the counter and the header's height,
 * and `applyHeight` hands that height to the enclosing table.
 */
#include "app/screens/insertion/NewAdHeaderView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "app/screens/common/ImageCell.h"
#include "app/shell/NoteView.h"
#include "app/shell/ThemedCells.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/toolbox/FailedChecksText.h"
#include "app/toolbox/LocalizationHelper.h"
#include "kit/localization/DVLocalization.h"
#include "platform/MainQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"
#include "velmo/models/manager/VLAdvertManager.h"
#include "velmo/models/manager/VLAdvertValidation.h"
#include "velmo/models/adverts/VLPicture.h"

namespace app {

namespace {

constexpr double kCounterWidth = 84;
constexpr double kCounterIconWidth = 18;
constexpr double kCounterHeight = 25;
constexpr double kOverlayInset = 10;
constexpr double kHintHeight = 40;
constexpr double kUpdateDelay = 0.01;

// Percent escapes for the bytes a URL cannot hold as they are; the characters that give a URL its
// structure stay.
std::string addPercentEscapes(const std::string& text) {
  // Space and the control and non-ASCII bytes are covered by the range test below; this list adds
  // only printable characters. Slash, colon, question mark, ampersand and percent are not in it
  // and pass unchanged.
  static constexpr const char* kUnsafe = " \"<>\\^`{|}#";
  std::string out;
  for (unsigned char c : text) {
    // A UTF-8 character of several bytes is escaped byte by byte, so "ü" becomes "%C3%BC" and "a
    // b" becomes "a%20b".
    if (c < 0x21 || c >= 0x7F || std::string_view(kUnsafe).find(static_cast<char>(c)) != std::string_view::npos) {
      char escaped[4];
      // The buffer holds exactly "%XX" plus the terminating NUL.
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A picked photo from its file in the picker's folder; any other path is a back-end picture's address,
// shown only when it is a web address (a reply never makes the form read a file of the device).
void showPicture(ImageCell& cell, const velmo::VLPicture& picture, const PhotoController* photos) {
  const auto path = picture.filePath();
  // A picture with no path or an empty one is shown with no image rather than being skipped, so
  // its page still exists.
  if (!path || path->empty()) return cell.setImageURL(std::nullopt);
  if (photos && photos->isLocalImagePath(*path)) return cell.setLocalImage(*path);
  cell.setImageURL(addPercentEscapes(*path));
}

}  // namespace

// A text key with its numbers put in for the text's "%@" in order.
std::string NewAdHeaderView::counted(const char* key, std::initializer_list<int> numbers) const {
  // Each number is turned into decimal text; the texts replace the key's placeholders in the order
  // given.
  std::vector<std::string> values;
  for (int number : numbers) values.push_back(std::to_string(number));
  return kit::DVLocalization::substitute(theme()->localizedText(key), values);
}

namespace {

// Maps an insertion state to the text key shown in the error overlay. Any other state, including 0
// when no picture state was found, gets the general text.
const char* refusalText(std::int64_t state) {
  switch (state) {
    case velmo::VLInsertionDataStateFailPictureNotFound: return "#Das Bild wurde nicht gefunden";
    case velmo::VLInsertionDataStateFailTooManyPictures: return "#Es konnen hochstens 10 Bilder hinzugefugt werden";
    case velmo::VLInsertionDataStateFailPictureType: return "#Dieses Bildformat wird nicht unterstutzt";
    case velmo::VLInsertionDataStateFailPictureTooLarge: return "#Das Bild ist zu gross";
    default: return "#Das Bild konnte nicht hinzugefugt werden";
  }
}

// Keeps only states whose value lies between the not-found and too-large picture states inclusive.
// A std::set orders them ascending and drops duplicates, which `selectedImagePath` relies on.
std::set<std::int64_t> pictureStates(const velmo::VLAdvertValidation& validation) {
  std::set<std::int64_t> found;
  for (auto state : validation.states)
    if (state >= velmo::VLInsertionDataStateFailPictureNotFound && state <= velmo::VLInsertionDataStateFailPictureTooLarge)
      found.insert(state);
  return found;
}

}  // namespace

NewAdHeaderView::NewAdHeaderView(ApplicationThemeDelegate& appTheme, const ui::Rect& frame, std::shared_ptr<PhotoController> photoController, bool isPad)
    : BaseView(appTheme, frame), photoController_(std::move(photoController)), isPad_(isPad) {
  // The strip starts at the frame's width. `setupGalleryCollectionView` and `layoutSubviews`
  // correct it once the view's bounds are known.
  collectionView_ = std::make_shared<ui::CollectionView>(ui::Rect{0, 0, frame.width(), kStripHeight});
  collectionView_->setAccessibilityIdentifier("insertionPictures");
  addSubview(collectionView_);
  lblTapHere_ = std::make_shared<ui::Label>();
  addSubview(lblTapHere_);
  btnNumber_ = std::make_shared<ui::Button>(ui::ButtonType::Custom);
  btnNumber_->setAccessibilityIdentifier("pictureCounter");
  btnNumber_->setUserInteractionEnabled(false);
  addSubview(btnNumber_);
  btnDelete_ = std::make_shared<ui::Button>(ui::ButtonType::Custom);
  btnDelete_->setAccessibilityIdentifier("deletePicture");
  addSubview(btnDelete_);
  btnAdd_ = std::make_shared<ui::Button>(ui::ButtonType::Custom);
  btnAdd_->setAccessibilityIdentifier("addPicture");
  addSubview(btnAdd_);
  // The buttons are this view's own subviews: they act only while it lives.
  btnAdd_->addTarget(ui::TouchUpInside, [this](ui::Control&) { showActionSheet(btnAdd_); });
  // The counter takes no touches (set above), so these two targets are the band's only controls.
  btnDelete_->addTarget(ui::TouchUpInside, [this](ui::Control&) { deleteImage(); });
  setupGalleryCollectionView();
  setUI();
}

NewAdHeaderView::~NewAdHeaderView() {
  // Clears the strip's back references to this view, so the collection view cannot call into it
  // after destruction.
  collectionView_->setDataSource(nullptr);
  collectionView_->setDelegate(nullptr);
}

void NewAdHeaderView::setUI() {
  auto& t = *theme();
  setBackgroundColor(t.backgroundColor());
  lblTapHere_->setTextColor(ui::Color::white());
  lblTapHere_->setFont(t.lightFont14());
  lblTapHere_->setText(theme()->localizedText(kHint));
  lblTapHere_->setNumberOfLines(2);
  lblTapHere_->setTextAlignment(ui::TextAlignment::Center);
  t.setupButton(btnAdd_.get(), ButtonTypeSecondary, ui::StateNormal);
  // A first title from the picture count. `updateUI` replaces it with the singular or plural form.
  btnAdd_->setTitle(counted(kAddFormat, {kMaxPictures - static_cast<int>(images_.size())}), ui::StateNormal);
  // White: the counter's background is dark, and the text starts right of its camera mark.
  btnNumber_->setTitleColor(ui::Color::white(), ui::StateNormal);
  btnNumber_->setBackgroundImage(t.image(ImageTypeImageNumber), ui::StateNormal);
  btnNumber_->setTitleFont(t.lightFont14());
  btnNumber_->setTitleEdgeInsets({0, kCounterIconWidth, 0, 0});
  // Placeholder counter text; `updateUI` puts in the visible page and the real count.
  btnNumber_->setTitle(counted(kCounterFormat, {1, kMaxPictures}), ui::StateNormal);
  t.setupButton(btnDelete_.get(), ButtonTypeDeletePicture, ui::StateNormal);
  btnDelete_->setTitleColor(t.mainTextColor(), ui::StateNormal);
  updateUI();
}

void NewAdHeaderView::setupGalleryCollectionView() {
  auto layout = std::make_shared<ui::FlowLayout>();
  layout->setScrollDirection(ui::ScrollDirection::Horizontal);
  layout->setMinimumInteritemSpacing(0);
  layout->setMinimumLineSpacing(0);
  auto frame = collectionView_->frame();
  frame.origin.x = 0;
  frame.origin.y = 0;
  frame.size.width = bounds().width();
  collectionView_->setFrame(frame);
  collectionView_->setBackgroundColor(ui::Color::clear());
  collectionView_->setDelegate(this);
  collectionView_->setDataSource(this);
  // On a phone each item is as wide as the strip, so paging moves one picture at a time. On a pad
  // the item takes the theme's popup width.
  layout->setItemSize({isPad_ ? static_cast<double>(theme()->popupWidth()) : frame.width(), kStripHeight});
  collectionView_->setCollectionViewLayout(layout);
  collectionView_->setAlwaysBounceHorizontal(true);
  collectionView_->setPagingEnabled(true);
  collectionView_->setShowsHorizontalScrollIndicator(false);
  registerThemedCell<ImageCell>(*collectionView_, ImageCell::kReuseIdentifier, *theme());
}

void NewAdHeaderView::layoutSubviews() {
  BaseView::layoutSubviews();
  // Until the first picture the strip follows the view's width.
  if (images_.empty() && collectionView_->frame().width() != bounds().width()) setupGalleryCollectionView();
  layoutBand();
}

void NewAdHeaderView::layoutBand() {
  const double w = bounds().width();
  const double pad = theme()->bigPadding();
  // The hint sits 24 points below the middle of the strip, over the empty placeholder page.
  lblTapHere_->setFrame({pad, kStripHeight / 2 + 24, w - 2 * pad, kHintHeight});
  // Counter and delete lie on the lower edge of the picture, the add button fills the band below it.
  btnNumber_->setFrame({kOverlayInset, kStripHeight - kOverlayInset - kCounterHeight, kCounterWidth, kCounterHeight});
  // The delete button is as wide as its title needs, rounded up, and is kept flush with the right
  // inset.
  const auto deleteSize = btnDelete_->sizeThatFits({w, kButtonHeight});
  const double deleteWidth = std::ceil(deleteSize.width);
  btnDelete_->setFrame({w - kOverlayInset - deleteWidth, kStripHeight - kOverlayInset - kButtonHeight, deleteWidth,
                        kButtonHeight});
  btnAdd_->setFrame({pad, kStripHeight + pad, w - 2 * pad, kButtonHeight});
  // The message box overlaps the band by `kMessageOverlap` when there are pictures, so it is kept
  // above the buttons.
  if (messageView_) bringSubviewToFront(messageView_.get());
}

// ---- the manager's pictures ----

void NewAdHeaderView::reloadImages() {
  // Order follows the manager's container; null entries are skipped, so strip indices can differ
  // from the manager's order keys.
  images_.clear();
  if (advertManager_)
    for (const auto& [order, picture] : advertManager_->getPictures())
      if (picture) images_.push_back(picture);
}

void NewAdHeaderView::setAdvertManager(std::shared_ptr<velmo::VLAdvertManager> advertManager) {
  advertManager_ = std::move(advertManager);
  reloadImages();
  collectionView_->reloadData();
  updateUI();
  // A shown box is rebuilt from the new manager's validation. If that has no error text,
  // `buildMessageView` removes the box.
  if (messageView_ && messageView_->superview())
    buildMessageView(advertManager_ ? advertManager_->advertValidation().errorInfors() : std::nullopt);
}

double NewAdHeaderView::stripAndBandHeight() const {
  // With no pictures the band's buttons are hidden (see `updateUI`), so the header ends at the
  // strip.
  if (images_.empty()) return kStripHeight;
  return kStripHeight + kButtonHeight + 2 * static_cast<double>(theme()->bigPadding());
}

void NewAdHeaderView::updateUI() {
  const int n = static_cast<int>(images_.size());
  lblTapHere_->setHidden(n > 0);
  btnDelete_->setHidden(n == 0);
  btnNumber_->setHidden(n == 0);
  btnAdd_->setHidden(n == 0);
  const auto visible = indexPathOfVisibleCell();
  // Shows the visible page counting from 1, or 1 before any page is laid out. For example, the
  // second of three pictures gives the numbers 2 and 3.
  btnNumber_->setTitle(counted(kCounterFormat, {visible ? visible->item() + 1 : 1, n}), ui::StateNormal);
  btnAdd_->setEnabled(n < kMaxPictures);
  // Clamped so a manager holding more than `kMaxPictures` never shows a negative count.
  const int left = std::max(0, kMaxPictures - n);
  // Whether the singular text applies depends on the number and on the language code. With no
  // language callback an empty code is passed.
  const bool one = LocalizationHelper::countTakesSingular(left, languageCode_ ? languageCode_() : std::string());
  btnAdd_->setTitle(counted(one ? kAddFormatOne : kAddFormat, {left}), ui::StateNormal);
  // The box stays under the band when the pictures come or go while it shows.
  double height = stripAndBandHeight();
  if (messageView_ && messageView_->superview()) {
    auto box = messageView_->frame();
    // Matches the placement `buildMessageView` uses for a new box, so moving the box and building
    // it agree.
    box.origin.y = images_.empty() ? height : height - kMessageOverlap;
    messageView_->setFrame(box);
    height = box.maxY();
  }
  applyHeight(height);
  setNeedsLayout();
}

void NewAdHeaderView::applyHeight(double height) {
  auto frame = this->frame();
  frame.size.height = height;
  // Setting the header again makes the table lay itself out for the new height. It happens only
  // when this view is the table's header.
  setFrame(frame);
  if (auto* table = dynamic_cast<ui::TableView*>(superview()); table && table->tableHeaderView().get() == this)
    table->setTableHeaderView(std::static_pointer_cast<ui::View>(shared_from_this()));
}

std::optional<ui::IndexPath> NewAdHeaderView::indexPathOfVisibleCell() {
  // An empty result gives no page, and callers then fall back to page one or do nothing.
  auto visible = collectionView_->indexPathsForVisibleItems();
  if (visible.empty()) return std::nullopt;
  // The page that starts nearest the strip's left edge.
  const double x = collectionView_->contentOffset().x;
  std::optional<ui::IndexPath> best;
  double bestDistance = 0;
  for (const auto& indexPath : visible) {
    const auto attributes = collectionView_->layoutAttributesForItem(indexPath);
    if (!attributes) continue;
    const double distance = std::abs(attributes->frame.minX() - x);
    // Strict less-than keeps the first of two equally near pages. For example, at offset 320 with
    // pages starting at 0 and 320, the second page wins with distance 0.
    if (!best || distance < bestDistance) best = indexPath, bestDistance = distance;
  }
  return best;
}

// ---- adding and deleting ----

void NewAdHeaderView::showActionSheet(const std::shared_ptr<ui::View>& from) {
  if (!photoController_) return;
  auto self = std::static_pointer_cast<NewAdHeaderView>(shared_from_this());
  // The delegate pointer shares ownership with this view, so the photo controller keeps the header
  // alive while it may still call back.
  photoController_->setDelegate(std::shared_ptr<PhotoDelegate>(self, static_cast<PhotoDelegate*>(this)));
  // The root controller is held weakly; if it has gone, a null controller is passed on.
  photoController_->showPhotoInController(rootViewController_.lock(), from);
}

void NewAdHeaderView::selectedImagePath(const std::string& path) {
  if (!advertManager_) return;
  // States present before the attempt, so the refusal can be matched to this picture rather than
  // to an earlier one.
  const auto before = pictureStates(advertManager_->advertValidation());
  if (!advertManager_->addPictureByFilePath(path)) {
    // The picture will never be sent: its file goes, and the member learns why.
    if (photoController_) photoController_->deleteImageWithPath(path);
    const auto after = pictureStates(advertManager_->advertValidation());
    std::int64_t reason = 0;
    // A state new since `before` always wins, and the last new state in ascending order is kept.
    // With none new, the smallest state stays. For example, before {A} and after {A, B} gives B;
    // before {B} and after {A, B} gives A.
    for (auto state : after)
      if (!before.count(state) || !reason) reason = state;
    // Nothing is shown when the view is not in a window.
    if (auto* w = window()) w->statusOverlay().showError(theme()->localizedText(refusalText(reason)));
    return;
  }
  reloadImages();
  collectionView_->reloadData();
  if (!images_.empty()) {
    // Layout first, so the new last item has a frame to scroll to.
    collectionView_->layoutIfNeeded();
    collectionView_->scrollToItem(ui::IndexPath::forItem(static_cast<int>(images_.size()) - 1, 0),
                                  ui::ScrollPositionRight, true);
  }
  // The counter is updated after a short delay so it reads the page the scroll brings into view. A
  // view released in the meantime is skipped.
  std::weak_ptr<ui::View> weak = weak_from_this();
  platform::MainQueue::shared().postAfter(kUpdateDelay, [weak] {
    if (auto view = std::static_pointer_cast<NewAdHeaderView>(weak.lock())) view->updateUI();
  });
}

void NewAdHeaderView::deleteImage() {
  const auto indexPath = indexPathOfVisibleCell();
  // Nothing is removed without a visible page or a manager, or when the page index is past the
  // list. `updateUI` still runs.
  if (indexPath && advertManager_ && indexPath->item() < static_cast<int>(images_.size())) {
    const auto picture = images_[static_cast<std::size_t>(indexPath->item())];
    // The picture's file is deleted through the photo controller before the manager drops the
    // picture.
    if (const auto path = picture->filePath(); path && photoController_) photoController_->deleteImageWithPath(*path);
    advertManager_->removePicture(picture);
    reloadImages();
    // Deleting the last picture turns the strip into the single placeholder page. The item count
    // then stays at 1, so the strip is reloaded instead of having an item deleted.
    if (!images_.empty()) collectionView_->deleteItems({*indexPath});
    else collectionView_->reloadData();
  }
  updateUI();
}

// ---- the validation box ----

void NewAdHeaderView::buildMessageView(const std::optional<std::string>& text) {
  // No text or an empty one removes the box. `updateUI` then shrinks the header back to the strip
  // and band.
  if (!text || text->empty()) {
    if (messageView_ && messageView_->superview()) messageView_->removeFromSuperview();
    messageView_.reset();
    // The header gives the box's room back at once, so the rows follow.
    updateUI();
    return;
  }
  double y = 0;
  // A box being replaced keeps its position; a first box goes under the band, overlapping it when
  // there are pictures.
  if (messageView_ && messageView_->superview()) {
    y = messageView_->frame().minY();
    messageView_->removeFromSuperview();
  } else {
    y = stripAndBandHeight() - (images_.empty() ? 0 : kMessageOverlap);
  }
  const double w = bounds().width();
  auto lookup = [this](const std::string& key) { return theme()->localizedText(key); };
  // One line per field the member has to fill in, not one per check it failed.
  const auto lines = FailedChecksText::shown(FailedChecksText::onePerField(text), lookup,
                                             FailedChecksText::catalogueAttributeName)
                         .value_or("");
  // The heading says what the lines are: empty required fields, entries to correct, or both.
  const auto title = lookup(FailedChecksText::headingKey(text));
  // The height is measured from the same lines and title the note shows, so the header grows
  // exactly by the box.
  const double h = NoteView::heightForMessage(*theme(), lines, title, w);
  messageView_ = std::make_shared<NoteView>(*theme(), ui::Rect{0, y, w, h});
  messageView_->updateNoteViewWithTitle(title, lines, ImageTypeAlertError);
  messageView_->setAutoresizingMask(ui::FlexibleWidth);
  addSubview(messageView_);
  applyHeight(y + h);
}

// ---- strip ----

int NewAdHeaderView::numberOfItems(ui::CollectionView&, int) {
  // An empty strip still has one page, the placeholder that opens the picture choice.
  return images_.empty() ? 1 : static_cast<int>(images_.size());
}

ui::CollectionViewCellPtr NewAdHeaderView::cellForItem(ui::CollectionView& collectionView, ui::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<ImageCell>(collectionView.dequeueReusableCell(ImageCell::kReuseIdentifier, indexPath));
  // A cell that is not an `ImageCell` comes back as null, and nothing is set on it.
  if (!cell) return cell;
  const auto item = static_cast<std::size_t>(indexPath.item());
  if (item < images_.size()) {
    showPicture(*cell, *images_[item], photoController_.get());
    cell->setAccessibilityIdentifier("picture");
  } else {
    // The placeholder page is cleared of any image left from reuse.
    cell->setImage(nullptr);
    cell->setAccessibilityIdentifier("addFirstPicture");
  }
  return cell;
}

ui::EdgeInsets NewAdHeaderView::insetForSection(ui::CollectionView&, ui::FlowLayout&, int) { return {}; }

void NewAdHeaderView::didSelectItem(ui::CollectionView& collectionView, ui::IndexPath indexPath) {
  // Deselected at once, so a page never stays selected.
  collectionView.deselectItem(indexPath, false);
  // The placeholder page is the add button of an empty strip; the choice shows at it.
  if (images_.empty()) showActionSheet(collectionView_);
}

// Both scroll ends refresh the counter for the page now showing, after swiping and after
// `scrollToItem`.
void NewAdHeaderView::scrollViewDidEndDecelerating(ui::ScrollView&) { updateUI(); }

void NewAdHeaderView::scrollViewDidEndScrollingAnimation(ui::ScrollView&) { updateUI(); }

}  // namespace app
