/*
 * Builds three settings dialogs: model parameters for a helicopter or an aeroplane, a model choice
 * from two file trees, and the scenery. Each dialog fills its controls from the values it is
 * given, and the caller reads the changes back afterwards. CModellparameterDlg::Apply writes into
 * the parameter table span the dialog was built on. CModellauswahlDlg leaves the chosen file in
 * m_strHeliFile or m_strFlugzeugFile. CSzenerieDlg::Result returns a copy of the values with the
 * controls' state. Helpers in the anonymous namespace make the button row, numbered checkboxes and
 * combo boxes, sorted lists and the note naming the files the lists leave out.
 */
#include "simulator/ModelDialogs.h"

#include "platform/ui/Controls.h"
#include "simulator/DialogTexts.h"
#include "simulator/ParamPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString T(int dialog, int control, const char* german) {
    return QString::fromStdString(DlgText(dialog, control, german));
}

// OK and Cancel are wired to accept and reject, and Help calls `help`. `okOut` receives the OK
// button, so a dialog can enable or disable it later.
QDialogButtonBox* Buttons(QDialog* d, int dialogId, std::function<void()> help,
                          QPushButton** okOut = nullptr) {
    auto* box = new QDialogButtonBox;
    QPushButton* ok = box->addButton(T(dialogId, 1, "OK"), QDialogButtonBox::AcceptRole);
    box->addButton(T(dialogId, 2, "Abbrechen"), QDialogButtonBox::RejectRole);
    auto* h = box->addButton(T(dialogId, 1177, "&Hilfe"), QDialogButtonBox::HelpRole);
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    QObject::connect(h, &QPushButton::clicked, d, [help] { help(); });
    if (okOut) *okOut = ok;
    return box;
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

std::string Text(int id) {
    return DlgString(id);
}

QCheckBox* Check(int dialog, int id, const char* text) {
    auto* b = new QCheckBox(T(dialog, id, text));
    b->setObjectName(QString::number(id));
    return b;
}

QComboBox* Combo(int id, bool sorted) {
    auto* c = new QComboBox;
    c->setObjectName(QString::number(id));
    // Only records the flag on the widget. The lists marked as sorted are the ones filled through
    // AddSorted; the others get their items in a fixed order.
    c->setProperty("sorted", sorted);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return c;
}

void AddSorted(QComboBox* c, QStringList items) {
    // Sorting ignores case, so "alpha" and "Beta" keep alphabetical order instead of putting
    // capitals first.
    items.sort(Qt::CaseInsensitive);
    c->addItems(items);
}

// The files a dialog's lists leave out, named below them with why (`format`, text 954 by default); nothing
// when every file is offered.
void AddLeftOutNote(QBoxLayout* layout, const std::vector<std::string>& leftOut,
                    const std::string& format = DlgFormat(dlgid::NamesNotOffered),
                    const char* name = "leftOut") {
    // An empty list adds no label at all, so the dialog's layout then has no note row.
    if (leftOut.empty()) return;
    auto* note = new QLabel(Q(LeftOutNote(leftOut, format)));
    note->setObjectName(name);
    note->setWordWrap(true);
    note->setTextFormat(Qt::PlainText);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(note);
}

} // namespace

