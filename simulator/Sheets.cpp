/*
 * Builds the two modal parameter sheets out of ParamPage pages that edit slots of a shared
 * parameter table. Each page adds its own controls in AddExtras and moves its non-list values
 * through DoDataExchange, loading when false and saving when true. CPhysikSheet takes its pages
 * from the model type's page definitions and appends the landing-gear page last, while CSimSheet
 * has fixed wind, camera and other pages on SimParamTable. Both sheets measure pages with
 * throwaway copies built with empty services, fall back to a register value when the requested
 * page is out of range, and pick the help topic from that register.
 */
#include "simulator/Sheets.h"

#include "geometry/Trans.h"
#include "simulator/DialogTexts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>

#include <QVBoxLayout>
#include <memory>

#include <cmath>

namespace {

// Helicopter page 145 with one extra checkbox that mirrors PhysicsSheetValues::compHPitch0.
class HeckrotorPage : public ParamPage {
  public:
    HeckrotorPage(const PhysicsPageDef& d, std::span<ParamSlot> t, PhysicsSheetValues& v,
                  const SheetServices& s)
        : ParamPage(d.dialogId, d.caption, d.lines, t, "Heli", d.registerValue, d.helpTopic, s), values_(v) {}

  protected:
    void AddExtras(QVBoxLayout* layout) override {
        box_ = new QCheckBox(QString::fromStdString(DlgText(145, 1123, "Pitchoffset automatisch berechnen")));
        box_->setObjectName("1123");
        layout->addWidget(box_);
    }
    // Loading ticks the box for any non-zero value, but saving writes back only 0 or 1, so a
    // stored 2 returns as 1 after OK.
    void DoDataExchange(bool save) override {
        if (save)
            values_.compHPitch0 = box_->isChecked() ? 1 : 0;
        else
            box_->setChecked(values_.compHPitch0 != 0);
    }

  private:
    PhysicsSheetValues& values_;
    QCheckBox* box_ = nullptr;
};

// The landing gear serves both model types; the three centre-of-gravity lines stand only while
// slot 101 has a value below 1000.
class FahrwerkPage : public ParamPage {
  public:
    // Model type 1 chooses the aeroplane's register section, register value 5 and help topic; any
    // other value chooses the helicopter's, with register value 4.
    FahrwerkPage(int modelType, std::span<ParamSlot> t, const SheetServices& s)
        : ParamPage(146, "Fahrwerk", AllLines(), t, modelType == 1 ? "Flugzeug" : "Heli",
                    modelType == 1 ? 5 : 4, modelType == 1 ? "ixpffahr" : "ixphfahr", s) {}
    // Sixteen lines in display order. Indices 13 to 15 (slots 100, 102 and 101) are the ones
    // LinesToShow drops and AddExtras labels, so those three must stay at the end.
    static std::vector<ParamLineDef> AllLines() {
        return {{24, "Hauptfahrwerksbeinfederkonstante", "[N/m]"},
                {22, "Hauptfahrwerksfederkonstante vorwärts", "[Nm/rad]"},
                {23, "Hauptfahrwerksfederkonstante aufwärts", "[Nm/rad]"},
                {25, "Hauptfahrwerksdämpfung", "[Ns/m]"},
                {27, "Bug/Spornfahrwerksbeinfederkonstante", "[N/m]"},
                {26, "Bug/Spornfahrwerksfederkonstante", "[Nm/rad]"},
                {28, "Bug/Spornfahrwerksdämpfung", "[Ns/m]"},
                {20, "Schädliche Fläche bei ausgefahrenem Fahrwerk", "[m²]"},
                {21, "Fahrwerksdruckpunktabstand unter Längsachse", "[m]"},
                {30, "Haftreibungskoeffizient seitlich", "[1]"},
                {31, "Gleitreibungskoeffizient seitlich", "[1]"},
                {32, "Haftreibungskoeffizient vorwärts", "[1]"},
                {33, "Gleitreibungskoeffizient vorwärts", "[1]"},
                {100, "Vorspur", "[°]"},
                {102, "Schwerpunktabstand vor Hauptfahrwerksrad", "[m]"},
                {101, "Schwerpunktabstand über Hauptfahrwerksrad", "[m]"}};
    }

