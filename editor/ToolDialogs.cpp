/*
 * Runs the model tools and the small view dialogs. Capture points the model's triangle buffer at a
 * local buffer and swaps in the caller's view flags for one rebuild, then reads the triangles
 * back. The optimise command starts the optimiser with that capture, then polls it from a progress
 * dialog every 500 ms. While the dialog runs, an OptimizePicture shows the hidden marks found so
 * far, and it is gone before Finish hands the result to the model. The dihedral command turns on
 * the axes while its slider dialog edits the model live, restores the flags afterwards and commits
 * only on OK.
 */
#include "editor/ToolDialogs.h"
#include "editor/SceneCapture.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "editor/EditorApp.h"
#include "editor/EditorCommands.h"
#include "editor/MainFrame.h"
#include "editor/Scene3D.h"
#include "editor/View3D.h"
#include "platform/ui/Resources.h"

namespace {

// Texts come from the resources by dialog and control id; control 0 gives each dialog's title
// here.
QString DlgText(int dialog, int control) {
    return QString::fromStdString(platform::AppResources().DialogText(dialog, control));
}

// Does nothing while no 3D view exists.
void Render() {
    if (theView3D) theView3D->RenderScene();
}

} // namespace

// ---- capture ----

bool EditorCapture::Capture(ModelRecord& m, int viewFlags, std::vector<CaptureTriangle>& out) {
    // Room for kMaxCapture records of kCaptureValues floats each, filled by the rebuild that
    // RefreshModel3D starts.
    std::vector<float> buffer(static_cast<std::size_t>(kMaxCapture) * kCaptureValues);
    int* flags = sceneTarget.viewFlags;
    // The scene's own flags are kept, so that the capture can draw with the caller's flags and
    // then put them back.
    const int saved = flags ? *flags : 0;
    if (flags) *flags = viewFlags;
    m.triangleBuffer = buffer.data();
    m.triangleCount = 0;
    modelSnapshot.pointCount = -1;
    ::RefreshModel3D();
    // Clamped so the read below never passes the buffer's kMaxCapture records, whatever count the
    // rebuild reports.
    const int count = std::min(m.triangleCount, kMaxCapture);
    // The buffer is freed when this returns, so the model must stop pointing at it first.
    m.triangleBuffer = nullptr;
    m.triangleCount = 0;
    if (flags) *flags = saved;
    out.clear();
    out.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const float* r = buffer.data() + static_cast<std::size_t>(k) * kCaptureValues;
        // Each record holds the three corners in floats 18 to 26, and float 17 is passed on as an
        // int.
        const Vector3 p0{r[18], r[19], r[20]}, p1{r[21], r[22], r[23]}, p2{r[24], r[25], r[26]};
        // The build's corner order turns its normal ((p1 - p0) x (p2 - p1), the lit side) toward
        // the side it shows: seen from there the corners run counter-clockwise.
        out.push_back(MakeCaptureTriangle(p0, p1, p2, static_cast<int>(r[17])));
    }
    return true;
}

// ---- optimisation ----

OptimizePicture::~OptimizePicture() {
    // Later rebuilds then draw the model's own marks again.
    sceneTarget.shownGroupHidden = nullptr;
    sceneTarget.shownPointHidden = nullptr;
}

bool OptimizePicture::Update() {
    // False, and nothing redrawn, when the optimiser has no new marks to give.
    if (!optimizer_.MarksSoFar(model, marks_)) return false;
    sceneTarget.shownGroupHidden = &marks_.groupHidden;
    sceneTarget.shownPointHidden = &marks_.pointHidden;
    modelSnapshot.pointCount = -1; // the model itself is unchanged
    ::RefreshModel3D();
    return true;
}

COptimizing::COptimizing(std::function<int()> percent, std::function<bool()> done,
                         std::function<void()> picture, QWidget* parent)
    : QDialog(parent), percent_(std::move(percent)), done_(std::move(done)), picture_(std::move(picture)) {
    setWindowTitle(DlgText(165, 0));
    auto* layout = new QVBoxLayout(this);
    text_ = new QLabel(DlgText(165, 1125), this);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(DlgText(165, 1), QDialogButtonBox::AcceptRole);
    buttons->addButton(DlgText(165, 2), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    timer_ = startTimer(500);
}

void COptimizing::Poll() {
    // Once done, the timer is stopped and timer_ set to 0, so that a late timer event matches no
    // id and the picture is not called again.
    if (done_()) {
        killTimer(timer_);
        timer_ = 0;
        accept();
        return;
    }
    const int p = percent_();
    text_->setText(QString::fromStdString(FormatId(61395, {p})));
    bar_->setValue(p);
    if (picture_) picture_();
}

void COptimizing::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timer_) Poll();
}