CModellparameterDlg::CModellparameterDlg(int modelType, std::span<ParamSlot> table,
                                         std::function<void(const std::string&)> help, QWidget* parent)
    : QDialog(parent), type_(modelType == 1 ? 1 : 0), table_(table) {
    const bool plane = type_ == 1;
    // 152 or 153 is both the dialog's text number and the parameter panel's number.
    const int id = plane ? 152 : 153;
    setWindowTitle(T(id, 0, plane ? "Modellparameter Flugzeug" : "Modellparameter Helicopter"));
    auto* v = new QVBoxLayout(this);
    const std::vector<ParamLineDef> lines =
        plane ? std::vector<ParamLineDef>{{1, "Querruderwirkung", "[%]"},
                                          {2, "Höhenruderwirkung", "[%]"},
                                          {3, "Steigleistung", "[%]"},
                                          {4, "Seitenruderwirkung", "[%]"},
                                          {97, "Dichte der Abgaswolke", "[%]"},
                                          {104, "Expo Höhenruder", "[%]"},
                                          {105, "Expo Querruder", "[%]"},
                                          {106, "Expo Seitenruder", "[%]"}}
              : std::vector<ParamLineDef>{{1, "Taumelscheibenausschlag", "[%]"},
                                          {2, "Heckrotorwirkung", "[%]"},
                                          {3, "Steigleistung", "[%]"},
                                          {4, "Kreiselempfindlichkeit", "[%]"},
                                          {76, "Dichte der Abgaswolke", "[%]"},
                                          {104, "Expo Nick", "[%]"},
                                          {105, "Expo Roll", "[%]"},
                                          {106, "Expo Heckrotor", "[%]"}};
    auto* panel = new ParamPanel(id, lines, table, this);
    // The panel's editor is kept so Apply can commit its edits.
    edit = panel->Edit();
    v->addWidget(panel);
    auto* form = new QFormLayout;
    model = Combo(1128, true);
    sound = Combo(1150, true);
    if (plane) {
        motorStartbar = Check(id, 1127, "Motorneustart im Flug möglich");
        // The same slot means different things by type: for an aeroplane, slot 5 is the
        // engine-restart flag; for a helicopter, it is the gyro system chosen below.
        motorStartbar->setChecked(table[5].intValue != 0);
        v->addWidget(motorStartbar);
    } else {
        hrMitdrehend = Check(id, 1129, "Heckrotor bei Autorotation mitdrehend");
        drehzahlregelung = Check(id, 1124, "Drehzahlregelung");
        rcGas = Check(id, 1125, "Mischung Pitch->Gas über Sender");
        hrMitdrehend->setChecked(table[7].intValue != 0);
        drehzahlregelung->setChecked(table[8].intValue != 0);
        rcGas->setChecked(table[9].intValue != 0);
        for (QCheckBox* b : {hrMitdrehend, drehzahlregelung, rcGas})
            v->addWidget(b);
        direction = Combo(1130, false);
        direction->addItems({Q(Text(61359)), Q(Text(61360))});
        // A stored value outside the list's range selects nothing (-1), and Apply then leaves that
        // slot as it was.
        direction->setCurrentIndex(table[6].intValue >= 0 && table[6].intValue < 2 ? table[6].intValue : -1);
        gyro = Combo(1127, false);
        gyro->addItems({Q(Text(61361)), Q(Text(61362)), Q(Text(61363))});
        gyro->setCurrentIndex(table[5].intValue >= 0 && table[5].intValue < 3 ? table[5].intValue : -1);
        form->addRow(T(id, 2200, "Hauptrotordrehrichtung"), direction);
        form->addRow(T(id, 2201, "Kreiselsystem"), gyro);
    }
    const std::string folder = plane ? "FLUGZEUG" : "HELI";
    std::vector<std::string> leftOut;
    QStringList models;
    // `leftOut` collects the files skipped by both the model scan and the sound scan, for one note
    // below the lists.
    for (const auto& m : ScanModelFiles(folder, &leftOut))
        models << Q(m);
    AddSorted(model, models);
    // The name slot holds the model file and the slot after it the sound file: 98 and 99 for an
    // aeroplane, 77 and 78 for a helicopter.
    const int nameSlot = plane ? 98 : 77;
    // A stored name missing from the list gives index -1 and an empty current text, which Apply
    // treats as no change.
    model->setCurrentIndex(
        model->findText(Q(ModelDisplayFromName(SlotName(table[nameSlot]))), Qt::MatchExactly));
    // `sounds_` pairs a shown name with its file name; the first pair offers silence under the
    // file name "lautlos".
    sounds_.emplace_back(Text(61241), "lautlos");
    for (auto& p : ScanSoundFiles(folder, Text, &leftOut))
        sounds_.push_back(p);
    QStringList soundNames;
    for (const auto& p : sounds_)
        soundNames << Q(p.first);
    AddSorted(sound, soundNames);
    sound->setCurrentIndex(
        sound->findText(Q(FirstOf(sounds_, SlotName(table[nameSlot + 1]))), Qt::MatchExactly));
    form->addRow(T(id, 2202, "Modelldarstellung"), model);
    form->addRow(T(id, 2203, "Antriebsgeräusch"), sound);
    v->addLayout(form);
    AddLeftOutNote(v, leftOut);
    v->addWidget(Buttons(this, id, [help] { help("ixmodp"); }));
}

