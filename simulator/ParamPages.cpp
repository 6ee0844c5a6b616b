/*
 * Builds the parameter pages: each page owns a panel whose list control is set up over the slots
 * of its line table, with a label and a unit beside every line, translated through the dialog's
 * texts. A page creates its panel only when OnInitDialog runs, taking the lines from the virtual
 * LinesToShow and then the extra controls from AddExtras. OnSetActive stores the page's index and
 * puts the focus on the list. The physics sheet tables at the end give, per page, its dialog id,
 * caption, lines, index and help topic.
 */
#include "simulator/ParamPages.h"

#include "simulator/DialogTexts.h"

#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QTabBar>
#include <QVBoxLayout>

// Labels and units are separate widgets stacked in their own columns, so they line up with the
// list's lines only through the fixed heights and the top margin set below.
ParamPanel::ParamPanel(int dialogId, std::vector<ParamLineDef> lines, std::span<ParamSlot> table,
                       QWidget* parent)
    : QWidget(parent), edit_(new CParamEdit(this)) {
    edit_->setObjectName("1121"); // the list's control id in every parameter dialog
    std::vector<int> slotList;
    for (const auto& l : lines)
        slotList.push_back(l.slot);
    // The 0 ends the slot list for Setup, which also stops at 49 lines.
    slotList.push_back(0);
    edit_->Setup(slotList, table);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(0);
    // The labels stand in rows as high as the list's lines, starting where its first line starts.
    auto* labelColumn = new QVBoxLayout;
    auto* unitColumn = new QVBoxLayout;
    for (auto* column : {labelColumn, unitColumn}) {
        column->setSpacing(0);
        // The same top margin on both columns puts their first row level with the list's first
        // line of text.
        column->setContentsMargins(0, edit_->TopInset() + 1, 0, 0);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto* label =
            new QLabel(QString::fromStdString(DlgText(dialogId, 2000 + static_cast<int>(i), lines[i].label)));
        auto* unit =
            new QLabel(QString::fromStdString(DlgText(dialogId, 2100 + static_cast<int>(i), lines[i].unit)));
        for (QLabel* l : {label, unit}) {
            // Every row is exactly one line high, which keeps row i beside line i all the way
            // down; the list's font keeps the text the same size.
            l->setFixedHeight(edit_->LineHeight());
            l->setFont(edit_->font());
        }
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // As the label's buddy, the list takes the focus when the label's mnemonic is used.
        label->setBuddy(edit_);
        labelColumn->addWidget(label);
        unitColumn->addWidget(unit);
        // labels_ and units_ keep the same index as the list's lines, for Label(line) and
        // Unit(line).
        labels_.push_back(label);
        units_.push_back(unit);
    }
    // The stretches keep the rows packed at the top when a column is taller than its rows.
    labelColumn->addStretch();
    unitColumn->addStretch();
    grid->addLayout(labelColumn, 0, 0);
    // AlignTop keeps the list from moving down when the grid row is taller, which would shift its
    // lines against the labels.
    grid->addWidget(edit_, 0, 1, Qt::AlignTop);
    grid->addLayout(unitColumn, 0, 2);
    // Only the label column takes spare width; the list and the units keep their size.
    grid->setColumnStretch(0, 1);
}

// The caption is text 0 of the dialog, with the German caption as fallback; no widget is built
// yet.
ParamPage::ParamPage(int dialogId, const char* caption, std::vector<ParamLineDef> lines,
                     std::span<ParamSlot> table, std::string registerKey, int registerValue,
                     std::string helpTopic, const SheetServices& services)
    : platform::PropertyPage(DlgText(dialogId, 0, caption)), dialogId_(dialogId), lines_(std::move(lines)),
      table_(table), registerKey_(std::move(registerKey)), registerValue_(registerValue),
      helpTopic_(std::move(helpTopic)), services_(services) {}

