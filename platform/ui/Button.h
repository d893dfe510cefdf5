#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace ui {

enum class ButtonType { Custom, System };

// A control with a title, image and background image per state. A state without its own value uses the
// selected state's (when selected) and then the normal state's. Image left of the title, the pair aligned
// inside the content insets, each part further inside its own insets; painted by us.
class Button : public Control {
 public:
  explicit Button(ButtonType type = ButtonType::Custom);
  explicit Button(const Rect& frame, ButtonType type = ButtonType::Custom);

  ButtonType buttonType() const { return type_; }

  void setTitle(std::string title, unsigned state = StateNormal);
  void setTitleColor(Color color, unsigned state = StateNormal);
  void setImage(ImagePtr image, unsigned state = StateNormal);
  void setBackgroundImage(ImagePtr image, unsigned state = StateNormal);

  // The value for a state after the fallbacks (empty, clear or null when none).
  std::string title(unsigned state) const;
  Color titleColor(unsigned state) const;
  ImagePtr image(unsigned state) const;
  ImagePtr backgroundImage(unsigned state) const;
  std::string currentTitle() const { return title(state()); }
  Color currentTitleColor() const { return titleColor(state()); }
  ImagePtr currentImage() const { return image(state()); }
  ImagePtr currentBackgroundImage() const { return backgroundImage(state()); }

  const Font& titleFont() const { return font_; }
  void setTitleFont(const Font& font);
  LineBreakMode titleLineBreakMode() const { return lineBreak_; }
  void setTitleLineBreakMode(LineBreakMode mode);

  const EdgeInsets& contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(const EdgeInsets& insets);
  const EdgeInsets& titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(const EdgeInsets& insets);
  const EdgeInsets& imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(const EdgeInsets& insets);

  // The transforms of the drawn title and image, each about its own centre (the platform's title label and
  // image view transforms): a mirrored button mirrors them back to read normally.
  const AffineTransform& titleTransform() const { return titleTransform_; }
  void setTitleTransform(const AffineTransform& transform);
  const AffineTransform& imageTransform() const { return imageTransform_; }
  void setImageTransform(const AffineTransform& transform);

  bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
  void setAdjustsImageWhenHighlighted(bool value) { adjustsImageWhenHighlighted_ = value; }
  bool adjustsImageWhenDisabled() const { return adjustsImageWhenDisabled_; }
  void setAdjustsImageWhenDisabled(bool value) { adjustsImageWhenDisabled_ = value; }

  // Where the title and image are laid out for the current state, in bounds coordinates (before the view's
  // own transform; displayedTitleRect and displayedImageRect apply it).
  Rect titleRect() const;
  Rect imageRect() const;
  Rect displayedTitleRect() const { return displayed(titleRect()); }
  Rect displayedImageRect() const { return displayed(imageRect()); }
  // The title as painted (truncated to its rectangle).
  std::string displayedTitle() const;

  Size sizeThatFits(Size size) const override;
  void drawRect(Painter& painter, const Rect& rect) override;

 private:
  template <class T>
  static std::optional<T> lookup(const std::map<unsigned, T>& values, unsigned state);
  Rect displayed(const Rect& r) const { return transform().about(bounds().center()).apply(r); }
  Size titleSize() const;
  Size imageSize() const;
  void layoutContent(Rect& title, Rect& image) const;

  ButtonType type_;
  std::map<unsigned, std::string> titles_;
  std::map<unsigned, Color> titleColors_;
  std::map<unsigned, ImagePtr> images_;
  std::map<unsigned, ImagePtr> backgrounds_;
  Font font_ = Font::system(15);
  LineBreakMode lineBreak_ = LineBreakMode::TruncateMiddle;
  EdgeInsets contentInsets_;
  EdgeInsets titleInsets_;
  EdgeInsets imageInsets_;
  AffineTransform titleTransform_;
  AffineTransform imageTransform_;
  bool adjustsImageWhenHighlighted_ = true;
  bool adjustsImageWhenDisabled_ = true;
};

}  // namespace ui