bool CModellparameterDlg::Apply() {
    // Commit runs first, so `changed` covers the panel's edits as well as the controls handled
    // below.
    bool changed = edit->Commit();
    auto store = [&](int slot, int value) {
        if (value < 0) return; // no choice in a list: the slot stays
        changed |= table_[slot].intValue != value;
        table_[slot].intValue = value;
    };
    if (type_ == 1) {
        // A checkbox stores as 0 or 1.
        store(5, motorStartbar->isChecked());
    } else {
        store(7, hrMitdrehend->isChecked());
        store(8, drehzahlregelung->isChecked());
        store(9, rcGas->isChecked());
        store(6, direction->currentIndex());
        store(5, gyro->currentIndex());
    }
    const int nameSlot = type_ == 1 ? 98 : 77;
    // The shown text is cut to kModelListTextChars characters before it is turned back into a
    // model name.
    const std::string display =
        model->currentText().left(static_cast<qsizetype>(kModelListTextChars)).toStdString();
    // An empty text means no model is selected, and the slot keeps its name.
    if (!display.empty()) {
        const std::string name = ModelNameFromDisplay(display);
        changed |= name != SlotName(table_[nameSlot]);
        SetSlotName(table_[nameSlot], name);
    }
    const std::string soundDisplay = sound->currentText().toStdString();
    if (!soundDisplay.empty()) {
        // The shown name is mapped back to its file through `sounds_`. `changed` is set only when
        // the file name differs from the slot's current one.
        const std::string file = SecondOf(sounds_, SoundFileFromDisplay(soundDisplay));
        changed |= file != SlotName(table_[nameSlot + 1]);
        SetSlotName(table_[nameSlot + 1], file);
    }
    return changed;
}

namespace {

// Each node's file index goes into column 0's user data, and its children are added under the new
// item recursively. The double-click handler refuses items whose data is -1.
QTreeWidgetItem* AddNode(const ParTreeNode& node, QTreeWidgetItem* parent) {
    auto* item = new QTreeWidgetItem(parent, {QString::fromStdString(node.text)});
    item->setData(0, Qt::UserRole, node.file);
    for (const auto& c : node.children)
        AddNode(c, item);
    return item;
}

// Depth-first search for the first item carrying this file index; returns null if no item has it.
QTreeWidgetItem* FindFile(QTreeWidgetItem* item, int file) {
    if (item->data(0, Qt::UserRole).toInt() == file) return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (auto* f = FindFile(item->child(i), file)) return f;
    return nullptr;
}

} // namespace

CModellauswahlDlg::CModellauswahlDlg(const std::string& parameterfile,
                                     std::function<void(const std::string&)> help, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(T(154, 0, "Modellauswahl"));
    auto* v = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    QTreeWidget* focused = nullptr; // the tree holding the current file
    std::vector<std::string> leftOut, beyondList;
    auto tree = [&](int id, int labelId, const char* label, const char* folder,
                    std::vector<std::string>& files, std::string& chosen) {
        auto* t = new QTreeWidget;
        t->setObjectName(QString::number(id));
        t->setHeaderHidden(true);
        // Sized to about 32 average characters wide and 18 lines high.
        t->setMinimumSize(t->fontMetrics().averageCharWidth() * 32, t->fontMetrics().lineSpacing() * 18);
        QString rootText = T(154, labelId, label);
        // The label's colon is dropped for the tree's root text.
        rootText.remove(':');
        QTreeWidgetItem* root =
            AddNode(ParFileTree(folder, rootText.toStdString(), files, kParFileListMax, &leftOut, &beyondList),
                    nullptr);
        t->addTopLevelItem(root);
        root->setExpanded(true);
        platform::NoCurrentRow(t);
        row->addWidget(t);
        // Finds the current parameter file by a case-insensitive name match. compare returns 0 on
        // a match, so any other file is skipped.
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (QString::fromStdString(files[i]).compare(QString::fromStdString(parameterfile),
                                                         Qt::CaseInsensitive))
                continue;
            programmatic_ = true;
            t->setCurrentItem(FindFile(root, static_cast<int>(i)));
            programmatic_ = false;
            // If the name occurs in both folders, both members are set and the aeroplane tree,
            // built second, gets the focus.
            chosen = parameterfile;
            focused = t;
            break;
        }
        return t;
    };
    heli = tree(1189, 1190, "Helicopter:", "HELI", heliFiles_, m_strHeliFile);
    plane = tree(1191, 1192, "Flugzeuge:", "FLUGZEUG", planeFiles_, m_strFlugzeugFile);
    v->addLayout(row);
    AddLeftOutNote(v, leftOut);
    // The files past the list's most, named as the others.
    QString beyond = Q(DlgFormat(dlgid::ParFilesBeyondList));
    // The list's limit is put in place of "%d" before the text becomes the note's format.
    beyond.replace("%d", QString::number(kParFileListMax));
    AddLeftOutNote(v, beyondList, beyond.toStdString(), "beyondList");
    v->addWidget(Buttons(
        this, 154, [help] { help("ixmodausw"); }, &ok));
    // Only once the tree is in the dialog: the focus of a widget without a window is lost.
    if (focused) focused->setFocus();
    // Connected only after both trees are filled, so the preselection above does not run Selected.
    connect(heli, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* i) { Selected(false, i); });
    connect(plane, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* i) { Selected(true, i); });
    for (QTreeWidget* t : {heli, plane})
        connect(t, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
            // A double click accepts only when some file is chosen and the clicked item's data is
            // not -1.
            if ((!m_strHeliFile.empty() || !m_strFlugzeugFile.empty()) &&
                item->data(0, Qt::UserRole).toInt() != -1)
                accept();
        });
    // OK starts disabled when the parameter file was found in neither list.
    UpdateOkButton();
}

