#pragma once
// The multi-line hover tip of the 3D view and the view windows: sized to its text, drawn in the
// system's tooltip colours, shown next to the resting mouse and never taking the focus.
#include <QFont>
#include <QPoint>
#include <QWidget>

#include <string>
#include <vector>

// The line of that index (0 first, split at "\n", the last running to the end); false when the
// text has fewer lines.
bool GetTipLine(const std::string& text, int index, std::string& line);
// The tip's size from its lines' widths and the line height: widest + 7 by lines × height + 2.
QSize TipSize(const std::vector<int>& lineWidths, int lineHeight);

class CToolTip2 : public QWidget {
  public:
    explicit CToolTip2(QWidget* owner);
    void SetText(const std::string& text); // trailing white space removed; drawn at the next Show
    const std::string& Text() const { return text_; }
    // At the mouse position in the owner's client coordinates; 1 when it showed the tip.
    int Show(QPoint mouse);
    void Hide();
    bool Shown() const { return shown_; }
    QPoint Position() const { return position_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* owner_;
    std::string text_;
    bool shown_ = false;
    QPoint position_;
    QFont font_;
};
