/*
 * Builds the shell's Qt dialogs from the resource texts in force, looking up each label by dialog
 * number and control number through Text and loose strings through Str. Most dialogs run modally
 * with exec on a stack QDialog and turn the button pressed into an integer result through done.
 * The transmitter dialogs poll the USB channel flags every 100 ms and close themselves once the
 * flags match. Both training dialogs share one builder that writes the widgets' state into a
 * TrainingChoice and passes it to an apply callback at the start and after every change. Help
 * buttons depend on theApp and are disabled without it.
 */
#include "simulator/ShellDialogs.h"

#include "platform/ui/Controls.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/Resources.h"
#include "simulator/SimApp.h"
#include "transmitter/Transmitter.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

using platform::AppResources;

namespace {

// Control 0 of a dialog serves as its window title throughout this file.
QString Text(int dialog, int control) {
    return QString::fromStdString(AppResources().DialogText(dialog, control));
}
QString Str(int id) {
    return QString::fromStdString(AppResources().String(id));
}

// Labelled with control 1177 of the dialog and enabled only when theApp exists and reports the
// topic; the topic is captured by value because the button outlives this call, and theApp is
// checked again on each click.
QPushButton* HelpButton(QDialog* d, int dialogId, const std::string& topic) {
    auto* help = new QPushButton(Text(dialogId, 1177), d);
    help->setEnabled(theApp && theApp->HelpTopicExists(topic));
    QObject::connect(help, &QPushButton::clicked, d, [topic] {
        if (theApp) theApp->ShowHelpTopic(topic);
    });
    return help;
}

} // namespace

// A `current` outside 0..count-1, such as -1, selects no row here; OK pressed with no current item
// returns an empty name, just as Cancel does.
std::string RunLanguageDialog(QWidget* parent, const std::vector<std::string>& names, int current) {
    QDialog d(parent);
    d.setWindowTitle(Text(186, 0));
    auto* list = new QListWidget(&d);
    for (const auto& n : names)
        list->addItem(QString::fromStdString(n));
    platform::NoCurrentRow(list);
    if (current >= 0 && current < list->count()) list->setCurrentRow(current);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(list);
    layout->addWidget(buttons);
    if (d.exec() != QDialog::Accepted || !list->currentItem()) return {};
    return list->currentItem()->text().toStdString();
}

// Frameless and not modal; the single processEvents lets the label paint before the caller starts
// its blocking search. The caller owns the dialog, and it goes away when the pointer is reset or
// destroyed.
std::unique_ptr<QDialog> ShowInterfaceSearchDialog(QWidget* parent) {
    auto d = std::make_unique<QDialog>(parent, Qt::FramelessWindowHint | Qt::Dialog);
    auto* layout = new QVBoxLayout(d.get());
    layout->addWidget(new QLabel(Text(168, 1), d.get()));
    d->show();
    QApplication::processEvents();
    return d;
}

