#include "app/screens/insertion/NewAdViewController.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "app/screens/Routes.h"
#include "app/screens/insertion/FreeTextCell.h"
#include "app/screens/insertion/InsertionDescriptionCell.h"
#include "app/screens/insertion/InsertionRowType.h"
#include "app/screens/insertion/InsertionView.h"
#include "app/screens/insertion/KeptInsertion.h"
#include "app/screens/insertion/NewAdHeaderView.h"
#include "app/screens/insertion/PhotoController.h"
#include "app/screens/insertion/SelectionCell.h"
#include "app/screens/insertion/SubTitleCell.h"
#include "app/screens/search/VLAttributeCheckmarkCell.h"
#include "app/shell/AppState.h"
#include "app/shell/ThemedCells.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/AdvertManagerHelper.h"
#include "app/toolbox/CategoryAttributeHelper.h"
#include "app/toolbox/CategoryHelper.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/SearchHelper.h"
#include "kit/db/DVDatabaseManager.h"
#include "kit/localization/DVLocalization.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLAdvertDetailAttribute.h"
#include "velmo/models/manager/VLAdvertManager.h"
#include "velmo/models/masterdata/Pair.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLAttributeType.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/member/VLMember.h"
#include "velmo/models/pictures/VLPictureList.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLSearchParameters.h"

// The search form's value pickers are built in their own area; the form hands them what they edit once
// they are there.

namespace app {

namespace {

constexpr double kDescriptionRowHeight = 100;
constexpr double kRowHeight = 44;
constexpr double kFooterHeight = 60;
constexpr std::int32_t kPublishButtonType = 9;
constexpr std::int32_t kTabBarIndexMyKivano = 2;
constexpr const char* kProcessingText = "#Processing ...";

std::shared_ptr<velmo::Pair> row(const std::string& title, std::string value, InsertionRowType type) {
  auto pair = velmo::Pair::pairWithTitle(title, std::move(value));
  pair->setType(type);
  return pair;
}

std::string nameOf(const NewAdViewController::RowPtr& categoryAttribute) {
  if (!categoryAttribute) return {};
  auto attribute = categoryAttribute->attribute();
  return attribute ? attribute->name().value_or("") : std::string();
}

bool isNoPriceEntry(const std::shared_ptr<velmo::VLAttributeEntry>& entry) {
  return entry && (entry->id() == velmo::VLAdvertManager::kPriceTypeNegotiableEntryId ||
                   entry->id() == velmo::VLAdvertManager::kPriceTypeFreeEntryId);
}

bool isMultiSelect(const std::shared_ptr<velmo::VLAttribute>& attribute) {
  return attribute && (attribute->type() == velmo::VLAttributeTypeSelectMulti ||
                       attribute->type() == velmo::VLAttributeTypeSelectSingleSearchMulti);
}

bool containsEntry(const std::vector<std::shared_ptr<velmo::VLAttributeEntry>>& entries,
                   const std::shared_ptr<velmo::VLAttributeEntry>& entry) {
  return std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e && entry && e->id() == entry->id(); });
}

}  // namespace

NewAdViewController::NewAdViewController(ScreenEnvironmentPtr environment)
    : BaseTableViewController(std::move(environment), ui::TableViewStyle::Grouped) {}

NewAdViewController::~NewAdViewController() = default;

void NewAdViewController::removeApplicationObservers() {
  willResignActiveSubscription_.reset();
  willTerminateSubscription_.reset();
}

std::shared_ptr<velmo::VLMember> NewAdViewController::member() const {
  // The tab bar may load the form before the data initialisation: nobody is logged in until then.
  return env().hasContext() ? env().context()->currentMember() : nullptr;
}

bool NewAdViewController::isSmsValidatedMember() const {
  auto m = member();
  return m && m->isLoggedIn() && m->isSmsValidated();
}

void NewAdViewController::viewDidLoad() {
  BaseTableViewController::viewDidLoad();
  setupUI();
  registerCells();
  tableView().setBackgroundView(nullptr);
  firstLoad_ = true;
  loadModel();
  std::weak_ptr<NewAdViewController> weak = selfAs<NewAdViewController>();
  auto& center = platform::NotificationCenter::shared();
  willResignActiveSubscription_ = center.subscribe<ui::Application::WillResignActiveNotification>(
      [weak](const ui::Application::WillResignActiveNotification&) {
        if (auto self = weak.lock()) self->appWillResignActive();
      });
  willTerminateSubscription_ = center.subscribe<ui::Application::WillTerminateNotification>(
      [weak](const ui::Application::WillTerminateNotification&) {
        if (auto self = weak.lock()) self->appWillTerminate();
      });
}

