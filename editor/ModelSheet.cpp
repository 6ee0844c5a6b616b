#include "editor/ModelSheet.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "editor/EditorApp.h"
#include "editor/MainFrame.h"
#include "modeldata/ModelRecord.h"
#include "platform/ui/Resources.h"

std::vector<ModelPageFactory>& ModelPageFactories() {
    static std::vector<ModelPageFactory> factories;
    return factories;
}

CModData::CModData(QWidget* mainFrame)
    : QWidget(mainFrame,
              Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      tabs_(new QTabWidget(this)), summary_(new QLabel(this)) {
    setWindowTitle(QString::fromStdString(platform::AppResources().String(IDS_MODEL_DATA)));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(summary_);
    for (const ModelPageFactory& make : ModelPageFactories())
        make(*this);
    tabs_->setVisible(tabs_->count() > 0);
    if (mainFrame) move(mainFrame->geometry().topRight() + QPoint(-340, 60));
    resize(320, tabs_->count() > 0 ? 480 : 80);
    show();
}

void CModData::AddPage(QWidget* page, const QString& title, std::function<void()> update) {
    tabs_->addTab(page, title);
    tabs_->setVisible(true);
    if (update) updates_.push_back(std::move(update));
}

void CModData::UpdateAllPages() {
    for (const auto& u : updates_)
        u();
    std::string text = platform::AppResources().String(IDS_SHEET_SUMMARY);
    const int values[3] = {model.pointCount, model.groupCount, model.colourCount};
    std::string out;
    int k = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'd' && k < 3) {
            out += std::to_string(values[k++]);
            ++i;
        } else {
            out += text[i];
        }
    }
    summary_->setText(QString::fromStdString(out));
}

void CModData::closeEvent(QCloseEvent* event) {
    // Closing the sheet closes the editor, through the frame's close logic.
    event->ignore();
    if (theApp && theApp->m_pMainWnd) theApp->m_pMainWnd->close();
}
