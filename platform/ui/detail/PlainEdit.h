/*
 * Wraps Qt's plain text editor for a TextView and asks the owner's allowsChange before each user
 * edit it can predict: deletions, pastes, line breaks and typed text. The ranges given to the
 * owner are in the editor's UTF-16 units, taken from the cursor. Once detachOwner clears the
 * owner, keys go straight to Qt.
 */
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include "platform/ui/TextView.h"

namespace ui {

namespace detail {

class PlainEdit : public QPlainTextEdit {
 public:
  PlainEdit(TextView* owner, QWidget* parent) : QPlainTextEdit(parent), owner_(owner) {
    setFrameShape(QFrame::NoFrame);
    // Mouse events pass through both the editor and its viewport, so the window widget receives
    // them and does its own hit-testing.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    viewport()->setAttribute(Qt::WA_TransparentForMouseEvents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // The text container inset is the only margin, as on the platform.
    document()->setDocumentMargin(0);
  }
  void detachOwner() { owner_ = nullptr; }

  // The height of the text as laid out at the editor's current width.
  double contentHeight() const {
    // Sums each block's laid-out height; the margin term is zero while the constructor's setting
    // holds.
    double h = 0;
    for (QTextBlock b = document()->firstBlock(); b.isValid(); b = b.next()) h += blockBoundingRect(b).height();
    return h + 2 * document()->documentMargin();
  }

  TextRange selection() const {
    const QTextCursor c = textCursor();
    return {static_cast<size_t>(c.selectionStart()), static_cast<size_t>(c.selectionEnd() - c.selectionStart())};
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!owner_) return QPlainTextEdit::keyPressEvent(event);
    const int key = event->key();
    const TextRange sel = selection();
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
      TextRange r = sel;
      // With no selection the key removes one character next to the cursor, and a surrogate pair
      // counts as one. For example, Backspace after an emoji stored as units 0 and 1 (cursor at 2)
      // asks about {0, 2}.
      if (r.length == 0) {
        const QString t = toPlainText();
        const int c = static_cast<int>(sel.location);
        if (key == Qt::Key_Backspace) {
          if (c == 0) return;
          const int len = (c >= 2 && t.at(c - 1).isLowSurrogate()) ? 2 : 1;
          r = {static_cast<size_t>(c - len), static_cast<size_t>(len)};
        } else {
          if (c >= t.size()) return;
          const int len = (c + 1 < t.size() && t.at(c).isHighSurrogate()) ? 2 : 1;
          r = {static_cast<size_t>(c), static_cast<size_t>(len)};
        }
      }
      // A refused change drops the key, so Qt never sees it.
      if (!owner_->allowsChange(r, {})) return;
      return QPlainTextEdit::keyPressEvent(event);
    }
    if (event->matches(QKeySequence::Paste)) {
      if (!owner_->allowsChange(sel, QApplication::clipboard()->text().toStdString())) return;
      return QPlainTextEdit::keyPressEvent(event);
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (!owner_->allowsChange(sel, "\n")) return;
      return QPlainTextEdit::keyPressEvent(event);
    }
    const QString text = event->text();
    // Keys with no text, shortcuts with Control or Meta, and non-printing characters such as
    // arrows pass to Qt without asking.
    const bool printable = !text.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) &&
                           (text.size() > 1 || text.at(0).isPrint() || text.at(0).isSurrogate());
    if (printable && !owner_->allowsChange(sel, text.toStdString())) return;
    QPlainTextEdit::keyPressEvent(event);
  }

 private:
  TextView* owner_;
};

}  // namespace detail

}  // namespace ui
