#pragma once
// Parameter pages: a list control with the labels of its lines on the left and their units on the
// right, line by line; the pages of the simulation and physics sheets and the model parameter
// dialogs are built from tables of such lines.
#include "platform/ui/PropertySheet.h"
#include "simulator/ParamEdit.h"

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

struct ParamLineDef {
    int slot;
    const char* label;
    const char* unit;
};

// What the sheets need of the program: the "Register" keys of the settings and the help pages.
struct SheetServices {
    std::function<void(const std::string& key, int value)> writeRegister;
    std::function<int(const std::string& key, int fallback)> readRegister;
    std::function<void(const std::string& topic)> showHelp;
};

// Labels, the list control and the units side by side. Label texts come from the dialog's texts
// (control ids 2000 + line for labels, 2100 + line for units) so a language pack replaces them.
class ParamPanel : public QWidget {
  public:
    ParamPanel(int dialogId, std::vector<ParamLineDef> lines, std::span<ParamSlot> table,
               QWidget* parent = nullptr);
    CParamEdit* Edit() const { return edit_; }
    QLabel* Label(int line) const { return labels_.at(line); }
    QLabel* Unit(int line) const { return units_.at(line); }

  private:
    CParamEdit* edit_;
    std::vector<QLabel*> labels_, units_;
};

// A page of a parameter sheet. Its index goes to "Register"/`registerKey` when it is shown.
class ParamPage : public platform::PropertyPage {
  public:
    ParamPage(int dialogId, const char* caption, std::vector<ParamLineDef> lines, std::span<ParamSlot> table,
              std::string registerKey, int registerValue, std::string helpTopic,
              const SheetServices& services);
    bool Commit() { return panel_ ? panel_->Edit()->Commit() : false; }
    ParamPanel* Panel() const { return panel_; }
    const std::string& HelpTopic() const { return helpTopic_; }
    int DialogId() const { return dialogId_; }

  protected:
    void OnInitDialog() override;
    void OnSetActive() override;
    // Controls below the list (check boxes, radio buttons, lists).
    virtual void AddExtras(QVBoxLayout* /*layout*/) {}
    // The lines to show, decided when the page is built.
    virtual std::vector<ParamLineDef> LinesToShow() const { return lines_; }

    int dialogId_;
    std::vector<ParamLineDef> lines_;
    std::span<ParamSlot> table_;
    std::string registerKey_;
    int registerValue_;
    std::string helpTopic_;
    SheetServices services_;
    ParamPanel* panel_ = nullptr;
};

// The page tables of the physics sheet.
struct PhysicsPageDef {
    int dialogId;
    const char* caption;
    std::vector<ParamLineDef> lines;
    int registerValue;
    const char* helpTopic;
};
const std::vector<PhysicsPageDef>& HelicopterPhysicsPages();
const std::vector<PhysicsPageDef>& AeroplanePhysicsPages();
