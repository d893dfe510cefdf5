#pragma once

#include <memory>
#include <utility>

#include "app/screens/search/NoSearchResultsCell.h"
#include "app/shell/BaseViewController.h"
#include "platform/ui/TableView.h"

namespace app {

// Laid over the result list when a search finds nothing: one row that offers to save the search as a
// search job or to change it, or, when the search failed, to try it again or change it; the buttons go
// to the delegate (the list). Sends no screen view of its own.
// Main thread.
class AdvertNoSearchResultsViewController : public BaseViewController,
                                            public ui::TableViewDataSource,
                                            public ui::TableViewDelegate,
                                            public NoSearchResultsCellDelegate {
 public:
  static const char* nameOfController() { return "AdvertNoSearchResultsViewController"; }

  explicit AdvertNoSearchResultsViewController(ScreenEnvironmentPtr environment);
  ~AdvertNoSearchResultsViewController() override;

  void setDelegate(const std::shared_ptr<NoSearchResultsCellDelegate>& delegate) { delegate_ = delegate; }
  // What the row tells; shown at the next reload.
  void setContent(NoSearchResultsContent content) { content_ = std::move(content); }
  const NoSearchResultsContent& content() const { return content_; }
  void reload();
  ui::TableView& tableView() { return *tableView_; }

  void viewDidLoad() override;
  bool sendsOwnScreenView() const override { return true; }

  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

  void openNewSearch() override;
  void saveSearchJob() override;
  void retrySearch() override;

 private:
  std::shared_ptr<ui::TableView> tableView_;
  std::weak_ptr<NoSearchResultsCellDelegate> delegate_;
  NoSearchResultsContent content_;
};

}  // namespace app
