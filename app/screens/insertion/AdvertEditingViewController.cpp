#include "app/screens/insertion/AdvertEditingViewController.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "app/screens/insertion/AdInfoHeaderView.h"
#include "app/screens/insertion/AdvertEditingButtonsCell.h"
#include "app/screens/insertion/AdvertEditingTableViewCell.h"
#include "app/screens/insertion/DraftButtonsCell.h"
#include "app/screens/insertion/OwnAdvertStatusText.h"
#include "app/screens/insertion/PromoteButtonCell.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/AppState.h"
#include "app/shell/MemberSession.h"
#include "app/shell/ThemedCells.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/FailedChecksText.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/LocalizationHelper.h"
#include "app/toolbox/StringExtended.h"
#include "kit/localization/DVLocalization.h"
#include "platform/Log.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/Window.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableViewCell.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/manager/VLAdvertValidation.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {

namespace {

constexpr double kSummaryHeight = 81;
constexpr double kDraftButtonsHeight = 96;
constexpr double kRowHeight = 44;
constexpr double kButtonsHeight = 133;

template <class Cell>
void registerCodeCell(ui::TableView& table, ApplicationThemeDelegate& theme) {
  registerThemedCell<Cell>(table, Cell::nameOfCell(), theme, CellStep::Construct);
}

void logError(const kit::DVOptionalError& error) {
  platform::log("Error: " + (error ? error->localizedDescription : std::string("(none)")));
}

// The back-end's verdict on an advert it refused (400 with the validation map): its keyed lines, one per
// field; null when the reply carries no verdict or the verdict lists nothing.
std::optional<std::string> verdictLines(std::int32_t status, const kit::DVOptionalError& error) {
  if (status != 400 || !error) return std::nullopt;
  const auto body = error->userInfo->find(kit::kDVJsonBodyKey);
  if (body == error->userInfo->end() || !body->is_object() || !body->contains("AdvertValidationError"))
    return std::nullopt;
  velmo::VLAdvertValidation verdict;
  if (!verdict.deserializeForOperationNamed("kSaveAdvertOperationName", status, *body)) return std::nullopt;
  return FailedChecksText::onePerField(verdict.errorInfors());
}

// The advert's title as the delete question names it: trimmed, and cut with an ellipsis past the longest
// title the form takes, so that a reply's title of any length leaves the question's buttons in the window.
// Null for no title.
std::optional<std::string> shownName(const std::optional<std::string>& title) {
  constexpr std::size_t kLongestName = 100;
  auto name = title ? StringExtended::stringByRemovingNewLinesAndWhitespace(*title) : std::nullopt;
  if (!name) return std::nullopt;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < name->size(); ++i) {
    // A character starts at every byte that is not a UTF-8 continuation byte.
    if ((static_cast<unsigned char>((*name)[i]) & 0xC0) == 0x80) continue;
    if (characters++ == kLongestName) {
      name->resize(i);
      *name += "\u2026";
      break;
    }
  }
  return name;
}

}  // namespace

AdvertEditingViewController::AdvertEditingViewController(ScreenEnvironmentPtr environment)
    : BaseViewController(std::move(environment)) {}

AdvertEditingViewController::~AdvertEditingViewController() {
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

void AdvertEditingViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setupUI();
}

void AdvertEditingViewController::setupUI() {
  setTitle(text("#Inserate"));
  auto v = view();
  tableView_ = std::make_shared<ui::TableView>(v->bounds(), ui::TableViewStyle::Plain);
  tableView_->setAutoresizingMask(ui::FlexibleSize);
  tableView_->setSeparatorInset({0, 0, 0, 0});
  tableView_->setSeparatorColor(env().theme().tableViewCellSeparatorColor());
  registerCodeCell<AdvertEditingTableViewCell>(*tableView_, env().theme());
  registerCodeCell<DraftButtonsCell>(*tableView_, env().theme());
  registerCodeCell<PromoteButtonCell>(*tableView_, env().theme());
  registerCodeCell<AdvertEditingButtonsCell>(*tableView_, env().theme());
  tableView_->registerCell(kViewsCell, [](const std::string& identifier) -> ui::TableViewCellPtr {
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, identifier);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    return cell;
  });
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  v->addSubview(tableView_);
  layoutRows();
}

void AdvertEditingViewController::layoutRows() {
  const auto state = advertDetail_ ? advertDetail_->state() : 0;
  if (state == velmo::VLAdvertStateDraft) {
    layout_ = {AdvertEditingTableViewCell::nameOfCell(), DraftButtonsCell::nameOfCell()};
  } else {
    layout_ = {AdvertEditingTableViewCell::nameOfCell(), kViewsCell, PromoteButtonCell::nameOfCell(),
               AdvertEditingButtonsCell::nameOfCell()};
  }
  tableView_->setTableHeaderView(nullptr);
  visibleAdInfoHeaderView(true);
}

