/*
 * Styles a subtitle-style row with a bold blue title and a light grey detail line, plus a
 * disclosure arrow. setSearchJob keeps the job and, when it is non-null, shows the job's name as
 * the title and accessibility identifier, and a localized status line as the detail.
 */
#include "app/screens/search/ListSearchJobCell.h"

#include "app/shell/ScreenEnvironment.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/Label.h"
#include "velmo/models/searchjobs/VLSearchJob.h"

namespace app {

ListSearchJobCell::ListSearchJobCell(ApplicationThemeDelegate& appTheme, std::string reuseIdentifier)
    : BaseTableViewCell(appTheme, ui::TableViewCellStyle::Subtitle, std::move(reuseIdentifier)) {
  construct();
}

void ListSearchJobCell::buildUI() {
  textLabel()->setFont(theme()->boldFont14());
  textLabel()->setTextColor(theme()->secondaryBlueColor());
  detailTextLabel()->setFont(theme()->lightFont14());
  detailTextLabel()->setTextColor(theme()->secondaryTextColor());
  setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
}

void ListSearchJobCell::setSearchJob(std::shared_ptr<velmo::VLSearchJob> job, const ScreenEnvironment& env) {
  searchJob_ = std::move(job);
  // A null job is stored, but the labels keep whatever an earlier use of this reused cell put in
  // them.
  if (!searchJob_) return;
  // A job without a name gets an empty title and an empty accessibility identifier.
  const std::string name = searchJob_->name().value_or("");
  textLabel()->setText(name);
  // "status: activated" or "status: deactivated".
  detailTextLabel()->setText(env.labelAndValue(env.text("apps.searchjobstatus"),
                                               env.text(searchJob_->isEnabled() ? "apps.activated" : "apps.deactivated")));
  setAccessibilityIdentifier(name);
  setNeedsLayout();
}

}  // namespace app
