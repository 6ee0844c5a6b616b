/*
 * Qt dialogs of the flight recorder, each filled from public fields before exec and writing them
 * back only on acceptance. CFlugSpeichernDlg names a finished recording, and CDemoInfoDlg edits a
 * recorded flight's header. CFluegeAuswahlDlg lists recorded flights in a helicopter list and an
 * aeroplane list, lets an Alt+right double-click open CDemoInfoDlg on a row, and turns the
 * selection into a play list. CDemoDlg is the playback window with a speed slider and five buttons
 * driven by a DemoButton state, and DemoDlgControl lets the player pause it and poll its rewind
 * request through the owner pointer. All texts come from DlgText with German defaults.
 */
#include "simulator/FlightDialogs.h"

#include "platform/base/Paths.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageService.h"
#include "simulator/DialogTexts.h"
#include "simulator/ModelLists.h"
#include "simulator/ShellActions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QTransform>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cerrno>

namespace {

// Every control text goes through DlgText, so it is also recorded in DialogTextsInUse for the
// language pack check.
QString T(int dialog, int control, const char* german) {
    return QString::fromStdString(DlgText(dialog, control, german));
}

// Builds OK, Cancel and Help with control ids 1, 2 and 1177 of the given dialog. The OK button is
// handed back through ok so the caller can enable and disable it.
QDialogButtonBox* Buttons(QDialog* d, int dialogId, std::function<void()> help, QPushButton** ok) {
    auto* box = new QDialogButtonBox;
    *ok = box->addButton(T(dialogId, 1, "OK"), QDialogButtonBox::AcceptRole);
    box->addButton(T(dialogId, 2, "Abbrechen"), QDialogButtonBox::RejectRole);
    // The help callback may be empty; the click handler then does nothing.
    auto* h = box->addButton(T(dialogId, 1177, "&Hilfe"), QDialogButtonBox::HelpRole);
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    QObject::connect(h, &QPushButton::clicked, d, [help] {
        if (help) help();
    });
    return box;
}

// The control id becomes the object name. maxChars caps what can be typed. The minimum width is
// widthChars average characters, so 40 at an average of 7 px gives 280 px.
QLineEdit* Edit(int id, int maxChars, int widthChars) {
    auto* e = new QLineEdit;
    e->setObjectName(QString::number(id));
    e->setMaxLength(maxChars);
    e->setMinimumWidth(e->fontMetrics().averageCharWidth() * widthChars);
    return e;
}

} // namespace

// The model field takes up to 256 characters, while description and pilot are limited to what a
// flight header stores.
CFlugSpeichernDlg::CFlugSpeichernDlg(QWidget* parent, std::function<void(const std::string&)> help)
    : QDialog(parent) {
    setWindowTitle(T(173, 0, "Flug speichern"));
    auto* form = new QFormLayout;
    modelEdit = Edit(1171, 256, 40);
    descriptionEdit = Edit(1169, kDemoDescriptionChars, 40);
    pilotEdit = Edit(1170, kDemoPilotChars, 20);
    form->addRow(T(173, 2000, "Modell:"), modelEdit);
    form->addRow(T(173, 2001, "Beschreibung:"), descriptionEdit);
    form->addRow(T(173, 2002, "Pilot:"), pilotEdit);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(Buttons(
        this, 173, [help] { help("ixaufz"); }, &ok));
    // OK follows the description as it is typed. The 100 ms timer re-checks it as well, so the
    // button also matches text set without a textChanged signal reaching this slot.
    connect(descriptionEdit, &QLineEdit::textChanged, this, &CFlugSpeichernDlg::UpdateOk);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CFlugSpeichernDlg::UpdateOk);
    timer->start(100);
}

void CFlugSpeichernDlg::UpdateOk() {
    // The description names the file "DEMO\<description>.DMO".
    ok->setEnabled(ValidFlightDescription(descriptionEdit->text().toStdString()));
}

// Callers set model, description and pilot before exec. UpdateOk runs before the dialog shows so
// OK already matches the prefilled description.
int CFlugSpeichernDlg::exec() {
    modelEdit->setText(QString::fromStdString(model));
    descriptionEdit->setText(QString::fromStdString(description));
    pilotEdit->setText(QString::fromStdString(pilot));
    UpdateOk();
    // The model is filled in: the user names the flight.
    descriptionEdit->setFocus();
    return QDialog::exec();
}

