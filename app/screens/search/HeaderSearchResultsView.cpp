/*
 * Builds three buttons whose taps each call one method of the weakly held delegate, styles them
 * from the theme and lays them out in two rows, or in one row when only refining. visibleHeader
 * and setRefineOnly both apply the same hiding rule: the save and category buttons show only when
 * the header is visible and not refine-only. The refine button follows visibility alone.
 */
#include "app/screens/search/HeaderSearchResultsView.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/toolbox/Helper.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/Button.h"

namespace app {

HeaderSearchResultsView::HeaderSearchResultsView(ApplicationThemeDelegate& theme, TextLookup text)
    : text_(std::move(text)) {
  // The delegate is looked up at tap time, so a delegate set later still receives taps, and a gone
  // delegate makes the tap do nothing.
  auto button = [this](const char* name, void (HeaderSearchResultsViewDelegate::*call)()) {
    auto b = std::make_shared<ui::Button>();
    b->setAccessibilityIdentifier(name);
    b->addTarget(ui::TouchUpInside, [this, call](ui::Control&) {
      if (auto delegate = delegate_.lock()) ((*delegate).*call)();
    });
    addSubview(b);
    return b;
  };
  btnSavedSearch_ = button("btnSaveAsSearchJob", &HeaderSearchResultsViewDelegate::saveAsSearchJob);
  btnCategory_ = button("btnCategoryCount", &HeaderSearchResultsViewDelegate::openCategoryView);
  btnSearch_ = button("btnRefine", &HeaderSearchResultsViewDelegate::openSearchView);

  theme.setupButton(btnSavedSearch_.get(), ButtonTypeSaveSearchJob, ThemeStateNormal);
  theme.setupButton(btnSavedSearch_.get(), ButtonTypeSaveSearchJob, ThemeStateHighlighted);
  // The selected state gets a green background and the success title, so
  // setStatusForSaveAsSearcJobButton only has to toggle selection.
  btnSavedSearch_->setBackgroundImage(theme.functionButtonImageForState(ThemeStateNormal, ButtonTypeGreen),
                                      ui::StateSelected);
  btnSavedSearch_->setTitle(text_("apps.message.savesearchsuccess"), ui::StateSelected);
  btnSavedSearch_->setTitleColor(ui::Color::white(), ui::StateSelected);
  theme.setupButton(btnSearch_.get(), ButtonTypeRefineSearch, ThemeStateNormal);
  theme.setupButton(btnSearch_.get(), ButtonTypeRefineSearch, ThemeStateHighlighted);
  theme.setupButton(btnCategory_.get(), ButtonTypeSecondary, ThemeStateNormal);
  theme.setupButton(btnCategory_.get(), ButtonTypeSecondary, ThemeStateHighlighted);
  // Starts with the plural "0" title and taps disabled, until a real count arrives.
  setNumberOfCategory(0);
}

HeaderSearchResultsView::~HeaderSearchResultsView() = default;

void HeaderSearchResultsView::visibleHeader(bool visible) {
  visible_ = visible;
  btnSearch_->setHidden(!visible);
  for (auto* b : {btnSavedSearch_.get(), btnCategory_.get()}) b->setHidden(!visible || refineOnly_);
}

void HeaderSearchResultsView::setRefineOnly(bool refineOnly) {
  // Returning early on no change avoids a needless relayout.
  if (refineOnly_ == refineOnly) return;
  refineOnly_ = refineOnly;
  // Reapplies the hiding rule using the stored visibility.
  visibleHeader(visible_);
  setNeedsLayout();
}

void HeaderSearchResultsView::setNumberOfCategory(std::int32_t count) {
  btnCategory_->setTitle(kit::DVLocalization::substitute(
      "%@ %@", {Helper::formattedInt(count), text_(count == 1 ? "apps.category" : "apps.categories")}));
  // A zero count leaves the button visible but not tappable.
  btnCategory_->setUserInteractionEnabled(count > 0);
}

void HeaderSearchResultsView::setStatusForSaveAsSearcJobButton(bool saved) { btnSavedSearch_->setSelected(saved); }

void HeaderSearchResultsView::layoutSubviews() {
  const double w = bounds().size.width;
  // With a width of 320, half is 145: category sits at x 10 and refine at x 165, with 10 points
  // between them and at each edge.
  const double half = (w - 30) / 2;
  btnSavedSearch_->setFrame({10, 8, w - 20, 32});
  btnCategory_->setFrame({10, 46, half, 32});
  // Refine-only moves refine into the first row at full width, where the save button sits but is
  // hidden.
  if (refineOnly_) btnSearch_->setFrame({10, 8, w - 20, 32});
  else btnSearch_->setFrame({20 + half, 46, half, 32});
}

}  // namespace app
