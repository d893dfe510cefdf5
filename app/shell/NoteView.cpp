/*
 * Lays out a framed note with a bold title above a light message, over a theme image inset by the
 * small padding. heightForMessage and updateNoteViewWithTitle use the same paddings, fonts and
 * widths, so a note sized by one fits the layout of the other. An optional measurer replaces the
 * standard one for both sizing and the labels.
 */
#include "app/shell/NoteView.h"

#include <cmath>

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"

namespace app {

namespace {

const ui::TextMeasurer& measurerOr(const ui::TextMeasurer* measurer) {
  // A null measurer selects the shared standard one.
  return measurer ? *measurer : ui::TextMeasurer::standard();
}

double textHeight(const std::string& text, double width, const ui::Font& font, const ui::TextMeasurer& measurer) {
  // Empty text takes no height, and other text is rounded up to whole points so lines are not
  // clipped.
  if (text.empty()) return 0;
  return std::ceil(measurer.boundingSize(text, font, width).height);
}

}  // namespace

NoteView::NoteView(ApplicationThemeDelegate& theme, const ui::Rect& frame, const ui::TextMeasurer* measurer)
    : ui::View(frame), theme_(theme), measurer_(measurer) {
  setBackgroundColor(ui::Color::clear());
  groupView = std::make_shared<ui::ImageView>();
  lblTitle = std::make_shared<ui::Label>();
  lblTitle->setNumberOfLines(0);
  lblTitle->setFont(theme.boldFont14());
  lblTitle->setTextColor(theme.titleInfoColor());
  lblDescription = std::make_shared<ui::Label>();
  lblDescription->setNumberOfLines(0);
  lblDescription->setFont(theme.lightFont14());
  lblDescription->setTextColor(theme.mainTextColor());
  // Labels keep their own measurer unless one was given, so the layout is measured the same way
  // the labels draw.
  if (measurer) {
    lblTitle->setMeasurer(measurer);
    lblDescription->setMeasurer(measurer);
  }
  addSubview(groupView);
  addSubview(lblTitle);
  addSubview(lblDescription);
}

void NoteView::updateNoteViewWithTitle(const std::string& title, const std::optional<std::string>& message,
                                       std::int32_t imageType) {
  auto& theme = theme_;
  const auto& measurer = measurerOr(measurer_);
  const double w = frame().width(), h = frame().height();
  // Here s is the text inset. For example, with smallPadding 5 and bigPadding 10, s = 15, and at
  // width 300 the title gets 300 − 15 − 45 = 240 and the message gets 300 − 30 = 270.
  const double sp = theme.smallPadding(), p = theme.padding(), s = sp + theme.bigPadding();
  const double titleWidth = w - s - kTitleRightInset;
  lblTitle->setFrame({s, s, titleWidth, textHeight(title, titleWidth, theme.boldFont14(), measurer)});
  lblTitle->setText(title);
  // The colour is reset on each update, so a reused note switches between the information colour
  // and red.
  lblTitle->setTextColor(imageType == ImageTypeAlertInfo ? theme.titleInfoColor() : theme.redColor());
  const double messageWidth = w - 2 * s;
  const std::string text = message.value_or("");
  // The message always sits one padding below the title, and a missing message is an empty,
  // zero-height label.
  lblDescription->setFrame(
      {s, lblTitle->frame().maxY() + p, messageWidth, textHeight(text, messageWidth, theme.lightFont14(), measurer)});
  lblDescription->setText(text);
  groupView->setFrame({sp, sp, w - 2 * sp, h - 2 * sp});
  groupView->setImage(theme.image(imageType));
}

double NoteView::heightForMessage(ApplicationThemeDelegate& theme, const std::optional<std::string>& message,
                                  const std::string& title, double width, const ui::TextMeasurer* measurer) {
  const auto& m = measurerOr(measurer);
  // The same inset s as in the layout is used on top and bottom.
  const double s = theme.smallPadding() + theme.bigPadding();
  double height = 2 * s + textHeight(title, width - s - kTitleRightInset, theme.boldFont14(), m);
  // The padding is added only when a message is present, and an empty message still adds it with
  // zero text height.
  if (message) height += textHeight(*message, width - 2 * s, theme.lightFont14(), m) + theme.padding();
  return height;
}

}  // namespace app
