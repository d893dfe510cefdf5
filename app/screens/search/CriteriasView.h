#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {
class TextMeasurer;
}
namespace velmo {
class VLSearchJob;
}

namespace app {

class ApplicationThemeDelegate;

// A search job's name over its criteria, one line of label and value each, drawn with the theme's
// paddings; the search-job detail's table header. Each text shows at most ten lines. The criteria come from the job's summary, a map sorted
// by label, so the lines keep one order and the height always matches the drawing. Main thread.
class CriteriasView : public ui::View {
 public:
  // The measurer is for tests of the height rule; null measures with the loaded fonts.
  CriteriasView(const ui::Rect& frame, ApplicationThemeDelegate& theme, const ui::TextMeasurer* measurer = nullptr);

  const std::shared_ptr<velmo::VLSearchJob>& searchJob() const { return searchJob_; }
  // Keeps the job, reads its summary once and asks for a redraw.
  void setSearchJob(std::shared_ptr<velmo::VLSearchJob> job);
  const std::map<std::string, std::string>& criteria() const { return criteria_; }

  // b + name + p + sum over the lines of (max(label, value) + s/2) - s/2 + b, with p, s and b the theme's
  // padding, small and big padding and the texts measured at the widths the drawing uses (ten lines at most).
  static double heightOfView(const velmo::VLSearchJob* job, double width, ApplicationThemeDelegate& theme,
                             const ui::TextMeasurer* measurer = nullptr);
  static double heightOfView(const std::string& name, const std::map<std::string, std::string>& criteria,
                             double width, ApplicationThemeDelegate& theme, const ui::TextMeasurer* measurer = nullptr);

  void drawRect(ui::Painter& painter, const ui::Rect& rect) override;

 private:
  ApplicationThemeDelegate& theme_;
  const ui::TextMeasurer* measurer_;
  std::shared_ptr<velmo::VLSearchJob> searchJob_;
  std::string name_;
  std::map<std::string, std::string> criteria_;
};

}  // namespace app