void AdvertEditingViewController::viewDidLayoutSubviews() {
  BaseViewController::viewDidLayoutSubviews();
  // The notice was measured for the width at load; a column of another width measures it again.
  if (const auto& header = tableView_ ? tableView_->tableHeaderView() : nullptr) {
    const double width = view()->bounds().size.width - 2 * env().theme().smallPadding();
    if (std::abs(header->frame().size.width - width) > 0.5) visibleAdInfoHeaderView(true);
  }
}

void AdvertEditingViewController::visibleAdInfoHeaderView(bool visible) {
  if (!visible || !advertDetail_) return;
  // "Now" is the model's clock, as for the summary's line.
  const auto now = env().hasContext() ? env().context()->now() : std::chrono::system_clock::now();
  const auto notice =
      OwnAdvertStatusText::notice(*advertDetail_, now, [this](const std::string& key) { return text(key); });
  if (!notice) return;
  auto& theme = env().theme();
  const double w = view()->bounds().size.width - 2 * theme.smallPadding();
  const auto& message = *notice;
  const double h = AdInfoHeaderView::heightForMessage(theme, message, AdInfoHeaderView::kButtonTypeExtend, w);
  auto header = std::make_shared<AdInfoHeaderView>(ui::Rect{0, 0, w, h}, theme);
  header->updateViewWithMessage(message, AdInfoHeaderView::kButtonTypeExtend);
  tableView_->setTableHeaderView(std::move(header));
}

void AdvertEditingViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  addObservers();
  // Back from another screen or tab: the advert record may hold what the insertion form published since.
  if (appeared_) {
    layoutRows();
    tableView_->reloadData();
  }
  appeared_ = true;
}

void AdvertEditingViewController::viewDidDisappear(bool animated) {
  BaseViewController::viewDidDisappear(animated);
  removeObservers();
}

void AdvertEditingViewController::addObservers() {
  using Advert = velmo::VLAdvertDetail;
  using Self = AdvertEditingViewController;
  removeObservers();
  if (!advertDetail_) return;
  // Bound weakly: a reply that arrives after the screen went reaches nothing.
  auto self = selfAs<Self>();
  auto failure = [](Self& screen, const auto&, std::int32_t status, const kit::DVOptionalError& error) {
    logError(error);
    // A refusal says what is wrong: the verdict's lines, else what the status means for an own advert.
    const auto lines = verdictLines(status, error);
    auto* window = screen.duties().window();
    if (lines && window) {
      auto lookup = [&screen](const std::string& key) { return screen.text(key); };
      window->statusOverlay().showError(
          FailedChecksText::shown(lines, lookup, FailedChecksText::catalogueAttributeName).value_or(""));
      return;
    }
    screen.duties().showAdvertError(error, status, false);
  };
  deleteObservation_ = kit::Observation::observe(
      advertDetail_, &Advert::addObserverForDeleteAdvertOperation, &Advert::removeObserverForDeleteAdvertOperation,
      kit::Observation::bind(self, kit::OwnerCallbacks<Self>{
                                       .success =
                                           [](Self& screen, const auto&, std::int32_t) {
                                             auto list = screen.env().context()->advertDetailLoggedMemberList();
                                             auto search = list ? list->searchParameters() : nullptr;
                                             const auto id = velmo::AdvertId(screen.advertDetail_->id());
                                             // The insertion form may hold the advert: it lets go of it.
                                             screen.env().memberSession().ownAdvertDeleted(id.value());
                                             if (!search || !search->removeAdvertFromList(id)) return;
                                             if (auto* nav = screen.navigationController()) nav->popViewController(true);
                                           },
                                       .failure = failure}));
  deactivateObservation_ = kit::Observation::observe(
      advertDetail_, &Advert::addObserverForDeactivateAdvertOperation,
      &Advert::removeObserverForDeactivateAdvertOperation,
      kit::Observation::bind(self, kit::OwnerCallbacks<Self>{
                                       .success = [](Self& screen, const auto& target,
                                                     std::int32_t) { screen.stateChanged(target, velmo::VLAdvertStateInactive); },
                                       .failure = failure}));
  activateObservation_ = kit::Observation::observe(
      advertDetail_, &Advert::addObserverForActivateAdvertOperation, &Advert::removeObserverForActivateAdvertOperation,
      kit::Observation::bind(self, kit::OwnerCallbacks<Self>{
                                       .success = [](Self& screen, const auto& target,
                                                     std::int32_t) { screen.stateChanged(target, velmo::VLAdvertStateActive); },
                                       .failure = failure}));
}

void AdvertEditingViewController::removeObservers() {
  deleteObservation_.reset();
  deactivateObservation_.reset();
  activateObservation_.reset();
}

