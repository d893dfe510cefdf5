// A sheet of every themed button style with the shipped texts for a person to look at, on the phone and on the
// tablet (<build>/snapshots/theme-buttons-phone.png, theme-buttons-pad.png) and on the phone in French, whose
// titles run longest (theme-buttons-phone-fr.png). Beyond sanity, no title may be cut.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/shell/theme/ButtonStyles.h"
#include "app/shell/theme/KivButtonImageCount.h"
#include "app/shell/theme/KivClearTextButton.h"
#include "app/shell/theme/KivFunctionButton.h"
#include "platform/ui/Label.h"
#include "tests/app/shell/theme/ui/ThemeUiTest.h"

namespace {

using themetest::ThemeUiTest;

class ButtonStyleSheetTest : public ThemeUiTest {
 protected:
  static constexpr double kCellHeight = 62;

  // Lays out cells in columns across the sheet's width; each cell has a caption and one control.
  struct Grid {
    std::shared_ptr<ui::View> sheet;
    int columns;
    double cellWidth;
    int index = 0;
    double top = 8;

    // A cell `span` columns wide (never past the row's end).
    ui::Rect next(const std::string& caption, app::KivanoTheme& theme, int span = 1) {
      span = std::min(span, columns);
      if (index % columns + span > columns) index += columns - index % columns;
      const int col = index % columns;
      const double y = top + (index / columns) * kCellHeight;
      index += span;
      const double width = span * cellWidth;
      auto label = std::make_shared<ui::Label>(ui::Rect{col * cellWidth + 8, y, width - 16, 14});
      label->setText(caption);
      label->setFont(theme.lightFont12());
      label->setTextColor(theme.secondaryTextColor());
      sheet->addSubview(label);
      return {col * cellWidth + 8, y + 16, width - 16, 36};
    }
    void newSection() {
      if (index % columns) index += columns - index % columns;
      top += 10;
    }
    double height() const { return top + ((index + columns - 1) / columns) * kCellHeight + 8; }
  };