  protected:
    // table_ is indexed by slot number, so this reads slot 101 directly, whichever line shows it,
    // and it is read again each time the list or the extras are built.
    bool CgLines() const { return table_[101].value < 1000.0f; }
    std::vector<ParamLineDef> LinesToShow() const override {
        auto lines = lines_;
        // Keeps the first 13 lines. For example, with slot 101 at 1000 or above, the list ends at
        // "Gleitreibungskoeffizient vorwärts".
        if (!CgLines()) lines.resize(13);
        return lines;
    }
    void AddExtras(QVBoxLayout* layout) override {
        // This is the exact opposite test of LinesToShow, so each of the three lines appears
        // either as an editable line or as a greyed label, never both.
        if (CgLines()) return;
        // The labels of the three lines stay, greyed, below the list.
        auto* grid = new QFormLayout;
        for (int i = 13; i < 16; ++i) {
            // Text ids 2013 to 2015 and unit ids 2113 to 2115 are looked up, with the definition's
            // own label and unit passed along.
            auto* label = new QLabel(QString::fromStdString(DlgText(146, 2000 + i, lines_[i].label)));
            auto* unit = new QLabel(QString::fromStdString(DlgText(146, 2100 + i, lines_[i].unit)));
            label->setEnabled(false);
            unit->setEnabled(false);
            grid->addRow(label, unit);
        }
        layout->addLayout(grid);
    }
};

} // namespace

CPhysikSheet::CPhysikSheet(const std::string& caption, int modelType, int page, std::span<ParamSlot> table,
                           PhysicsSheetValues& values, const SheetServices& services, QWidget* parent)
    : platform::PropertySheet(caption, parent) {
    // Any non-zero model type counts as aeroplane here; the landing-gear page is given 1 or 0 so
    // that its own test agrees.
    const bool plane = modelType != 0;
    const auto& defs = plane ? AeroplanePhysicsPages() : HelicopterPhysicsPages();
    auto make = [plane, &defs, table](std::size_t i, PhysicsSheetValues& v,
                                      const SheetServices& s) -> ParamPage* {
        if (i == defs.size()) return new FahrwerkPage(plane ? 1 : 0, table, s);
        const PhysicsPageDef& d = defs[i];
        // Only the helicopter's page 145 gets the checkbox page; every other definition becomes a
        // plain list page.
        if (!plane && d.dialogId == 145) return new HeckrotorPage(d, table, v, s);
        return new ParamPage(d.dialogId, d.caption, d.lines, table, plane ? "Flugzeug" : "Heli",
                             d.registerValue, d.helpTopic, s);
    };
    for (std::size_t i = 0; i <= defs.size(); ++i)
        pages_.push_back(make(i, values, services));
    for (ParamPage* p : pages_)
        AddPage(p);
    // A stand-in of each page, built with copies and no services, tells its size.
    SetPageSizeProbe([make, values](int index) {
        PhysicsSheetValues copy = values;
        std::unique_ptr<ParamPage> standIn(make(static_cast<std::size_t>(index), copy, SheetServices{}));
        return standIn->MeasureBuilt();
    });
    const int count = static_cast<int>(pages_.size());
    // An out-of-range request falls back to the register value, and that value is checked too. For
    // example, a sheet of 5 pages asked for page 7 with a register value of 9 opens page 0.
    if (page < 0 || page >= count) {
        page = services.readRegister ? services.readRegister(plane ? "Flugzeug" : "Heli", 0) : 0;
        if (page < 0 || page >= count) page = 0;
    }
    SetActivePage(page);
    SetHelp([this, plane, services](platform::PropertyPage*) {
        // Uses the topic of the page the register names at the moment help is asked. A value
        // outside 1 to n-1 gives the first page's topic.
        const int last = services.readRegister ? services.readRegister(plane ? "Flugzeug" : "Heli", 0) : 0;
        const int n = static_cast<int>(pages_.size());
        const std::string topic =
            (last >= 1 && last < n) ? pages_[last]->HelpTopic() : pages_[0]->HelpTopic();
        if (services.showHelp) services.showHelp(topic);
    });
}

