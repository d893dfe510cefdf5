#pragma once

#include <memory>

namespace velmo {
class VLAdvertDetail;
}

namespace app {

class SearchViewController;

// The screen that opened the search form to refine its search. Every method is optional: the defaults
// do nothing, and answersSearchControllerDidTapSearch tells whether the opener takes the search over.
class SearchViewDelegate {
 public:
  virtual ~SearchViewDelegate() = default;
  virtual void searchControllerCloseSearchView(SearchViewController& form) { (void)form; }
  virtual bool answersSearchControllerDidTapSearch() const { return false; }
  virtual void searchControllerDidTapSearch() {}
  virtual void searchControllerWillShowAdvertDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert) {
    (void)advert;
  }
};

}  // namespace app
