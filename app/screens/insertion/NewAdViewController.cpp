#include "app/screens/insertion/NewAdViewController.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "app/screens/routes/Routes.h"
#include "app/screens/insertion/FreeTextCell.h"
#include "app/screens/insertion/InsertionDescriptionCell.h"
#include "app/screens/insertion/InsertionRowType.h"
#include "app/screens/insertion/InsertionView.h"
#include "app/screens/insertion/KeptInsertion.h"
#include "app/screens/insertion/NewAdHeaderView.h"
#include "app/screens/insertion/PhotoController.h"
#include "app/screens/common/SelectionCell.h"
#include "app/screens/insertion/SubTitleCell.h"
#include "app/screens/common/VLAttributeCheckmarkCell.h"
#include "app/shell/AppState.h"
#include "app/shell/MemberSession.h"
#include "app/shell/NoteView.h"
#include "app/shell/Navigator.h"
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
#include "velmo/models/manager/VLAdvertValidation.h"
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
constexpr const char* kNewAdvertTitle = "New Advert";
constexpr const char* kEditAdvertTitle = "apps.insertion.edittitle";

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
  auto& center = env().platformNotifications();
  willResignActiveSubscription_ = center.subscribe<ui::Application::WillResignActiveNotification>(
      [weak](const ui::Application::WillResignActiveNotification&) {
        if (auto self = weak.lock()) self->appWillResignActive();
      });
  willTerminateSubscription_ = center.subscribe<ui::Application::WillTerminateNotification>(
      [weak](const ui::Application::WillTerminateNotification&) {
        if (auto self = weak.lock()) self->appWillTerminate();
      });
  advertDeletedSubscription_ =
      env().memberSession().observeOwnAdvertDeleted([weak](const OwnAdvertDeletedNotification& deleted) {
        if (auto self = weak.lock()) self->advertGone(deleted.advertId, false);
      });
}

bool NewAdViewController::loadModel() {
  if (form_) return true;
  // The tab bar may load the form before the data initialisation: the model comes at the first
  // appearance after it.
  if (!env().hasContext()) return false;
  std::weak_ptr<ScreenEnvironment> weakEnv = environment();
  auto photos = PhotoController::sharingPhotoController(env());
  form_ = std::make_shared<NewAdForm>(NewAdForm::Services{
      .userDatabase = env().context()->databaseManager().userDataDataDatabaseQueue(),
      .text = [weakEnv](const std::string& key) {
        auto env = weakEnv.lock();
        return env ? env->text(key) : key;
      },
      .language = [weakEnv]() -> std::optional<std::string> {
        auto env = weakEnv.lock();
        return env && env->hasContext() ? env->context()->localization().appLanguageIsoString() : std::nullopt;
      },
      .deleteLocalPictures = [photos](const std::set<std::string>& keep) { photos->deleteLocalImagesExcept(keep); }});
  // The member's form waits for them when they log out, whichever screen logs them out.
  if (auto m = member()) m->addLogoutParticipant(form_);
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
  updateTitle();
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
  if (loginBefore.is_boolean() && loginBefore.get<bool>() && firstLoad_) openLogin();
  firstLoad_ = false;
}

void NewAdViewController::viewDidDisappear(bool animated) {
  BaseTableViewController::viewDidDisappear(animated);
  // Covered by a screen of its own tab: the automatic log-in is not offered again until the tab is left.
  auto* tabs = tabBarController();
  if (!tabs || tabs->selectedIndex() != static_cast<size_t>(kTabBarIndexInsertion)) firstLoad_ = true;
}

void NewAdViewController::openLogin() {
  // A member logged in who may not post yet sees the account.
  env().routes().showAccount(*this, {.openedFrom = AccountOpenedFromMyArea, .delegate = loginDelegate()});
}

void NewAdViewController::loginViewDidLogin() {
  BaseTableViewController::loginViewDidLogin();
  const bool validated = loadModel() && isSmsValidatedMember();
  visibleNewAdView(validated);
  if (!validated) return;
  buildLayout();
  // A log-in in a popup over the form: the member gets their own form back at once.
  offerKeptAdvert();
}

// ---- data ----

void NewAdViewController::resetData() {
  if (form_) form_->clear(true);
}

void NewAdViewController::updateTitle() {
  navigationItem().setTitle(text(form_ && form_->editsOwnAdvert() ? kEditAdvertTitle : kNewAdvertTitle));
}

