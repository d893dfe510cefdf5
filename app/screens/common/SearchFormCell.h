#pragma once

#include <functional>
#include <memory>
#include <string>

namespace velmo {
class VLSearchParameters;
}

namespace app {

class ApplicationThemeDelegate;
class KivFunctionButton;

// What the owner of a search-form cell hands it: the texts, the search the row edits and how that search
// is stored. The insertion form hands its own advert search; the search form the default list's.
struct SearchFormCellContext {
  std::function<std::string(const std::string& key)> text;
  std::shared_ptr<velmo::VLSearchParameters> search;
  std::function<void()> save;

  std::string lookup(const std::string& key) const { return text ? text(key) : key; }
};

// The 19 x 19 clear button of a form row; `action` runs on touch-up-inside.
std::shared_ptr<KivFunctionButton> makeSearchFormClearButton(ApplicationThemeDelegate& theme,
                                                             std::function<void()> action);

}  // namespace app
