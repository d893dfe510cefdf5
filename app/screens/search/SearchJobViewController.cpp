/*
 * A form that saves the running search as a search job. It has a name field, filled from the
 * search text or else the category name, a description and a save button, with cancel and save
 * also in the navigation bar. Saving trims the name, builds a job from the advert list's current
 * search parameters and the current member, and asks the search-job list to add it. The add
 * observation lives only while the form is shown: it shows a status overlay while the save runs, a
 * message and a close on success, and an error otherwise. Closing goes to the delegate when it is
 * still alive; otherwise the form dismisses itself.
 */
#include "app/screens/search/SearchJobViewController.h"

#include <algorithm>

#include "app/services/TrackerManager.h"
#include "app/shell/FormCell.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivFunctionButton.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/toolbox/Helper.h"
#include "kit/operations/DVOperationTypes.h"
#include "platform/MainQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/member/VLMember.h"
#include "velmo/models/search/VLSearchParameters.h"
#include "velmo/models/searchjobs/VLSearchJob.h"
#include "velmo/models/searchjobs/VLSearchJobList.h"

namespace app {

namespace {
constexpr double kFieldRowHeight = 44;
constexpr double kSaveRowHeight = 44;
constexpr double kSaveButtonHeight = 34;
}  // namespace

SearchJobViewController::SearchJobViewController(ScreenEnvironmentPtr environment,
                                                 std::weak_ptr<SearchJobViewDelegate> delegate)
    : BaseTableViewController(std::move(environment), ui::TableViewStyle::Plain), delegate_(std::move(delegate)) {}

SearchJobViewController::~SearchJobViewController() = default;

// Static so the opener can size the popup before the form exists: the description's height at the
// popup width less two big paddings, plus kExtraHeight.
double SearchJobViewController::heightOfView(const ScreenEnvironment& env) {
  auto& theme = env.theme();
  return Helper::heightForText(env.text("apps.createsearchjob.description"), theme.popupWidth() - 2 * theme.bigPadding(),
                               theme.lightFont14()) +
         kExtraHeight;
}

void SearchJobViewController::viewDidLoad() {
  BaseTableViewController::viewDidLoad();
  setupUI();
  // viewWillAppear observes this list, so it has to be set here first.
  searchJobList_ = env().context()->searchJobList();
}

void SearchJobViewController::setupUI() {
  auto& theme = env().theme();
  setTitle(text("apps.createsearchjob"));
  // Weak captures, because the controller owns the controls and bar items that hold these actions.
  std::weak_ptr<SearchJobViewController> weak = selfAs<SearchJobViewController>();
  navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(
      text("apps.action.cancel"), ui::BarButtonItemStyle::Plain, [weak](ui::BarButtonItem&) {
        if (auto self = weak.lock()) self->buttonCloseTapped();
      }));
  navigationItem().setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(
      text("apps.action.save"), ui::BarButtonItemStyle::Done, [weak](ui::BarButtonItem&) {
        if (auto self = weak.lock()) self->buttonSaveAsSearchJobTapped();
      }));

  auto& table = tableView();
  table.setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table.setBackgroundColor(theme.backgroundColor());

  name_ = std::make_shared<ui::TextField>();
  name_->setAccessibilityIdentifier("txtSearchJobName");
  name_->setBorderStyle(ui::TextBorderStyle::None);
  name_->setFont(theme.regularFont14());
  name_->setTextColor(theme.mainTextColor());
  name_->setPlaceholderColor(theme.placeHolderColor());
  name_->setPlaceholder(text("apps.searchjobname"));
  name_->setAutocorrection(false);
  name_->setReturnKeyType(ui::ReturnKeyType::Done);
  // The Done key only dismisses the keyboard and returns false; it does not save.
  name_->delegate.shouldReturn = [weak](ui::TextField&) {
    if (auto self = weak.lock()) self->name_->resignFirstResponder();
    return false;
  };
  // The clear button sits as the field's right view, shown at all times; checkText hides it while
  // the field is empty.
  clear_ = std::make_shared<KivFunctionButton>(theme, ui::Rect{0, 0, kClearButtonSize, kClearButtonSize});
  clear_->setAccessibilityIdentifier("btnClearName");
  clear_->funtionButtonWithoutTextSetupWithType(ButtonTypeClearField);
  clear_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->clearText();
  });
  name_->setRightView(clear_, ui::TextFieldViewMode::Always);
  // Fires while the user types. clearText and fillName call checkText themselves after they set
  // the text.
  name_->addTarget(ui::EditingChanged, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->checkText();
  });
  // The field starts empty, so the clear button starts hidden.
  checkText();

  description_ = std::make_shared<ui::Label>();
  description_->setFont(theme.lightFont14());
  description_->setTextColor(theme.mainTextColor());
  description_->setNumberOfLines(0);
  description_->setText(text("apps.createsearchjob.description"));

  save_ = std::make_shared<ui::Button>();
  save_->setAccessibilityIdentifier("btnSave");
  theme.setupButton(save_.get(), ButtonTypeSave, ThemeStateNormal);
  theme.setupButton(save_.get(), ButtonTypeSave, ThemeStateHighlighted);
  save_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->buttonSaveAsSearchJobTapped();
  });

  const double b = theme.bigPadding();
  const ui::Color lineColor = theme.tableViewCellSeparatorColor();
  auto nameCell = FormCell::make();
  nameCell->contentView().addSubview(name_);
  auto line = std::make_shared<ui::View>();
  line->setBackgroundColor(lineColor);
  nameCell->contentView().addSubview(line);
  nameCell->place = [field = std::weak_ptr<ui::TextField>(name_), bottom = std::weak_ptr<ui::View>(line),
                     b](const ui::Rect& r) {
    // The field is inset by a big padding on each side and fills the row's height, with a hairline
    // along the bottom edge.
    if (auto f = field.lock()) f->setFrame({b, 0, r.width() - 2 * b, r.height()});
    if (auto l = bottom.lock()) l->setFrame({0, r.height() - 0.5, r.width(), 0.5});
  };
  nameCell_ = nameCell;

  auto descriptionCell = FormCell::make();
  descriptionCell->setBackgroundColor(theme.backgroundColor());
  descriptionCell->contentView().addSubview(description_);
  descriptionCell->place = [label = std::weak_ptr<ui::Label>(description_), b, p = theme.padding()](const ui::Rect& r) {
    // The same insets descriptionHeight adds back: a big padding on each side and a padding above
    // and below.
    if (auto l = label.lock()) l->setFrame({b, p, r.width() - 2 * b, r.height() - 2 * p});
  };
  descriptionCell_ = descriptionCell;

  auto saveCell = FormCell::make();
  saveCell->setBackgroundColor(theme.backgroundColor());
  saveCell->contentView().addSubview(save_);
  saveCell->place = [button = std::weak_ptr<ui::Button>(save_), b](const ui::Rect& r) {
    // The 34-point button is top-aligned in its 44-point row.
    if (auto s = button.lock()) s->setFrame({b, 0, r.width() - 2 * b, kSaveButtonHeight});
  };
  saveCell_ = saveCell;
}