void NewAdViewController::createNewAd() {
  resetData();
  updateTitle();
  if (headerView_) buildMessageView(std::nullopt);
  if (isSmsValidatedMember()) buildLayout();
  // A new advert starts at the top, with the picture strip in view.
  tableView().setContentOffset({0, 0});
}

void NewAdViewController::cancelNewAd() { createNewAd(); }

void NewAdViewController::openMyAds() {
  resetData();
  updateTitle();
  if (headerView_) buildMessageView(std::nullopt);
  env().state().setOpenMyAds(true);
  // The menu opens the own list when it appears. A list or management screen left on the member area's
  // stack would come up instead, with what it held before the publication: the stack goes back to the
  // menu first, so that the tab shows the menu, which opens a fresh list over itself.
  if (auto* area = env().navigator().memberArea()) area->popToRootViewController(false);
  // The rows are rebuilt the next time the form shows.
  if (auto* tabs = tabBarController()) tabs->setSelectedIndex(static_cast<size_t>(kTabBarIndexMyKivano));
}

// ---- an interrupted publication ----

KeptInsertion::Result NewAdViewController::keepAdvert() {
  return form_ ? form_->keep() : KeptInsertion::Result::Failed;
}

void NewAdViewController::showDiskFull() {
  if (auto* window = duties().window()) window->statusOverlay().showError(text("apps.insertion.diskfull"));
}

void NewAdViewController::offerKeptAdvert() {
  auto m = member();
  if (!form_ || !m || !m->isLoggedIn()) return;
  if (form_->memberArrives(m->id()) == NewAdForm::Arrival::Restored) buildLayout();
  auto offer = form_->takeOffer();
  if (!offer) return;
  auto alert = std::make_shared<ui::AlertView>("", text("apps.insertion.unfinished"), text("apps.action.no"),
                                               std::vector<std::string>{text("apps.action.yes")});
  std::weak_ptr<NewAdViewController> weak = selfAs<NewAdViewController>();
  alert->onClicked = [weak, content = std::move(*offer)](ui::AlertView&, int index) {
    auto self = weak.lock();
    if (!self || !self->form_) return;
    // Answered for the member who was asked, never for one logged in since.
    auto now = self->member();
    if (!now || !now->isLoggedIn() || now->id() != content.memberId || self->form_->owner() != content.memberId)
      return;
    if (index == 1) {
      self->form_->continueKept(content);
      if (self->isSmsValidatedMember()) self->buildLayout();
    } else {
      self->createNewAd();
    }
  };
  // The form may appear before it is in the window: the alert goes to the application's window.
  alert->show(duties().window());
}

void NewAdViewController::advertGone(std::int32_t advertId, bool tell) {
  // Also before the form first showed: a kept form may name the advert.
  if (!loadModel() || !form_->releaseAdvert(advertId)) return;
  if (headerView_) headerView_->setAdvertManager(form_->advertManager());
  if (isViewLoaded() && isSmsValidatedMember()) buildLayout();
  if (tell)
    if (auto* window = duties().window()) window->statusOverlay().showError(text("apps.insertion.advertgone"));
}

// ---- publishing and drafts ----

void NewAdViewController::publishAdvert() { sendAdvert(false); }

bool NewAdViewController::mayDraft() const { return form_ && form_->mayDraft(); }

void NewAdViewController::appWillResignActive() {
  // A publication under way stays one; a live advert's half-finished edits are not pushed.
  if (!form_ || form_->advertManager()->isSending() || !mayDraft()) return;
  sendAdvert(true);
}

void NewAdViewController::appWillTerminate() { removeApplicationObservers(); }

