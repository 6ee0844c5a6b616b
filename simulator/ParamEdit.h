#pragma once
// The parameter list control on a multi-line edit: one value per line, right-aligned, only number
// keys taken, no line ever added or removed; Enter closes the dialog as OK, Escape as cancelled,
// Alt+0 writes the slot's base value.
#include "simulator/ParamEditModel.h"

#include <QPlainTextEdit>

class CParamEdit : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit CParamEdit(QWidget* parent = nullptr);
    void Setup(std::span<const int> slotList, std::span<ParamSlot> table);
    bool Commit() { return model_.Commit(); }
    ParamEditModel& Model() { return model_; }

    float ParseLine(int line);
    void FormatLine(float value, int line);
    void SelectLine(int line);
    int CurrentLine() const { return current_; }
    // The height of `lines` lines of text in this control, frame included.
    int LinesHeight(int lines) const;
    int LineHeight() const;
    int TopInset() const;

  signals:
    void lineLeft(int line); // a line was read back and rewritten

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;

  private:
    void SyncLine(int line);
    void LineChanged();
    void SetBlockText(int line, const std::string& text);
    // Back to the last text that had every line.
    void RestoreLines();
    ParamEditModel model_;
    QString lines_;
    int current_ = 0;
    bool updating_ = false;
    bool dragging_ = false, dropping_ = false;
};
