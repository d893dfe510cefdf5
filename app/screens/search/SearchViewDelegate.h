#pragma once

#include <memory>
#include <string>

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
  // The form's search is stored; an advert number typed in it is to be looked up instead (empty: none).
  virtual void searchControllerDidTapSearch(const std::string& advertNumber) { (void)advertNumber; }
  virtual void searchControllerWillShowAdvertDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert) {
    (void)advert;
  }
};

}  // namespace app
