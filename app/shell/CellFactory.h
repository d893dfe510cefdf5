#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/NibRegistry.h"
#include "platform/ui/View.h"

namespace app {

// Loads one view of a class from a registered nib. A cell must also carry the reuse identifier, when the
// factory names one.
template <class Cell>
class CellFactory {
 public:
  // How a loaded view tells its reuse identifier.
  using IdentifierOf = std::function<std::string(const Cell&)>;

  static std::shared_ptr<CellFactory> factoryWithClass(std::string nibName, std::string identifier,
                                                       IdentifierOf identifierOf = {}) {
    auto f = std::make_shared<CellFactory>();
    f->nibName = std::move(nibName);
    f->identifier = std::move(identifier);
    f->identifierOf = std::move(identifierOf);
    return f;
  }

  std::string nibName;
  std::string identifier;  // empty: any
  IdentifierOf identifierOf;

  std::shared_ptr<Cell> createCell() { return createCellWithOwner(this); }
  // The first top-level view of the nib that is a Cell (or derives from it) and, when an identifier is
  // set, carries it; null when none qualifies.
  std::shared_ptr<Cell> createCellWithOwner(void* owner) const {
    for (auto& view : ui::NibRegistry::shared().load(nibName, owner)) {
      auto cell = std::dynamic_pointer_cast<Cell>(view);
      if (!cell) continue;
      if (!identifier.empty() && (!identifierOf || identifierOf(*cell) != identifier)) continue;
      return cell;
    }
    return nullptr;
  }
  // Views are looked up by class only.
  std::shared_ptr<Cell> createView() { return createViewWithOwner(this); }
  std::shared_ptr<Cell> createViewWithOwner(void* owner) const {
    return ui::NibRegistry::shared().loadFirst<Cell>(nibName, owner);
  }
};

}  // namespace app
