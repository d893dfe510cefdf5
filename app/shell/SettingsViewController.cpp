/*
 * Shows one page of settings, read from a JSON file in the resources' Settings.bundle folder, as a
 * grouped table. Each row reads and writes its value in Helper's stored objects under its key.
 * readPage turns the file's PreferenceSpecifiers array into groups of rows. Selecting a
 * multi-value row pushes a choice-list instance built from that row, and a child-pane row pushes a
 * page instance for its file. Picking a choice saves its value and pops back, and the parent's
 * viewWillAppear reload then shows the new value.
 */
#include "app/shell/SettingsViewController.h"

#include <nlohmann/json.hpp>

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/Helper.h"
#include "platform/Paths.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"

namespace app {
namespace {

constexpr const char* kCellIdentifier = "SettingsCell";

// The page name comes from a row's File entry. Rejecting empty names, path separators and ".."
// keeps the file that is read inside Settings.bundle.
bool isSafePageName(const std::string& page) {
  return !page.empty() && page.find('/') == std::string::npos && page.find('\\') == std::string::npos &&
         page.find("..") == std::string::npos;
}

// A missing key or a non-string value reads as an empty string, so an absent Type or Key compares
// as "".
std::string textOf(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A rejected name, an unreadable file or JSON without a PreferenceSpecifiers array all give no
// groups, so the page shows no sections.
std::vector<SettingsViewController::Group> readPage(const std::string& page) {
  std::vector<SettingsViewController::Group> groups;
  if (!isSafePageName(page)) return groups;
  std::string content;
  if (!platform::Paths::readFile(platform::Paths::resourcesDir() / "Settings.bundle" / (page + ".json"), content))
    return groups;
  // With exceptions off, bad JSON yields a discarded value instead of throwing, and the is_object
  // check below then rejects it.
  const auto json = nlohmann::json::parse(content, nullptr, false);
  if (!json.is_object() || !json.contains("PreferenceSpecifiers") || !json["PreferenceSpecifiers"].is_array())
    return groups;
  for (const auto& item : json["PreferenceSpecifiers"]) {
    if (!item.is_object()) continue;
    SettingsViewController::Specifier row;
    row.type = textOf(item, "Type");
    row.title = textOf(item, "Title");
    row.key = textOf(item, "Key");
    row.file = textOf(item, "File");
    // A group specifier is not a row itself: it starts a new section whose header and footer are
    // its Title and FooterText.
    if (row.type == "PSGroupSpecifier") {
      groups.push_back({row.title, textOf(item, "FooterText"), {}});
      continue;
    }
    for (const char* list : {"Titles", "Values"}) {
      const auto it = item.find(list);
      if (it == item.end() || !it->is_array()) continue;
      for (const auto& value : *it) {
        // Non-string entries keep their JSON text, for example 1 becomes "1". This matches
        // storedText, so stored numbers still compare equal to bundle values.
        const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        (std::string(list) == "Titles" ? row.titles : row.values).push_back(text);
      }
    }
    // Rows that come before any group specifier go into an untitled group created here.
    if (groups.empty()) groups.push_back({});
    groups.back().rows.push_back(std::move(row));
  }
  return groups;
}

// A string comes back as is, a missing value (null) as empty, and anything else as its JSON text,
// for example 2 as "2".
std::string storedText(const std::string& key) {
  const auto value = Helper::objectForKey(key);
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  return value.dump();
}

// Numbers count as on when nonzero, so 0 is off and 3 is on. Strings, missing values and every
// other kind read as off.
bool storedBool(const std::string& key) {
  const auto value = Helper::objectForKey(key);
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  return false;
}

}  // namespace

// Builds the "Root" page through the page constructor, then adds what only this constructor gives:
// the delegate and the Done button.
SettingsViewController::SettingsViewController(ScreenEnvironmentPtr environment,
                                               std::weak_ptr<SettingsViewControllerDelegate> delegate)
    : SettingsViewController(std::move(environment), std::string("Root")) {
  delegate_ = std::move(delegate);
  showDoneButton_ = true;
}

SettingsViewController::SettingsViewController(ScreenEnvironmentPtr environment, std::string page)
    : BaseTableViewController(std::move(environment), ui::TableViewStyle::Grouped), page_(std::move(page)) {
  groups_ = readPage(page_);
}

SettingsViewController::SettingsViewController(ScreenEnvironmentPtr environment, Specifier choice)
    : BaseTableViewController(std::move(environment), ui::TableViewStyle::Grouped),
      isChoiceList_(true),
      choice_(std::move(choice)) {
  Group group;
  // Titles and values are paired up to the shorter list, so 3 titles with 2 values give 2 options.
  // Each option carries the entry's key and its own single value.
  for (std::size_t i = 0; i < choice_.titles.size() && i < choice_.values.size(); ++i) {
    Specifier option;
    option.type = "Choice";
    option.title = choice_.titles[i];
    option.key = choice_.key;
    option.values = {choice_.values[i]};
    group.rows.push_back(std::move(option));
  }
  groups_.push_back(std::move(group));
}

SettingsViewController::~SettingsViewController() = default;

void SettingsViewController::viewDidLoad() {
  screenName() = "settings";
  BaseTableViewController::viewDidLoad();
  // A choice list takes the entry's title, the root page takes the "apps.settings" text, and other
  // pages show their page name.
  setTitle(isChoiceList_ ? shown(choice_.title) : (page_ == "Root" ? text("apps.settings") : shown(page_)));
  navigationItem().setTitle(title());
  // Value1 cells have a detail label on the right, which shows the stored values.
  tableView().registerCell(kCellIdentifier, [](const std::string& identifier) -> ui::TableViewCellPtr {
    return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Value1, identifier);
  });
  if (showDoneButton_) {
    // The button holds only a weak pointer, so it does not keep the screen alive; a tap after the
    // screen is gone does nothing.
    std::weak_ptr<SettingsViewController> weak = selfAs<SettingsViewController>();
    auto item = std::make_shared<ui::BarButtonItem>(text("apps.action.done"), ui::BarButtonItemStyle::Done,
                                                    [weak](ui::BarButtonItem&) {
                                                      if (auto self = weak.lock()) self->done();
                                                    });
    navigationItem().setRightBarButtonItem(item);
  }
}

void SettingsViewController::viewWillAppear(bool animated) {
  BaseTableViewController::viewWillAppear(animated);
  // Values may have changed on a choice list.
  tableView().reloadData();
}

void SettingsViewController::done() {
  // Nothing happens when the delegate no longer exists.
  if (auto d = delegate_.lock()) d->settingsViewControllerDidEnd(*this);
}

int SettingsViewController::numberOfSections(ui::TableView&) { return static_cast<int>(groups_.size()); }

int SettingsViewController::numberOfRows(ui::TableView&, int section) {
  // Sections outside the groups get no rows instead of an out-of-range index.
  if (section < 0 || section >= static_cast<int>(groups_.size())) return 0;
  return static_cast<int>(groups_[static_cast<std::size_t>(section)].rows.size());
}

// The bundle's texts are English, as a settings bundle's strings tables are keyed; the screen shows
// them in the app's language, as the device's settings screen shows them in the device's.
std::string SettingsViewController::shown(const std::string& bundleText) const {
  // Looks up "settings." plus the text. When the lookup gives back the key unchanged, there is no
  // translation and the bundle text is shown. For example, "Language" becomes the key
  // "settings.Language".
  if (bundleText.empty()) return bundleText;
  const std::string key = kBundleTextPrefix + bundleText;
  const auto found = text(key);
  return found == key ? bundleText : found;
}

std::string SettingsViewController::titleForHeader(ui::TableView&, int section) {
  return section >= 0 && section < static_cast<int>(groups_.size())
             ? shown(groups_[static_cast<std::size_t>(section)].title)
             : std::string();
}

std::string SettingsViewController::titleForFooter(ui::TableView&, int section) {
  return section >= 0 && section < static_cast<int>(groups_.size())
             ? shown(groups_[static_cast<std::size_t>(section)].footer)
             : std::string();
}

// Finds the first value equal to the stored text and returns its title. For example, values
// {"a","b"} with titles {"A","B"} and stored "b" give "B", while stored "c" gives "c".
std::string SettingsViewController::displayValue(const Specifier& row) {
  const std::string stored = storedText(row.key);
  for (std::size_t i = 0; i < row.values.size() && i < row.titles.size(); ++i)
    if (row.values[i] == stored) return row.titles[i];
  return stored;
}

ui::TableViewCellPtr SettingsViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath) {
  auto cell = table.dequeueReusableCell(kCellIdentifier);
  if (!cell) return cell;
  const auto& row = groups_[static_cast<std::size_t>(indexPath.section)].rows[static_cast<std::size_t>(indexPath.row)];
  auto& theme = env().theme();
  cell->textLabel()->setText(shown(row.title));
  cell->textLabel()->setFont(theme.lightFont16());
  cell->textLabel()->setTextColor(theme.mainTextColor());
  // French and Italian titles beside a value or a switch need a second line rather than being cut.
  cell->textLabel()->setNumberOfLines(2);
  // Cells are reused, and each branch below sets only what its row type needs. Resetting here
  // stops a cell from keeping an earlier row's value, switch or checkmark.
  cell->detailTextLabel()->setText("");
  cell->detailTextLabel()->setFont(theme.lightFont14());
  cell->detailTextLabel()->setTextColor(theme.secondaryTextColor());
  cell->setAccessoryView(nullptr);
  cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Default);
  // Rows without a key are identified by their title.
  cell->setAccessibilityIdentifier(row.key.empty() ? row.title : row.key);
  if (row.type == "PSToggleSwitchSpecifier") {
    auto toggle = std::make_shared<ui::Switch>();
    toggle->setOn(storedBool(row.key));
    toggle->setAccessibilityIdentifier(row.key);
    // The key is copied so the handler does not point into groups_.
    const std::string key = row.key;
    toggle->addTarget(ui::ValueChanged, [key](ui::Control& sender) {
      // Each change is saved at once; the table is not reloaded.
      Helper::saveObject(static_cast<ui::Switch&>(sender).isOn(), key);
    });
    cell->setAccessoryView(toggle);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  } else if (row.type == "PSMultiValueSpecifier") {
    cell->detailTextLabel()->setText(shown(displayValue(row)));
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  } else if (row.type == "PSChildPaneSpecifier") {
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  } else if (row.type == "Choice") {
    // The checkmark goes on the option whose value equals the stored text.
    const bool chosen = !row.values.empty() && storedText(row.key) == row.values.front();
    cell->setAccessoryType(chosen ? ui::TableViewCellAccessoryType::Checkmark : ui::TableViewCellAccessoryType::None);
  } else {
    // Any other type shows its stored value as text, with no selection highlight.
    cell->detailTextLabel()->setText(storedText(row.key));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  }
  return cell;
}

void SettingsViewController::didSelectRow(ui::TableView& table, ui::IndexPath indexPath) {
  // The row is deselected before acting, so it does not stay highlighted.
  table.deselectRow(indexPath, false);
  const auto& row = groups_[static_cast<std::size_t>(indexPath.section)].rows[static_cast<std::size_t>(indexPath.row)];
  auto* nav = navigationController();
  if (row.type == "PSMultiValueSpecifier" && nav) {
    // Without a navigation controller, multi-value and child-pane rows do nothing.
    nav->pushViewController(std::make_shared<SettingsViewController>(environment(), row), true);
  } else if (row.type == "PSChildPaneSpecifier" && nav) {
    nav->pushViewController(std::make_shared<SettingsViewController>(environment(), row.file), true);
  } else if (row.type == "Choice" && !row.values.empty()) {
    // After saving, the reload moves the checkmark and the pop returns to the parent page.
    Helper::saveObject(row.values.front(), row.key);
    table.reloadData();
    if (nav) nav->popViewController(true);
  }
}

}  // namespace app
