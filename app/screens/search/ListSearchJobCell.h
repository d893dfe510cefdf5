#pragma once

#include <memory>
#include <string>

#include "app/shell/BaseTableViewCell.h"

namespace velmo {
class VLSearchJob;
}

namespace app {

class ScreenEnvironment;

// A row of the search-job list: the job's name, and whether its e-mail alert is on.
class ListSearchJobCell : public BaseTableViewCell {
 public:
  static const char* nameOfCell() { return "ListSearchJobCell"; }
  static constexpr double kHeight = 60;

  explicit ListSearchJobCell(ApplicationThemeDelegate& theme, std::string reuseIdentifier = nameOfCell());

  void buildUI() override;
  // The texts come in the environment's language.
  void setSearchJob(std::shared_ptr<velmo::VLSearchJob> job, const ScreenEnvironment& env);
  const std::shared_ptr<velmo::VLSearchJob>& searchJob() const { return searchJob_; }

 private:
  std::shared_ptr<velmo::VLSearchJob> searchJob_;
};

}  // namespace app
