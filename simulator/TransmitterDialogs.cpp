/*
 * Qt dialogs for the transmitter: a live channel monitor, the zero-point calibration (confirm,
 * progress, result) run through QtCalibrationUi, and the channel-assignment dialog. The monitor
 * and the calibration share global state with the transmitter code: ChannelMonitor is reset when
 * the monitor opens and closes, and InterfaceType decides whether channels 7 and 8 are usable. The
 * assignment dialog only shows and forwards clicks; its ChannelAssignment member holds the choices
 * and applies them on OK. Every text comes from DlgText or DlgString by dialog and control id,
 * with the German text passed along.
 */
#include "simulator/TransmitterDialogs.h"

#include "platform/ui/Controls.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowPlacement.h"
#include "simulator/DialogTexts.h"
#include "transmitter/Kalibrierung.h"
#include "transmitter/Transmitter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

// The German text goes to DlgText with the dialog and control ids.
QString T(int dialog, int control, const char* german) {
    return QString::fromStdString(DlgText(dialog, control, german));
}

// Auto-default is off so that Enter never triggers help; the object name carries the control id.
QPushButton* HelpButton(int dialog, QWidget* parent) {
    auto* b = new QPushButton(T(dialog, 1177, "&Hilfe"), parent);
    b->setObjectName("1177");
    b->setAutoDefault(false);
    return b;
}

} // namespace

// `owner` points at the caller's pointer to this window, which the destructor sets to null.
CKanalanzeigeDlg::CKanalanzeigeDlg(QWidget* parent, CKanalanzeigeDlg** owner)
    : QDialog(parent), owner_(owner) {
    setWindowTitle(T(134, 0, "Kanalanzeige"));
    setWindowFlag(Qt::Tool);
    auto* grid = new QGridLayout(this);
    const bool usb = InterfaceType == INTERFACE_USB;
    // Object names carry each slider's control id, in channel order.
    const int sliderIds[8] = {1000, 1013, 1015, 1017, 1019, 1023, 1021, 1025};
    for (int i = 0; i < 8; ++i) {
        const std::string caption = "Kanal " + std::to_string(i + 1) + ":";
        // Channels 1 to 6 take text ids 2000 to 2005, and channels 7 and 8 take 1178 and 1179; for
        // example, i = 7 gives 1179.
        auto* label = new QLabel(T(134, i >= 6 ? 1178 + (i - 6) : 2000 + i, caption.c_str()));
        sliders_[i] = new QSlider(Qt::Horizontal);
        sliders_[i]->setObjectName(QString::number(sliderIds[i]));
        sliders_[i]->setRange(-110, 110);
        sliders_[i]->setValue(0);
        sliders_[i]->setMinimumWidth(label->fontMetrics().averageCharWidth() * 30);
        percent_[i] = new QLabel(QString::fromStdString(MonitorPercentText(0)));
        // The percent label is as wide as its widest text, so the layout does not shift as the
        // values change.
        percent_[i]->setMinimumWidth(percent_[i]->fontMetrics().horizontalAdvance(" -110 % "));
        percent_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, i, 0);
        grid->addWidget(sliders_[i], i, 1);
        grid->addWidget(percent_[i], i, 2);
        // Channels 7 and 8 are greyed out unless the interface is USB.
        if (i >= 6 && !usb) {
            label->setEnabled(false);
            sliders_[i]->setEnabled(false);
            percent_[i]->setEnabled(false);
        }
    }
    grid->setColumnStretch(1, 1);
    // The shared monitor state is cleared before it is marked open, so no stale slider or grab
    // values remain from an earlier window.
    ChannelMonitor = {};
    ChannelMonitor.open = true;
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CKanalanzeigeDlg::Tick);
    // Every 80 ms, Tick exchanges the slider positions with the monitor.
    timer->start(80);
}

// Clears the monitor state again and tells the owner that the window is gone.
CKanalanzeigeDlg::~CKanalanzeigeDlg() {
    ChannelMonitor = {};
    if (owner_) *owner_ = nullptr;
}

// Reads all slider positions, lets MonitorTick change them against lastPos_, and writes back only
// the values that changed. It then records each position in the shared monitor and refreshes the
// percent text.
void CKanalanzeigeDlg::Tick() {
    int slider[8];
    for (int i = 0; i < 8; ++i)
        slider[i] = sliders_[i]->value();
    MonitorTick(slider, lastPos_);
    for (int i = 0; i < 8; ++i) {
        if (sliders_[i]->value() != slider[i]) sliders_[i]->setValue(slider[i]);
        // While a channel is grabbed, lastPos_ keeps its earlier value; otherwise it follows the
        // slider.
        lastPos_[i] = ChannelMonitor.grabbed[i] ? lastPos_[i] : sliders_[i]->value();
        ChannelMonitor.slider[i] = sliders_[i]->value();
        percent_[i]->setText(QString::fromStdString(MonitorPercentText(sliders_[i]->value())));
    }
}