// Checks again so that no path into accept closes the dialog as Accepted with a description
// ValidFlightDescription rejects. The fields are written back only here, so after a cancel they
// keep what the caller set.
void CFlugSpeichernDlg::accept() {
    if (!ValidFlightDescription(descriptionEdit->text().toStdString())) return;
    model = modelEdit->text().toStdString();
    description = descriptionEdit->text().toStdString();
    pilot = pilotEdit->text().toStdString();
    QDialog::accept();
}

// exists_ may be empty; UpdateOk then treats every file as missing and OK stays disabled.
CDemoInfoDlg::CDemoInfoDlg(QWidget* parent, std::function<bool(const std::string&)> fileExists,
                           std::function<void()> help)
    : QDialog(parent), exists_(std::move(fileExists)) {
    setWindowTitle(T(210, 0, "TALVER"));
    description = Edit(1169, kDemoDescriptionChars, 40);
    pilot = Edit(1170, kDemoPilotChars, 20);
    model = Edit(1203, kDemoPathChars, 50);
    scenery = Edit(1172, kDemoPathChars, 50);
    sound = Edit(1150, kDemoPathChars, 30);
    auto* form = new QFormLayout;
    form->addRow(T(210, 2000, "Beschreibung:"), description);
    form->addRow(T(210, 2001, "Pilot:"), pilot);
    form->addRow(T(210, 2002, "Modelldarstellung"), model);
    form->addRow(T(210, 2003, "Szenerie"), scenery);
    form->addRow(T(210, 2004, "Antriebsgeräusch"), sound);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    // Its help button has no topic of its own: it reaches the application's help index.
    v->addWidget(Buttons(this, 210, std::move(help), &ok));
    // No edit signal is connected here. The 400 ms timer alone keeps OK in step with the fields
    // and with files that appear or vanish while the dialog is open.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CDemoInfoDlg::UpdateOk);
    timer->start(400);
}

// OK needs an existing model file, a scenery that is empty or exists, a sound that is "lautlos" or
// has its file, and a valid description.
void CDemoInfoDlg::UpdateOk() {
    auto exists = [this](const std::string& p) { return exists_ && exists_(p); };
    const std::string m = model->text().toStdString(), s = scenery->text().toStdString(),
                      snd = sound->text().toStdString();
    // Only this lowercase copy is searched, so "Heli\" in any case counts.
    std::string lower = m;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // The sound's file depends on the model path. For a model "Heli\a.par" and sound "x" the check
    // is for "heli\x.wav"; any model path without "heli\" looks in "flugzeug\".
    const std::string wav =
        (lower.find("heli\\") != std::string::npos ? "heli\\" : "flugzeug\\") + snd + ".wav";
    ok->setEnabled(exists(m) && (s.empty() || exists(s)) && (snd == "lautlos" || exists(wav)) &&
                   ValidFlightDescription(description->text().toStdString()));
}

// Callers fill fields before exec; the edits are loaded from them and OK is set before the dialog
// shows.
int CDemoInfoDlg::exec() {
    description->setText(QString::fromStdString(fields.description));
    pilot->setText(QString::fromStdString(fields.pilot));
    model->setText(QString::fromStdString(fields.model));
    scenery->setText(QString::fromStdString(fields.scenery));
    sound->setText(QString::fromStdString(fields.sound));
    UpdateOk();
    return QDialog::exec();
}

// Recomputes first because the timer may be up to 400 ms behind the fields. fields change only on
// success, so a rejected dialog leaves them as the caller set them.
void CDemoInfoDlg::accept() {
    UpdateOk();
    if (!ok->isEnabled()) return;
    fields.description = description->text().toStdString();
    fields.pilot = pilot->text().toStdString();
    fields.model = model->text().toStdString();
    fields.scenery = scenery->text().toStdString();
    fields.sound = sound->text().toStdString();
    QDialog::accept();
}