void AdvertEditingViewController::stateChanged(const std::shared_ptr<kit::DVOperationTarget>& target,
                                               std::int32_t state) {
  if (auto advert = std::dynamic_pointer_cast<velmo::VLAdvertDetail>(target)) advertDetail_ = advert;
  // A state change may be answered without the advert: the record takes the state it confirmed, so the
  // next pause-or-activate decision reads the state the server now holds. (An activation answered with the
  // advert has also given the record its new end date, which the summary's line then tells.)
  advertDetail_->setState(state);
  // The online notice goes with the state it told: a paused advert is no longer online. (After an
  // activation none comes until the screen is opened again.)
  if (state != velmo::VLAdvertStateActive && tableView_->tableHeaderView()) tableView_->setTableHeaderView(nullptr);
  tableView_->reloadData();
}

int AdvertEditingViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(layout_.size()); }

ui::TableViewCellPtr AdvertEditingViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath) {
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(layout_.size())) return nullptr;
  const auto& identifier = layout_[static_cast<size_t>(indexPath.row)];
  auto cell = table.dequeueReusableCell(identifier);
  if (!cell) return cell;
  auto delegate = std::dynamic_pointer_cast<AdvertEditingCellDelegate>(shared_from_this());
  if (auto* summary = dynamic_cast<AdvertEditingTableViewCell*>(cell.get())) {
    if (env().hasContext()) summary->setNow(env().context()->now());
    summary->setData(advertDetail_);
  } else if (auto* draft = dynamic_cast<DraftButtonsCell*>(cell.get())) {
    draft->setDelegate(delegate);
  } else if (auto* buttons = dynamic_cast<AdvertEditingButtonsCell*>(cell.get())) {
    buttons->setDelegate(delegate);
    buttons->setAdvertState(advertDetail_ ? advertDetail_->state() : 0);
  } else if (identifier == kViewsCell) {
    // The views are the advert's hits as the back-end counts them; enquiries are counted nowhere the
    // app can read, so the row leaves them out.
    const auto hits = advertDetail_ ? advertDetail_->hits() : 0;
    const auto language =
        env().hasContext() ? env().context()->localization().appLanguageIsoString() : std::nullopt;
    const bool one = LocalizationHelper::countTakesSingular(hits, language.value_or(""));
    cell->textLabel()->setText(kit::DVLocalization::substitute(
        text(one ? "#13 Ansichten / 0 Anfragen.one" : "#13 Ansichten / 0 Anfragen"), {std::to_string(hits)}));
    cell->textLabel()->setFont(env().theme().lightFont14());
    cell->textLabel()->setTextColor(env().theme().mainTextColor());
  }
  return cell;
}

double AdvertEditingViewController::heightForRow(ui::TableView&, ui::IndexPath indexPath) {
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(layout_.size())) return 0;
  const auto& identifier = layout_[static_cast<size_t>(indexPath.row)];
  if (identifier == AdvertEditingTableViewCell::nameOfCell()) return kSummaryHeight;
  if (identifier == DraftButtonsCell::nameOfCell()) return kDraftButtonsHeight;
  if (identifier == AdvertEditingButtonsCell::nameOfCell()) return kButtonsHeight;
  return kRowHeight;
}

std::optional<ui::IndexPath> AdvertEditingViewController::willSelectRow(ui::TableView&, ui::IndexPath) {
  return std::nullopt;
}

void AdvertEditingViewController::deleteAdvertDetail() {
  if (!advertDetail_) return;
  // A deleted advert is gone with its pictures: the member confirms first, and cancelling sends nothing.
  const auto name = shownName(advertDetail_->title());
  const auto message = name ? kit::DVLocalization::substitute(text("apps.message.deleteadvert"), {*name})
                            : text("apps.message.deleteadvert.untitled");
  std::weak_ptr<AdvertEditingViewController> weak = selfAs<AdvertEditingViewController>();
  // Only the advert the question named is deleted.
  const auto asked = advertDetail_->id();
  showAlertWithTitle("", message, text("apps.action.cancel"), {text("apps.action.delete")},
                     [weak, asked](int buttonIndex) {
                       auto self = weak.lock();
                       if (!self || buttonIndex != kDeleteButtonIndex) return;
                       if (self->advertDetail_ && self->advertDetail_->id() == asked)
                         self->advertDetail_->asyncDeleteAdvert();
                     },
                     kDeleteButtonIndex);
}

void AdvertEditingViewController::dectivateAdvertDetail() {
  if (!advertDetail_) return;
  const auto state = advertDetail_->state();
  if (state == velmo::VLAdvertStateActive || state == velmo::VLAdvertStateInReview) {
    advertDetail_->asyncDeactivateAdvert();
  } else {
    advertDetail_->asyncActivateAdvert();
  }
}

void AdvertEditingViewController::editAdvertDetail() {
  env().state().setAdvertDetail(advertDetail_);
  if (auto* tabs = tabBarController()) tabs->setSelectedIndex(TabBarIndexInsertion);
}

void AdvertEditingViewController::finishAdvertDetail() { editAdvertDetail(); }

}  // namespace app