// Retry ends the loop with 4 and Cancel with 2; closing the window any other way yields 0 from
// exec, which is reported as 2, so the caller only ever sees 4 or 2.
int RunInterfaceErrorDialog(QWidget* parent) {
    QDialog d(parent);
    d.setWindowTitle(Text(209, 0));
    auto* icon = new QLabel(&d);
    icon->setPixmap(d.style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    // The resource string's "\r\n" pairs become "\n" so the QLabel breaks its lines only once.
    auto* text = new QLabel(Str(6).replace("\r\n", "\n"), &d);
    auto* retry = new QPushButton(Text(209, 4), &d);
    auto* cancel = new QPushButton(Text(209, 2), &d);
    auto* help = new QPushButton(Text(209, 9), &d);
    help->setEnabled(theApp && theApp->HelpTopicExists("ixhwerr"));
    QObject::connect(retry, &QPushButton::clicked, &d, [&d] { d.done(4); });
    QObject::connect(cancel, &QPushButton::clicked, &d, [&d] { d.done(2); });
    QObject::connect(help, &QPushButton::clicked, &d, [] {
        if (theApp) theApp->ShowHelpTopic("ixhwerr");
    });
    retry->setDefault(true);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(text, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(retry);
    row->addWidget(cancel);
    row->addWidget(help);
    auto* layout = new QVBoxLayout(&d);
    layout->addLayout(top);
    layout->addLayout(row);
    const int r = d.exec();
    return r == 4 ? 4 : 2;
}

// When the transmitter is already on, IDOK comes back at once and nothing is shown. Otherwise the
// timer accepts the dialog as soon as the flag goes up, so switching the transmitter on ends it
// just as OK would.
int RunTransmitterOnDialog(QWidget* parent) {
    if (UsbChannels.transmitterOn) return platform::IDOK;
    QDialog d(parent);
    d.setWindowTitle(Text(177, 0));
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(new QLabel(Text(177, 1), &d));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    buttons->button(QDialogButtonBox::Cancel)->setText(Text(177, 3));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    layout->addWidget(buttons);
    // The timer's timeouts are only delivered while exec runs its event loop, so polling starts
    // and stops with the dialog.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &d, [&d] {
        if (UsbChannels.transmitterOn) d.accept();
    });
    timer.start(100);
    return d.exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

// Shown only while the transmitter is on over a USB interface with a nonzero port; it closes
// itself when the transmitter goes off or the port drops to 0. OK also closes it while the
// transmitter may still be on, which is why WaitTransmitterOff repeats the request.
void AskTransmitterOff(QWidget* parent) {
    if (UsbChannels.transmitterOn && InterfaceType == INTERFACE_USB && InterfacePort != 0) {
        QDialog d(parent);
        d.setWindowTitle(Text(176, 0));
        auto* layout = new QVBoxLayout(&d);
        layout->addWidget(new QLabel(Text(176, 1), &d));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &d);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
        layout->addWidget(buttons);
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, &d, [&d] {
            if (!UsbChannels.transmitterOn || InterfacePort == 0) d.accept();
        });
        timer.start(100);
        d.exec();
    }
}

// Each round runs a modal dialog whose event loop lets the flags change; the loop ends only when
// one of the three conditions fails.
void WaitTransmitterOff(QWidget* parent) {
    while (UsbChannels.transmitterOn && InterfaceType == INTERFACE_USB && InterfacePort != 0)
        AskTransmitterOff(parent);
}

// Returns the done code of the button pressed (1175 web site, 1176 demos, 1 OK), or 0 when the
// window is closed otherwise. The version is put in place of "%s" in control 1188's text.
int RunAboutDialog(QWidget* parent, const std::string& version, const std::string& webSite) {
    QDialog d(parent);
    d.setWindowTitle(Text(100, 0));
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(new QLabel(Text(100, 1), &d));
    layout->addWidget(new QLabel(Str(903), &d));
    layout->addWidget(new QLabel(Text(100, 1188).replace("%s", QString::fromStdString(version)), &d));
    auto* web = new QPushButton(QString::fromStdString(webSite), &d);
    auto* demos = new QPushButton(Text(100, 1176), &d);
    auto* ok = new QPushButton(Text(100, 2), &d);
    ok->setDefault(true);
    QObject::connect(web, &QPushButton::clicked, &d, [&d] { d.done(1175); });
    QObject::connect(demos, &QPushButton::clicked, &d, [&d] { d.done(1176); });
    QObject::connect(ok, &QPushButton::clicked, &d, [&d] { d.done(1); });
    layout->addWidget(web);
    layout->addWidget(demos);
    layout->addWidget(ok);
    return d.exec();
}

