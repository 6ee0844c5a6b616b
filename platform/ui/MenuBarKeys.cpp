#include "platform/ui/MenuBarKeys.h"

#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace platform {
namespace {

// Some styles (Fusion) highlight a bar's title only while its menu is open; with the keyboard in the
// bar the selected title is drawn the same way.
class KeyboardTitleStyle : public QProxyStyle {
  public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && item && widget && widget->hasFocus() &&
            (item->state & State_Selected)) {
            QStyleOptionMenuItem shown = *item;
            shown.state |= State_Sunken;
            QProxyStyle::drawControl(element, &shown, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

void ShowKeyboardTitle(QMenuBar* bar) {
    if (!bar) return;
    auto* style = new KeyboardTitleStyle;
    style->setParent(bar); // the widget does not own its style
    bar->setStyle(style);
}

} // namespace platform