bool CPhysikSheet::CommitAll() {
    bool changed = false;
    // Commit is written first so that every page commits even after an earlier one has reported a
    // change; with the operands swapped, short-circuiting would skip the later pages.
    for (ParamPage* p : pages_)
        changed = p->Commit() || changed;
    return changed;
}

int WindCoupling(ParamEditModel& list, int lastLine, int currentLine) {
    if (list.LineCount() < 5) return -1;
    const float b = list.ParseLine(0);
    float speed = 0, gust = 0, tolerance = 0;
    BeaufortToWind(b, &speed, &gust, &tolerance);
    // The line index is clamped so that a stale one still names a real line, and the decision goes
    // by that line's slot.
    const int slot = list.SlotOf(std::clamp(lastLine, 0, list.LineCount() - 1));
    if (slot == 3) {
        if (b < kUnsetLimit) {
            list.FormatLine(speed, 1);
            list.FormatLine(gust, 2);
            list.FormatLine(tolerance, 4);
            return 1;
        }
        return -1;
    }
    if (slot == 4 || slot == 5 || slot == 6) {
        const bool matches = std::fabs(list.ParseLine(1) - speed) < 0.0001f &&
                             std::fabs(list.ParseLine(2) - gust) < 0.0001f &&
                             std::fabs(list.ParseLine(4) - tolerance) < 0.0001f;
        list.FormatLine(matches ? b : kUnsetValue, 0);
        return currentLine;
    }
    // Leaving any other slot, such as direction (slot 7), changes nothing.
    return -1;
}

namespace {

class WindPage : public ParamPage {
  public:
    WindPage(std::span<ParamSlot> t, const SheetServices& s)
        : ParamPage(139, "Wind und Thermik",
                    {{3, "Windstärke", "[Beaufort]"},
                     {4, "Windgeschwindigkeit", "[m/s]"},
                     {5, "Boenstärke", "[m/s]"},
                     {7, "Windrichtung", "[°]"},
                     {6, "Windrichtung Toleranz", "[°]"},
                     {8, "Aufwind", "[m/s]"},
                     {9, "Thermische Aufwinde", "[m/s]"}},
                    t, "Simulation", 0, "ixswind", s) {}

  protected:
    void AddExtras(QVBoxLayout*) override {
        // Adds no widgets; it only ties the coupling to the page's edit control.
        CParamEdit* edit = panel_->Edit();
        lastLine_ = 0;
        auto check = [this, edit] {
            const int current = edit->CurrentLine();
            const int select = WindCoupling(edit->Model(), lastLine_, current);
            if (select >= 0) {
                // The coupling changed the model underneath the edit, so the four lines it may
                // write are redrawn before the selection moves.
                for (int i : {0, 1, 2, 4})
                    edit->FormatLine(edit->Model().LineValue(i), i);
                edit->SelectLine(select);
            }
            // Updated after every check, whether or not anything changed, so the next check treats
            // the current line as the one just left.
            lastLine_ = edit->CurrentLine();
        };
        auto* timer = new QTimer(this);
        // Polling every 100 ms catches line changes that emit no lineLeft. It checks only when the
        // line differs from the last one recorded, so a move already handled by lineLeft is not
        // handled twice.
        connect(timer, &QTimer::timeout, this, [this, edit, check] {
            if (lastLine_ != edit->CurrentLine()) check();
        });
        timer->start(100);
        connect(edit, &CParamEdit::lineLeft, this, [check](int) { check(); });
    }

  private:
    int lastLine_ = 0;
};

class KameraPage : public ParamPage {
  public:
    KameraPage(std::span<ParamSlot> t, SimSheetValues& v, const SheetServices& s)
        : ParamPage(140, "Kamera", Lines(v.panorama), t, "Simulation", 1, "ixskam", s), values_(v) {}
    static std::vector<ParamLineDef> Lines(bool panorama) {
        std::vector<ParamLineDef> lines = {{14, "Kamerabewegungsträgheit", "[%]"},
                                           {15, "Kamerazoomfaktor", "[1/m]"},
                                           {16, "Kameraöffnungswinkel", "[°]"}};
        // A panorama keeps its camera place in slots of its own.
        const int place = panorama ? 32 : 18;
        lines.insert(lines.end(), {{place, "Kamerahöhe über Erdboden", "[m]"},
                                   {place + 1, "X-Position der Kamera", "[m]"},
                                   {place + 2, "Y-Position der Kamera", "[m]"}});
        return lines;
    }