// Every entry equal to `chosen` sets the current row, so with duplicates the last one wins.
// `chosen` changes only on IDOK with a current item. Only dialog 158 gets the extra button, which
// returns 1147 and leaves `chosen` untouched.
int RunListDialog(QWidget* parent, int dialogId, const std::vector<std::string>& names, std::string& chosen,
                  const std::string& helpTopic) {
    QDialog d(parent);
    d.setWindowTitle(Text(dialogId, 0));
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(new QLabel(Text(dialogId, 1), &d));
    auto* list = new QListWidget(&d);
    for (const std::string& name : names)
        list->addItem(QString::fromStdString(name));
    platform::NoCurrentRow(list);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == chosen) list->setCurrentRow(static_cast<int>(i));
    layout->addWidget(list);
    auto* row = new QHBoxLayout;
    if (dialogId == 158) {
        auto* fastest = new QPushButton(Text(158, 1147), &d);
        QObject::connect(fastest, &QPushButton::clicked, &d, [&d] { d.done(1147); });
        row->addWidget(fastest);
    }
    row->addStretch();
    auto* ok = new QPushButton(Text(dialogId, 2), &d);
    auto* cancel = new QPushButton(Text(dialogId, 3), &d);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &d, [&d] { d.done(platform::IDOK); });
    QObject::connect(cancel, &QPushButton::clicked, &d, [&d] { d.done(platform::IDCANCEL); });
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(HelpButton(&d, dialogId, helpTopic));
    layout->addLayout(row);
    const int r = d.exec();
    if (r == platform::IDOK && list->currentItem()) chosen = list->currentItem()->text().toStdString();
    // A close without a button gives 0 from exec; the caller sees it as IDCANCEL.
    return r == 0 ? platform::IDCANCEL : r;
}

// All four options have parameter 0 and empty text, so the combo shows their string ids; the
// torque trainer only swaps the texts of kinds 8 and 9.
std::vector<StartOption> WorldStartOptions(bool torque) {
    if (torque) return {{8, 0, 61357, {}}, {9, 0, 61358, {}}, {10, 0, 61352, {}}, {11, 0, 61353, {}}};
    return {{8, 0, 61350, {}}, {9, 0, 61351, {}}, {10, 0, 61352, {}}, {11, 0, 61353, {}}};
}

// Stops at the shortest of the three lists: 5 kinds, 5 exts and 4 texts give 4 options. For
// torque, kinds 8 and 9 drop their text so that the combo falls back to Str(textId).
std::vector<StartOption> PanoStartOptions(const std::vector<int>& kinds, const std::vector<int>& exts,
                                          const std::vector<std::string>& texts, bool torque) {
    std::vector<StartOption> options;
    for (std::size_t i = 0; i < kinds.size() && i < exts.size() && i < texts.size(); ++i) {
        StartOption o{kinds[i], exts[i], 0, texts[i]};
        if (torque && (o.kind == 8 || o.kind == 9)) {
            o.textId = o.kind == 8 ? 61357 : 61358;
            o.text.clear();
        }
        options.push_back(o);
    }
    return options;
}

// The first match wins. Outside a panorama only the kind is compared; in a panorama kind 1 with
// parameter 3 matches only an option with kind 1 and parameter 3, while kind 9 with parameter 3
// takes the first kind-9 option whatever its parameter.
int StartOptionIndex(const std::vector<StartOption>& options, int kind, int ext, bool panorama) {
    for (std::size_t i = 0; i < options.size(); ++i)
        if (options[i].kind == kind && (!panorama || options[i].ext == ext || kind > 2))
            return static_cast<int>(i);
    return -1;
}