void CKanalanzeigeDlg::reject() {
    // Escape goes through close(), so closeEvent runs and the window is deleted rather than only
    // hidden.
    close();
}

void CKanalanzeigeDlg::closeEvent(QCloseEvent* event) {
    // The sliders stop flying the model at once; the window goes with the next turn of the loop.
    ChannelMonitor = {};
    event->accept();
    // deleteLater runs the destructor from the event loop, and the destructor then clears the
    // owner's pointer.
    deleteLater();
}

CKalibrierungDlg::CKalibrierungDlg(QWidget* parent, std::function<void(const std::string&)> help)
    : QDialog(parent) {
    setWindowTitle(T(175, 0, "Nullstellung kalibrieren"));
    auto* v = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto* text = new QLabel(T(175, 2000,
                              "Bitte Fernsteuerung einschalten und alle Knüppel, Trimmungen, Schalt- und "
                              "Proportionalkanäle in Mittelstellung bringen !"));
    text->setWordWrap(true);
    text->setMinimumWidth(text->fontMetrics().averageCharWidth() * 45);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    v->addLayout(row);
    auto* box = new QDialogButtonBox;
    box->addButton(T(175, 1, "OK"), QDialogButtonBox::AcceptRole);
    box->addButton(T(175, 2, "Abbrechen"), QDialogButtonBox::RejectRole);
    QPushButton* h = HelpButton(175, this);
    box->addButton(h, QDialogButtonBox::HelpRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The help callback may be empty; the click then does nothing. "ixkalibr" is the topic key
    // passed to it.
    connect(h, &QPushButton::clicked, this, [help] {
        if (help) help("ixkalibr");
    });
    v->addWidget(box);
}

CNullstellungDlg::CNullstellungDlg(QWidget* parent) : QDialog(parent), progress(new QProgressBar) {
    setWindowTitle(T(136, 0, "Nullstellung kalibrieren"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(T(136, 2000, "Kalibrierung läuft ...")));
    progress->setObjectName("1003");
    progress->setMinimumWidth(progress->fontMetrics().averageCharWidth() * 40);
    v->addWidget(progress);
}

CKalibErgebnisDlg::CKalibErgebnisDlg(const std::string& report, bool failed, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(T(135, 0, "Ergebnis der Kalibrierung"));
    auto* v = new QVBoxLayout(this);
    std::string shown = report;
    // Each search starts again from the front; every CRLF becomes a single LF for the label.
    for (auto at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n"))
        shown.replace(at, 2, "\n");
    auto* result = new QLabel(QString::fromStdString(shown));
    result->setObjectName("1002");
    auto* verdict = new QLabel(QString::fromStdString(DlgString(failed ? 61247 : 61248)));
    verdict->setObjectName("1006");
    verdict->setWordWrap(true);
    verdict->setMinimumWidth(verdict->fontMetrics().averageCharWidth() * 45);
    v->addWidget(result);
    v->addWidget(verdict);
    auto* row = new QHBoxLayout;
    retry = new QPushButton(T(135, 4, "Kalibrierung wiederholen"));
    ok = new QPushButton(T(135, 1, "OK"));
    cancel = new QPushButton(T(135, 2, "Abbrechen"));
    row->addWidget(retry);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    v->addLayout(row);
    // A failed run offers Retry and Cancel, with Retry as the default; a successful run offers
    // only OK.
    retry->setVisible(failed);
    cancel->setVisible(failed);
    ok->setVisible(!failed);
    (failed ? retry : ok)->setDefault(true);
    // Retry ends the dialog with kCalibrationRepeat, which Result passes back to the caller.
    connect(retry, &QPushButton::clicked, this, [this] { done(kCalibrationRepeat); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QtCalibrationUi::QtCalibrationUi(QWidget* parent, std::function<bool()> wait, std::function<void()> search,
                                 std::function<void()> save, std::function<void(const std::string&)> help)
    : parent_(parent), wait_(std::move(wait)), search_(std::move(search)), save_(std::move(save)),
      help_(std::move(help)) {}

bool QtCalibrationUi::ConfirmStart() {
    // Modal; true only when OK accepts the dialog.
    CKalibrierungDlg dlg(parent_, help_);
    return dlg.exec() == QDialog::Accepted;
}

// Shows the progress window with a range of 0 to `count` under a wait cursor; ProgressEnd must
// follow, since that is where the cursor is restored and the window removed.
void QtCalibrationUi::ProgressBegin(int count) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Over the main window, which it stays in front of while the channels are measured.
    progress_ = std::make_unique<CNullstellungDlg>(parent_);
    progress_->progress->setRange(0, count);
    progress_->progress->setValue(0);
    platform::CentreOverOwner(progress_.get(), parent_);
    progress_->show();
    // The measuring loop lets the events through only between channels: the window is drawn before
    // it starts, once the display shows it (bounded, for a desktop that never does).
    struct PaintSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* event) override {
            seen = seen || event->type() == QEvent::Paint;
            return false;
        }
    } painted;
    // The filter only watches for a paint on the bar and returns false, so the paint still
    // happens.
    progress_->progress->installEventFilter(&painted);
    QElapsedTimer shown;
    shown.start();
    // Events are processed without user input for at most 10 s, with a forced repaint once the
    // window is exposed and a 5 ms pause between rounds.
    while (!painted.seen && shown.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!painted.seen && progress_->windowHandle() && progress_->windowHandle()->isExposed())
            progress_->repaint();
        if (!painted.seen) QThread::msleep(5);
    }
    // `painted` is a local, so the filter is removed before it goes out of scope.
    progress_->progress->removeEventFilter(&painted);
}

// Does nothing before ProgressBegin or after ProgressEnd; otherwise it processes events so that
// the bar redraws between channels.
void QtCalibrationUi::Progress(int done) {
    if (!progress_) return;
    progress_->progress->setValue(done);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtCalibrationUi::ProgressEnd() {
    // Destroys the progress window; the wait cursor set by ProgressBegin is then restored.
    progress_.reset();
    QApplication::restoreOverrideCursor();
}

int QtCalibrationUi::Result(const std::string& report, bool failed) {
    CKalibErgebnisDlg dlg(report, failed, parent_);
    const int r = dlg.exec();
    // OK gives IDOK and Retry passes kCalibrationRepeat through; Cancel, Escape or closing the
    // window give IDCANCEL.
    return r == QDialog::Accepted    ? platform::IDOK
           : r == kCalibrationRepeat ? kCalibrationRepeat
                                     : platform::IDCANCEL;
}

namespace {

// Control ids of each row: function button, channel buttons 1 to 8, reverse button.
struct RowIds {
    // `name` is the German fallback text of the function button.
    int function;
    int channels[8];
    int reverse;
    const char* name;
};
// Indexed by function row r; the group lists in the CKanalzuordnungDlg constructor pick rows by
// these indices.
const RowIds kRows[FUNKTION_COUNT] = {
    {1046, {1028, 1034, 1035, 1036, 1037, 1038, 1125, 1126}, 1049, "Heckrotor"},
    {1060, {1029, 1039, 1040, 1041, 1042, 1043, 1127, 1128}, 1050, "Nick"},
    {1047, {1030, 1044, 1045, 1048, 1051, 1052, 1129, 1130}, 1053, "Roll"},
    {1062, {1031, 1054, 1055, 1056, 1057, 1058, 1131, 1132}, 1059, "Pitch"},
    {1061, {1032, 1063, 1064, 1065, 1066, 1067, 1133, 1134}, 1068, "Autorotation"},
    {1117, {1118, 1119, 1120, 1121, 1122, 1123, 1135, 1136}, 1124, "Kreiselsensibilität"},
    {1108, {1033, 1069, 1070, 1071, 1072, 1073, 1137, 1138}, 1074, "Querruder"},
    {1075, {1076, 1077, 1078, 1079, 1080, 1081, 1139, 1140}, 1082, "Höhenruder"},
    {1083, {1084, 1085, 1086, 1087, 1088, 1089, 1141, 1142}, 1090, "Seitenruder"},
    {1109, {1099, 1100, 1101, 1102, 1103, 1104, 1145, 1146}, 1105, "Motordrossel"},
    {1091, {1092, 1093, 1094, 1095, 1096, 1097, 1143, 1144}, 1098, "Landeklappen"},
    {1106, {1107, 1110, 1111, 1112, 1113, 1114, 1147, 1148}, 1115, "Fahrwerk"},
};

// The width of `text` in the button's font made bold.
int BoldWidth(const QWidget* button, const char* text) {
    QFont bold = button->font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(QString::fromLatin1(text));
}

} // namespace

// state_ is initialised first, as the buttons built below read it when first shown.
CKanalzuordnungDlg::CKanalzuordnungDlg(QWidget* parent, int startRow, int modelType,
                                       std::function<bool()> waitTransmitterOn,
                                       std::function<void(const std::string&)> help)
    : QDialog(parent), waitOn_(std::move(waitTransmitterOn)) {
    setWindowTitle(T(137, 0, "Kanalzuordnung einstellen"));
    state_.Init(startRow, modelType);
    auto* v = new QVBoxLayout(this);
    const bool usb = InterfaceType == INTERFACE_USB;
    // Builds one group box: a header row with channel numbers 1 to 8, then for each listed row its
    // function button, eight channel buttons and a reverse button.
    auto group = [&](int id, const char* title, std::initializer_list<int> rows) {
        auto* box = new QGroupBox(T(137, id, title));
        auto* grid = new QGridLayout(box);
        grid->setHorizontalSpacing(2);
        grid->setColumnStretch(10, 1); // the fixed columns stay together on the left
        for (int c = 0; c < 8; ++c) {
            auto* head = new QLabel(QString::number(c + 1));
            head->setAlignment(Qt::AlignCenter);
            grid->addWidget(head, 0, c + 1);
        }
        int line = 1;
        for (int r : rows) {
            const RowIds& ids = kRows[r];
            auto* f = new QPushButton(T(137, ids.function, ids.name));
            f->setObjectName(QString::number(ids.function));
            f->setCheckable(true);
            f->setAutoDefault(false);
            // Clicking a function makes it the current row; only the checked marks of the function
            // buttons are redrawn.
            connect(f, &QPushButton::clicked, this, [this, r] {
                state_.SetRow(r);
                ShowRow();
            });
            functionButtons_[r] = f;
            grid->addWidget(f, line, 0);
            for (int c = 0; c < 8; ++c) {
                auto* b = new QPushButton(QString::number(c + 1));
                b->setObjectName(QString::number(ids.channels[c]));
                b->setCheckable(true);
                b->setAutoDefault(false);
                // Wide enough for "88" in bold, plus 14 pixels for padding and frame.
                b->setMinimumWidth(BoldWidth(b, "88") + 14);
                b->setEnabled(usb || c < 6);
                // The click goes to state_, and only this row's buttons are redrawn from it.
                connect(b, &QPushButton::clicked, this, [this, r, c] {
                    state_.ClickChannel(r, c);
                    ShowChannels(r);
                });
                channelButtons_[r][c] = b;
                grid->addWidget(b, line, c + 1);
            }
            auto* rev = new QPushButton;
            rev->setObjectName(QString::number(ids.reverse));
            rev->setAutoDefault(false);
            rev->setMinimumWidth(BoldWidth(rev, "+-") + 14);
            connect(rev, &QPushButton::clicked, this, [this, r] {
                state_.ClickReverse(r);
                ShowChannels(r);
            });
            reverseButtons_[r] = rev;
            grid->addWidget(rev, line, 9);
            ++line;
        }
        v->addWidget(box);
    };
    // The three lists together name rows 0 to 11, each once.
    group(2001, "Helicopter", {0, 1, 2, 3, 4, 5});
    group(2002, "Flugzeug", {6, 7, 8, 10});
    group(2003, "Allgemein", {9, 11});
    // One width for each column in all three groups, so the channel columns line up.
    int functionWidth = 0, channelWidth = 0, height = 0;
    for (int r = 0; r < FUNKTION_COUNT; ++r) {
        height = std::max(height, functionButtons_[r]->sizeHint().height());
        // The chosen function is set bold (below) and its frame drawn: its whole text still fits.
        QFont boldFont = functionButtons_[r]->font();
        boldFont.setBold(true);
        const QString text = functionButtons_[r]->text();
        // The growth of the text when made bold; a negative difference counts as 0, and 2 pixels
        // more leave room for the frame.
        const int bolder = QFontMetrics(boldFont).horizontalAdvance(text) -
                           functionButtons_[r]->fontMetrics().horizontalAdvance(text);
        functionWidth = std::max(functionWidth, functionButtons_[r]->sizeHint().width() + std::max(0, bolder) + 2);
        // A channel button holds a digit (a reverse mark "+" or "-"): as narrow as that, chosen and bold,
        // not as wide as the style's text buttons, so that the dialog fits over the main window.
        for (int c = 0; c < 8; ++c)
            channelWidth = std::max(channelWidth, channelButtons_[r][c]->minimumWidth());
        channelWidth = std::max(channelWidth, reverseButtons_[r]->minimumWidth());
    }
    for (int r = 0; r < FUNKTION_COUNT; ++r) {
        // Fixed sizes give every group the same column widths and the same button height.
        functionButtons_[r]->setFixedSize(functionWidth, height);
        for (int c = 0; c < 8; ++c)
            channelButtons_[r][c]->setFixedSize(channelWidth, height);
        reverseButtons_[r]->setFixedSize(channelWidth, height);
    }
    // The chosen function and each function's channel stand out, not only as a pressed button.
    setStyleSheet(QStringLiteral("QPushButton:checked { background-color: palette(highlight); "
                                 "color: palette(highlighted-text); font-weight: bold; "
                                 "border: 1px solid palette(shadow); border-radius: 3px; }"));
    hint_ = new QLabel(QString::fromStdString(DlgString(ChannelAssignment::kCentreHint)));
    hint_->setObjectName("1116");
    hint_->setAlignment(Qt::AlignCenter);
    QFont bold = hint_->font();
    bold.setBold(true);
    hint_->setFont(bold);
    v->addWidget(hint_);
    auto* box = new QDialogButtonBox;
    box->addButton(T(137, 1, "OK"), QDialogButtonBox::AcceptRole);
    box->addButton(T(137, 2, "Abbrechen"), QDialogButtonBox::RejectRole);
    QPushButton* h = HelpButton(137, this);
    box->addButton(h, QDialogButtonBox::HelpRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(h, &QPushButton::clicked, this, [help] {
        if (help) help("ixkanein");
    });
    v->addWidget(box);
    // Shows the assignment state_ holds before the dialog opens.
    for (int r = 0; r < FUNKTION_COUNT; ++r)
        ShowChannels(r);
    ShowRow();
    DisarmStickDetection();
}

int CKanalzuordnungDlg::exec() {
    // With a USB interface and the transmitter off, the dialog opens only if waitOn_ exists and
    // returns true; otherwise it is rejected without being shown.
    if (InterfaceType == INTERFACE_USB && !UsbChannels.transmitterOn && !(waitOn_ && waitOn_()))
        return Rejected;
    // Centred over the main window: Qt's own placement, made before a window manager frames the
    // dialog, misses by the frame's title bar.
    if (!isVisible()) platform::CentreOverOwner(this, parentWidget());
    functionButtons_[state_.Row()]->setFocus();
    // The 100 ms timer runs only during the modal loop; timer_ is reset to 0 afterwards so that
    // timerEvent ignores any late event.
    timer_ = startTimer(100);
    const int r = QDialog::exec();
    killTimer(timer_);
    timer_ = 0;
    return r;
}

void CKanalzuordnungDlg::accept() {
    // The choices reach the settings only here; Cancel leaves them as they were.
    state_.Apply();
    QDialog::accept();
}

void CKanalzuordnungDlg::ShowChannels(int r) {
    for (int c = 0; c < 8; ++c)
        channelButtons_[r][c]->setChecked(state_.Channel(r) == c);
    reverseButtons_[r]->setText(state_.Reversed(r) ? "-" : "+");
}

void CKanalzuordnungDlg::ShowRow() {
    for (int r = 0; r < FUNKTION_COUNT; ++r)
        functionButtons_[r]->setChecked(r == state_.Row());
}

void CKanalzuordnungDlg::Tick() {
    // Nothing happens while the application has neither an active window nor a focused widget.
    if (!QApplication::activeWindow() && !QApplication::focusWidget()) return;
    // The row of the focused control becomes the current row.
    if (QWidget* f = QApplication::focusWidget()) {
        for (int r = 0; r < FUNKTION_COUNT; ++r) {
            bool inRow = f == functionButtons_[r] || f == reverseButtons_[r];
            for (int c = 0; c < 8; ++c)
                inRow |= f == channelButtons_[r][c];
            if (inRow && r != state_.Row()) {
                state_.SetRow(r);
                ShowRow();
            }
        }
    }
    // state_ gets the stick detection and the armed-state query as callbacks and returns the hint
    // to show and any detected row.
    const ChannelAssignment::Tick t = state_.OnTimer(
        [](int& c, bool& rev) { return DetectStickMove(c, rev); }, [] { return IsStickDetectionArmed(); });
    hint_->setText(QString::fromStdString(DlgString(t.hintId)));
    // On a detection: a beep, the detected row and the current row are redrawn, focus returns to
    // the function button, and the centre hint replaces the hint set just above.
    if (t.detected) {
        QApplication::beep();
        ShowChannels(t.detectedRow);
        ShowRow();
        functionButtons_[state_.Row()]->setFocus();
        hint_->setText(QString::fromStdString(DlgString(ChannelAssignment::kCentreHint)));
    }
}

void CKanalzuordnungDlg::timerEvent(QTimerEvent* event) {
    // Only this dialog's own timer drives Tick.
    if (event->timerId() == timer_) Tick();
}