// The panel is built here and not in the constructor, so a derived page's LinesToShow and
// AddExtras are the ones called.
void ParamPage::OnInitDialog() {
    auto* layout = new QVBoxLayout(this);
    panel_ = new ParamPanel(dialogId_, LinesToShow(), table_, this);
    layout->addWidget(panel_);
    // The extras go below the list, and the trailing stretch keeps everything at the top of the
    // page.
    AddExtras(layout);
    layout->addStretch();
    DoDataExchange(false);
    // Built after the sheet laid itself out: let it grow to the page.
    updateGeometry();
    // The window only grows: expandedTo keeps each dimension at least at its current size, so a
    // page built later never shrinks the sheet.
    if (QWidget* w = window()) {
        w->layout()->activate();
        w->resize(w->size().expandedTo(w->minimumSizeHint()));
    }
}

// The register write is skipped when the service is missing or the key is empty.
void ParamPage::OnSetActive() {
    if (services_.writeRegister && !registerKey_.empty())
        services_.writeRegister(registerKey_, registerValue_);
    // The list shows its first line selected: it takes the keys, unless the pilot is going through the
    // tabs with them.
    QWidget* focus = window() ? window()->focusWidget() : nullptr;
    // Without a panel, before OnInitDialog has run, nothing gets the focus.
    if (panel_ && !qobject_cast<QTabBar*>(focus)) panel_->Edit()->setFocus(Qt::TabFocusReason);
}

namespace {

// Both model types' general page begins with the same rows: mass, inertia, drag areas, load limit.
const ParamLineDef kGeneralRows[] = {{11, "Modellmasse", "[kg]"},
                                     {14, "Roll-Trägheitsmoment", "[kg m²]"},
                                     {15, "Nick-Trägheitsmoment", "[kg m²]"},
                                     {16, "Gier-Trägheitsmoment", "[kg m²]"},
                                     {17, "Schädliche Fläche der Vorderansicht", "[m²]"},
                                     {18, "Schädliche Fläche der Seitenansicht", "[m²]"},
                                     {19, "Schädliche Fläche der Draufsicht", "[m²]"},
                                     {29, "Beschädigung ab Lastvielfachem von", "[g]"}};

// The shared rows come first, then the page's own: the helicopter's general page has 8 + 4 = 12
// lines, and the aeroplane's has 8 + 3 = 11.
std::vector<ParamLineDef> Rows(std::span<const ParamLineDef> shared,
                               std::initializer_list<ParamLineDef> own) {
    std::vector<ParamLineDef> rows(shared.begin(), shared.end());
    rows.insert(rows.end(), own);
    return rows;
}

} // namespace