namespace {

// Radio buttons get ids 0..phases-1 and labels from controls 1151 upward. `hover` adds the
// inverted check box and chooses the help topic.
bool RunTrainingDialog(QWidget* parent, int dialogId, int phases, bool hover,
                       const std::vector<StartOption>& options, bool panorama, TrainingChoice& choice,
                       const std::function<void(const TrainingChoice&)>& apply) {
    QDialog d(parent);
    d.setWindowTitle(Text(dialogId, 0));
    auto* layout = new QVBoxLayout(&d);
    auto* group = new QButtonGroup(&d);
    for (int i = 0; i < phases; ++i) {
        auto* radio = new QRadioButton(Text(dialogId, 1151 + i), &d);
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    // The saved phase is clamped into range, so phase 12 with 8 phases checks the last button;
    // std::clamp needs phases of at least 1, and the callers pass 8 and 5.
    if (auto* b = group->button(std::clamp(choice.phase, 0, phases - 1))) b->setChecked(true);
    auto* combo = new QComboBox(&d);
    combo->setObjectName(hover ? "1197" : "1196");
    for (const auto& o : options)
        combo->addItem(o.text.empty() ? Str(o.textId) : QString::fromStdString(o.text));
    // An unknown start takes the first entry (the view from behind in the 3D world).
    const int index = std::max(0, StartOptionIndex(options, choice.startKind, choice.startExt, panorama));
    // With no options the combo stays empty at index -1, and read then keeps the saved startKind
    // and startExt.
    combo->setCurrentIndex(options.empty() ? -1 : index);
    layout->addWidget(combo);
    QCheckBox* inverted = nullptr;
    if (hover) {
        inverted = new QCheckBox(Text(dialogId, 1198), &d);
        inverted->setChecked(choice.inverted != 0);
        layout->addWidget(inverted);
    }
    auto* row = new QHBoxLayout;
    auto* begin = new QPushButton(Text(dialogId, 1), &d);
    auto* cancel = new QPushButton(Text(dialogId, 2), &d);
    begin->setDefault(true);
    QObject::connect(begin, &QPushButton::clicked, &d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    row->addStretch();
    row->addWidget(begin);
    row->addWidget(cancel);
    row->addWidget(HelpButton(&d, dialogId, hover ? "ixschweb" : "ixtorque"));
    layout->addLayout(row);
    // Copies the widgets into `choice` and hands it to `apply`. A checkedId of -1 (nothing
    // checked) becomes phase 0. The reference captures are only used while this function runs, and
    // `choice` keeps the last state even when Cancel closes the dialog.
    auto read = [&] {
        choice.phase = std::max(0, group->checkedId());
        if (combo->currentIndex() >= 0) {
            const auto& o = options[static_cast<std::size_t>(combo->currentIndex())];
            choice.startKind = o.kind;
            choice.startExt = o.ext;
        }
        if (inverted) choice.inverted = inverted->isChecked() ? 1 : 0;
        apply(choice);
    };
    QObject::connect(group, &QButtonGroup::idClicked, &d, [&](int) { read(); });
    // Connected after setCurrentIndex, so the combo's setup does not call apply; the explicit read
    // below reports the starting state once.
    QObject::connect(combo, &QComboBox::currentIndexChanged, &d, [&](int) { read(); });
    if (inverted) QObject::connect(inverted, &QCheckBox::toggled, &d, [&](bool) { read(); });
    // The caller sees the starting choice, including a clamped phase or the fallback start, before
    // the user touches anything.
    read();
    return d.exec() == QDialog::Accepted;
}

} // namespace

// Dialog 161 with 8 phases and the inverted check box, help topic "ixschweb".
bool RunHoverTrainingDialog(QWidget* parent, const std::vector<StartOption>& options, bool panorama,
                            TrainingChoice& choice, const std::function<void(const TrainingChoice&)>& apply) {
    return RunTrainingDialog(parent, 161, 8, true, options, panorama, choice, apply);
}

// Dialog 187 with 5 phases and no inverted check box, help topic "ixtorque".
bool RunTorqueTrainingDialog(QWidget* parent, const std::vector<StartOption>& options, bool panorama,
                             TrainingChoice& choice,
                             const std::function<void(const TrainingChoice&)>& apply) {
    return RunTrainingDialog(parent, 187, 5, false, options, panorama, choice, apply);
}