bool NewAdViewController::loadModel() {
  if (advertManager_) return true;
  // The tab bar may load the form before the data initialisation: the model comes at the first
  // appearance after it.
  if (!env().hasContext()) return false;
  roomOptions_ = SearchHelper::buildRoomOptions();
  advertManager_ = velmo::VLAdvertManager::init();
  searchParameters_ = velmo::VLSearchParameters::getById(velmo::VLSearchParameters::kInsertionSearchId);
  if (!searchParameters_) {
    searchParameters_ = velmo::VLSearchParameters::create();
    searchParameters_->setId(velmo::VLSearchParameters::kInsertionSearchId);
  }
  kept_ = std::make_shared<KeptInsertion>(env().context()->databaseManager().userDataDataDatabaseQueue());
  offer_ = kept_->read();
  // An advert whose publication was cut short keeps its pictures until the member decides about it.
  clearForm(!offer_);
  return true;
}

void NewAdViewController::setupUI() {
  auto& theme = env().theme();
  navigationItem().setTitle(text("New Advert"));
  std::weak_ptr<NewAdViewController> weak = selfAs<NewAdViewController>();
  leftBarButton_ = std::make_shared<ui::BarButtonItem>(text("apps.action.cancel"), ui::BarButtonItemStyle::Plain,
                                                       [weak](ui::BarButtonItem&) {
                                                         if (auto self = weak.lock()) self->cancelNewAd();
                                                       });
  rightBarButton_ = std::make_shared<ui::BarButtonItem>(text("#Publish"), ui::BarButtonItemStyle::Done,
                                                        [weak](ui::BarButtonItem&) {
                                                          if (auto self = weak.lock()) self->publishAdvert();
                                                        });
  view()->setBackgroundColor(theme.backgroundColor());
  tableView().setBackgroundColor(theme.backgroundColor());

  const double width = view()->bounds().size.width;
  footerView_ = std::make_shared<ui::View>(ui::Rect{0, 0, width, kFooterHeight});
  btnPublish_ = std::make_shared<ui::Button>(ui::ButtonType::Custom);
  theme.setupButton(btnPublish_.get(), kPublishButtonType, ui::StateNormal);
  btnPublish_->setTitle(text("#Publish"), ui::StateNormal);
  btnPublish_->setAccessibilityIdentifier("publish");
  const double pad = theme.bigPadding();
  btnPublish_->setFrame({pad, theme.smallPadding(), width - 2 * pad, kRowHeight});
  btnPublish_->setAutoresizingMask(ui::FlexibleWidth);
  btnPublish_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->publishAdvert();
  });
  footerView_->addSubview(btnPublish_);
  headerView_ = std::make_shared<NewAdHeaderView>(env().theme(), ui::Rect{0, 0, width, NewAdHeaderView::kStripHeight},
                                                  PhotoController::sharingPhotoController(env()), env().isPad());
  headerView_->setAutoresizingMask(ui::FlexibleWidth);
  headerView_->setRootViewController(selfAs<NewAdViewController>());
  std::weak_ptr<ScreenEnvironment> weakEnv = environment();
  headerView_->setLanguageCode([weakEnv]() -> std::string {
    auto env = weakEnv.lock();
    return env && env->hasContext() ? env->context()->localization().appLanguageIsoString().value_or("") : "";
  });
  tableView().setContentInset({0, 0, -8, 0});
}

void NewAdViewController::registerCells() {
  auto& table = tableView();
  auto& theme = env().theme();
  registerThemedCell<SelectionCell>(table, SelectionCell::nameOfCell(), theme, CellStep::AwakeFromNib);
  registerThemedCell<SubTitleCell>(table, SubTitleCell::nameOfCell(), theme, CellStep::AwakeFromNib);
  registerThemedCell<FreeTextCell>(table, FreeTextCell::nameOfCell(), theme, CellStep::AwakeFromNib);
  registerThemedCell<InsertionDescriptionCell>(table, InsertionDescriptionCell::nameOfCell(), theme,
                                               CellStep::AwakeFromNib);
  registerThemedCell<VLAttributeCheckmarkCell>(table, VLAttributeCheckmarkCell::nameOfCell(), theme);
}

// ---- the gate ----

void NewAdViewController::visibleNewAdView(bool visible) {
  auto& table = tableView();
  if (visible) {
    table.setTableHeaderView(headerView_);
    footerView_->setHidden(false);
    table.setTableFooterView(footerView_);
    navigationItem().setLeftBarButtonItem(leftBarButton_);
    navigationItem().setRightBarButtonItem(rightBarButton_);
    return;
  }
  if (!insertionView_) {
    insertionView_ = std::make_shared<InsertionView>(
        env().theme(), table.frame(), [env = environment()](const std::string& key) { return env->text(key); });
    insertionView_->delegate = std::static_pointer_cast<InsertionViewDelegate>(selfAs<NewAdViewController>());
  }
  auto frame = table.frame();
  frame.origin = {0, 0};
  insertionView_->setFrame(frame);
  insertionView_->showForMember(member());
  table.setTableHeaderView(insertionView_);
  table.setTableFooterView(nullptr);
  navigationItem().setLeftBarButtonItem(nullptr);
  navigationItem().setRightBarButtonItem(nullptr);
  footerView_->setHidden(true);
  table.reloadData();
}

