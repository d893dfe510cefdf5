/*
 * Wraps a Qt line editor in a Control so that each user edit is offered to the field's delegate
 * before the editor applies it. LineEdit intercepts key presses and input-method commits, works
 * out the UTF-16 range each would replace, and asks TextField::allowsChange; only approved events
 * reach QLineEdit. The editor's textEdited signal and the field's own insert, delete and clear
 * paths end in userEdited. userEdited refreshes the clear button and accessory views, sends
 * EditingChanged and posts a notification. becomeFirstResponder and resignFirstResponder flip
 * editing_, and the accessory modes read that flag.
 */
#include "platform/ui/TextField.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPalette>

#include "platform/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Painter.h"
#include "platform/ui/Window.h"
#include "platform/ui/detail/FontEntry.h"
#include "platform/ui/detail/LineEdit.h"
#include "platform/ui/detail/PainterImpl.h"
#include "platform/ui/detail/ViewWidget.h"

namespace ui {

namespace detail {

LineEdit::LineEdit(TextField* owner, QWidget* parent) : QLineEdit(parent), owner_(owner) {
  // No frame, a transparent background and mouse events passing through leave the drawing and
  // touches to the owning field, which places the caret itself in touchesEnded.
  setFrame(false);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(false);
}

namespace {
// The range a backspace or delete would remove: the selection, else one character (a surrogate pair counts
// as one) before or after the cursor.
TextRange deletionRange(const QLineEdit& e, bool backward) {
  if (e.hasSelectedText())
    return {static_cast<size_t>(e.selectionStart()), static_cast<size_t>(e.selectedText().size())};
  const QString t = e.text();
  const int c = e.cursorPosition();
  if (backward) {
    // Backspace at the start removes nothing, and the zero length makes keyPressEvent drop the key
    // unasked.
    if (c == 0) return {0, 0};
    // Example: the text is "a" plus a surrogate pair and the cursor is at 3. Both units before the
    // cursor form one character, so the range is {1, 2}.
    const int len = (c >= 2 && t.at(c - 1).isLowSurrogate() && t.at(c - 2).isHighSurrogate()) ? 2 : 1;
    return {static_cast<size_t>(c - len), static_cast<size_t>(len)};
  }
  // Delete at or past the end removes nothing.
  if (c >= t.size()) return {static_cast<size_t>(c), 0};
  const int len = (c + 1 < t.size() && t.at(c).isHighSurrogate() && t.at(c + 1).isLowSurrogate()) ? 2 : 1;
  return {static_cast<size_t>(c), static_cast<size_t>(len)};
}

// Typed or pasted text replaces the selection, or else an empty range at the cursor.
TextRange insertionRange(const QLineEdit& e) {
  if (e.hasSelectedText())
    return {static_cast<size_t>(e.selectionStart()), static_cast<size_t>(e.selectedText().size())};
  return {static_cast<size_t>(e.cursorPosition()), 0};
}
}  // namespace

void LineEdit::keyPressEvent(QKeyEvent* event) {
  // Without an owner, every key goes straight to QLineEdit with no delegate question.
  if (!owner_) return QLineEdit::keyPressEvent(event);
  const int key = event->key();
  // Return never reaches QLineEdit. The field's returnKey decides what it does.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    owner_->returnKey();
    return;
  }
  if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
    TextRange r = deletionRange(*this, key == Qt::Key_Backspace);
    // With nothing to remove, the delegate is not asked and the key is dropped.
    if (r.length == 0) return;
    if (!owner_->allowsChange(r, {})) return;
    return QLineEdit::keyPressEvent(event);
  }
  if (event->matches(QKeySequence::Paste)) {
    // The clipboard text is the replacement the delegate sees before QLineEdit pastes it.
    const std::string pasted = QApplication::clipboard()->text().toStdString();
    if (!owner_->allowsChange(insertionRange(*this), pasted)) return;
    return QLineEdit::keyPressEvent(event);
  }
  if (event->matches(QKeySequence::Cut)) {
    // Cut removes the selection, so it needs one and is offered as an empty replacement of it.
    if (!hasSelectedText() || !owner_->allowsChange(insertionRange(*this), {})) return;
    return QLineEdit::keyPressEvent(event);
  }
  const QString text = event->text();
  // Printable means non-empty text without Control or Meta, whose first unit is printable or a
  // surrogate, or which has several units. Other keys, such as arrows and shortcuts, go to
  // QLineEdit without asking.
  const bool printable = !text.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) &&
                         (text.size() > 1 || text.at(0).isPrint() || text.at(0).isSurrogate());
  if (printable) {
    if (!owner_->allowsChange(insertionRange(*this), text.toStdString())) return;
  }
  QLineEdit::keyPressEvent(event);
}

