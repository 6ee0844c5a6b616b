/*
 * Shows a borderless, unfocused tooltip of several lines next to a point of its owner. SetText
 * stores the text, Show sizes and places the tip once, and Hide allows the next Show to place it
 * again. GetTipLine splits the text at newlines for both the sizing and the painting.
 */
#include "editor/ToolTip2.h"

#include <QFontMetrics>
#include <QPainter>

// Returns line `index` of the text; for "a\nb", index 1 gives "b" and index 2 returns false.
bool GetTipLine(const std::string& text, int index, std::string& line) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) return false;
        start = nl + 1;
    }
    const std::size_t end = text.find('\n', start);
    line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

QSize TipSize(const std::vector<int>& lineWidths, int lineHeight) {
    int w = 0;
    for (int lw : lineWidths)
        w = std::max(w, lw);
    // Widest line plus 7, and lines times height plus 2; widths {40, 60} at height 18 give 67 x
    // 38.
    return QSize(w + 7, static_cast<int>(lineWidths.size()) * lineHeight + 2);
}

CToolTip2::CToolTip2(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), owner_(owner) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    font_ = QFont("MS Sans Serif");
    font_.setPixelSize(15);
    font_.setWeight(QFont::Normal);
}

void CToolTip2::SetText(const std::string& text) {
    text_ = text;
    // Trailing whitespace is cut so that a final newline does not add an empty line to the tip.
    while (!text_.empty() && std::isspace(static_cast<unsigned char>(text_.back())))
        text_.pop_back();
}

int CToolTip2::Show(QPoint mouse) {
    if (text_.empty()) {
        if (shown_) Hide();
        return 0;
    }
    // Returns 1 only when the tip is newly shown; while it is up, further calls leave it where it
    // is.
    if (shown_) return 0;
    position_ = QPoint(mouse.x() - 10, mouse.y() + 25);
    shown_ = true;
    QFontMetrics fm(font_);
    std::vector<int> widths;
    std::string line;
    for (int i = 0; GetTipLine(text_, i, line); ++i)
        widths.push_back(fm.horizontalAdvance(QString::fromStdString(line)));
    const QSize size = TipSize(widths, fm.height());
    const QPoint global = owner_->mapToGlobal(position_) + QPoint(1, 1);
    setGeometry(QRect(global, size));
    show();
    raise();
    update();
    return 1;
}

void CToolTip2::Hide() {
    hide();
    shown_ = false;
}

void CToolTip2::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font_);
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(palette().color(QPalette::ToolTipBase));
    p.drawRect(0, 0, width() - 1, height() - 1);
    p.setPen(palette().color(QPalette::ToolTipText));
    QFontMetrics fm(font_);
    std::string line;
    for (int i = 0; GetTipLine(text_, i, line); ++i)
        p.drawText(3, 1 + i * fm.height() + fm.ascent(), QString::fromStdString(line));
}