CFluegeAuswahlDlg::CFluegeAuswahlDlg(QWidget* parent, FlightListServices services,
                                     std::function<void(const std::string&)> help)
    : QDialog(parent), services_(std::move(services)) {
    setWindowTitle(T(174, 0, "Flüge auswählen"));
    auto* v = new QVBoxLayout(this);
    // Builds one flight list with a label. Its four columns take the headings of ids 61324, 61325,
    // 61354 and 61326 from the table, with starting widths of 30, 20, 36 and 14 average
    // characters. A double-click accepts the dialog, and the viewport's events pass through
    // eventFilter.
    auto list = [&](int id, int labelId, const char* title) {
        v->addWidget(new QLabel(T(174, labelId, title)));
        auto* t = new QTreeWidget;
        t->setObjectName(QString::number(id));
        t->setRootIsDecorated(false);
        t->setSelectionMode(QAbstractItemView::ExtendedSelection);
        t->setAllColumnsShowFocus(true);
        t->setHeaderLabels(
            {QString::fromStdString(DlgString(61324)), QString::fromStdString(DlgString(61325)),
             QString::fromStdString(DlgString(61354)), QString::fromStdString(DlgString(61326))});
        const int cw = t->fontMetrics().averageCharWidth();
        t->setColumnWidth(0, 30 * cw);
        t->setColumnWidth(1, 20 * cw);
        t->setColumnWidth(2, 36 * cw);
        t->setColumnWidth(3, 14 * cw);
        connect(t, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
        t->viewport()->installEventFilter(this);
        v->addWidget(t);
        return t;
    };
    heli = list(1130, 2000, "Helicopter");
    plane = list(1132, 2001, "Flugzeug");
    v->addWidget(
        new QLabel(T(174, 2002, "Halten Sie die Strg-Taste gedrückt,\num mehrere Flüge auszuwählen")));
    // The flights the lists leave out, named with why.
    notListed_ = new QLabel;
    notListed_->setObjectName("leftOut");
    notListed_->setWordWrap(true);
    notListed_->setTextFormat(Qt::PlainText);
    notListed_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(notListed_);
    // Local only: the OK button is never disabled in this dialog.
    QPushButton* ok = nullptr;
    v->addWidget(Buttons(
        this, 174, [help] { help("ixvorf"); }, &ok));
    // The headers are read here, before exec, under a wait cursor because every flight file is
    // opened.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ReadDemoHeaders();
    QApplication::restoreOverrideCursor();
}

// The leading scope operator calls the free function of that name, which this member hides. The
// note label shows only when some flight was left out.
void CFluegeAuswahlDlg::ReadDemoHeaders() {
    std::vector<std::string> leftOut;
    items_ = ::ReadDemoHeaders(services_, &leftOut);
    notListed_->setText(QString::fromStdString(LeftOutNote(leftOut, DlgFormat(dlgid::FlightsNotListed))));
    notListed_->setVisible(!leftOut.empty());
    Fill();
}

// Each row stores its index into items_, so exec and EditDemoHeader find the flight behind a row
// without matching texts. The aeroplane flag decides which list a row goes to.
void CFluegeAuswahlDlg::Fill() {
    heli->clear();
    plane->clear();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const FlightListItem& it = items_[i];
        auto* item =
            new QTreeWidgetItem({QString::fromStdString(it.title), QString::fromStdString(it.model),
                                 QString::fromStdString(it.scenery), QString::fromStdString(it.pilot)});
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        (it.aeroplane ? plane : heli)->addTopLevelItem(item);
    }
    // Nothing is chosen until the user picks flights: OK with none plays nothing.
    for (QTreeWidget* t : {heli, plane})
        platform::NoCurrentRow(t);
    FitColumns();
}

// Adds 16 px to each text width as margin. With column widths 200, 150, 250 and 100, a frame of 1
// and a scrollbar of 15, both lists get a minimum width of 700 + 2 + 15 = 717 px.
void CFluegeAuswahlDlg::FitColumns() {
    // Every column as wide as its widest entry or heading, and both lists wide enough for all of
    // them, so no text is cut and no scrolling is needed sideways.
    int widest = 0;
    std::array<int, 4> widths{};
    for (QTreeWidget* t : {heli, plane}) {
        for (int c = 0; c < 4; ++c)
            widths[c] = std::max({widths[c], t->columnWidth(c), t->header()->sectionSizeHint(c)});
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            for (int c = 0; c < 4; ++c)
                widths[c] =
                    std::max(widths[c], t->fontMetrics().horizontalAdvance(t->topLevelItem(i)->text(c)) + 16);
    }
    for (QTreeWidget* t : {heli, plane}) {
        int sum = 0;
        for (int c = 0; c < 4; ++c) {
            t->setColumnWidth(c, widths[c]);
            sum += widths[c];
        }
        widest = std::max(widest, sum + 2 * t->frameWidth() + t->verticalScrollBar()->sizeHint().width());
    }
    for (QTreeWidget* t : {heli, plane})
        t->setMinimumWidth(widest);
}