void NewAdViewController::sendAdvert(bool draft, bool lossAccepted) {
  if (!form_ || form_->advertManager()->isSending()) return;
  // Only the member the form belongs to sends it: a form another member typed waits for that member.
  auto m = member();
  if (!m || !m->isLoggedIn() || form_->memberArrives(m->id()) != NewAdForm::Arrival::Nothing ||
      form_->owner() != m->id())
    return;
  auto manager = form_->advertManager();
  platform::log("query: " + form_->searchParameters()->toString());
  form_->prepareToSend(draft);
  const bool valid = manager->validateLocally();
  // A number or date the form refused is not in the advert: a publication lists it; a draft goes without it.
  if (!draft && (!valid || form_->refusedValueChecks())) {
    showFailedChecks(failedChecks());
    return;
  }
  if (draft && !manager->validateMinimumRequirementsForDraft()) return;
  // Stored values that cannot go back as they are held would be deleted at the back-end: never by a draft
  // saved unasked, and by a publication only once the member was told.
  const auto lost = form_->lostStoredValues();
  if (!lost.empty() && draft) return;
  // Values the form shows as they are held, not as its inputs write them, go back as held: the member
  // hears of them before a publication, as of the values it would delete.
  if (!draft && !lossAccepted) {
    if (const auto unshown = form_->unshownValues(); !lost.empty() || !unshown.empty()) {
      askBeforePublishing(lost, unshown);
      return;
    }
  }
  if (!draft) buildMessageView(std::nullopt);

  // Kept before anything is sent: a run cut short is continued at the next start, never sent twice.
  if (keepAdvert() == KeptInsertion::Result::DiskFull) {
    if (!draft) showDiskFull();
    return;
  }
  std::weak_ptr<NewAdViewController> weak = selfAs<NewAdViewController>();
  const bool started = manager->asyncSendAdvert(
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

void NewAdViewController::askBeforePublishing(const std::vector<std::string>& lost,
                                              const std::vector<std::string>& unshown) {
  auto listed = [](const std::vector<std::string>& names) {
    std::string list;
    for (const auto& name : names) list += (list.empty() ? "" : ", ") + name;
    return list;
  };
  std::string message;
  if (!lost.empty()) message = kit::DVLocalization::substitute(text("apps.insertion.unreadablevalues"), {listed(lost)});
  if (!unshown.empty())
    message += (message.empty() ? "" : "\n\n") +
               kit::DVLocalization::substitute(text("apps.insertion.unshownvalues"), {listed(unshown)});
  auto alert = std::make_shared<ui::AlertView>(
      "", message, text("apps.action.cancel"), std::vector<std::string>{text("#Publish")});
  // A publication that deletes stored values cannot be undone.
  if (!lost.empty()) alert->setDestructiveButtonIndex(1);
  std::weak_ptr<NewAdViewController> weak = selfAs<NewAdViewController>();
  alert->onClicked = [weak](ui::AlertView&, int index) {
    if (auto self = weak.lock(); self && index == 1) self->sendAdvert(false, true);
  };
  alert->show(duties().window());
}

void NewAdViewController::sendEnded(int step, int status, const kit::DVOptionalError& error, bool draft) {
  using Step = velmo::VLAdvertManager::SendStep;
  const auto failed = static_cast<Step>(step);
  isDraft_ = false;
  if (auto* window = duties().window()) window->statusOverlay().dismiss();
  if (!form_) return;
  auto advertManager = form_->advertManager();
  const std::int32_t sentId = advertManager->getCurrentAdvert()->id();
  // Once saved, the back-end holds the advert in the state this run sent; the next run updates it.
  form_->sendEnded(failed != Step::Validation && failed != Step::Save, draft, failed == Step::Done);
  // A finished run reopens the stored advert in the manager (its pictures as stored).
  if (headerView_) headerView_->setAdvertManager(advertManager);
  if (failed == Step::Done) {
    if (!draft) openAdvertEditingForAdvertDetail(form_->advert());
    return;
  }
  if (error) platform::log("Error: " + error->localizedDescription);
  // The back-end no longer holds the advert this form updates: what was typed becomes a new advert.
  if (failed == Step::Save && status == 404 && sentId > 0) {
    advertGone(sentId, !draft);
    if (keepAdvert() == KeptInsertion::Result::DiskFull && !draft) showDiskFull();
    return;
  }
  // What the run reached stays kept (with the back-end's id once the save gave one); a database that
  // cannot take it is full.
  const bool diskFull = failed != Step::Validation && keepAdvert() == KeptInsertion::Result::DiskFull;
  // A draft is saved while the member is leaving: its failure waits for the next run, unannounced.
  if (draft) return;
  if (diskFull) {
    showDiskFull();
  } else if (failed == Step::Validation) {
    showFailedChecks(advertManager->advertValidation().errorInfors());
  } else if ((failed == Step::Save || failed == Step::Activation) &&
             advertManager->getServerValidationOnFailure(nullptr, status, error)) {
    // The back-end's verdict on the advert: its lines in the box.
    showFailedChecks(advertManager->advertValidation().errorInfors());
  } else {
    duties().showAdvertError(error, status, true);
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

void NewAdViewController::showFailedChecks(const std::optional<std::string>& text) {
  buildMessageView(text);
  const auto& box = headerView_->messageView();
  if (!box || !box->superview()) return;
  // The box lies at the top of the form, in its header: a member who published from further down would
  // see none of it, or its lines without their heading under the bar. The table's top edge lies at the
  // bar's bottom; the table's rows follow the box's height first.
  auto& table = tableView();
  table.layoutIfNeeded();
  const double top = headerView_->frame().minY() + box->frame().minY();
  const double y = std::clamp(top, table.minimumContentOffset().y, table.maximumContentOffset().y);
  table.setContentOffset({table.contentOffset().x, y}, true);
}

std::optional<std::string> NewAdViewController::failedChecks() const {
  if (!form_) return std::nullopt;
  const auto& validation = form_->advertManager()->advertValidation();
  auto lines = validation.isValid() ? std::nullopt : validation.errorInfors();
  if (const auto refused = form_->refusedValueChecks()) lines = lines ? *lines + "\n" + *refused : *refused;
  return lines;
}

void NewAdViewController::selectedCategory(const CategoryPtr& category) {
  if (form_) form_->selectCategory(category);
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
                                       if (!fetched || !self.form_ || fetched != self.form_->advert()) return;
                                       // The picture list was read before the reply stored the pictures.
                                       if (auto list = self.form_->advertManager()->pictureList();
                                           list && list->changedPictures().empty())
                                         list->reset();
                                       self.form_->refillFromAdvert(fetched);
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
  form_->takeOver(handed);
  if (!form_->advert()->isFullyPopulated()) fetchFullAdvert(form_->advert());
}

void NewAdViewController::buildLayout() {
  if (!loadModel()) return;
  initAdvertDetail();
  updateTitle();
  headerView_->setAdvertManager(form_->advertManager());
  form_->buildRows();
  // The box the header rebuilt from the validation keeps the lines of the values still refused.
  if (const auto& box = headerView_->messageView(); box && box->superview() && form_->refusedValueChecks())
    buildMessageView(failedChecks());
  tableView().reloadData();
}

// ---- table ----

NewAdViewController::PairPtr NewAdViewController::pairAtIndexPath(ui::IndexPath indexPath) const {
  return form_ ? form_->pairAt(indexPath.section, indexPath.row) : nullptr;
}

namespace {
const std::vector<std::vector<NewAdViewController::PairPtr>> kNoRows;
const std::vector<NewAdViewController::CategoryPtr> kNoCategories;
const std::vector<NewAdViewController::RowPtr> kNoAttributes;
const NewAdViewController::RowPtr kNoAttribute;
}  // namespace

const std::vector<std::vector<NewAdViewController::PairPtr>>& NewAdViewController::layout() const {
  return form_ ? form_->rows() : kNoRows;
}
std::shared_ptr<velmo::VLAdvertManager> NewAdViewController::advertManager() const {
  return form_ ? form_->advertManager() : nullptr;
}
std::shared_ptr<velmo::VLAdvertDetail> NewAdViewController::advert() const { return form_ ? form_->advert() : nullptr; }
std::shared_ptr<velmo::VLSearchParameters> NewAdViewController::searchParameters() const {
  return form_ ? form_->searchParameters() : nullptr;
}
const std::vector<NewAdViewController::CategoryPtr>& NewAdViewController::categoriesHierarchy() const {
  return form_ ? form_->categoriesHierarchy() : kNoCategories;
}
const std::vector<NewAdViewController::RowPtr>& NewAdViewController::populateAttributes() const {
  return form_ ? form_->populateAttributes() : kNoAttributes;
}
const NewAdViewController::RowPtr& NewAdViewController::categoryAttributePrice() const {
  return form_ ? form_->categoryAttributePrice() : kNoAttribute;
}

NewAdViewController::RowPtr NewAdViewController::attributeAtRow(ui::IndexPath indexPath) const {
  const auto& attributes = populateAttributes();
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(attributes.size())) return nullptr;
  return attributes[static_cast<size_t>(indexPath.row)];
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
  return isSmsValidatedMember() ? static_cast<int>(layout().size()) : 0;
}

int NewAdViewController::numberOfRows(ui::TableView&, int section) {
  const auto& rows = layout();
  if (section < 0 || section >= static_cast<int>(rows.size())) return 0;
  return static_cast<int>(rows[static_cast<size_t>(section)].size());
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
                       .search = searchParameters(),
                       .save =
                           [weak] {
                             if (auto self = weak.lock(); self && self->form_)
                               self->form_->searchParameters()->insertOrUpdate();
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
  // A number or date the input refused shows as it was typed, in red, as a title the manager refuses does.
  auto selection = std::dynamic_pointer_cast<SelectionCell>(cell);
  if (selection && selection->detailTextLabel()) {
    RowPtr valueRow;
    if (pair->type() == InsertionRowTypePrice) valueRow = categoryAttributePrice();
    if (pair->type() == InsertionRowTypeAttribute) valueRow = attributeAtRow(indexPath);
    const bool refused = valueRow && form_ && form_->refusedValue(valueRow->attributeId());
    auto& theme = env().theme();
    selection->detailTextLabel()->setTextColor(refused ? theme.redColor() : theme.subTitleColor());
  }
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
    case InsertionRowTypePrice: didSelectCategoryAttribute(categoryAttributePrice()); break;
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

// The pickers of the search form edit the search they are handed: here row 16, never the user's search.
void NewAdViewController::openAttributeEntriesControllerForCategoryAttribute(const RowPtr& categoryAttribute) {
  if (!categoryAttribute) return;
  form_->markPicked(categoryAttribute);
  env().routes().showAttributeEntries(
      *this, {.search = searchParameters(), .row = categoryAttribute, .advertValue = true});
}

void NewAdViewController::didSelectCategoryAttribute(const RowPtr& categoryAttribute) {
  if (!categoryAttribute) return;
  auto attribute = categoryAttribute->attribute();
  if (!attribute) return;
  form_->forgetPicked();
  if (attribute->isNumericInputType()) {
    const auto options = categoryAttribute->options();
    if (options && !options->empty())
      env().routes().showRangeOptions(
          *this, {.search = searchParameters(), .row = categoryAttribute, .anyEnabled = true, .isFrom = true});
    else {
      env().routes().showNumberInput(*this, {.search = searchParameters(),
                                             .row = categoryAttribute,
                                             .refused = form_->refusedValue(attribute->id()),
                                             .left = refusalKeeper(attribute->id())});
    }
    return;
  }
  env().routes().showAttributeInput(*this, {.search = searchParameters(),
                                            .row = categoryAttribute,
                                            .advertValue = true,
                                            .refused = form_->refusedValue(attribute->id()),
                                            .left = refusalKeeper(attribute->id())});
}

std::function<void(const std::optional<std::string>&)> NewAdViewController::refusalKeeper(std::int32_t attributeId) {
  // What an input refuses stays with the form: shown on the row, never sent.
  std::weak_ptr<NewAdViewController> weak = selfAs<NewAdViewController>();
  return [weak, attributeId](const std::optional<std::string>& refused) {
    if (auto self = weak.lock(); self && self->form_) self->form_->setRefusedValue(attributeId, refused);
  };
}

void NewAdViewController::openCategoryControllerFromIndexPath(ui::IndexPath indexPath) {
  CategoryPtr parent;
  const auto& hierarchy = categoriesHierarchy();
  if (indexPath.row > 0 && !hierarchy.empty() && indexPath.row - 1 < static_cast<int>(hierarchy.size()))
    parent = hierarchy[static_cast<size_t>(indexPath.row - 1)];
  if (form_) form_->forgetPicked();
  env().routes().showCategoryBrowser(
      *this, {.parent = parent,
              .pickMode = true,
              .fromNewAd = true,
              .delegate = std::static_pointer_cast<CategoriesViewDelegate>(selfAs<NewAdViewController>())});
}

void NewAdViewController::openAddressController() {
  env().routes().showAddressForm(*this, {.advertManager = advertManager()});
}

// ---- typing ----

void NewAdViewController::textFieldDidChange(ui::TextField& field) { advertManager()->setTitle(field.text()); }

void NewAdViewController::textFieldDidEndEditing(ui::TextField& field) {
  if (!advertManager()->setTitle(field.text())) field.setTextColor(env().theme().redColor());
}

void NewAdViewController::textViewDidChange(ui::TextView& textView) {
  advertManager()->setDescription(textView.text());
}

void NewAdViewController::textViewDidEndEditing(ui::TextView& textView) {
  if (!advertManager()->setDescription(textView.text())) textView.setTextColor(env().theme().redColor());
}

}  // namespace app