void SearchJobViewController::checkText() {
  // The null check covers calls before setupUI has created the clear button.
  if (clear_) clear_->setHidden(name_->text().empty());
}

void SearchJobViewController::clearText() {
  name_->setText("");
  checkText();
}

void SearchJobViewController::viewWillAppear(bool animated) {
  BaseTableViewController::viewWillAppear(animated);
  registerAddObserver();
  // Runs on every appearance, so the name is re-derived from the current search and replaces any
  // text typed before the form was hidden.
  fillName();
  tableView().reloadData();
}

void SearchJobViewController::fillName() {
  auto list = env().context()->advertDetailList();
  auto search = list ? list->searchParameters() : nullptr;
  std::string name;
  // The search text wins when it is not empty, then the category's name; with neither, the field
  // stays empty.
  if (search) {
    const auto searchText = search->searchText();
    if (!Helper::isEmptyText(searchText)) {
      name = *searchText;
    } else if (auto category = search->category()) {
      name = category->name().value_or("");
    }
  }
  name_->setText(name);
  checkText();
}

void SearchJobViewController::viewDidAppear(bool animated) {
  BaseTableViewController::viewDidAppear(animated);
  std::weak_ptr<SearchJobViewController> weak = selfAs<SearchJobViewController>();
  // The delay is followed by a check that the form is still visible, so a form closed in the
  // meantime does not raise the keyboard.
  platform::MainQueue::shared().postAfter(kFocusDelay, [weak] {
    auto self = weak.lock();
    if (self && self->isVisible() && self->name_->canBecomeFirstResponder()) self->name_->becomeFirstResponder();
  });
}

void SearchJobViewController::viewWillDisappear(bool animated) {
  BaseTableViewController::viewWillDisappear(animated);
  // Add answers that arrive after the form is hidden are not handled.
  addObservation_.reset();
}