// The play list is built from the selection whatever the result, so the caller must check for
// Accepted itself. The pointers into items_ are used before anything can reread the list.
int CFluegeAuswahlDlg::exec() {
    const int r = QDialog::exec();
    std::vector<const FlightListItem*> selected;
    for (QTreeWidget* t : {heli, plane})
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            if (t->topLevelItem(i)->isSelected())
                selected.push_back(&items_[t->topLevelItem(i)->data(0, Qt::UserRole).toInt()]);
    playList = BuildDemoPlaylist(selected, platform::AppMessages(), services_.text);
    return r;
}

// index is a row of the aeroplane or helicopter list, as eventFilter finds it.
void CFluegeAuswahlDlg::EditDemoHeader(bool aeroplane, int index) {
    QTreeWidget* t = aeroplane ? plane : heli;
    QTreeWidgetItem* item = t->topLevelItem(index);
    if (!item) return;
    // By the file title: the shown title of a shipped flight is not its file's name.
    const FlightListItem& it = items_[item->data(0, Qt::UserRole).toInt()];
    DemoHeaderFields h;
    const HeaderEditResult read = ReadFlightForEdit(it.fileTitle, h);
    // A flight that cannot be edited is skipped without a message. Every other failed read reports
    // a damaged header.
    if (read == HeaderEditResult::NotEditable) return;
    if (read != HeaderEditResult::Ok) {
        platform::AppMessages().Show(DlgString(dlgid::FlightHeaderInvalid), platform::MessageButtons::Ok,
                                     platform::MessageIcon::Stop);
        return;
    }
    CDemoInfoDlg dlg(this, services_.fileExists, services_.helpIndex);
    dlg.fields = h;
    if (dlg.exec() != QDialog::Accepted) return;
    // errno is cleared before the rewrite and copied straight after it, so the reason shown
    // belongs to the rewrite and not to a later call.
    errno = 0;
    const HeaderEditResult written = RewriteFlightHeader(it.fileTitle, dlg.fields);
    const int err = errno;
    platform::MessageService& messages = platform::AppMessages();
    if (written == HeaderEditResult::InvalidName)
        messages.Show(DlgString(dlgid::FlightNameInvalid), platform::MessageButtons::Ok,
                      platform::MessageIcon::Stop);
    else if (written == HeaderEditResult::CannotWrite)
        messages.Show(NotWrittenText(dlgid::FileNotWritten, "DEMO\\" + dlg.fields.description + ".DMO",
                                     platform::SystemReason(err)),
                      platform::MessageButtons::Ok, platform::MessageIcon::Stop);
    else if (written != HeaderEditResult::Ok)
        messages.Show(DlgString(19), platform::MessageButtons::Ok, platform::MessageIcon::Stop);
    // The lists are rebuilt from the files, and the row at the same index is selected again; after
    // a rename that row may hold a different flight.
    ReadDemoHeaders();
    if (QTreeWidgetItem* again = t->topLevelItem(index)) {
        t->setCurrentItem(again);
        t->scrollToItem(again);
    }
}

// Alt with a right double-click on a row opens the header editor. The event is consumed even off a
// row, so the list never sees it and it does not also accept the dialog.
bool CFluegeAuswahlDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() == Qt::RightButton && (m->modifiers() & Qt::AltModifier)) {
            for (QTreeWidget* t : {heli, plane})
                if (watched == t->viewport())
                    if (QTreeWidgetItem* it = t->itemAt(m->position().toPoint()))
                        EditDemoHeader(t == plane, t->indexOfTopLevelItem(it));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// owner points to the variable that holds the open window, and zeitdehnung to the time-stretch
// value the slider drives, which is saved here and restored on close. The slider starts at
// kDemoNormal, with a tick at every kDemoNormal step.
CDemoDlg::CDemoDlg(QWidget* parent, CDemoDlg** owner, float* zeitdehnung, std::function<void()> stopPlayback)
    : QDialog(parent), owner_(owner), zeitdehnung_(zeitdehnung), stop_(std::move(stopPlayback)) {
    setWindowTitle(T(170, 0, "Demo"));
    auto* v = new QVBoxLayout(this);
    slider = new QSlider(Qt::Horizontal);
    slider->setObjectName("1166");
    slider->setRange(kDemoSliderMin, kDemoSliderMax);
    slider->setValue(kDemoNormal);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(kDemoNormal);
    v->addWidget(slider);
    auto* row = new QHBoxLayout;
    // The style's media icons: a font need not have the media symbols.
    auto button = [&](int id, QIcon icon, DemoButton which) {
        auto* b = new QPushButton(icon, QString());
        b->setObjectName(QString::number(id));
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance("MMMM"));
        connect(b, &QPushButton::clicked, this, [this, which] {
            state_.Move(slider->value());
            state_.Click(which);
            slider->setValue(state_.Position());
            ShowPressed();
            slider->setFocus();
        });
        row->addWidget(b);
        return b;
    };
    QStyle* st = style();
    const QIcon playIcon = st->standardIcon(QStyle::SP_MediaPlay);
    const int side = st->pixelMetric(QStyle::PM_ButtonIconSize);
    // Reverse play has no standard icon: it is the play icon mirrored horizontally at the style's
    // button icon size.
    const QIcon reverseIcon(playIcon.pixmap(side, side).transformed(QTransform().scale(-1, 1)));
    fr_ = button(1175, st->standardIcon(QStyle::SP_MediaSeekBackward), DemoButton::FastRewind);
    yalp_ = button(1176, reverseIcon, DemoButton::ReversePlay);
    pause_ = button(1177, st->standardIcon(QStyle::SP_MediaPause), DemoButton::Pause);
    play_ = button(1173, playIcon, DemoButton::Play);
    ff_ = button(1174, st->standardIcon(QStyle::SP_MediaSeekForward), DemoButton::FastForward);
    // Only fast rewind is filtered: its double-click sets rewindRequest for the player.
    fr_->installEventFilter(this);
    v->addLayout(row);
    state_.Reset(kDemoNormal);
    rewindRequest = 0;
    if (zeitdehnung_) saved_ = *zeitdehnung_;
    ShowPressed();
    // The mouse is moved to the middle of the new window.
    QCursor::setPos(mapToGlobal(rect().center()));
}