void LineEdit::inputMethodEvent(QInputMethodEvent* event) {
  // Committed input-method text is asked about like typing. Events with only preedit text pass
  // through unasked.
  if (owner_ && !event->commitString().isEmpty() &&
      !owner_->allowsChange(insertionRange(*this), event->commitString().toStdString()))
    return;
  QLineEdit::inputMethodEvent(event);
}

}  // namespace detail

namespace {
// The clear button: a grey disc with a white cross.
class ClearButton : public Button {
 public:
  ClearButton() : Button(Rect{0, 0, 19, 19}) { setAccessibilityIdentifier("ClearButton"); }
  void drawRect(Painter& painter, const Rect& r) override {
    // The disc is 14 points, centred in the bounds. The cross lines start and end 4.5 points
    // inside its corners.
    const Rect disc{r.midX() - 7, r.midY() - 7, 14, 14};
    painter.fillEllipse(disc, isHighlighted() ? Color::white(0.45) : Color::white(0.7));
    painter.drawLine({disc.x() + 4.5, disc.y() + 4.5}, {disc.maxX() - 4.5, disc.maxY() - 4.5}, Color::white(), 1.5);
    painter.drawLine({disc.maxX() - 4.5, disc.y() + 4.5}, {disc.x() + 4.5, disc.maxY() - 4.5}, Color::white(), 1.5);
  }
};
}  // namespace

TextField::TextField() : TextField(Rect{}) {}

TextField::TextField(const Rect& frame) : Control(frame) {
  // The editor is a Qt child of this view's widget, so Qt's parent owns it and the field keeps
  // only a raw pointer.
  edit_ = new detail::LineEdit(this, widget());
  edit_->show();
  // textEdited fires for user edits in the editor, so keys that LineEdit lets through end in
  // userEdited.
  QObject::connect(edit_, &QLineEdit::textEdited, [this](const QString&) { userEdited(); });
  applyPalette();
  setFont(font_);
  setContentVerticalAlignment(ContentVerticalAlignment::Center);
  clearButton_ = std::make_shared<ClearButton>();
  clearButton_->setHitTestInsets({-8, -8, -8, -8});
  clearButton_->addTarget(TouchUpInside, [this](Control&) { clear(); });
  clearButton_->setHidden(true);
  addSubview(clearButton_);
}

TextField::~TextField() {
  // The editor can outlive the field, because Qt owns it. It must stop calling the field, and the
  // textEdited lambda capturing this must be cut.
  edit_->detachOwner();
  QObject::disconnect(edit_, nullptr, nullptr, nullptr);
}

void TextField::applyPalette() {
  QPalette p = edit_->palette();
  // A transparent base lets the fill and border from drawRect show through the editor.
  p.setColor(QPalette::Base, Qt::transparent);
  p.setColor(QPalette::Text, detail::qcolor(textColor_));
  p.setColor(QPalette::PlaceholderText, detail::qcolor(placeholderColor_));
  edit_->setPalette(p);
}

std::string TextField::text() const { return edit_->text().toStdString(); }

void TextField::setText(const std::string& text) {
  // QLineEdit::setText does not emit textEdited, so the clear button is refreshed here instead of
  // in userEdited.
  edit_->setText(QString::fromStdString(text));
  updateAccessoryViews();
}