void NewAdViewController::viewWillAppear(bool animated) {
  BaseTableViewController::viewWillAppear(animated);
  // The tab bar makes the form before the app's texts are loaded: the captions are set on every appearance.
  navigationItem().setTitle(text("New Advert"));
  leftBarButton_->setTitle(text("apps.action.cancel"));
  loadModel();
  if (isSmsValidatedMember()) {
    visibleNewAdView(true);
    firstLoad_ = false;
    buildLayout();
    offerKeptAdvert();
    return;
  }
  visibleNewAdView(false);
  const auto loginBefore = Helper::objectForKey(kLoginBeforeKey);
  if (loginBefore.is_boolean() && loginBefore.get<bool>() && firstLoad_) openAccountView();
  firstLoad_ = false;
}

void NewAdViewController::viewDidDisappear(bool animated) {
  BaseTableViewController::viewDidDisappear(animated);
  // Covered by a screen of its own tab: the automatic log-in is not offered again until the tab is left.
  auto* tabs = tabBarController();
  if (!tabs || tabs->selectedIndex() != static_cast<size_t>(kTabBarIndexInsertion)) firstLoad_ = true;
}

void NewAdViewController::openLogin() { openAccountView(); }

void NewAdViewController::loginViewDidLogin() {
  BaseTableViewController::loginViewDidLogin();
  const bool validated = loadModel() && isSmsValidatedMember();
  visibleNewAdView(validated);
  if (validated) buildLayout();
}

// ---- data ----

void NewAdViewController::resetData() { clearForm(true); }

void NewAdViewController::clearForm(bool dropKept) {
  if (!advertManager_) return;
  if (dropKept) {
    PhotoController::sharingPhotoController(env())->deleteAllLocalImages();
    if (kept_) kept_->forget();
    offer_.reset();
  }
  advertManager_->reset();
  searchParameters_->clear();
  advertManager_->setLanguage(env().context()->localization().appLanguageIsoString());
  advert_ = advertManager_->getCurrentAdvert();
  serverState_.reset();
}

void NewAdViewController::createNewAd() {
  resetData();
  if (headerView_) buildMessageView(std::nullopt);
  if (isSmsValidatedMember()) buildLayout();
  // A new advert starts at the top, with the picture strip in view.
  tableView().setContentOffset({0, 0});
}

void NewAdViewController::cancelNewAd() { createNewAd(); }

void NewAdViewController::openMyAds() {
  resetData();
  if (headerView_) buildMessageView(std::nullopt);
  env().state().setOpenMyAds(true);
  // The rows are rebuilt the next time the form shows.
  if (auto* tabs = tabBarController()) tabs->setSelectedIndex(static_cast<size_t>(kTabBarIndexMyKivano));
}

// ---- an interrupted publication ----

KeptInsertion::Result NewAdViewController::keepAdvert() {
  auto m = member();
  if (!kept_ || !advertManager_ || !searchParameters_ || !m) return KeptInsertion::Result::Failed;
  return kept_->keep(*advertManager_, *searchParameters_, m->id());
}

void NewAdViewController::showDiskFull() {
  if (auto* window = duties().window()) window->statusOverlay().showError(text("apps.insertion.diskfull"));
}

void NewAdViewController::offerKeptAdvert() {
  auto m = member();
  // Another member's advert waits for that member.
  if (!offer_ || !m || m->id() != offer_->memberId) return;
  auto content = std::move(*offer_);
  offer_.reset();
  auto alert = std::make_shared<ui::AlertView>("", text("apps.insertion.unfinished"), text("apps.action.no"),
                                               std::vector<std::string>{text("apps.action.yes")});
  std::weak_ptr<NewAdViewController> weak = selfAs<NewAdViewController>();
  alert->onClicked = [weak, content](ui::AlertView&, int index) {
    auto self = weak.lock();
    if (!self) return;
    if (index == 1)
      self->continueKeptAdvert(content);
    else
      self->createNewAd();
  };
  // The form may appear before it is in the window: the alert goes to the application's window.
  alert->show(duties().window());
}

void NewAdViewController::continueKeptAdvert(const KeptInsertion::Content& content) {
  if (!loadModel()) return;
  advertManager_ = KeptInsertion::restore(content, *searchParameters_);
  advert_ = advertManager_->getCurrentAdvert();
  // Saved before: the next run updates that advert, in the state it was sent in.
  if (advert_->id() > 0) serverState_ = advert_->state();
  if (isSmsValidatedMember()) buildLayout();
}

// ---- publishing and drafts ----

void NewAdViewController::publishAdvert() { sendAdvert(false); }

bool NewAdViewController::mayDraft() const {
  auto advert = advertManager_ ? advertManager_->getCurrentAdvert() : nullptr;
  return advert && (advert->id() <= 0 || serverState_ == velmo::VLAdvertStateDraft);
}

void NewAdViewController::appWillResignActive() {
  // A publication under way stays one; a live advert's half-finished edits are not pushed.
  if (!advertManager_ || advertManager_->isSending() || !mayDraft()) return;
  sendAdvert(true);
}

void NewAdViewController::appWillTerminate() { removeApplicationObservers(); }

