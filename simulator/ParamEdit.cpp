#include "simulator/ParamEdit.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

CParamEdit::CParamEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUndoRedoEnabled(false);
    setTabChangesFocus(true);
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(Qt::AlignRight);
    document()->setDefaultTextOption(option);
    document()->setDocumentMargin(2);
    // Whatever changed the text (keys, the edit's own context menu, drag and drop, an input method):
    // a change that adds or removes a line break is undone at once, or the values would move into the
    // wrong parameters.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (model_.LineCount() > 0 && blockCount() != model_.LineCount()) {
            if (!updating_) RestoreLines();
            return;
        }
        // A value dragged out of the list is copied, never taken from its line.
        if (dragging_ && !dropping_ && !updating_) {
            RestoreLines();
            return;
        }
        lines_ = toPlainText();
        if (updating_) return;
        for (int i = 0; i < model_.LineCount() && i < blockCount(); ++i)
            SyncLine(i);
    });
}

void CParamEdit::RestoreLines() {
    updating_ = true;
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.insertText(lines_);
    updating_ = false;
    SelectLine(std::min(current_, blockCount() - 1));
}

void CParamEdit::Setup(std::span<const int> slotList, std::span<ParamSlot> table) {
    model_.Setup(slotList, table);
    updating_ = true;
    QStringList lines;
    for (int i = 0; i < model_.LineCount(); ++i)
        lines << QString::fromStdString(model_.LineText(i));
    setPlainText(lines.join('\n'));
    updating_ = false;
    current_ = 0;
    SelectLine(0);
    const int lines_ = std::max(model_.LineCount(), 1);
    setMinimumHeight(LinesHeight(lines_));
    setMaximumHeight(LinesHeight(lines_));
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("-0.00000e+00 ")) + 2 * TopInset());
}

int CParamEdit::LineHeight() const {
    return fontMetrics().lineSpacing();
}

int CParamEdit::TopInset() const {
    return frameWidth() + static_cast<int>(document()->documentMargin());
}

int CParamEdit::LinesHeight(int lines) const {
    return lines * LineHeight() + 2 * TopInset() + 2;
}

void CParamEdit::SyncLine(int line) {
    const QTextBlock b = document()->findBlockByNumber(line);
    if (b.isValid()) model_.SetLineText(line, b.text().toStdString());
}

void CParamEdit::SetBlockText(int line, const std::string& text) {
    const QTextBlock b = document()->findBlockByNumber(line);
    if (!b.isValid()) return;
    updating_ = true;
    QTextCursor c(b);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(QString::fromStdString(text));
    updating_ = false;
}

float CParamEdit::ParseLine(int line) {
    if (line < 0 || line >= model_.LineCount()) return 0.0f;
    SyncLine(line);
    return model_.ParseLine(line);
}

void CParamEdit::FormatLine(float value, int line) {
    if (line < 0 || line >= model_.LineCount()) return;
    model_.FormatLine(value, line);
    SetBlockText(line, model_.LineText(line));
}