  protected:
    void AddExtras(QVBoxLayout* layout) override {
        auto* box = new QGroupBox(QString::fromStdString(DlgText(140, 1159, "Kameraposition")));
        auto* v = new QVBoxLayout(box);
        follow_ =
            new QRadioButton(QString::fromStdString(DlgText(140, 1160, "... dem Modell hinterherfliegend")));
        fixed_ = new QRadioButton(
            QString::fromStdString(DlgText(140, 1161, "... feststehend beim Modellpiloten")));
        follow_->setObjectName("1160");
        fixed_->setObjectName("1161");
        v->addWidget(follow_);
        v->addWidget(fixed_);
        follow_->setEnabled(!values_.panorama);
        layout->addWidget(box);
    }
    void DoDataExchange(bool save) override {
        if (save) {
            // With neither button checked, saving stores -1; loading any value other than 0 or 1
            // checks neither. An unset position therefore survives an OK unchanged.
            values_.kameraposition = follow_->isChecked() ? 0 : fixed_->isChecked() ? 1 : -1;
        } else {
            follow_->setChecked(values_.kameraposition == 0);
            fixed_->setChecked(values_.kameraposition == 1);
        }
    }

  private:
    SimSheetValues& values_;
    QRadioButton *follow_ = nullptr, *fixed_ = nullptr;
};

class OtherPage : public ParamPage {
  public:
    OtherPage(std::span<ParamSlot> t, SimSheetValues& v, const SheetServices& s)
        : ParamPage(141, "Sonstige",
                    {{1, "Starthöhe über Erdboden", "[m]"},
                     {2, "Abwurfgeschwindigkeit", "[m/s]"},
                     {13, "Zeitdehnungsfaktor", "[1]"},
                     {11, "Motorausfallwahrscheinlichkeit", "[%/s]"},
                     {12, "Heckrotorausfallwahrscheinlichkeit", "[%/s]"},
                     {17, "Gegenlichtsimulation", "[%]"},
                     {21, "Promenadenwinkelgeschwindigkeit", "[°/s]"},
                     {24, "Wartezeit von Stillstand bis Neustart", "[s]"},
                     {31, "Limit für maximale Bildwiederholrate", "[fps]"}},
                    t, "Simulation", 2, "ixssonst", s),
          values_(v) {}