void NewAdViewController::sendAdvert(bool draft) {
  if (!advertManager_ || !searchParameters_ || advertManager_->isSending()) return;
  platform::log("query: " + searchParameters_->toString());
  auto advert = advertManager_->getCurrentAdvert();
  advert_ = advert;
  SearchHelper::setAdvertDetailAttributesFrom(searchParameters_, advert);
  // Row 16 keeps the amount typed before a no-amount price type was chosen: no amount is published.
  const auto priceType = SearchHelper::selectedAttributeEntryOfCategoryAttribute(
      velmo::VLCategoryAttribute::getById(kPriceTypeCategoryAttributeId), searchParameters_);
  if (isNoPriceEntry(priceType)) {
    auto values = advert->attributes();
    std::erase_if(values, [](const auto& value) {
      return value && value->attributeId() == velmo::VLAdvertManager::kPriceAttributeId;
    });
    advert->setAttributes(std::move(values));
    advert->setPrice(0);
  }
  // After the copy: the category keeps only its own attributes (and price, price type, insertion type).
  advertManager_->setCategory(searchParameters_->category());
  advert->setState(draft ? velmo::VLAdvertStateDraft : velmo::VLAdvertStateActive);
  const bool valid = advertManager_->validateLocally();
  if (!draft && !valid) {
    buildMessageView(advertManager_->advertValidation().errorInfors());
    return;
  }
  if (draft && !advertManager_->validateMinimumRequirementsForDraft()) return;
  if (!draft) buildMessageView(std::nullopt);

  // Kept before anything is sent: a run cut short is continued at the next start, never sent twice.
  if (keepAdvert() == KeptInsertion::Result::DiskFull) {
    if (!draft) showDiskFull();
    return;
  }
  std::weak_ptr<NewAdViewController> weak = selfAs<NewAdViewController>();
  const bool started = advertManager_->asyncSendAdvert(
      [weak, draft](const velmo::VLAdvertManager::SendOutcome& outcome) {
        if (auto self = weak.lock())
          self->sendEnded(static_cast<int>(outcome.step), outcome.status, outcome.error, draft);
      },
      // Kept again with the back-end's id before the upload and the activation.
      [weak](velmo::VLAdvertManager::SendStep) {
        auto self = weak.lock();
        return !self || self->keepAdvert() != KeptInsertion::Result::DiskFull;
      });
  if (!started) return;
  isDraft_ = draft;
  // The mask keeps the form from being edited while the run is under way.
  if (auto* window = duties().window()) window->statusOverlay().show(text(kProcessingText), ui::OverlayMask::Black);
}

void NewAdViewController::sendEnded(int step, int status, const kit::DVOptionalError& error, bool draft) {
  using Step = velmo::VLAdvertManager::SendStep;
  const auto failed = static_cast<Step>(step);
  isDraft_ = false;
  if (auto* window = duties().window()) window->statusOverlay().dismiss();
  // Once saved, the back-end holds the advert in the state this run sent; the next run updates it.
  if (failed != Step::Validation && failed != Step::Save)
    serverState_ = draft ? velmo::VLAdvertStateDraft : velmo::VLAdvertStateActive;
  // A finished run reopens the stored advert in the manager (its pictures as stored).
  advert_ = advertManager_->getCurrentAdvert();
  if (headerView_) headerView_->setAdvertManager(advertManager_);
  if (failed == Step::Done) {
    if (kept_) kept_->forget();
    if (!draft) openAdvertEditingForAdvertDetail(advert_);
    return;
  }
  if (error) platform::log("Error: " + error->localizedDescription);
  // What the run reached stays kept (with the back-end's id once the save gave one); a database that
  // cannot take it is full.
  const bool diskFull = failed != Step::Validation && keepAdvert() == KeptInsertion::Result::DiskFull;
  // A draft is saved while the member is leaving: its failure waits for the next run, unannounced.
  if (draft) return;
  if (diskFull) {
    showDiskFull();
  } else if (failed == Step::Validation) {
    buildMessageView(advertManager_->advertValidation().errorInfors());
  } else if (failed == Step::Save && status == 400) {
    advertManager_->getServerValidationOnFailure(nullptr, status, error);
    buildMessageView(advertManager_->advertValidation().errorInfors());
  } else {
    showSendingError(error, status);
  }
}

void NewAdViewController::openAdvertEditingForAdvertDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert) {
  env().routes().showPublishedAdvert(
      *this, {.advert = advert,
              .delegate = std::static_pointer_cast<AdvertViewDelegate>(selfAs<NewAdViewController>())});
}

void NewAdViewController::buildMessageView(const std::optional<std::string>& text) {
  headerView_->buildMessageView(text);
}

void NewAdViewController::selectedCategory(const CategoryPtr& category) {
  if (category && searchParameters_) searchParameters_->setCategoryId(category->id());
}