void CParamEdit::SelectLine(int line) {
    const QTextBlock b = document()->findBlockByNumber(line);
    if (!b.isValid()) return;
    QTextCursor c(b);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void CParamEdit::LineChanged() {
    const int a = textCursor().block().blockNumber();
    if (a == current_ || model_.LineCount() == 0) return;
    const int b = current_;
    SyncLine(b);
    model_.LeaveLine(b);
    SetBlockText(b, model_.LineText(b));
    SelectLine(a);
    current_ = a;
    emit lineLeft(b);
}

void CParamEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    QDialog* dialog = qobject_cast<QDialog*>(window());
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (model_.LineCount()) {
            SyncLine(current_);
            model_.LeaveLine(current_);
        }
        if (dialog) dialog->accept();
        return;
    }
    if (key == Qt::Key_Escape) {
        if (dialog) dialog->reject();
        return;
    }
    if ((event->modifiers() & Qt::AltModifier) && key == Qt::Key_0) {
        if (model_.LineCount() == 0) return;
        model_.FormatBase(current_);
        SetBlockText(current_, model_.LineText(current_));
        if (current_ + 1 < model_.LineCount()) {
            QTextCursor c(document()->findBlockByNumber(current_ + 1));
            setTextCursor(c);
            LineChanged();
        }
        return;
    }
    const QTextCursor c = textCursor();
    if (key == Qt::Key_Backspace && !c.hasSelection() && c.positionInBlock() == 0) return;
    if (key == Qt::Key_Delete && !c.hasSelection() && c.atBlockEnd()) return;
    const QString text = event->text();
    const bool editing = !text.isEmpty() && text[0].isPrint();
    if (editing) {
        const char ch = text[0].unicode() < 128 ? static_cast<char>(text[0].unicode()) : 'x';
        if (!ParamEditAcceptsChar(ch)) return;
        // Typing over a selection across lines would take the lines with it: the key is dropped.
        if (c.hasSelection() && c.selectedText().contains(QChar::ParagraphSeparator)) return;
        if (!c.hasSelection() && c.block().length() > static_cast<int>(kParamLineChars)) return;
    }
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && c.hasSelection() &&
        c.selectedText().contains(QChar::ParagraphSeparator))
        return;
    if (event->matches(QKeySequence::Cut) && c.selectedText().contains(QChar::ParagraphSeparator)) return;
    QPlainTextEdit::keyPressEvent(event);
    LineChanged();
}

void CParamEdit::keyReleaseEvent(QKeyEvent* event) {
    LineChanged();
    QPlainTextEdit::keyReleaseEvent(event);
}

void CParamEdit::mouseReleaseEvent(QMouseEvent* event) {
    LineChanged();
    QPlainTextEdit::mouseReleaseEvent(event);
    // The middle button pastes the X selection where it was released: that line is current now.
    LineChanged();
}

// The list's own context menu takes the focus for a moment and gives it back before its command runs:
// that is no focus change, or the command would edit line 0 instead of the line clicked.
void CParamEdit::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    if (event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason) {
        SelectLine(0);
        current_ = 0;
    }
}

void CParamEdit::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason) return;
    if (current_ < model_.LineCount()) {
        SyncLine(current_);
        model_.LeaveLine(current_);
        SetBlockText(current_, model_.LineText(current_));
        emit lineLeft(current_);
    }
}

void CParamEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The menu works on the line clicked: a click outside the selection makes that line current.
    if (event->reason() == QContextMenuEvent::Mouse && model_.LineCount() > 0) {
        const QTextCursor at = cursorForPosition(event->pos());
        const QTextCursor c = textCursor();
        if (!c.hasSelection() || at.position() < c.selectionStart() || at.position() > c.selectionEnd()) {
            setTextCursor(at);
            LineChanged();
        }
    }
    QPlainTextEdit::contextMenuEvent(event);
}

void CParamEdit::mouseMoveEvent(QMouseEvent* event) {
    // A drag starts and ends in here.
    dragging_ = true;
    QPlainTextEdit::mouseMoveEvent(event);
    dragging_ = false;
}

void CParamEdit::dropEvent(QDropEvent* event) {
    // Dropped text lands in one line only; a value dragged within the list is copied.
    if (event->source() == this || event->source() == viewport()) event->setDropAction(Qt::CopyAction);
    dropping_ = true;
    QPlainTextEdit::dropEvent(event);
    dropping_ = false;
    LineChanged();
}

bool CParamEdit::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText();
}

void CParamEdit::insertFromMimeData(const QMimeData* source) {
    // Pasted text keeps only what the keys could type, and no line break.
    QString kept;
    for (QChar ch : source->text())
        if (ch.unicode() < 128 && ParamEditAcceptsChar(static_cast<char>(ch.unicode())) && ch.unicode() != 8)
            kept += ch;
    QTextCursor c = textCursor();
    if (c.selectedText().contains(QChar::ParagraphSeparator)) return;
    const int room = static_cast<int>(kParamLineChars) - (c.block().length() - 1 - c.selectedText().size());
    c.insertText(kept.left(std::max(room, 0)));
}