std::string TextField::placeholder() const { return edit_->placeholderText().toStdString(); }
void TextField::setPlaceholder(const std::string& placeholder) {
  edit_->setPlaceholderText(QString::fromStdString(placeholder));
}

void TextField::setFont(const Font& font) {
  font_ = font;
  edit_->setFont(detail::qfont(font));
  setNeedsLayout();
}

void TextField::setTextColor(Color color) {
  textColor_ = color;
  applyPalette();
}

void TextField::setPlaceholderColor(Color color) {
  placeholderColor_ = color;
  applyPalette();
}

void TextField::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  // Natural and Justified fall back to left. The text is always vertically centred.
  edit_->setAlignment((alignment == TextAlignment::Center  ? Qt::AlignHCenter
                       : alignment == TextAlignment::Right ? Qt::AlignRight
                                                           : Qt::AlignLeft) |
                      Qt::AlignVCenter);
}

void TextField::setBorderStyle(TextBorderStyle style) {
  borderStyle_ = style;
  setNeedsLayout();
  setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool secure) {
  secure_ = secure;
  // Password echo masks only the display, and text() still returns the typed characters.
  edit_->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::setClearButtonMode(TextFieldViewMode mode) {
  clearMode_ = mode;
  updateAccessoryViews();
}

void TextField::setLeftView(std::shared_ptr<View> view, TextFieldViewMode mode) {
  // The old view leaves the field before it is replaced. updateAccessoryViews then adds the new
  // one only if its mode shows it.
  if (leftView_) leftView_->removeFromSuperview();
  leftView_ = std::move(view);
  leftMode_ = mode;
  updateAccessoryViews();
}

void TextField::setRightView(std::shared_ptr<View> view, TextFieldViewMode mode) {
  if (rightView_) rightView_->removeFromSuperview();
  rightView_ = std::move(view);
  rightMode_ = mode;
  updateAccessoryViews();
}

void TextField::setRightViewMode(TextFieldViewMode mode) {
  rightMode_ = mode;
  updateAccessoryViews();
}

bool TextField::showsFor(TextFieldViewMode mode) const {
  switch (mode) {
    case TextFieldViewMode::Never: return false;
    case TextFieldViewMode::Always: return true;
    // These two modes depend on editing_, so each focus change has to call updateAccessoryViews.
    case TextFieldViewMode::WhileEditing: return editing_;
    case TextFieldViewMode::UnlessEditing: return !editing_;
  }
  return false;
}

bool TextField::accessoryInField(const std::shared_ptr<View>& view) const {
  // Layout counts a view as present by being a subview of the field, whatever its hidden flag
  // says.
  return view && view->superview() == this;
}

void TextField::updateAccessoryViews() {
  // The clear button shows only when its mode allows it and there is text to clear.
  const bool clearShows = showsFor(clearMode_) && !edit_->text().isEmpty();
  clearButton_->setHidden(!clearShows);
  // The mode decides whether an accessory view is in the field at all; its own hidden flag stays the
  // caller's, so a screen that hides its right view while the text is empty is not overruled by a
  // change of focus.
  const auto place = [this](const std::shared_ptr<View>& view, bool shows) {
    if (!view) return;
    if (shows && view->superview() != this) addSubview(view);
    else if (!shows && view->superview() == this) view->removeFromSuperview();
  };
  place(leftView_, showsFor(leftMode_));
  // The clear button takes the right view's place while it shows.
  place(rightView_, showsFor(rightMode_) && !clearShows);
  setNeedsLayout();
}

TextRange TextField::selectedRange() const {
  // QString positions and sizes are UTF-16 units, which is the unit of the ranges the delegate
  // receives.
  if (edit_->hasSelectedText())
    return {static_cast<size_t>(edit_->selectionStart()), static_cast<size_t>(edit_->selectedText().size())};
  return {static_cast<size_t>(edit_->cursorPosition()), 0};
}

void TextField::setSelectedRange(TextRange range) {
  // An empty range only moves the cursor. Otherwise the editor selects length units from location.
  if (range.length == 0) edit_->setCursorPosition(static_cast<int>(range.location));
  else edit_->setSelection(static_cast<int>(range.location), static_cast<int>(range.length));
}

bool TextField::allowsChange(TextRange range, const std::string& replacement) {
  // A disabled field refuses every edit. Without a shouldChangeCharacters callback, every edit on
  // an enabled field is allowed.
  if (!isEnabled()) return false;
  if (delegate.shouldChangeCharacters && !delegate.shouldChangeCharacters(*this, range, replacement)) return false;
  return true;
}

// This is the shared end of every user edit. The accessories follow the new text first, then
// targets and notification observers hear of the change.
void TextField::userEdited() {
  updateAccessoryViews();
  sendActionsForControlEvents(EditingChanged);
  platform::NotificationCenter::shared().post(TextDidChangeNotification{}, this);
}

bool TextField::insertText(const std::string& text) {
  const TextRange r = selectedRange();
  if (!allowsChange(r, text)) return false;
  // The edit was offered as a replacement of the current selection, and QLineEdit::insert replaces
  // that selection.
  edit_->insert(QString::fromStdString(text));
  userEdited();
  return true;
}

bool TextField::deleteBackward() {
  const TextRange r = selectedRange();
  TextRange del = r;
  // With no selection, one character before the cursor goes. Example: the cursor is at 3 after "a"
  // and a surrogate pair; the low surrogate at 2 makes the range {1, 2}.
  if (r.length == 0) {
    if (r.location == 0) return false;
    const QString t = edit_->text();
    const int c = static_cast<int>(r.location);
    const int len = (c >= 2 && t.at(c - 1).isLowSurrogate()) ? 2 : 1;
    del = {r.location - static_cast<size_t>(len), static_cast<size_t>(len)};
  }
  if (!allowsChange(del, {})) return false;
  // Selecting the approved range and then calling del() removes exactly that range.
  edit_->setSelection(static_cast<int>(del.location), static_cast<int>(del.length));
  edit_->del();
  userEdited();
  return true;
}

bool TextField::clear() {
  // shouldClear is asked first, then the whole text is offered as a deletion, so either callback
  // can refuse.
  if (delegate.shouldClear && !delegate.shouldClear(*this)) return false;
  if (!allowsChange({0, static_cast<size_t>(edit_->text().size())}, {})) return false;
  edit_->clear();
  userEdited();
  return true;
}

void TextField::returnKey() {
  // A false shouldReturn swallows the key, and no action is sent.
  if (delegate.shouldReturn && !delegate.shouldReturn(*this)) return;
  sendActionsForControlEvents(EditingDidEndOnExit);
}

bool TextField::becomeFirstResponder() {
  // A field already editing succeeds without asking the delegate again. A window is required
  // because the keyboard is told through it below.
  if (editing_) return true;
  if (!canBecomeFirstResponder() || !window()) return false;
  if (delegate.shouldBeginEditing && !delegate.shouldBeginEditing(*this)) return false;
  // The base call comes before any state changes, so a refusal there leaves the field as it was.
  if (!View::becomeFirstResponder()) return false;
  // editing_ must be set before updateAccessoryViews so that the WhileEditing modes show.
  editing_ = true;
  edit_->setFocus(Qt::OtherFocusReason);
  updateAccessoryViews();
  Keyboard::fieldDidBeginEditing(*window());
  if (delegate.didBeginEditing) delegate.didBeginEditing(*this);
  sendActionsForControlEvents(EditingDidBegin);
  platform::NotificationCenter::shared().post(TextDidBeginEditingNotification{}, this);
  return true;
}

bool TextField::resignFirstResponder() {
  // A field that is not editing resigns as a plain view, with no delegate calls or events.
  if (!editing_) return View::resignFirstResponder();
  if (delegate.shouldEndEditing && !delegate.shouldEndEditing(*this)) return false;
  // Once the delegate agrees, editing ends whatever the base call returns.
  View::resignFirstResponder();
  editing_ = false;
  edit_->deselect();
  edit_->clearFocus();
  updateAccessoryViews();
  if (auto* w = window()) Keyboard::fieldDidEndEditing(*w);
  if (delegate.didEndEditing) delegate.didEndEditing(*this);
  sendActionsForControlEvents(EditingDidEnd);
  platform::NotificationCenter::shared().post(TextDidEndEditingNotification{}, this);
  return true;
}

void TextField::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  edit_->setEnabled(enabled);
  // Disabling during editing ends editing, and shouldEndEditing can still refuse that.
  if (!enabled && editing_) resignFirstResponder();
}

