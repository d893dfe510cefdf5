#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionView.h"
#include "platform/ui/TableView.h"

namespace app {

class ApplicationThemeDelegate;

// What a table's factory does with a new cell after making it: nothing (the cell builds itself), its
// nib step (awakeFromNib) or its code-built step (construct).
enum class CellStep { None, AwakeFromNib, Construct };

// Registers a cell class under a reuse identifier so that every cell the table makes is made with the
// registering screen's theme (and the identifier), then takes its step. The theme must outlive the table.
template <class Cell>
void registerThemedCell(ui::TableView& table, const std::string& identifier, ApplicationThemeDelegate& theme,
                        CellStep step = CellStep::None) {
  table.registerCell(identifier, [&theme, step](const std::string& id) -> ui::TableViewCellPtr {
    auto cell = std::make_shared<Cell>(theme, id);
    if (step == CellStep::AwakeFromNib) cell->awakeFromNib();
    if (step == CellStep::Construct) cell->construct();
    return cell;
  });
}

// The same for a collection: its cells are made with the theme.
template <class Cell>
void registerThemedCell(ui::CollectionView& collection, const std::string& identifier,
                        ApplicationThemeDelegate& theme) {
  collection.registerCell(identifier, [&theme]() -> ui::CollectionViewCellPtr { return std::make_shared<Cell>(theme); });
}

}  // namespace app