const std::vector<PhysicsPageDef>& HelicopterPhysicsPages() {
    // Built on the first call and kept for the program's run, so the returned reference stays
    // valid. The fourth field of each entry, 0 to 3 here, is the page's registerValue; the order
    // of the entries, not the slot order, is the list's order.
    static const std::vector<PhysicsPageDef> pages = {
        {142, "Allgemeine Daten",
         Rows(kGeneralRows, {{34, "Fläche der Seitenflosse", "[m²]"},
                             {35, "Fläche der Höhenflosse", "[m²]"},
                             {57, "Schwerpunktabstand unter Rotorkopf", "[m]"},
                             {58, "Schwerpunktabstand vor Rotorkopf", "[m]"}}),
         0, "ixphallg"},
        {143,
         "Antrieb",
         {{13, "Motorlaufzeit", "[Min]"},
          {36, "Motorleistung", "[kW]"},
          {37, "Motordrehzahl bei Maximalleistung", "[rpm]"},
          {39, "Getriebewirkungsgrad", "[%]"}},
         1,
         "ixphantr"},
        {144,
         "Hauptrotor",
         {{12, "Rotordurchmesser", "[m]"},
          {54, "Rotordrehzahl", "[rpm]"},
          {38, "Hauptrotorübersetzung", "[1/]"},
          {55, "Rotorblatttiefe", "[m]"},
          {51, "Pitch Maximum", "[°]"},
          {52, "Pitch Minimum", "[°]"},
          {53, "Pitch Minimum bei Autorotation", "[°]"},
          {56, "Rotorträgheitsmoment", "[kg m²]"},
          {41, "Maximales Mastmoment", "[Nm]"},
          {42, "Schwebefluginstabilität", "[%]"},
          {48, "Translationsdämpfung", "[1]"},
          {43, "Rotorkopfdämpfung", "[Nms]"},
          {44, "Rotorkopfdämpfungsexponent", "[1]"},
          {45, "Rotorkopfhärte", "[Nm/rad]"},
          {47, "Rotorkopfagilität", "[1]"},
          {46, "Rotorkopfspiel", "[%]"},
          {59, "Spiel in der Nickanlenkung", "[%]"},
          {60, "Spiel in der Rollanlenkung", "[%]"},
          {40, "Verlustleistung bei zykl. Vollausschlag", "[kW]"},
          {49, "Aufbäumneigung", "[1]"},
          {50, "Rollneigung", "[1]"},
          {75, "Auftriebsverlust im Wirbelringzustand", "[%]"},
          {74, "Bodeneffekt", "[1]"}},
         2,
         "ixphhaup"},
        {145,
         "Heckrotor",
         {{62, "Heckrotordurchmesser", "[m]"},
          {63, "Heckrotordrehzahl", "[rpm]"},
          {64, "Heckrotorblatttiefe", "[m]"},
          {69, "Pitchhub nach links", "[°]"},
          {70, "Pitchhub nach rechts", "[°]"},
          {66, "Pitchoffset", "[°]"},
          {67, "Beimischung für pos. Pitch", "[1]"},
          {68, "Beimischung für neg. Pitch", "[1]"},
          {71, "Kreiselempfindlichkeit", "[1]"},
          {72, "Totzeit zwischen Kreisel und Heckrotorservo", "[s]"},
          {73, "Heckrotorservostellzeit für 45°", "[s]"},
          {61, "Spiel in der Heckrotoranlenkung", "[%]"}},
         3,
         "ixphheck"},
    };
    return pages;
}

