/*
 * Hosts a multi-line plain-text editor (detail::PlainEdit, driven through the QPlainTextEdit
 * interface) inside this view's widget and keeps it in step with the view's font, colour, insets
 * and editable state. Each change the editor reports passes through the textChanged handler set up
 * in the constructor, which picks the wrap mode and then runs userEdited, unless setText raised
 * settingText_ to keep its own change silent. Editing follows the window's first responder:
 * becomeFirstResponder and resignFirstResponder set editing_, move Qt focus and call the Keyboard
 * and delegate hooks.
 */
#include "platform/ui/TextView.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QWheelEvent>
#include <cmath>

#include "platform/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"
#include "platform/ui/detail/FontEntry.h"
#include "platform/ui/detail/PainterImpl.h"
#include "platform/ui/detail/PlainEdit.h"
#include "platform/ui/detail/TextShaping.h"
#include "platform/ui/detail/ViewWidget.h"

namespace ui {

namespace {

// Qt breaks a word wider than a line by looking through the rest of the word again for each of its lines:
// a reply's megabyte without a break kept the window from answering for minutes. A text that holds a
// word longer than any line is broken anywhere instead, which shows all of it in time linear in it.
void chooseWrapMode(QPlainTextEdit& edit, const QString& text) {
  // A text in which holdsWordLongerThan finds a run past 256 characters gets WrapAnywhere; any
  // other text keeps word-boundary wrapping that falls back to breaking anywhere.
  constexpr qsizetype kLongWord = 256;
  const auto mode = detail::holdsWordLongerThan(text, kLongWord) ? QTextOption::WrapAnywhere
                                                                 : QTextOption::WrapAtWordBoundaryOrAnywhere;
  // The mode is set only when it differs, so the editor's wrap option is not reapplied on every
  // change.
  if (edit.wordWrapMode() != mode) edit.setWordWrapMode(mode);
}

}  // namespace

TextView::TextView() : TextView(Rect{}) {}

TextView::TextView(const Rect& frame) : View(frame) {
  // The view is handed over as owner and cleared again through detachOwner in the destructor.
  edit_ = new detail::PlainEdit(this, widget());
  edit_->show();
  // Qt also emits textChanged from inside setPlainText, so settingText_ is what tells a
  // programmatic change apart from a user edit. The wrap check reads the whole text on every edit.
  QObject::connect(edit_, &QPlainTextEdit::textChanged, [this] {
    if (settingText_) return;
    chooseWrapMode(*edit_, edit_->toPlainText());
    userEdited();
  });
  setBackgroundColor(Color::white());
  // The palette must come after the background colour, because the editor's Base is made
  // transparent to let that colour show through.
  applyPalette();
  setFont(font_);
}

TextView::~TextView() {
  // The lambda captures this, and ~View runs after this body and deletes the view's widget, so the
  // editor is cut off from a TextView whose members are already gone.
  edit_->detachOwner();
  QObject::disconnect(edit_, nullptr, nullptr, nullptr);
}

void TextView::applyPalette() {
  QPalette p = edit_->palette();
  // A transparent Base and no viewport fill leave the background to ViewWidget::paintEvent, which
  // draws it with the view's corner radius.
  p.setColor(QPalette::Base, Qt::transparent);
  p.setColor(QPalette::Text, detail::qcolor(textColor_));
  edit_->setPalette(p);
  edit_->viewport()->setAutoFillBackground(false);
}

std::string TextView::text() const { return edit_->toPlainText().toStdString(); }

// setPlainText emits textChanged synchronously while the flag is up, so neither the delegate's
// didChange nor the notification fires. The wrap mode is chosen first so the new text is laid out
// once, in the right mode.
void TextView::setText(const std::string& text) {
  settingText_ = true;
  const QString q = QString::fromStdString(text);
  chooseWrapMode(*edit_, q);
  edit_->setPlainText(q);
  settingText_ = false;
}

void TextView::setFont(const Font& font) {
  font_ = font;
  edit_->setFont(detail::qfont(font));
}

void TextView::setTextColor(Color color) {
  textColor_ = color;
  applyPalette();
}

void TextView::setTextAlignment(TextAlignment alignment) {
  QTextOption option = edit_->document()->defaultTextOption();
  option.setAlignment(alignment == TextAlignment::Center  ? Qt::AlignHCenter
                      : alignment == TextAlignment::Right ? Qt::AlignRight
                                                          : Qt::AlignLeft);
  edit_->document()->setDefaultTextOption(option);
}

void TextView::setEditable(bool editable) {
  editable_ = editable;
  edit_->setReadOnly(!editable);
  // Read-only is set first, and then editing ends through resignFirstResponder, so the delegate
  // and Keyboard hear about it as they would for any other end of editing.
  if (!editable && editing_) resignFirstResponder();
}

void TextView::setTextContainerInset(const EdgeInsets& inset) {
  inset_ = inset;
  setNeedsLayout();
}

// Rounded up to a whole point: an editor height of 40.3 with the default insets gives 40.3 + 8 + 8
// = 56.3, returned as 57.
double TextView::contentHeight() const { return std::ceil(edit_->contentHeight() + inset_.top + inset_.bottom); }

TextRange TextView::selectedRange() const { return edit_->selection(); }

bool TextView::allowsChange(TextRange range, const std::string& replacement) {
  // A read-only view refuses before the delegate is asked; a view with no shouldChangeText allows
  // every change.
  if (!editable_) return false;
  return !delegate.shouldChangeText || delegate.shouldChangeText(*this, range, replacement);
}

void TextView::userEdited() {
  if (delegate.didChange) delegate.didChange(*this);
  platform::NotificationCenter::shared().post(TextDidChangeNotification{}, this);
}

// The range offered is the current selection, so the text replaces it. insertPlainText emits
// textChanged with settingText_ down, so didChange and the notification follow an accepted insert.
bool TextView::insertText(const std::string& text) {
  if (!allowsChange(selectedRange(), text)) return false;
  edit_->insertPlainText(QString::fromStdString(text));
  return true;
}

bool TextView::becomeFirstResponder() {
  // Already editing counts as success and runs no callbacks again. After that, the delegate can
  // veto before the window records this view as first responder, and Qt focus and the Keyboard
  // follow only once the window has accepted.
  if (editing_) return true;
  if (!canBecomeFirstResponder() || !window()) return false;
  if (delegate.shouldBeginEditing && !delegate.shouldBeginEditing(*this)) return false;
  if (!View::becomeFirstResponder()) return false;
  editing_ = true;
  edit_->setFocus(Qt::OtherFocusReason);
  Keyboard::fieldDidBeginEditing(*window());
  if (delegate.didBeginEditing) delegate.didBeginEditing(*this);
  return true;
}

bool TextView::resignFirstResponder() {
  // When not editing, only the window's first-responder record is cleared, and no delegate is
  // asked.
  if (!editing_) return View::resignFirstResponder();
  if (delegate.shouldEndEditing && !delegate.shouldEndEditing(*this)) return false;
  View::resignFirstResponder();
  editing_ = false;
  edit_->clearFocus();
  if (auto* w = window()) Keyboard::fieldDidEndEditing(*w);
  if (delegate.didEndEditing) delegate.didEndEditing(*this);
  return true;
}

void TextView::layoutSubviews() {
  // The editor sits inside the bounds less the insets: a 200×100 view with the default insets
  // gives it 190×84. Widths and heights are clamped at 0 when the insets are larger than the
  // bounds.
  const Rect r = bounds().inset(inset_).integral();
  edit_->setGeometry(static_cast<int>(r.x()), static_cast<int>(r.y()), static_cast<int>(std::max(0.0, r.width())),
                     static_cast<int>(std::max(0.0, r.height())));
}

void TextView::touchesBegan(const Touch& touch) {
  // A touch only places the cursor once focus has been taken. The touch point is changed from view
  // coordinates to the editor's by subtracting the editor's position.
  if (!becomeFirstResponder()) return;
  const Point p = touch.locationIn(this);
  const QPoint local(static_cast<int>(p.x) - edit_->x(), static_cast<int>(p.y) - edit_->y());
  edit_->setTextCursor(edit_->cursorForPosition(local));
}

bool TextView::scrollWheel(double, double dy) {
  auto* bar = edit_->verticalScrollBar();
  if (bar->maximum() <= 0) return View::scrollWheel(0, dy);
  // The wheel delta becomes whole lines, truncated toward zero: a dy of 40 with a 17-point line
  // height scrolls 2 lines, and a dy smaller than one line height scrolls nothing. When there is
  // no scroll range, the wheel goes to View::scrollWheel instead, which passes it up the superview
  // chain.
  bar->setValue(bar->value() + static_cast<int>(dy / std::max(1.0, font_.lineHeight())));
  return true;
}

}  // namespace ui
