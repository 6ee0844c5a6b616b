#pragma once
// CPropertySheet / CPropertyPage: a tabbed dialog whose pages build their controls only when first
// shown, so a page never shown exchanges no data. Enter is OK, Escape is Cancel.
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QDialogButtonBox;
class QTabWidget;

namespace platform {

class PropertyPage : public QWidget {
    Q_OBJECT
  public:
    explicit PropertyPage(std::string caption, QWidget* parent = nullptr);
    const std::string& Caption() const { return caption_; }
    bool Created() const { return created_; } // OnInitDialog has run
    // Builds this page's controls and returns the size they need. Only for a stand-in page that
    // is never shown, made to learn the size of a real page before that one is built.
    QSize MeasureBuilt();

  protected:
    friend class PropertySheet;
    // Builds the controls, once, right before the page is first shown. The default fills them.
    virtual void OnInitDialog() { DoDataExchange(false); }
    // save false: members to controls; true: controls to members.
    virtual void DoDataExchange(bool /*save*/) {}
    virtual void OnSetActive() {}
    // Leaving the page (another tab or OK). The default saves the controls; false keeps the page.
    virtual bool OnKillActive() {
        DoDataExchange(true);
        return true;
    }
    virtual void OnOK() {}     // the sheet closed with OK (pages that were created only)
    virtual void OnCancel() {} // the sheet was cancelled (pages that were created only)

  private:
    std::string caption_;
    bool created_ = false;
};

class PropertySheet : public QDialog {
    Q_OBJECT
  public:
    enum class Buttons { OkCancel, None }; // None: a modeless sheet without buttons

    explicit PropertySheet(std::string caption, QWidget* parent = nullptr, Buttons buttons = Buttons::OkCancel);

    // The sheet takes ownership of the page.
    void AddPage(PropertyPage* page);
    int PageCount() const { return static_cast<int>(pages_.size()); }
    PropertyPage* Page(int index) const { return pages_.at(index); }
    int ActiveIndex() const { return active_; }
    // Before showing: the page shown first. Afterwards: switches as a tab click does.
    bool SetActivePage(int index);
    // Adds a "Hilfe" button that calls `help` with the active page; F1 in the sheet presses it.
    void SetHelp(std::function<void(PropertyPage*)> help);
    // The size page `index` will need, asked for every page when the sheet is first shown, so the
    // sheet opens at the size of its largest page and keeps it (pages are built only when shown).
    void SetPageSizeProbe(std::function<QSize(int index)> probe) { probe_ = std::move(probe); }

    void accept() override;
    void reject() override;
    void setVisible(bool visible) override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void TabClicked(int index);
    void Activate(int index);

    QTabWidget* tabs_;
    QDialogButtonBox* buttonBox_ = nullptr;
    std::vector<PropertyPage*> pages_;
    int active_ = -1;
    int initial_ = 0;
    bool switching_ = false;
    std::function<QSize(int)> probe_;
};

} // namespace platform