const std::vector<PhysicsPageDef>& AeroplanePhysicsPages() {
    // Same layout as the helicopter pages, with indices 0 to 4. Slot numbers are read against the
    // table each page is given, and 41 to 43 carry other labels here than on the helicopter's
    // pages. The longest page, Profildaten, has 23 lines, within the list's 49.
    static const std::vector<PhysicsPageDef> pages = {
        {147, "Allgemeine Daten",
         Rows(kGeneralRows, {{41, "Schwerpunktabstand hinter Profilnase", "[m]"},
                             {42, "Schwerpunktabstand unter Tragfläche", "[m]"},
                             {43, "Schwerpunktabstand rechts der Längsachse", "[m]"}}),
         0, "ixpfallg"},
        {148,
         "Antrieb",
         {{13, "Motorlaufzeit", "[Min]"},
          {62, "Schub/Masse Verhältnis", "[1]"},
          {63, "Geschwindigkeitsbedingte Schubabnahme", "[s/m]"},
          {64, "Propellerdrehmoment bei Vollgas", "[Nm]"},
          {65, "Motorseitenzug", "[°]"},
          {66, "Motorsturz", "[°]"},
          {67, "Leitwerksanströmung durch Vollgas", "[m/s]"},
          {107, "Trägheit bei Drehzahlaufbau", "[%]"},
          {108, "Trägheit bei Drehzahlabbau", "[%]"}},
         1,
         "ixpfantr"},
        {149,
         "Tragfläche",
         {{12, "Spannweite", "[m]"},
          {35, "Flächentiefe an der Flügelwurzel", "[m]"},
          {36, "Flächentiefe an der Flügelspitze", "[m]"},
          {37, "V-Stellungswinkel", "[°]"},
          {38, "Einstellwinkel bezogen auf Rumpfachse", "[°]"},
          {39, "Schränkung", "[°]"},
          {40, "Pfeilung", "[°]"},
          {68, "Querruderausschlag", "[°]"},
          {95, "Spiel in der Querruderanlenkung", "[%]"},
          {69, "Querrudertiefe", "[m]"},
          {70, "Lage der Querruderaußenkante", "[%]"},
          {71, "Lage der Querruderinnenkante", "[%]"},
          {72, "Querruderdifferenzierung", "[%]"},
          {76, "Landeklappenausschlag", "[°]"},
          {75, "Landeklappentiefe", "[m]"},
          {73, "Lage der Landeklappenaußenkante", "[%]"},
          {74, "Lage der Landeklappeninnenkante", "[%]"}},
         2,
         "ixpftrag"},
        {150,
         "Profildaten",
         {{44, "Anstellwinkel bei Strömungsabriß", "[°]"},
          {45, "Anstellwinkel bei Maximalauftrieb", "[°]"},
          {46, "Anstellwinkel bei Minimalauftrieb", "[°]"},
          {47, "Anstellwinkel bei Abriß in Rückenfluglage", "[°]"},
          {48, "Abrißhysterese", "[°]"},
          {49, "Auftriebsbeiwert vor Strömungsabriß", "[1]"},
          {50, "Auftriebsbeiwertmaximum", "[1]"},
          {51, "Auftriebsbeiwert bei Anstellwinkel 0", "[1]"},
          {52, "Auftriebsbeiwertminimum", "[1]"},
          {53, "Auftriebsbeiwert bei Abriß in Rückenfluglage", "[1]"},
          {54, "Widerstandsbeiwert bei Strömungsabriß", "[1]"},
          {55, "Widerstandsbeiwert bei Maximalauftrieb", "[1]"},
          {56, "Widerstandsbeiwert bei Anstellwinkel 0", "[1]"},
          {57, "Widerstandsbeiwert bei Minimalauftrieb", "[1]"},
          {58, "Widerstandsbeiwert bei Abriß in Rückenfluglage", "[1]"},
          {59, "Momentenbeiwert bei Anstellwinkel 0", "[1]"},
          {60, "Momentenbeiwertgradient", "[1]"},
          {61, "Momentenbeiwert bei Strömungsabriß", "[1]"},
          {77, "Maximalauftriebsbeiwertanstieg bei 20° Klappen", "[1]"},
          {78, "Minimalwiderstandsbeiwertanstieg bei 20° Klappen", "[1]"},
          {79, "Momentenbeiwertanstieg bei 20° Klappen", "[1]"},
          {92, "Rolldämpfung", "[1]"},
          {34, "Auftriebsgradient der Rumpfseite", "[1/°]"}},
         3,
         "ixpfprof"},
        {151,
         "Leitwerke",
         {{85, "Leitwerkshebelarm", "[m]"},
          {88, "Fläche des Höhenleitwerks", "[m²]"},
          {81, "Ruderflächenanteil am Höhenleitwerk", "[%]"},
          {80, "Höhenruderausschlag", "[°]"},
          {94, "Spiel in der Höhenruderanlenkung", "[%]"},
          {90, "HLW-Einstellwinkel bezogen auf Rumpfachse", "[°]"},
          {89, "Abwindfaktor für Höhenleitwerk", "[1]"},
          {91, "Nickdämpfung", "[1]"},
          {87, "Fläche des Seitenleitwerks", "[m²]"},
          {84, "Ruderflächenanteil am Seitenleitwerk", "[%]"},
          {82, "Seitenruderausschlag", "[°]"},
          {96, "Spiel in der Seitenruderanlenkung", "[%]"},
          {83, "Lenkwinkelausschlag des Bug/Spornrades", "[°]"},
          {86, "Seitenleitwerksdruckpunkthöhe über Längsachse", "[m]"},
          {93, "Gierdämpfung", "[1]"}},
         4,
         "ixpfleit"},
    };
    return pages;
}
