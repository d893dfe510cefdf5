/*
 * Builds and lays out the only row of the no-results screen. buildUI creates an image behind a
 * title and a description, plus three buttons whose taps reach a weakly held delegate. setTexts
 * then picks the texts, the image, the title colour and which buttons show, from the content's
 * kind, and asks for a new layout. layoutSubviews places every view at fixed offsets from the
 * content width, and moves the change-search button down one slot when another button is visible.
 * setTexts and layoutSubviews dereference the views buildUI makes, so buildUI must run first.
 */
#include "app/screens/search/NoSearchResultsCell.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace app {

namespace {
// Outside the theme's button types: the theme gives it its fallback look.
constexpr std::int32_t kSaveSearchJobButtonType = 46;
}  // namespace

NoSearchResultsCell::NoSearchResultsCell(ApplicationThemeDelegate& appTheme, const std::string& reuseIdentifier)
    : BaseTableViewCell(appTheme, ui::TableViewCellStyle::Default, reuseIdentifier) {
  construct();
}

NoSearchResultsCell::~NoSearchResultsCell() = default;

void NoSearchResultsCell::buildUI() {
  auto& t = *theme();
  setBackgroundColor(ui::Color::clear());
  contentView().setBackgroundColor(ui::Color::clear());
  // The row is a note, not a choice: only its buttons react to taps.
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto& content = contentView();
  // Starts with the info picture; setTexts swaps in the error picture for a failed search.
  groupImageView_ = std::make_shared<ui::ImageView>(t.image(ImageTypeAlertInfo));
  // The note's background: stretched behind the title and the description.
  groupImageView_->setContentMode(ui::ContentMode::ScaleToFill);
  content.addSubview(groupImageView_);
  lblTitle_ = std::make_shared<ui::Label>();
  lblTitle_->setFont(t.boldFont14());
  lblTitle_->setTextColor(t.titleInfoColor());
  lblTitle_->setTextAlignment(ui::TextAlignment::Center);
  // Zero lets the title wrap onto as many lines as its 44-point frame holds.
  lblTitle_->setNumberOfLines(0);
  content.addSubview(lblTitle_);
  lblDescription_ = std::make_shared<ui::Label>();
  lblDescription_->setFont(t.lightFont14());
  lblDescription_->setTextColor(t.mainTextColor());
  lblDescription_->setTextAlignment(ui::TextAlignment::Center);
  lblDescription_->setNumberOfLines(0);
  content.addSubview(lblDescription_);
  btnSearch_ = std::make_shared<ui::Button>();
  btnSearch_->setAccessibilityIdentifier("btnModifySearch");
  t.setupButton(btnSearch_.get(), ButtonTypeSecondary, ThemeStateNormal);
  t.setupButton(btnSearch_.get(), ButtonTypeSecondary, ThemeStateHighlighted);
  // The delegate is only weakly held: once it is gone, a tap is dropped.
  btnSearch_->addTarget(ui::TouchUpInside, [this](ui::Control&) {
    if (auto delegate = delegate_.lock()) delegate->openNewSearch();
  });
  content.addSubview(btnSearch_);
  btnSaveSJ_ = std::make_shared<ui::Button>();
  btnSaveSJ_->setAccessibilityIdentifier("btnSaveSearchJob");
  t.setupButton(btnSaveSJ_.get(), kSaveSearchJobButtonType, ThemeStateNormal);
  t.setupButton(btnSaveSJ_.get(), kSaveSearchJobButtonType, ThemeStateHighlighted);
  btnSaveSJ_->addTarget(ui::TouchUpInside, [this](ui::Control&) {
    if (auto delegate = delegate_.lock()) delegate->saveSearchJob();
  });
  content.addSubview(btnSaveSJ_);
  btnRetry_ = std::make_shared<ui::Button>();
  btnRetry_->setAccessibilityIdentifier("btnRetrySearch");
  t.setupButton(btnRetry_.get(), ButtonTypePrimary, ThemeStateNormal);
  t.setupButton(btnRetry_.get(), ButtonTypePrimary, ThemeStateHighlighted);
  btnRetry_->addTarget(ui::TouchUpInside, [this](ui::Control&) {
    if (auto delegate = delegate_.lock()) delegate->retrySearch();
  });
  // Hidden until setTexts reports a failure, so a cell that never got texts shows only the save
  // and change buttons.
  btnRetry_->setHidden(true);
  content.addSubview(btnRetry_);
}

void NoSearchResultsCell::setTexts(const TextLookup& text, const NoSearchResultsContent& content) {
  using Kind = NoSearchResultsContent::Kind;
  // Every kind sets both labels, so a reused cell never keeps text from an earlier kind.
  switch (content.kind) {
    case Kind::NoHits:
      lblTitle_->setText(text("apps.noresults.createsearchjob"));
      lblDescription_->setText(text("apps.noresults.createsearchjob.description"));
      break;
    case Kind::NoAdvert:
      lblTitle_->setText(text("apps.noadvertwiththatid"));
      lblDescription_->setText("");
      break;
    case Kind::Failed:
      lblTitle_->setText(text("apps.search.failed"));
      lblDescription_->setText(content.message);
      break;
  }
  // A failure is told as an error: the search was not answered, it says nothing about hits.
  const bool failed = content.kind == Kind::Failed;
  auto& t = *theme();
  groupImageView_->setImage(t.image(failed ? ImageTypeAlertError : ImageTypeAlertInfo));
  lblTitle_->setTextColor(failed ? t.redColor() : t.titleInfoColor());
  btnSearch_->setTitle(text("apps.action.modifysearch"));
  btnSaveSJ_->setTitle(text("apps.action.savesearchjob"));
  // Save shows only for NoHits and retry only for Failed, so the two never show together and can
  // share one frame. NoAdvert hides both.
  btnSaveSJ_->setHidden(content.kind != Kind::NoHits);
  btnRetry_->setTitle(text("Noch einmal probieren"));
  btnRetry_->setHidden(!failed);
  // Hiding buttons changes where the change-search button goes, so the layout must run again.
  setNeedsLayout();
}

void NoSearchResultsCell::layoutSubviews() {
  BaseTableViewCell::layoutSubviews();
  const double w = contentView().bounds().size.width;
  // The title (30 to 74) and the description (78 to 146) sit inside the picture (20 to 156), which
  // is inset 15 points on each side.
  groupImageView_->setFrame({15, 20, w - 30, 136});
  lblTitle_->setFrame({32, 30, w - 52, 44});
  lblDescription_->setFrame({32, 78, w - 52, 68});
  btnSaveSJ_->setFrame({15, 176, w - 30, 40});
  btnRetry_->setFrame({15, 176, w - 30, 40});
  // Under the offer, or under the retry; else the change button takes their place.
  const bool second = !btnSaveSJ_->isHidden() || !btnRetry_->isHidden();
  // Example with a width of 320: each button is 290 wide. For NoHits the save button sits at 176
  // and the change button at 226, ending at 266, inside kHeight. For NoAdvert the change button
  // moves up to 176.
  btnSearch_->setFrame({15, second ? 226.0 : 176.0, w - 30, 40});
}

}  // namespace app