void NewAdViewController::fillSearchParametersFromAdvert(const std::shared_ptr<velmo::VLAdvertDetail>& advert) {
  // The helper builds the advert's search in memory; row 16 takes its values over.
  auto filled = SearchHelper::searchParameterFromAdvertDetail(advert);
  searchParameters_->clear();
  auto target = searchParameters_->attributeFilter();
  auto source = filled->attributeFilter();
  target->setAttributeIds(source->attributeIds());
  target->setAttributeOrIds(source->attributeOrIds());
  target->setAttributeTexts(source->attributeTexts());
  target->setAttributeRanges(source->attributeRanges());
  // The helper leaves the advert's multiple-choice values out; the form keeps them in the AND list that
  // publishing reads, so taking an advert over loses none of them.
  for (const auto& value : advert->attributes())
    if (value && isMultiSelect(value->attribute()))
      if (auto entry = value->attributeEntry()) target->setAndAttributeEntry(entry, true);
  target->insertOrUpdate();
  searchParameters_->setCategoryId(filled->categoryId());
  searchParameters_->setAdvertType(filled->advertType());
  searchParameters_->insertOrUpdate();
}

void NewAdViewController::takeOverAdvert(const std::shared_ptr<velmo::VLAdvertDetail>& advert) {
  resetData();
  advertManager_ = velmo::VLAdvertManager::initWithAdvert(advert);
  advertManager_->setLanguage(env().context()->localization().appLanguageIsoString());
  advert_ = advertManager_->getCurrentAdvert();
  serverState_ = advert->state();
  fillSearchParametersFromAdvert(advert_);
}

void NewAdViewController::fetchFullAdvert(const std::shared_ptr<velmo::VLAdvertDetail>& advert) {
  using Advert = velmo::VLAdvertDetail;
  std::weak_ptr<Advert> weakAdvert = advert;
  auto finish = [](NewAdViewController& self) { self.getAdvertDetailObservation_.reset(); };
  getAdvertDetailObservation_ = kit::Observation::observe(
      advert, &Advert::addObserverForGetAdvertDetailOperation, &Advert::removeObserverForGetAdvertDetailOperation,
      kit::Observation::bind(selfAs<NewAdViewController>(),
                             kit::OwnerCallbacks<NewAdViewController>{
                                 .success =
                                     [weakAdvert, finish](NewAdViewController& self, const auto&, std::int32_t) {
                                       finish(self);
                                       // The reply filled the advert the form holds: its values refresh in
                                       // place, what was typed since stays in the manager's advert.
                                       auto fetched = weakAdvert.lock();
                                       if (!fetched || fetched != self.advert_) return;
                                       // The picture list was read before the reply stored the pictures.
                                       if (auto list = self.advertManager_->pictureList(); list && list->changedPictures().empty())
                                         list->reset();
                                       self.fillSearchParametersFromAdvert(fetched);
                                       if (self.isSmsValidatedMember()) self.buildLayout();
                                     },
                                 .failure = [finish](NewAdViewController& self, const auto&, std::int32_t,
                                                     const kit::DVOptionalError&) { finish(self); },
                                 .cancellation = [finish](NewAdViewController& self) { finish(self); }}));
  advert->asyncGetAdvertDetail();
}

void NewAdViewController::initAdvertDetail() {
  auto handed = env().state().advertDetail();
  if (!handed) return;
  // Taken over once: a failed fetch must not reset the form (and drop its pictures) at every return.
  env().state().setAdvertDetail(nullptr);
  takeOverAdvert(handed);
  if (!advert_->isFullyPopulated()) fetchFullAdvert(advert_);
}

std::vector<NewAdViewController::CategoryPtr> NewAdViewController::getCategoriesHierarchy(const CategoryPtr& category) {
  auto chain = CategoryHelper::hierarchyOfCategory(category);
  if (!chain.empty() && chain.back()->children().empty()) return chain;
  chain.push_back(nullptr);
  return chain;
}

