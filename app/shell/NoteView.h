#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace ui {
class ImageView;
class Label;
class TextMeasurer;
}  // namespace ui

namespace app {

class ApplicationThemeDelegate;

// A framed note with a title and a message (empty lists, the log-in screen, the insertion header). The
// caller sizes the note with heightForMessage, then lays it out with updateNoteViewWithTitle.
class NoteView : public ui::View {
 public:
  // The title's right edge lies this far inside the note.
  static constexpr double kTitleRightInset = 45;

  // Themed with the theme it is made with, which must outlive it.
  NoteView(ApplicationThemeDelegate& theme, const ui::Rect& frame, const ui::TextMeasurer* measurer = nullptr);

  // The title is in the information colour for ImageTypeAlertInfo and red for any other type; the frame
  // image is the theme's image of the type.
  void updateNoteViewWithTitle(const std::string& title, const std::optional<std::string>& message,
                               std::int32_t imageType);
  static double heightForMessage(ApplicationThemeDelegate& theme, const std::optional<std::string>& message,
                                 const std::string& title, double width, const ui::TextMeasurer* measurer = nullptr);

  std::shared_ptr<ui::ImageView> groupView;
  std::shared_ptr<ui::Label> lblTitle;
  std::shared_ptr<ui::Label> lblDescription;

 private:
  ApplicationThemeDelegate& theme_;
  const ui::TextMeasurer* measurer_;
};

}  // namespace app