  std::shared_ptr<ui::View> buildSheet(double width) {
    auto& t = theme();
    auto sheet = std::make_shared<ui::View>(ui::Rect{0, 0, width, 100});
    sheet->setBackgroundColor(t.backgroundColor());
    const int columns = static_cast<int>(width / 160);
    Grid grid{sheet, columns, width / columns};

    // Every button type through the plain set-up, with a sample title where callers give their own (not on the
    // image-only and image-and-text types, whose blue title is never shown on their coloured ground). Fixed-size
    // artwork is shown at its own size and without a title: those types are the function buttons' art, shown
    // titled below. A title that needs more room than a cell gets two.
    for (std::int32_t type = 0; type <= app::kButtonTypeCount; ++type) {
      const auto& style = app::ButtonStyles::style(type);
      auto button = std::make_shared<ui::Button>(ui::Rect{0, 0, grid.cellWidth - 16, 36});
      t.setupButton(button.get(), type, 0);
      const bool stretches = style.caps != app::ThemeInsets{};
      const bool fixedArt = !stretches && *style.family;
      std::string caption = std::to_string(type) + " " + (*style.family ? style.family : "(none)");
      if (fixedArt && style.titleKey) {
        button->setTitle("");
        caption += " (art)";
      }
      const bool textStyle = style.content != app::ButtonStyles::ContentInsets::Zero || !*style.family;
      if (!style.titleKey && !fixedArt && textStyle) button->setTitle("Button");
      if (!style.titleKey && !fixedArt && !textStyle) caption += " (no title)";
      const bool wide = button->sizeThatFits({}).width > grid.cellWidth - 16;
      ui::Rect frame = grid.next(caption, t, wide ? 2 : 1);
      if (fixedArt && button->backgroundImage(0)) frame.size = button->backgroundImage(0)->size();
      button->setFrame(frame);
      if (!*style.family && button->titleColor(0) == ui::Color::white()) {
        // A white title on the clear background: shown on the dark ground a caller would put behind it.
        auto ground = std::make_shared<ui::View>(frame);
        ground->setBackgroundColor(t.secondaryTextColor());
        sheet->addSubview(ground);
      }
      sheet->addSubview(button);
    }

    grid.newSection();
    for (std::int32_t type : {36, 37, 38, 44, 45}) {
      auto button = std::make_shared<ui::Button>(grid.next("image + text " + std::to_string(type), t, 2));
      t.setupImageTextButton(button.get(), type, 0);
      sheet->addSubview(button);
    }

    grid.newSection();
    // (No screen makes a function button of type 2: it would put its title on the plain-button frame.)
    for (std::int32_t type : {3, 4, 5, 7, 8}) {
      const ui::Rect cell = grid.next("function " + std::to_string(type), t, 2);
      auto button = std::make_shared<app::KivFunctionButton>(theme(), ui::Rect{cell.x(), cell.y(), 0, 0});
      button->funtionButtonSetupWithType(type, app::ButtonFitLeft);
      sheet->addSubview(button);
    }
    {
      const ui::Rect cell = grid.next("function 7 selected", t, 2);
      auto button = std::make_shared<app::KivFunctionButton>(theme(), ui::Rect{cell.x(), cell.y(), 0, 0});
      button->funtionButtonSetupWithType(app::ButtonTypeFavorite, app::ButtonFitLeft);
      button->setSelected(true);
      button->fitButton(app::ButtonFitLeft);
      sheet->addSubview(button);
    }
    {
      const ui::Rect cell = grid.next("function 6 (clear)", t);
      auto button = std::make_shared<app::KivFunctionButton>(theme(), ui::Rect{cell.x(), cell.y() + 7, 22, 22});
      button->funtionButtonWithoutTextSetupWithType(app::ButtonTypeClearField);
      sheet->addSubview(button);
    }

    grid.newSection();
    const struct {
      std::int32_t imageType;
      std::int32_t alignment;
      const char* caption;
    } links[] = {{4, app::LinkIconAfterTitle, "link, icon after"},
                 {8, app::LinkIconBeforeTitle, "link, icon before"},
                 {7, app::LinkIconBeforeTitleDimmed, "link, dimmed"}};
    for (const auto& l : links) {
      const ui::Rect cell = grid.next(l.caption, t);
      auto button = std::make_shared<ui::Button>(ui::Rect{cell.x(), cell.y() + 7, 140, 21});
      t.setupLinkButton(button.get(), "Inserat melden", l.imageType, l.alignment, 0);
      sheet->addSubview(button);
    }
    {
      const ui::Rect cell = grid.next("text button", t);
      auto button = std::make_shared<ui::Button>(ui::Rect{cell.x(), cell.y() + 7, 140, 21});
      t.setupTextButton(button.get(), "Mehr anzeigen", 32, ui::ContentHorizontalAlignment::Left, 0);
      sheet->addSubview(button);
    }
    {
      const ui::Rect cell = grid.next("text link, external", t);
      auto link = std::make_shared<app::KivClearTextButton>(theme(), ui::Rect{cell.x(), cell.y() + 3, 140, 30});
      link->setHasExternalIcon(true);
      link->setTitle("Webseite");
      link->fitButton(app::ButtonFitLeft);
      sheet->addSubview(link);
    }
    {
      const ui::Rect cell = grid.next("picture counter", t);
      auto counter = std::make_shared<app::KivButtonImageCount>(theme(), ui::Rect{cell.x(), cell.y() + 4, 60, 28});
      counter->setTotalNumber(12);
      counter->setNumber(3);
      sheet->addSubview(counter);
    }
    for (std::int32_t state : {1, 2, 5, 6, 10, 3}) {
      const ui::Rect cell = grid.next("advert state " + std::to_string(state), t);
      auto badge = std::make_shared<ui::Button>(ui::Rect{cell.x(), cell.y() + 8, 110, 20});
      badge->setTitleFont(t.boldFont12());
      badge->setTitleColor(ui::Color::white());
      t.setupButtonState(badge.get(), state);
      sheet->addSubview(badge);
    }
    sheet->setSize({width, grid.height()});
    return sheet;
  }

  void snapshotOn(const ui::Device& device, const std::string& name) {
    useDevice(device);
    useShippedTexts();
    auto sheet = buildSheet(device.screenSize.width);
    window().contentLayer().addSubview(sheet);
    const auto path = driver->snapshot(*sheet, name);
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    for (auto* button : ui::testing::Driver::findAll<ui::Button>(*sheet)) {
      EXPECT_EQ(button->displayedTitle(), button->currentTitle()) << name;
    }
    sheet->removeFromSuperview();
  }
};

TEST_F(ButtonStyleSheetTest, EveryButtonStyleOnThePhone) { snapshotOn(ui::Device::phone(), "theme-buttons-phone"); }

TEST_F(ButtonStyleSheetTest, EveryButtonStyleOnTheTablet) { snapshotOn(ui::Device::pad(), "theme-buttons-pad"); }

TEST_F(ButtonStyleSheetTest, EveryButtonStyleOnThePhoneInFrench) {
  setLanguage(kit::Language::French);
  snapshotOn(ui::Device::phone(), "theme-buttons-phone-fr");
}

}  // namespace