std::string NewAdViewController::displayNumber(double value) {
  if (std::isnan(value) || std::isinf(value)) return {};
  std::string text = fmt::format("{:.2f}", value);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

std::string NewAdViewController::selectionText(const RowPtr& categoryAttribute) const {
  if (!categoryAttribute) return {};
  auto attribute = categoryAttribute->attribute();
  const auto options = categoryAttribute->options();
  // Numbers typed on the form are shown in full; the rooms keep their option names.
  if (attribute && attribute->isNumericInputType() && !(options && !options->empty())) {
    const auto range = searchParameters_->attributeFilter()->selectedRangeForAttribute(attribute);
    if (range.notFound || range.from == 0) return {};
    if (attribute->type() == velmo::VLAttributeTypeInteger)
      return fmt::format("{}", static_cast<long long>(std::trunc(range.from)));
    return displayNumber(range.from);
  }
  // A multiple choice is one entry of the AND list on the advert (the search keeps some in the OR list).
  if (isMultiSelect(attribute)) {
    const auto chosen = searchParameters_->attributeFilter()->selectedAndAttributeEntriesForAttribute(attribute);
    return chosen.empty() ? std::string() : chosen.front()->name().value_or("");
  }
  return SearchHelper::selectionTextForCategoryAttribute(categoryAttribute, searchParameters_);
}

double NewAdViewController::priceFromSearchParameters() const {
  if (!categoryAttributePrice_) return 0;
  auto attribute = categoryAttributePrice_->attribute();
  if (!attribute) return 0;
  const auto range = searchParameters_->attributeFilter()->selectedRangeForAttribute(attribute);
  return range.notFound ? 0 : range.from;
}

void NewAdViewController::buildLayout() {
  if (!loadModel()) return;
  settlePickedValue();
  initAdvertDetail();
  headerView_->setAdvertManager(advertManager_);
  const auto category = searchParameters_->category();
  std::vector<std::vector<PairPtr>> sections;

  // The title row shows in every category: without it an advert of category 113 could never pass the
  // title check and be published.
  sections.push_back({row(text("#Title hinzufugen"), advert_->title().value_or(""), InsertionRowTypeTitle)});
  sections.push_back({row(text("#Beschhreibung"), advert_->description().value_or(""), InsertionRowTypeDescription)});

  const auto insertionType = velmo::VLCategoryAttribute::getById(kInsertionTypeCategoryAttributeId);
  sections.push_back({row(nameOf(insertionType), selectionText(insertionType), InsertionRowTypeInsertionType)});

  std::vector<PairPtr> categoryRows;
  if (category) {
    categoriesHierarchy_ = getCategoriesHierarchy(category);
    for (const auto& level : categoriesHierarchy_) {
      if (level)
        categoryRows.push_back(row(text(level->parent() ? "apps.subcategory" : "apps.category"),
                                   level->name().value_or(""), InsertionRowTypeCategory));
      else
        categoryRows.push_back(row(text("apps.subcategory"), text("apps.all"), InsertionRowTypeCategory));
    }
  } else {
    categoriesHierarchy_.clear();
    categoryRows.push_back(row(text("apps.category"), " ", InsertionRowTypeCategory));
  }
  sections.push_back(std::move(categoryRows));

  std::vector<PairPtr> priceRows;
  const auto priceType = velmo::VLCategoryAttribute::getById(kPriceTypeCategoryAttributeId);
  priceRows.push_back(row(nameOf(priceType), selectionText(priceType), InsertionRowTypePriceType));
  const auto priceEntry = SearchHelper::selectedAttributeEntryOfCategoryAttribute(priceType, searchParameters_);
  advertManager_->setPriceType(priceEntry);
  if (!isNoPriceEntry(priceEntry)) {
    if (!categoryAttributePrice_)
      categoryAttributePrice_ =
          CategoryAttributeHelper::categoryAttributeWithName(text("apps.price"), velmo::VLAttributeTypeDecimal, "price");
    priceRows.push_back(row(nameOf(categoryAttributePrice_), selectionText(categoryAttributePrice_),
                            InsertionRowTypePrice));
    // Read as a double from the stored range: a text round trip would lose digits of large prices.
    advertManager_->setPrice(priceFromSearchParameters());
  } else {
    advertManager_->setPrice(0);
  }
  sections.push_back(std::move(priceRows));

  populateAttributes_ = CategoryAttributeHelper::categoryAttributesFromCategory(category);
  if (!populateAttributes_.empty()) {
    if (auto rooms = CategoryAttributeHelper::categoryAttributeByAttributeId(
            velmo::AttributeId(SearchHelper::kRoomsAttributeId), populateAttributes_))
      rooms->setOptions(roomOptions_);
    std::vector<PairPtr> attributeRows;
    for (const auto& attribute : populateAttributes_)
      attributeRows.push_back(row(nameOf(attribute), selectionText(attribute), InsertionRowTypeAttribute));
    sections.push_back(std::move(attributeRows));
  }

  sections.push_back({row(text("#Standort des Angebotes"),
                          AdvertManagerHelper::addressToString(advert_->address()).value_or(""),
                          InsertionRowTypeAddress)});
  layout_ = std::move(sections);
  tableView().reloadData();
}

// ---- table ----

NewAdViewController::PairPtr NewAdViewController::pairAtIndexPath(ui::IndexPath indexPath) const {
  if (indexPath.section < 0 || indexPath.section >= static_cast<int>(layout_.size())) return nullptr;
  const auto& section = layout_[static_cast<size_t>(indexPath.section)];
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(section.size())) return nullptr;
  return section[static_cast<size_t>(indexPath.row)];
}

NewAdViewController::RowPtr NewAdViewController::attributeAtRow(ui::IndexPath indexPath) const {
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(populateAttributes_.size())) return nullptr;
  return populateAttributes_[static_cast<size_t>(indexPath.row)];
}

std::optional<std::string> NewAdViewController::titleForAutomation(std::int32_t rowType,
                                                                   ui::IndexPath indexPath) const {
  switch (rowType) {
    case InsertionRowTypeTitle: return "title";
    case InsertionRowTypeDescription: return "description";
    case InsertionRowTypeInsertionType: return "adtype";
    case InsertionRowTypeCategory: return fmt::format("category_{}", indexPath.row);
    case InsertionRowTypePriceType: return "pricetype";
    case InsertionRowTypePrice: return "price";
    case InsertionRowTypeAddress: return "address";
    case InsertionRowTypeAttribute: {
      auto attribute = attributeAtRow(indexPath);
      return attribute ? std::optional<std::string>(std::to_string(attribute->attributeId())) : std::nullopt;
    }
    default: return std::nullopt;
  }
}