void SearchJobViewController::registerAddObserver() {
  using List = velmo::VLSearchJobList;
  addObservation_ = kit::Observation::observe(
      searchJobList_, &List::addObserverForAddSearchJobOperation, &List::removeObserverForAddSearchJobOperation,
      kit::Observation::bind(
          selfAs<SearchJobViewController>(),
          kit::OwnerCallbacks<SearchJobViewController>{
              .start =
                  [](SearchJobViewController& self) {
                    if (auto* window = self.duties().window()) window->statusOverlay().show("", ui::OverlayMask::None);
                  },
              .success =
                  [](SearchJobViewController& self, const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t) {
                    auto list = self.env().context()->advertDetailList();
                    if (auto* tracker = self.env().tracker(); tracker && list) {
                      // The event records the current hit count and search parameters.
                      tracker->trackGoogleEvent("app_Interaction_PI-List", "Create_SearchJob",
                                                Tracker::Parameters{{"numberOfHits", std::to_string(list->totalCount())}},
                                                list->searchParameters(), nullptr);
                    }
                    if (auto* window = self.duties().window()) {
                      window->statusOverlay().showSuccess(self.text("apps.message.savesearchsuccess"));
                    }
                    // Closes after a successful save; the overlay shows the success message.
                    self.buttonCloseTapped();
                  },
              .failure =
                  [](SearchJobViewController& self, const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t status,
                     const kit::DVOptionalError& error) {
                    // The back-end saved the job; this device could not store it. The form closes: saved
                    // again, it would be a second job.
                    if (error && error->code == kit::kDVErrorCodeStorageNotWritten) {
                      if (auto* window = self.duties().window())
                        window->statusOverlay().showError(self.text("apps.message.savesearchnotstored"));
                      self.buttonCloseTapped();
                      return;
                    }
                    // Any other error is shown and the form stays open, so the user can save
                    // again.
                    self.showError(error, status);
                  },
              .cancellation = [](SearchJobViewController& self) { self.showErrorWithStatus(0); }}));
}

void SearchJobViewController::buttonSaveAsSearchJobTapped() {
  // A name of blanks names nothing: refused like an empty one; a kept name is sent trimmed.
  const auto name = Helper::removeEndSpaceAndNewLineFrom(name_->text());
  // No name left after trimming: an alert is shown and nothing is sent.
  if (!name) {
    showAlertWithTitle("", text("apps.missingsearchjobname"), text("apps.action.ok"));
    return;
  }
  auto list = env().context()->advertDetailList();
  if (!list || !searchJobList_) return;
  auto member = env().context()->currentMember();
  auto job = velmo::VLSearchJob::searchJobWithName(*name, list->searchParameters(),
                                                   member ? member->memberId() : velmo::MemberId{});
  // A new job starts with its alerts enabled.
  job->setIsEnabled(true);
  tmpNewSearchJob_ = job;
  searchJobList_->asyncAddSearchJob(job);
}

void SearchJobViewController::buttonCloseTapped() {
  name_->resignFirstResponder();
  // The delegate does the closing when it is alive; the form only hides its keyboard first.
  if (auto delegate = delegate_.lock()) {
    delegate->searchJobControllerCloseSearchJobView(*this);
    return;
  }
  // Opened without an opener to close it: the form closes itself.
  dismissView();
}

int SearchJobViewController::numberOfSections(ui::TableView&) { return 1; }

// Three fixed rows: the name, the description and the save button.
int SearchJobViewController::numberOfRows(ui::TableView&, int) { return 3; }

ui::TableViewCellPtr SearchJobViewController::cellForRow(ui::TableView&, ui::IndexPath indexPath) {
  switch (indexPath.row) {
    case 0: return nameCell_;
    case 1: return descriptionCell_;
    default: return saveCell_;
  }
}

double SearchJobViewController::descriptionHeight() {
  auto& theme = env().theme();
  const double width = tableView().bounds().width() - 2 * theme.bigPadding();
  // Measured at the label's real width, the table width less two big paddings, plus the padding
  // above and below that the description cell's layout uses.
  return Helper::heightForText(description_->text(), width, theme.lightFont14()) + 2 * theme.padding();
}

double SearchJobViewController::heightForRow(ui::TableView&, ui::IndexPath indexPath) {
  switch (indexPath.row) {
    case 0: return kFieldRowHeight;
    case 1: return descriptionHeight();
    default: return kSaveRowHeight;
  }
}

// No row is highlighted; only the field and the button inside the rows react.
bool SearchJobViewController::shouldHighlightRow(ui::TableView&, ui::IndexPath) { return false; }

}  // namespace app