double TextField::textInsetLeft() const {
  // The platform editor keeps a fixed 2-point margin inside its own frame.
  constexpr double kEditorMargin = 2;
  // A left view replaces the border margin instead of adding to it. Example: a rounded-rect border
  // with no left view gives 7 + 2 = 9, and a 20-point left view gives 22.
  const double left = accessoryInField(leftView_) ? leftView_->frame().width()
                      : borderStyle_ == TextBorderStyle::None ? 0
                                                               : 7;
  return left + kEditorMargin;
}

void TextField::layoutSubviews() {
  const Rect b = bounds();
  // Every border style except None keeps a 7-point margin at each side.
  double left = borderStyle_ == TextBorderStyle::None ? 0 : 7;
  double right = b.width() - left;
  if (accessoryInField(leftView_)) {
    const Size s = leftView_->frame().size;
    leftView_->setFrame({0, (b.height() - s.height) / 2, s.width, s.height});
    left = s.width;
  }
  // The clear button wins over the right view. Its right edge sits 5 points from the field's edge,
  // and the text stops 26 points from that edge.
  if (!clearButton_->isHidden()) {
    clearButton_->setFrame({b.width() - 24, (b.height() - 19) / 2, 19, 19});
    right = b.width() - 26;
  } else if (accessoryInField(rightView_)) {
    const Size s = rightView_->frame().size;
    rightView_->setFrame({b.width() - s.width, (b.height() - s.height) / 2, s.width, s.height});
    right = b.width() - s.width;
  }
  // The editor is one line plus 4 points tall, centred. Example: a 16.7-point line in a 44-point
  // field gives h = 21 and y = 11.5 before integral() snaps them; the width never goes below zero.
  const double h = std::min(b.height(), std::ceil(font_.lineHeight()) + 4);
  const Rect r = Rect{left, (b.height() - h) / 2, std::max(0.0, right - left), h}.integral();
  edit_->setGeometry(static_cast<int>(r.x()), static_cast<int>(r.y()), static_cast<int>(r.width()),
                     static_cast<int>(r.height()));
}