int NewAdViewController::numberOfSections(ui::TableView&) {
  return isSmsValidatedMember() ? static_cast<int>(layout_.size()) : 0;
}

int NewAdViewController::numberOfRows(ui::TableView&, int section) {
  if (section < 0 || section >= static_cast<int>(layout_.size())) return 0;
  return static_cast<int>(layout_[static_cast<size_t>(section)].size());
}

double NewAdViewController::heightForRow(ui::TableView& table, ui::IndexPath indexPath) {
  auto pair = pairAtIndexPath(indexPath);
  if (!pair) return kRowHeight;
  if (pair->type() == InsertionRowTypeDescription) return kDescriptionRowHeight;
  if (pair->type() == InsertionRowTypeAddress) {
    const double pad = env().theme().bigPadding();
    const std::any value = pair->value();
    const auto* text = std::any_cast<std::string>(&value);
    return 3 * pad + Helper::heightForText(text ? std::optional<std::string>(*text) : std::nullopt,
                                           table.frame().size.width - 2 * pad, env().theme().regularFont14());
  }
  return kRowHeight;
}

double NewAdViewController::heightForHeader(ui::TableView&, int) { return 1; }

double NewAdViewController::heightForFooter(ui::TableView&, int) { return env().theme().smallPadding() - 1; }

ui::TableViewCellPtr NewAdViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath) {
  auto pair = pairAtIndexPath(indexPath);
  if (!pair) return table.dequeueReusableCell(SelectionCell::nameOfCell());
  ui::TableViewCellPtr cell;
  switch (pair->type()) {
    case InsertionRowTypeTitle: {
      auto c = std::dynamic_pointer_cast<FreeTextCell>(table.dequeueReusableCell(FreeTextCell::nameOfCell()));
      if (c) c->delegate = std::static_pointer_cast<FreeTextCellDelegate>(selfAs<NewAdViewController>());
      cell = c;
      break;
    }
    case InsertionRowTypeDescription: {
      auto c = std::dynamic_pointer_cast<InsertionDescriptionCell>(
          table.dequeueReusableCell(InsertionDescriptionCell::nameOfCell()));
      if (c) c->delegate = std::static_pointer_cast<InsertionDescriptionDelegate>(selfAs<NewAdViewController>());
      cell = c;
      break;
    }
    case InsertionRowTypeAddress: cell = table.dequeueReusableCell(SubTitleCell::nameOfCell()); break;
    case InsertionRowTypeAttribute: {
      auto attribute = attributeAtRow(indexPath);
      auto type = attribute && attribute->attribute() ? attribute->attribute()->type() : 0;
      if (type == velmo::VLAttributeTypeCheckmark) {
        auto c = std::static_pointer_cast<VLAttributeCheckmarkCell>(
            table.dequeueReusableCell(VLAttributeCheckmarkCell::nameOfCell()));
        c->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        // The choice goes into row 16, the values the advert is published with, never into the user's search.
        std::weak_ptr<NewAdViewController> weak = selfAs<NewAdViewController>();
        c->setContext({.text = [env = environment()](const std::string& key) { return env->text(key); },
                       .search = searchParameters_,
                       .save =
                           [weak] {
                             if (auto self = weak.lock()) self->searchParameters_->insertOrUpdate();
                           }});
        c->setCategoryAttribute(attribute);
        c->setAccessibilityIdentifier(titleForAutomation(pair->type(), indexPath).value_or(""));
        return c;
      } else {
        cell = table.dequeueReusableCell(SelectionCell::nameOfCell());
      }
      break;
    }
    default: cell = table.dequeueReusableCell(SelectionCell::nameOfCell()); break;
  }
  if (auto base = std::dynamic_pointer_cast<BaseTableViewCell>(cell)) base->setData(pair);
  if (cell) cell->setAccessibilityIdentifier(titleForAutomation(pair->type(), indexPath).value_or(""));
  return cell;
}

void NewAdViewController::didSelectRow(ui::TableView& table, ui::IndexPath indexPath) {
  table.deselectRow(indexPath, false);
  auto pair = pairAtIndexPath(indexPath);
  if (!pair) return;
  switch (pair->type()) {
    case InsertionRowTypeInsertionType:
      openAttributeEntriesControllerForCategoryAttribute(
          velmo::VLCategoryAttribute::getById(kInsertionTypeCategoryAttributeId));
      break;
    case InsertionRowTypeCategory: openCategoryControllerFromIndexPath(indexPath); break;
    case InsertionRowTypePriceType:
      openAttributeEntriesControllerForCategoryAttribute(
          velmo::VLCategoryAttribute::getById(kPriceTypeCategoryAttributeId));
      break;
    case InsertionRowTypePrice: didSelectCategoryAttribute(categoryAttributePrice_); break;
    case InsertionRowTypeAddress: openAddressController(); break;
    case InsertionRowTypeAttribute: {
      auto attribute = attributeAtRow(indexPath);
      auto vlAttribute = attribute ? attribute->attribute() : nullptr;
      if (!vlAttribute || vlAttribute->type() == velmo::VLAttributeTypeCheckmark) break;  // its switch acts
      if (vlAttribute->isInputType())
        didSelectCategoryAttribute(attribute);
      else
        openAttributeEntriesControllerForCategoryAttribute(attribute);
      break;
    }
    default: break;
  }
}

