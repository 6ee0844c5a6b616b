/*
 * Runs a tabbed dialog whose pages build themselves lazily. showEvent activates the initial page.
 * On a tab click, TabClicked asks the page being left through OnKillActive before Activate builds
 * and enters the next. accept and reject pass OnOK or OnCancel only to pages already built.
 * switching_ mutes TabClicked while the sheet changes the tab itself, and setVisible sizes every
 * page from the probe before the first showing.
 */
#include "platform/ui/PropertySheet.h"

#include "platform/ui/PlatformTexts.h"
#include "platform/ui/Resources.h"

#include <QDialogButtonBox>
#include <QLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace platform {

namespace {
QString ButtonText(int id) {
    // Button texts come from the program-wide registry, in whatever language it holds when the
    // sheet is built.
    return QString::fromStdString(PlatformText(AppResources(), id));
}
} // namespace

PropertyPage::PropertyPage(std::string caption, QWidget* parent) : QWidget(parent), caption_(std::move(caption)) {}

QSize PropertyPage::MeasureBuilt() {
    if (!created_) {
        created_ = true;
        OnInitDialog();
    }
    // Activating the layout makes the size hints reflect the controls just built; the result takes
    // the larger of hint and minimum in each direction.
    if (layout()) layout()->activate();
    return sizeHint().expandedTo(minimumSizeHint());
}

PropertySheet::PropertySheet(std::string caption, QWidget* parent, Buttons buttons)
    : QDialog(parent), tabs_(new QTabWidget(this)) {
    setWindowTitle(QString::fromStdString(caption));
    tabs_->setUsesScrollButtons(false); // every tab in sight: the sheet is as wide as its tabs
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    if (buttons == Buttons::OkCancel) {
        buttonBox_ = new QDialogButtonBox(this);
        QPushButton* ok = buttonBox_->addButton(ButtonText(ptext::ButtonOk), QDialogButtonBox::AcceptRole);
        buttonBox_->addButton(ButtonText(ptext::ButtonCancel), QDialogButtonBox::RejectRole);
        // Making OK the default is what lets Enter accept the sheet.
        ok->setDefault(true);
        connect(buttonBox_, &QDialogButtonBox::accepted, this, &PropertySheet::accept);
        connect(buttonBox_, &QDialogButtonBox::rejected, this, &PropertySheet::reject);
        layout->addWidget(buttonBox_);
    }
    connect(tabs_, &QTabWidget::currentChanged, this, &PropertySheet::TabClicked);
}

void PropertySheet::AddPage(PropertyPage* page) {
    pages_.push_back(page);
    const bool wasSwitching = switching_;
    // The earlier value is restored rather than cleared, so adding a page while the sheet is
    // already switching does not end that switch.
    switching_ = true; // adding the first tab makes it current: no activation yet
    tabs_->addTab(page, QString::fromStdString(page->Caption()));
    switching_ = wasSwitching;
}

void PropertySheet::SetHelp(std::function<void(PropertyPage*)> help) {
    // A sheet built with Buttons::None has no button box yet, so one is added under the tabs for
    // Help alone.
    if (!buttonBox_) {
        buttonBox_ = new QDialogButtonBox(this);
        layout()->addWidget(buttonBox_);
    }
    QPushButton* button = buttonBox_->addButton(ButtonText(ptext::ButtonHelp), QDialogButtonBox::HelpRole);
    // Not auto-default, so Enter keeps pressing OK rather than Help.
    button->setAutoDefault(false);
    auto helpOnPage = [this, help = std::move(help)] {
        // Before the sheet is first shown no page is active, and Help does nothing.
        if (active_ >= 0) help(pages_[active_]);
    };
    connect(button, &QPushButton::clicked, this, helpOnPage);
    // F1 anywhere in the sheet is its Help button, as the sheet's help command is.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, [button] {
        // Going through the button keeps F1 inert whenever Help is disabled.
        if (button->isEnabled()) button->click();
    });
}

void PropertySheet::Activate(int index) {
    PropertyPage* page = pages_[index];
    // active_ is set first, so the page is already the active one while OnInitDialog and
    // OnSetActive run; the build happens once, OnSetActive on every entry.
    active_ = index;
    if (!page->created_) {
        page->created_ = true;
        page->OnInitDialog();
    }
    page->OnSetActive();
}

bool PropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= PageCount()) return false;
    // Before the first showing the choice is only stored; showEvent applies it.
    if (active_ < 0) { // not shown yet
        initial_ = index;
        return true;
    }
    // This fires TabClicked, which may refuse and switch back, so the result reports whether the
    // switch happened. Example: if page 0 refuses OnKillActive, SetActivePage(2) stays on 0 and
    // returns false.
    tabs_->setCurrentIndex(index);
    return tabs_->currentIndex() == index;
}

void PropertySheet::setVisible(bool visible) {
    // Before the dialog takes its size and place: every page at least as large as the largest.
    if (visible && active_ < 0 && probe_) {
        QSize largest;
        for (int i = 0; i < PageCount(); ++i)
            largest = largest.expandedTo(probe_(i));
        for (PropertyPage* page : pages_)
            page->setMinimumSize(largest);
    }
    QDialog::setVisible(visible);
}

void PropertySheet::showEvent(QShowEvent* event) {
    // active_ still -1 means this is the first showing; a later re-show keeps the page that was
    // active.
    if (active_ < 0 && !pages_.empty()) {
        switching_ = true;
        tabs_->setCurrentIndex(initial_);
        switching_ = false;
        Activate(initial_);
    }
    QDialog::showEvent(event);
}

void PropertySheet::TabClicked(int index) {
    // Ignored while the sheet sets the tab itself, before the first showing, for a click on the
    // current tab, and for -1 when no tab is current.
    if (switching_ || active_ < 0 || index == active_ || index < 0) return;
    if (!pages_[active_]->OnKillActive()) {
        switching_ = true; // the page refused: stay on it
        tabs_->setCurrentIndex(active_);
        switching_ = false;
        return;
    }
    Activate(index);
}

void PropertySheet::accept() {
    // The active page must agree to be left, by default saving its controls; a refusal keeps the
    // sheet open. Pages left earlier were saved as they were left.
    if (active_ >= 0 && !pages_[active_]->OnKillActive()) return;
    for (PropertyPage* page : pages_)
        if (page->created_) page->OnOK();
    QDialog::accept();
}

void PropertySheet::reject() {
    // Cancel skips OnKillActive, so no controls are saved into members.
    for (PropertyPage* page : pages_)
        if (page->created_) page->OnCancel();
    QDialog::reject();
}

} // namespace platform