void TextField::drawRect(Painter& painter, const Rect& rect) {
  switch (borderStyle_) {
    case TextBorderStyle::None: break;
    case TextBorderStyle::Line: painter.strokeRect(rect, Color::black(), 1); break;
    case TextBorderStyle::Bezel: painter.strokeRect(rect, Color::gray(), 1); break;
    case TextBorderStyle::RoundedRect:
      // The white fill shows under the editor's transparent base.
      painter.fillRoundedRect(rect, 5, Color::white());
      painter.strokeRoundedRect(rect, 5, Color::white(0.8), 1);
      break;
  }
}

void TextField::touchesBegan(const Touch& touch) {
  Control::touchesBegan(touch);
  // A touch on an enabled field starts editing at once, and the caret is placed when the finger
  // lifts.
  if (!isEnabled()) return;
  becomeFirstResponder();
}

void TextField::touchesEnded(const Touch& touch) {
  Control::touchesEnded(touch);
  if (!editing_) return;
  // The caret goes where the finger lifted.
  const Point p = touch.locationIn(this);
  // cursorPositionAt takes editor coordinates, so the editor's offset inside the field is
  // subtracted from the touch point.
  const QPoint local(static_cast<int>(p.x) - edit_->x(), static_cast<int>(p.y) - edit_->y());
  edit_->setCursorPosition(edit_->cursorPositionAt(local));
}

}  // namespace ui