// ---- openers ----

std::vector<std::shared_ptr<velmo::VLAttributeEntry>> NewAdViewController::chosenEntries(
    const std::shared_ptr<velmo::VLAttribute>& attribute) const {
  auto filter = searchParameters_->attributeFilter();
  auto entries = filter->selectedAndAttributeEntriesForAttribute(attribute);
  for (auto& entry : filter->selectedOrAttributeEntriesForAttribute(attribute))
    if (!containsEntry(entries, entry)) entries.push_back(std::move(entry));
  return entries;
}

void NewAdViewController::rememberPickedValue(const RowPtr& categoryAttribute) {
  pickedValue_.reset();
  auto attribute = categoryAttribute ? categoryAttribute->attribute() : nullptr;
  if (!attribute || !isMultiSelect(attribute)) return;
  PickedValue picked;
  picked.categoryAttribute = categoryAttribute;
  picked.entriesBefore = chosenEntries(attribute);
  pickedValue_ = std::move(picked);
}

void NewAdViewController::settlePickedValue() {
  if (!pickedValue_) return;
  const auto picked = std::move(*pickedValue_);
  pickedValue_.reset();
  const auto& row = picked.categoryAttribute;
  auto attribute = row->attribute();
  auto filter = searchParameters_->attributeFilter();
  // One choice per attribute: the entry the picker added, else the one held before (a tap on the held
  // entry keeps it), in the AND list that publishing reads.
  const auto now = chosenEntries(attribute);
  std::shared_ptr<velmo::VLAttributeEntry> chosen;
  for (const auto& entry : now)
    if (!containsEntry(picked.entriesBefore, entry)) chosen = entry;
  if (!chosen && !picked.entriesBefore.empty()) chosen = picked.entriesBefore.front();
  for (const auto& entry : filter->selectedOrAttributeEntriesForAttribute(attribute))
    filter->setOrAttributeEntry(entry, false);
  for (const auto& entry : filter->selectedAndAttributeEntriesForAttribute(attribute))
    if (!chosen || entry->id() != chosen->id()) filter->setAndAttributeEntry(entry, false);
  if (chosen && !containsEntry(filter->selectedAndAttributeEntriesForAttribute(attribute), chosen))
    filter->setAndAttributeEntry(chosen, true);
  filter->insertOrUpdate();
  searchParameters_->insertOrUpdate();
}

// The pickers of the search form edit the search they are handed: here row 16, never the user's search.
void NewAdViewController::openAttributeEntriesControllerForCategoryAttribute(const RowPtr& categoryAttribute) {
  if (!categoryAttribute) return;
  rememberPickedValue(categoryAttribute);
  env().routes().showAttributeEntries(*this, {.search = searchParameters_, .row = categoryAttribute});
}

void NewAdViewController::didSelectCategoryAttribute(const RowPtr& categoryAttribute) {
  if (!categoryAttribute) return;
  auto attribute = categoryAttribute->attribute();
  if (!attribute) return;
  pickedValue_.reset();
  if (attribute->isNumericInputType()) {
    const auto options = categoryAttribute->options();
    if (options && !options->empty())
      env().routes().showRangeOptions(
          *this, {.search = searchParameters_, .row = categoryAttribute, .anyEnabled = true, .isFrom = true});
    else
      env().routes().showNumberInput(*this, {.search = searchParameters_, .row = categoryAttribute});
    return;
  }
  env().routes().showAttributeInput(*this, {.search = searchParameters_, .row = categoryAttribute});
}

void NewAdViewController::openCategoryControllerFromIndexPath(ui::IndexPath indexPath) {
  CategoryPtr parent;
  if (indexPath.row > 0 && !categoriesHierarchy_.empty() &&
      indexPath.row - 1 < static_cast<int>(categoriesHierarchy_.size()))
    parent = categoriesHierarchy_[static_cast<size_t>(indexPath.row - 1)];
  pickedValue_.reset();
  env().routes().showCategoryBrowser(
      *this, {.parent = parent,
              .pickMode = true,
              .fromNewAd = true,
              .delegate = std::static_pointer_cast<CategoriesViewDelegate>(selfAs<NewAdViewController>())});
}

void NewAdViewController::openAddressController() {
  env().routes().showAddressForm(*this, {.advertManager = advertManager_});
}

// ---- typing ----

void NewAdViewController::textFieldDidChange(ui::TextField& field) { advertManager_->setTitle(field.text()); }

void NewAdViewController::textFieldDidEndEditing(ui::TextField& field) {
  if (!advertManager_->setTitle(field.text())) field.setTextColor(env().theme().redColor());
}

void NewAdViewController::textViewDidChange(ui::TextView& textView) {
  advertManager_->setDescription(textView.text());
}

void NewAdViewController::textViewDidEndEditing(ui::TextView& textView) {
  if (!advertManager_->setDescription(textView.text())) textView.setTextColor(env().theme().redColor());
}

}  // namespace app