void RunOptimizeCommand(CEditorApp& app) {
    EndDefineModes();
    EditorCapture capture;
    VisibilityOptimizer optimizer;
    // Nothing is shown and nothing changes when the optimiser does not start.
    if (!optimizer.Start(app, capture)) return;
    ::RefreshModel3D();
    Render();
    {
        // Scoped so its destructor clears the scene's borrowed marks before Finish applies the
        // real ones.
        OptimizePicture picture(optimizer);
        COptimizing dialog([&optimizer] { return optimizer.Percent(); },
                           [&optimizer] { return optimizer.Done(); }, [&picture] { picture.Update(); },
                           app.m_pMainWnd.get());
        // Cancel or Escape stops the work, but Finish still runs below; the report is shown only
        // when something was applied.
        if (dialog.exec() == QDialog::Rejected) optimizer.Cancel();
    }
    std::string report;
    app.WaitCursor(true);
    const bool applied = optimizer.Finish(app, &report);
    modelSnapshot.pointCount = -1;
    ::RefreshModel3D();
    Render();
    app.WaitCursor(false);
    if (applied) app.Message(61480, report, ModelBox::MB_OK | 0x40);
}

// ---- dihedral ----

CVStellungDlg::CVStellungDlg(ModelRecord& m, std::function<void()> refresh, QWidget* parent)
    : QDialog(parent), edit_(m), refresh_(std::move(refresh)) {
    setWindowTitle(DlgText(143, 0));
    auto* layout = new QVBoxLayout(this);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, 100);
    // The slider runs from 0 to 100 and starts at the neutral setting; each change applies that
    // value to the model at once.
    slider_->setValue(DihedralEdit::kNeutral);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(DlgText(143, 1041), this));
    row->addWidget(slider_, 1);
    row->addWidget(new QLabel(DlgText(143, 1042), this));
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(DlgText(143, 1), QDialogButtonBox::AcceptRole);
    buttons->addButton(DlgText(143, 2), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        edit_.Apply(value);
        if (refresh_) refresh_();
    });
    resize(360, 110);
}

void CVStellungDlg::reject() {
    // Any way the dialog is cancelled, Escape included, ends here, so every point moved by the
    // slider goes back.
    edit_.Restore();
    if (refresh_) refresh_();
    QDialog::reject();
}

void RunDihedralCommand(CEditorApp& app) {
    EndDefineModes();
    // The flags are saved so that the axes are shown only while the dialog is open; they are
    // restored whether or not it was accepted.
    const int flags = app.ViewFlags();
    app.ViewFlags() |= VF_AXES;
    ::RefreshModel3D();
    Render();
    CVStellungDlg dialog(
        model,
        [] {
            ::RefreshModel3D();
            Render();
        },
        app.m_pMainWnd.get());
    const bool ok = dialog.exec() == QDialog::Accepted;
    app.ViewFlags() = flags;
    ::RefreshModel3D();
    Render();
    if (ok) {
        // The dialog's edit records the step; the points stay where the slider left them.
        DihedralEdit(model).Commit(app);
    }
}

// ---- model type, view name ----

CSelectModelType::CSelectModelType(QWidget* parent) : QDialog(parent) {
    setWindowTitle(DlgText(138, 0));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(DlgText(138, 1003), this);
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(new QLabel(DlgText(138, 1004), group));
    heli_ = new QRadioButton(DlgText(138, 1001), group);
    plane_ = new QRadioButton(DlgText(138, 1002), group);
    inner->addWidget(heli_);
    inner->addWidget(plane_);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(DlgText(138, 1), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

// Type 0 checks the helicopter button, and any other value checks the aeroplane button.
void CSelectModelType::Preselect(int type) {
    (type == 0 ? heli_ : plane_)->setChecked(true);
    (type == 0 ? heli_ : plane_)->setFocus();
}

void CSelectModelType::accept() {
    // With neither button checked, the result stays -1.
    m_nType = heli_->isChecked() ? 0 : plane_->isChecked() ? 1 : -1;
    QDialog::accept();
}

CRenameView::CRenameView(QWidget* parent) : QDialog(parent) {
    setWindowTitle(DlgText(142, 0));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(DlgText(142, 1038), this));
    edit_ = new QLineEdit(this);
    edit_->setMaxLength(80);
    layout->addWidget(edit_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(DlgText(142, 1), QDialogButtonBox::AcceptRole);
    buttons->addButton(DlgText(142, 2), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CRenameView::accept() {
    m_strName = edit_->text().left(80).toStdString();
    QDialog::accept();
}
