#pragma once
// The modeless model-data sheet: a floating tool window beside the main frame holding the model
// pages. Pages are added by the page areas through AddPage; until they exist the sheet shows a
// summary of the model.
#include <QWidget>

#include <functional>

class QLabel;
class QTabWidget;

class CModData : public QWidget {
    Q_OBJECT
  public:
    explicit CModData(QWidget* mainFrame);
    // Adds a page; `update` refills it from the model (UpdateAllPages).
    void AddPage(QWidget* page, const QString& title, std::function<void()> update = {});
    QTabWidget* Tabs() const { return tabs_; }
    void UpdateAllPages();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QTabWidget* tabs_;
    QLabel* summary_;
    std::vector<std::function<void()>> updates_;
};

// Builders of the sheet's pages; each page area appends its own before the sheet is created.
using ModelPageFactory = std::function<void(CModData& sheet)>;
std::vector<ModelPageFactory>& ModelPageFactories();