// Clears the owner's pointer only while it still names this window, so a newer window stored there
// is kept.
CDemoDlg::~CDemoDlg() {
    if (owner_ && *owner_ == this) *owner_ = nullptr;
}

// Maps a DemoButton to its push button; None has no button and gives null.
QPushButton* CDemoDlg::Button(DemoButton b) const {
    switch (b) {
    case DemoButton::FastForward:
        return ff_;
    case DemoButton::Play:
        return play_;
    case DemoButton::Pause:
        return pause_;
    case DemoButton::ReversePlay:
        return yalp_;
    case DemoButton::FastRewind:
        return fr_;
    case DemoButton::None:
        break;
    }
    return nullptr;
}

// Checks only the button state_ reports as pressed, so at most one stays down; with None pressed
// all are up. None is never passed to Button here.
void CDemoDlg::ShowPressed() {
    for (DemoButton b : {DemoButton::FastForward, DemoButton::Play, DemoButton::Pause,
                         DemoButton::ReversePlay, DemoButton::FastRewind})
        Button(b)->setChecked(state_.Pressed() == b);
}

// state_ may place the slider somewhere other than the user left it. Writing that position back
// keeps the slider and the buttons in step with the speed returned.
int CDemoDlg::SpeedFromSlider() {
    state_.Move(slider->value());
    const int speed = state_.Speed();
    if (slider->value() != state_.Position()) slider->setValue(state_.Position());
    ShowPressed();
    return speed;
}

// The double-click is consumed after setting the flag, which stays set until TakeRewindRequest
// takes it.
bool CDemoDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fr_ && event->type() == QEvent::MouseButtonDblClick) {
        rewindRequest = 1;
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Escape goes through close so closeEvent's cleanup runs instead of a plain hide.
void CDemoDlg::reject() {
    close();
}

// Restores the time-stretch value saved at construction and clears the owner's pointer so the
// player stops seeing this window at once.
void CDemoDlg::closeEvent(QCloseEvent* event) {
    if (zeitdehnung_) *zeitdehnung_ = saved_;
    // Closed at once for the player: the object itself goes after this event.
    if (owner_ && *owner_ == this) *owner_ = nullptr;
    owner_ = nullptr;
    event->accept();
    // The stop callback is queued to run after this event returns, and the window deletes itself
    // later rather than inside its own event.
    if (stop_) QTimer::singleShot(0, stop_);
    deleteLater();
}

// Pauses by moving the slider to 0; with no window open it does nothing.
void DemoDlgControl::Pause() {
    if (*dialog_) (*dialog_)->slider->setValue(0);
}

// Reports a pending fast-rewind double-click and clears it, so each double-click is taken once. It
// returns false while no window is open.
bool DemoDlgControl::TakeRewindRequest() {
    if (!*dialog_ || !(*dialog_)->rewindRequest) return false;
    (*dialog_)->rewindRequest = 0;
    return true;
}