  protected:
    void AddExtras(QVBoxLayout* layout) override {
        auto check = [&](int id, const char* text) {
            auto* b = new QCheckBox(QString::fromStdString(DlgText(141, id, text)));
            b->setObjectName(QString::number(id));
            layout->addWidget(b);
            return b;
        };
        smoke_ = check(1149, "Abgaswolke simulieren");
        sound_ = check(1150, "Sound ausgeben");
        data_ = check(1151, "Datenanzeige");
        collision_ = check(1152, "Kollisionserkennung");
        // Sound can be toggled only when a sound device exists; the box still shows the stored
        // value.
        sound_->setEnabled(values_.soundDevice);
        auto* form = new QFormLayout;
        heli_ = new QComboBox;
        plane_ = new QComboBox;
        heli_->setObjectName("1162");
        plane_->setObjectName("1163");
        // Both lists get the same names, sorted case-insensitively whatever the order of
        // startNames.
        for (QComboBox* c : {heli_, plane_}) {
            QStringList names;
            for (const auto& n : values_.startNames)
                names << QString::fromStdString(n);
            names.sort(Qt::CaseInsensitive);
            c->addItems(names);
            c->setEnabled(values_.startListsEnabled);
        }
        form->addRow(QString::fromStdString(DlgText(141, 2200, "Startposition für Helicopter")), heli_);
        form->addRow(QString::fromStdString(DlgText(141, 2201, "Startposition für Flugzeuge")), plane_);
        layout->addLayout(form);
        // A panorama's start is selected by its whole text, a world entry by the beginning of its name.
        const Qt::MatchFlags match = values_.panorama ? Qt::MatchFixedString : Qt::MatchStartsWith;
        auto select = [match](QComboBox* c, const std::string& text) {
            // An empty stored start, or a text that is not found, gives index -1, so no entry is
            // selected.
            c->setCurrentIndex(text.empty() ? -1 : c->findText(QString::fromStdString(text), match));
        };
        // The selection is made before the signals below are connected, so setting the stored
        // starts does not call selectStart.
        select(heli_, values_.heliStart);
        select(plane_, values_.flugzeugStart);
        // Only the list for the model type being flown reacts at once, passing interactive true.
        connect(heli_, &QComboBox::currentTextChanged, this, [this](const QString& t) {
            if (values_.modelType == 0 && values_.selectStart)
                values_.selectStart(true, t.toStdString(), true);
        });
        connect(plane_, &QComboBox::currentTextChanged, this, [this](const QString& t) {
            if (values_.modelType != 0 && values_.selectStart)
                values_.selectStart(false, t.toStdString(), true);
        });
    }
    void DoDataExchange(bool save) override {
        if (!save) {
            smoke_->setChecked(values_.simSmoke != 0);
            sound_->setChecked(values_.simSound != 0);
            data_->setChecked(values_.datenanzeige != 0);
            collision_->setChecked(values_.kollisionserkennung != 0);
            return;
        }
        values_.simSmoke = smoke_->isChecked();
        values_.simSound = sound_->isChecked();
        values_.datenanzeige = data_->isChecked();
        values_.kollisionserkennung = collision_->isChecked();
        // The texts are stored even while the lists are disabled. selectStart hears of both, with
        // interactive false, only while the lists are enabled.
        values_.heliStart = heli_->currentText().toStdString();
        values_.flugzeugStart = plane_->currentText().toStdString();
        if (values_.selectStart && values_.startListsEnabled) {
            values_.selectStart(true, values_.heliStart, false);
            values_.selectStart(false, values_.flugzeugStart, false);
        }
    }

  private:
    SimSheetValues& values_;
    QCheckBox *smoke_ = nullptr, *sound_ = nullptr, *data_ = nullptr, *collision_ = nullptr;
    QComboBox *heli_ = nullptr, *plane_ = nullptr;
};

} // namespace

CSimSheet::CSimSheet(const std::string& caption, int page, SimSheetValues& values,
                     const SheetServices& services, QWidget* parent)
    : platform::PropertySheet(caption, parent) {
    auto make = [](int i, SimSheetValues& v, const SheetServices& s) -> ParamPage* {
        // Index 0 is wind, 1 camera and any other value the other page; the pages' register values
        // 0, 1 and 2 match these indices.
        if (i == 0) return new WindPage(SimParamTable, s);
        if (i == 1) return new KameraPage(SimParamTable, v, s);
        return new OtherPage(SimParamTable, v, s);
    };
    for (int i = 0; i < 3; ++i)
        pages_.push_back(make(i, values, services));
    for (ParamPage* p : pages_)
        AddPage(p);
    SetPageSizeProbe([make, values](int index) {
        SimSheetValues copy = values;
        std::unique_ptr<ParamPage> standIn(make(index, copy, SheetServices{}));
        return standIn->MeasureBuilt();
    });
    // Out of range falls back to the "Simulation" register, which defaults to page 2, and page 2
    // is also the fallback when that value is bad too.
    if (page < 0 || page > 2) {
        page = services.readRegister ? services.readRegister("Simulation", 2) : 2;
        if (page < 0 || page > 2) page = 2;
    }
    SetActivePage(page);
    SetHelp([services](platform::PropertyPage*) {
        // Register value 1 gives the camera topic and 2 the other page's topic; anything else,
        // including a missing register service, gives the wind topic.
        const int last = services.readRegister ? services.readRegister("Simulation", 0) : 0;
        if (services.showHelp) services.showHelp(last == 1 ? "ixskam" : last == 2 ? "ixssonst" : "ixswind");
    });
}

bool CSimSheet::CommitAll() {
    bool changed = false;
    for (ParamPage* p : pages_)
        changed = p->Commit() || changed;
    return changed;
}