// Choosing a file in one tree clears the other tree's selection and member, so a user's choice
// leaves at most one name set. The programmatic_ flag makes the re-entrant call, caused by
// clearing the other tree, do nothing but update OK.
void CModellauswahlDlg::Selected(bool aeroplane, QTreeWidgetItem* item) {
    const auto& files = aeroplane ? planeFiles_ : heliFiles_;
    std::string& mine = aeroplane ? m_strFlugzeugFile : m_strHeliFile;
    const int data = item ? item->data(0, Qt::UserRole).toInt() : -1;
    if (!programmatic_ && data >= 0 && data < static_cast<int>(files.size())) {
        mine = files[static_cast<std::size_t>(data)];
        QTreeWidget* other = aeroplane ? heli : plane;
        programmatic_ = true;
        other->setCurrentItem(nullptr);
        other->clearSelection();
        programmatic_ = false;
        (aeroplane ? m_strHeliFile : m_strFlugzeugFile).clear();
    } else if (!programmatic_) {
        mine.clear();
    }
    UpdateOkButton();
}

void CModellauswahlDlg::UpdateOkButton() {
    // OK needs a chosen file in either tree.
    ok->setEnabled(!m_strHeliFile.empty() || !m_strFlugzeugFile.empty());
}

CSzenerieDlg::CSzenerieDlg(const SzenerieValues& values, std::function<void(const std::string&)> help,
                           QWidget* parent)
    : QDialog(parent), values_(values) {
    setWindowTitle(T(160, 0, "Szenerie ändern"));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* weather = new QGroupBox(T(160, 2300, "Wetter"));
    auto* wf = new QFormLayout(weather);
    sky = Combo(1148, true);
    wf->addRow(T(160, 2301, "Himmel"), sky);
    haze = Check(160, 1152, "Dunst und Nebel simulieren");
    clouds = Check(160, 1151, "Wolkenbild anzeigen");
    wf->addRow(haze);
    wf->addRow(clouds);
    top->addWidget(weather);
    auto* rasterBox = new QGroupBox(T(160, 2302, "Himmelsraster"));
    auto* rf = new QGridLayout(rasterBox);
    raster = Combo(1163, true);
    width = new QSlider(Qt::Horizontal);
    width->setObjectName("1164");
    // Rasterweite runs from 10 (coarse, left) to 100 (fine, right).
    width->setRange(10, 100);
    side = Check(160, 1156, "Himmelsraster auch seitlich anzeigen");
    rf->addWidget(raster, 0, 0, 1, 3);
    rf->addWidget(new QLabel(T(160, 2303, "Rasterweite")), 1, 0, 1, 3);
    rf->addWidget(new QLabel(T(160, 2304, "grob")), 2, 0);
    rf->addWidget(width, 2, 1);
    rf->addWidget(new QLabel(T(160, 2305, "fein")), 2, 2);
    rf->addWidget(side, 3, 0, 1, 3);
    top->addWidget(rasterBox);
    v->addLayout(top);
    auto* aids = new QGroupBox(T(160, 2306, "Orientierungshilfen"));
    auto* af = new QVBoxLayout(aids);
    asphalt = Check(160, 1150, "Platzrunde der Asphaltbahn anzeigen");
    grass = Check(160, 1124, "Platzrunde der Grasbahn anzeigen");
    windsock = Check(160, 1154, "Windsack");
    auto* note =
        new QLabel(T(160, 2307,
                     "Die Platzrunden können Sie auch jederzeit durch wiederholtes Drücken der Leertaste "
                     "ein- bzw. ausblenden."));
    note->setWordWrap(true);
    for (QWidget* w : {static_cast<QWidget*>(asphalt), static_cast<QWidget*>(grass),
                       static_cast<QWidget*>(windsock), static_cast<QWidget*>(note)})
        af->addWidget(w);
    v->addWidget(aids);
    auto* land = new QGroupBox(T(160, 2308, "Landschaft"));
    auto* lf = new QVBoxLayout(land);
    ground = Check(160, 1153, "Bodentexturen");
    lf->addWidget(ground);
    auto* panel = new ParamPanel(160,
                                 {{26, "Grashöhe", "[m]"},
                                  {27, "Vegetationsdichte", "[%]"},
                                  {28, "Geländeerhebungen", "[m]"},
                                  {29, "Geländestrukturparameter 1", "[%]"},
                                  {30, "Geländestrukturparameter 2", "[%]"}},
                                 SimParamTable, this);
    edit = panel->Edit();
    edit->setObjectName("1155");
    lf->addWidget(panel);
    v->addWidget(land);
    std::vector<std::string> leftOut;
    skyNames_ = SkyNames(Text, &leftOut);
    rasterNames_ = RasterNames(Text, &leftOut);
    AddLeftOutNote(v, leftOut);
    v->addWidget(Buttons(this, 160, [help] { help("ixszene"); }));

    // Bit 0 of Platzrundenanzeige is the asphalt circuit and bit 1 the grass circuit: 3 shows
    // both, 2 only grass. Result rebuilds the value as 1 + 2.
    asphalt->setChecked(values.Platzrundenanzeige & 1);
    grass->setChecked(values.Platzrundenanzeige & 2);
    haze->setChecked(values.Dunst);
    clouds->setChecked(values.Wolkenbild);
    ground->setChecked(values.Bodentexturen);
    windsock->setChecked(values.Windsack);
    side->setChecked(values.Seitenraster);
    // Both lists are filled the same way from (shown name, stored value) pairs, then the stored
    // value is selected.
    for (auto [combo, names, current] :
         {std::tuple{sky, &skyNames_, values.Himmel}, std::tuple{raster, &rasterNames_, values.Rastertyp}}) {
        QStringList items;
        for (const auto& p : *names)
            items << Q(p.first);
        AddSorted(combo, items);
        // First tries the exact shown name for the stored value. If that fails, it takes the first
        // item that starts with the stored text; if none does, the index is -1 and nothing is
        // selected.
        int at = combo->findText(Q(FirstOf(*names, current)), Qt::MatchExactly);
        if (at < 0) at = combo->findText(Q(current), Qt::MatchStartsWith);
        combo->setCurrentIndex(at);
    }
    width->setValue(values.Rasterweite);
    // The list shows its first line selected: it takes the keys, as the parameter sheets' lists do.
    edit->setFocus(Qt::TabFocusReason);
}

SzenerieValues CSzenerieDlg::Result() const {
    // Starting from the values passed in means any member not set below comes back unchanged.
    SzenerieValues r = values_;
    // The full display names are looked up (no cut name becomes a title).
    r.Himmel = SecondOf(skyNames_, sky->currentText().toStdString());
    r.Rastertyp = SecondOf(rasterNames_, raster->currentText().toStdString());
    r.Rasterweite = width->value();
    // Both circuits checked give 1 + 2 = 3; grass alone gives 2.
    r.Platzrundenanzeige = (asphalt->isChecked() ? 1 : 0) + (grass->isChecked() ? 2 : 0);
    r.Dunst = haze->isChecked();
    r.Wolkenbild = clouds->isChecked();
    r.Bodentexturen = ground->isChecked();
    r.Windsack = windsock->isChecked();
    r.Seitenraster = side->isChecked();
    return r;
}
