// The dialogs on Qt's offscreen platform: each opens, OK writes what its logic says, Cancel nothing.
#include "simulator/Dialogs.h"
#include "simulator/FlightDialogs.h"
#include "simulator/ModelDialogs.h"
#include "simulator/Sheets.h"
#include "simulator/TransmitterDialogs.h"

#include "geometry/Trans.h"
#include "platform/base/Paths.h"
#include "platform/base/tests/ScopedGlobal.h"
#include "platform/base/tests/TempDir.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/Resources.h"
#include "simulator/AppState.h"
#include "simulator/DialogTexts.h"
#include "simulator/SimStrings.h"
#include "transmitter/Kalibrierung.h"
#include "transmitter/Transmitter.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "dialog_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// One turn of an event loop (deleting what was closed).
void RunEvents() {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs `dialog`'s exec and answers it from the event loop.
template <typename D, typename F> int ExecAnd(D& dialog, F answer) {
    QTimer::singleShot(0, &dialog, [&] { answer(); });
    return dialog.exec();
}

std::vector<ParamSlot> HeliTable() {
    std::vector<ParamSlot> t(PHYSIK_PARAM_SLOTS);
    EXPECT_TRUE(ReadParameterIni(TALVER_SHIPPED_DATA "/HELI/HELI.INI", t).ok);
    return t;
}

TEST(DialogWidgets, ParamEditTypingLeavingAndEnter) {
    App();
    auto t = HeliTable();
    QDialog dlg;
    CParamEdit edit(&dlg);
    const int slotList[] = {11, 12, 0};
    edit.Setup(slotList, t);
    dlg.show();
    edit.setFocus();
    edit.SelectLine(0);
    QTest::keyClicks(&edit, "9x9"); // the x is refused
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_FLOAT_EQ(edit.Model().LineValue(0), std::min(99.0f, t[11].max));
    QTest::keyClick(&edit, Qt::Key_Return); // Return adds no line: it closes as OK
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(edit.document()->blockCount(), 2);
    EXPECT_TRUE(edit.Commit());
    EXPECT_FLOAT_EQ(t[11].value, std::min(99.0f, t[11].max));
}

// A parameter list of four lines holding 11, 22, 33 and 44, shown in a dialog.
struct FourLines {
    std::vector<ParamSlot> table = std::vector<ParamSlot>(8);
    QDialog dlg;
    CParamEdit* edit = nullptr;
    FourLines() {
        for (int s = 1; s <= 4; ++s) {
            table[s].isFloat = 1;
            table[s].max = 100;
            table[s].value = table[s].base = 11.0f * s;
        }
        edit = new CParamEdit(&dlg);
        const int slotList[] = {1, 2, 3, 4, 0};
        edit->Setup(slotList, table);
        dlg.show();
        edit->setFocus();
    }
    int Position(int line, int column) const {
        return edit->document()->findBlockByNumber(line).position() + column;
    }
    // Selects from the second character of line 1 to the second of line 2, across the break.
    void SelectAcross() {
        QTextCursor c(edit->document());
        c.setPosition(Position(1, 1));
        c.setPosition(Position(2, 1), QTextCursor::KeepAnchor);
        edit->setTextCursor(c);
    }
    QPoint PointAt(int position) const {
        QTextCursor c(edit->document());
        c.setPosition(position);
        return edit->cursorRect(c).center();
    }
    // Right click into the list and the item `name` of its context menu; false when it is missing.
    bool ContextMenu(const char* name) {
        const QPoint at = PointAt(edit->textCursor().position());
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit->viewport()->mapToGlobal(at));
        QApplication::sendEvent(edit->viewport(), &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return false;
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->objectName() == name) item = a;
        menu->close();
        if (item && item->isEnabled()) item->trigger();
        RunEvents();
        return item != nullptr;
    }
    QStringList Lines() const { return edit->toPlainText().split('\n'); }
};

TEST(DialogWidgets, ParamEditKeepsItsLinesWhateverChangesTheText) {
    App();
    struct Case {
        const char* what;
        std::function<void(FourLines&)> act;
        int changedLine; // the line whose text may change, -1 none
    };
    const Case cases[] = {
        {"context menu Delete across a break",
         [](FourLines& f) {
             f.SelectAcross();
             EXPECT_TRUE(f.ContextMenu("edit-delete"));
         },
         -1},
        {"context menu Cut across a break",
         [](FourLines& f) {
             f.SelectAcross();
             EXPECT_TRUE(f.ContextMenu("edit-cut"));
         },
         -1},
        {"paste of text with breaks into a line",
         [](FourLines& f) {
             QApplication::clipboard()->setText("5\n6\r\n7");
             QTextCursor c(f.edit->document());
             c.setPosition(f.Position(1, 0));
             f.edit->setTextCursor(c);
             EXPECT_TRUE(f.ContextMenu("edit-paste"));
         },
         1},
        {"paste of text with breaks over a selection across a break",
         [](FourLines& f) {
             QApplication::clipboard()->setText("5\n6");
             f.SelectAcross();
             EXPECT_TRUE(f.ContextMenu("edit-paste"));
         },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FourLines f;
        const QStringList before = f.Lines();
        ASSERT_EQ(4, before.size());
        c.act(f);
        const QStringList after = f.Lines();
        EXPECT_EQ(4, after.size()) << after.join('|').toStdString();
        for (int i = 0; i < 4 && i < after.size(); ++i)
            if (i != c.changedLine) {
                EXPECT_EQ(before[i], after[i]) << "line " << i;
            }
        // Every line read back as the caret leaves it, then OK: each other slot keeps its value.
        QTextCursor start(f.edit->document());
        f.edit->setTextCursor(start);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(f.edit, Qt::Key_Down);
        f.edit->Commit();
        for (int s = 1; s <= 4; ++s)
            if (s - 1 != c.changedLine) {
                EXPECT_FLOAT_EQ(11.0f * s, f.table[s].value) << "slot " << s;
            }
    }
}

TEST(DialogWidgets, PhysicsSheetOkCommitsCancelDoesNot) {
    App();
    auto t = HeliTable();
    const float mass = t[11].value;
    std::map<std::string, int> reg;
    SheetServices s;
    s.writeRegister = [&](const std::string& k, int v) { reg[k] = v; };
    s.readRegister = [&](const std::string& k, int d) { return reg.count(k) ? reg[k] : d; };
    std::string help;
    s.showHelp = [&](const std::string& topic) { help = topic; };
    PhysicsSheetValues values;
    values.compHPitch0 = 1;
    {
        CPhysikSheet sheet("Physikparameter - HELI\\TRAINER.PAR", 0, 3, t, values, s);
        const int r = ExecAnd(sheet, [&] {
            auto* box = sheet.findChild<QCheckBox*>("1123");
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->isChecked());
            box->setChecked(false);
            sheet.SetActivePage(0);
            auto* edit = sheet.Page(0)->findChild<CParamEdit*>();
            edit->Model().SetLineText(0, "2.5");
            edit->Model().LeaveLine(0);
            sheet.accept();
        });
        EXPECT_EQ(r, QDialog::Accepted);
        EXPECT_EQ(reg["Heli"], 0);
        EXPECT_TRUE(sheet.CommitAll());
        EXPECT_EQ(values.compHPitch0, 0);
        EXPECT_FLOAT_EQ(t[11].value, std::clamp(2.5f, t[11].min, t[11].max));
    }
    t[11].value = mass;
    {
        CPhysikSheet sheet("x", 0, -1, t, values, s); // opens the page last shown
        ExecAnd(sheet, [&] {
            EXPECT_EQ(sheet.ActiveIndex(), 0);
            auto* edit = sheet.Page(0)->findChild<CParamEdit*>();
            edit->Model().SetLineText(0, "7");
            edit->Model().LeaveLine(0);
            sheet.reject();
        });
        EXPECT_FLOAT_EQ(t[11].value, mass);
    }
    // The landing gear page without centre-of-gravity values lists 13 lines.
    t[101].value = 1e8f;
    CPhysikSheet sheet("x", 1, 5, t, values, s);
    ExecAnd(sheet, [&] { sheet.reject(); });
    EXPECT_EQ(reg["Flugzeug"], 5);
    EXPECT_EQ(sheet.Page(5)->findChild<CParamEdit*>()->Model().LineCount(), 13);
}

// The wind page keeps the Beaufort grade and the three values it stands for together: a grade typed and
// left fills wind speed, gusts and direction tolerance from the Beaufort table and moves on to the speed;
// a speed changed by hand turns the grade into X, and an X left alone changes nothing.
TEST(DialogWidgets, WindPageCouplesTheBeaufortGrade) {
    App();
    ScopedGlobal<ParamSlot[SIM_PARAM_SLOTS]> table{SimParamTable};
    ASSERT_TRUE(ReadParameterIni(TALVER_SHIPPED_DATA "/SIMPARA.INI", SimParamTable).ok);
    SimSheetValues values;
    SheetServices services;
    CSimSheet sheet("x", 0, values, services);
    sheet.show();
    auto* edit = sheet.Page(0)->findChild<CParamEdit*>();
    ASSERT_NE(edit, nullptr);
    ParamEditModel& list = edit->Model();
    ASSERT_EQ(list.SlotOf(0), 3); // Beaufort, speed, gusts, direction, tolerance
    edit->setFocus();
    // The shipped wind is light air, for a first hover, and the shipped grade's, so the page shows a
    // grade, not X.
    EXPECT_LE(list.LineValue(1), 1.0f);
    EXPECT_LE(list.LineValue(2), list.LineValue(1));
    float speed = 0, gust = 0, tolerance = 0;
    BeaufortToWind(list.LineValue(0), &speed, &gust, &tolerance);
    EXPECT_NEAR(list.LineValue(1), speed, 1e-4f);
    EXPECT_NEAR(list.LineValue(2), gust, 1e-4f);
    EXPECT_NEAR(list.LineValue(4), tolerance, 1e-4f);
    // The caret moves by the arrow keys, as the pilot moves it; the line's text is then selected.
    auto GoToLine = [&](int line) {
        while (edit->CurrentLine() > line)
            QTest::keyClick(edit, Qt::Key_Up);
        while (edit->CurrentLine() < line)
            QTest::keyClick(edit, Qt::Key_Down);
        edit->SelectLine(line);
    };
    struct Grade {
        float beaufort, speed, gust, tolerance;
    };
    // Beaufort table: the middle and half the span of the grade's speeds; 40 e^(-0.45 grade) degrees to
    // a multiple of 2.
    for (const Grade g : {Grade{4, 6.7f, 1.2f, 6}, Grade{1, 0.9f, 0.6f, 26}, Grade{0, 0, 0, 40}}) {
        SCOPED_TRACE(g.beaufort);
        GoToLine(0);
        QTest::keyClicks(edit, QString::number(g.beaufort));
        QTest::keyClick(edit, Qt::Key_Down);
        EXPECT_FLOAT_EQ(list.LineValue(0), g.beaufort);
        EXPECT_NEAR(list.LineValue(1), g.speed, 1e-4f);
        EXPECT_NEAR(list.LineValue(2), g.gust, 1e-4f);
        EXPECT_NEAR(list.LineValue(4), g.tolerance, 1e-4f);
        EXPECT_EQ(edit->CurrentLine(), 1) << "the wind speed follows";
    }
    // A speed of its own: no grade any more.
    GoToLine(1);
    QTest::keyClicks(edit, "0.1");
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_GE(list.LineValue(0), kUnsetLimit) << "the grade shows X";
    EXPECT_NEAR(list.LineValue(1), 0.1f, 1e-4f);
    // The X grade left as it is changes none of the values it would stand for.
    GoToLine(0);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_GE(list.LineValue(0), kUnsetLimit);
    EXPECT_NEAR(list.LineValue(1), 0.1f, 1e-4f);
    EXPECT_NEAR(list.LineValue(2), 0, 1e-4f);
    EXPECT_NEAR(list.LineValue(4), 40, 1e-4f);
    // OK keeps what the page shows.
    EXPECT_TRUE(sheet.CommitAll());
    EXPECT_NEAR(SimParamTable[SimSlot::V_WIND].value, 0.1f, 1e-4f);
}

// Both model types' sheets open at the size of their largest page, keep it from page to page, and
// show every tab without scroll arrows; the stand-ins that measure the pages write no settings.
TEST(DialogWidgets, PhysicsSheetKeepsOneSizeWithEveryTabInSight) {
    App();
    for (int modelType : {0, 1}) {
        auto t = HeliTable();
        if (modelType == 1)
            t = [] {
                std::vector<ParamSlot> p(PHYSIK_PARAM_SLOTS);
                EXPECT_TRUE(ReadParameterIni(TALVER_SHIPPED_DATA "/FLUGZEUG/FLUGZEUG.INI", p).ok);
                return p;
            }();
        int writes = 0;
        SheetServices s;
        s.writeRegister = [&](const std::string&, int) { ++writes; };
        PhysicsSheetValues values;
        CPhysikSheet sheet("Physikparameter", modelType, 0, t, values, s);
        ExecAnd(sheet, [&] {
            EXPECT_EQ(writes, 1); // the first page's, not the stand-ins'
            const QSize first = sheet.size();
            auto* bar = sheet.findChild<QTabBar*>();
            ASSERT_NE(bar, nullptr);
            for (int i = 0; i < sheet.PageCount(); ++i) {
                EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << "tab " << i << " cut";
                sheet.SetActivePage(i);
                RunEvents();
                EXPECT_EQ(sheet.size(), first) << "page " << i;
            }
            sheet.reject();
        });
    }
}

// The command's own decision: an edit and a cleared check box on the physics sheet, then Escape. The
// model's table and its changed mark stay as they were.
TEST(DialogWidgets, PhysicsCommandCancelledByEscapeChangesNothing) {
    App();
    struct Restore {
        std::vector<ParamSlot> table{std::begin(PhysikParamTable), std::end(PhysikParamTable)};
        std::string file = Parameterfile;
        int changed = Geaendert;
        ~Restore() {
            std::copy(table.begin(), table.end(), std::begin(PhysikParamTable));
            Parameterfile = file;
            Geaendert = changed;
        }
    } restore;
    ASSERT_TRUE(ReadParameterIni(TALVER_SHIPPED_DATA "/HELI/HELI.INI", PhysikParamTable).ok);
    PhysikParamTable[HelSlot::COMP_H_PITCH_0].intValue = 1;
    Parameterfile = "HELI\\TRAINER.PAR";
    Geaendert = 0;
    const std::vector<ParamSlot> before(std::begin(PhysikParamTable), std::end(PhysikParamTable));
    const float mass = PhysikParamTable[11].value;
    bool edited = false, open = true;
    QTimer::singleShot(0, [&] {
        struct CloseAnyway { // a failed check must not leave the sheet waiting
            ~CloseAnyway() {
                if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
            }
        } closeAnyway;
        auto* sheet = dynamic_cast<CPhysikSheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr) << "the command showed no physics sheet";
        sheet->SetActivePage(3); // the page with the hover tail pitch's check box
        auto* box = sheet->findChild<QCheckBox*>("1123");
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isChecked());
        box->setChecked(false);
        sheet->SetActivePage(0);
        auto* edit = sheet->Page(0)->findChild<CParamEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->SelectLine(0);
        QTest::keyClicks(edit, mass == 7 ? "8" : "7");
        QTest::keyClick(edit, Qt::Key_Down); // leaves the line: the sheet holds the new value
        edited = edit->Model().LineValue(0) != mass;
        QTest::keyClick(edit, Qt::Key_Escape);
        open = sheet->isVisible();
    });
    PhysicsParametersDialog(0);
    EXPECT_TRUE(edited) << "the typed value did not reach the sheet";
    EXPECT_FALSE(open) << "Escape did not close the sheet";
    EXPECT_EQ(Geaendert, 0);
    EXPECT_EQ(PhysikParamTable[HelSlot::COMP_H_PITCH_0].intValue, 1);
    for (int i = 0; i < PHYSIK_PARAM_SLOTS; ++i) {
        EXPECT_EQ(PhysikParamTable[i].value, before[static_cast<std::size_t>(i)].value) << "slot " << i;
        EXPECT_EQ(PhysikParamTable[i].intValue, before[static_cast<std::size_t>(i)].intValue) << "slot " << i;
    }
}

TEST(DialogWidgets, ChannelAssignmentOkWritesCancelNot) {
    App();
    InitFunktionTable();
    InterfaceType = INTERFACE_PARALLEL;
    for (bool ok : {false, true}) {
        CKanalzuordnungDlg dlg(nullptr, -1, 0, {}, {});
        EXPECT_FALSE(dlg.ChannelButton(FN_NICK, 6)->isEnabled()); // no USB box: channels 7 and 8 off
        ExecAnd(dlg, [&] {
            dlg.ChannelButton(FN_NICK, 2)->click();
            dlg.ReverseButton(FN_NICK)->click();
            EXPECT_EQ(dlg.ReverseButton(FN_NICK)->text(), "-");
            ok ? dlg.accept() : dlg.reject();
        });
        EXPECT_EQ(FunktionTable[FN_NICK].channel, ok ? 2 : NO_CHANNEL);
        EXPECT_EQ(FunktionTable[FN_NICK].reverse, ok ? 1 : 0);
    }
    InterfaceType = 0;
}

// The chosen function is set bold: each function's whole text fits in its button when chosen.
TEST(DialogWidgets, ChannelAssignmentFunctionTextsFitWhenChosen) {
    App();
    InitFunktionTable();
    for (int type : {0, 1}) {
        CKanalzuordnungDlg dlg(nullptr, -1, type, {}, {});
        dlg.show();
        for (QPushButton* b : dlg.findChildren<QPushButton*>()) {
            if (!b->isCheckable() || b->text().size() < 3) continue; // the channel buttons: digits
            b->click();
            QApplication::processEvents();
            ASSERT_TRUE(b->isChecked()) << b->text().toStdString();
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.state |= QStyle::State_On;
            opt.text = b->text();
            const QRect contents = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
            QFont bold = b->font();
            bold.setBold(true);
            EXPECT_LE(QFontMetrics(bold).horizontalAdvance(b->text()), contents.width())
                << b->text().toStdString() << " is cut";
        }
        dlg.hide();
    }
}

TEST(DialogWidgets, CalibrationResultButtons) {
    App();
    CKalibErgebnisDlg failed("Kanal 1: Kein Signal.\r\n", true);
    EXPECT_EQ(ExecAnd(failed, [&] { failed.retry->click(); }), kCalibrationRepeat);
    EXPECT_TRUE(failed.ok->isHidden());
    CKalibErgebnisDlg good("", false);
    EXPECT_TRUE(good.retry->isHidden());
    EXPECT_EQ(ExecAnd(good, [&] { good.ok->click(); }), QDialog::Accepted);
}

TEST(DialogWidgets, ModelParametersKeepNamesOnEmptyChoice) {
    App();
    testing_support::TempDir dir;
    dir.Write("HELI/TRAINER.MOD", "x");
    dir.Write("HELI/Marke/Alpha.Mod", "x");
    dir.Write("HELI/zweitakt.wav", "x");
    dir.Write("HELI/zweitakt_.wav", "x");
    auto t = HeliTable();
    SetSlotName(t[77], "Marke\\Alpha");
    SetSlotName(t[78], "zweitakt");
    {
        CModellparameterDlg dlg(0, t, {});
        EXPECT_EQ(dlg.model->currentText(), "Marke\\Alpha");
        EXPECT_EQ(dlg.sound->count(), 2); // "lautlos" and zweitakt, not the pair's second file
        ExecAnd(dlg, [&] {
            dlg.model->setCurrentText("(TALVER): TRAINER");
            dlg.rcGas->setChecked(!dlg.rcGas->isChecked());
            dlg.reject();
        });
        EXPECT_EQ(SlotName(t[77]), "Marke\\Alpha"); // Cancel: nothing written
    }
    CModellparameterDlg dlg(0, t, {});
    ExecAnd(dlg, [&] {
        dlg.model->setCurrentIndex(dlg.model->findText("(TALVER): TRAINER"));
        dlg.sound->setCurrentIndex(-1); // no choice
        dlg.accept();
    });
    EXPECT_TRUE(dlg.Apply());
    EXPECT_EQ(SlotName(t[77]), "TRAINER");
    EXPECT_EQ(SlotName(t[78]), "zweitakt");
}

TEST(DialogWidgets, ModelSelectionPreselectsIgnoringCase) {
    App();
    testing_support::TempDir dir;
    dir.Write("HELI/Trainer.PAR", "x");
    dir.Write("HELI/Sub/Alpha.PAR", "x");
    dir.Write("FLUGZEUG/Acro.PAR", "x");
    CModellauswahlDlg dlg("heli\\sub\\alpha.par", {});
    EXPECT_EQ(dlg.m_strHeliFile, "heli\\sub\\alpha.par");
    EXPECT_TRUE(dlg.ok->isEnabled());
    ExecAnd(dlg, [&] {
        // Choosing an aeroplane file clears the helicopter choice.
        QTreeWidgetItem* root = dlg.plane->topLevelItem(0);
        dlg.plane->setCurrentItem(root->child(0)->child(0));
        dlg.accept();
    });
    EXPECT_EQ(dlg.m_strFlugzeugFile, "FLUGZEUG\\Acro.PAR");
    EXPECT_TRUE(dlg.m_strHeliFile.empty());
}

TEST(DialogWidgets, SceneryOptionsNamesAndCancel) {
    App();
    testing_support::TempDir dir;
    dir.Write("UMWELT/Sonnig.SKY", "x");
    dir.Write("UMWELT/a.b.sky", "x");
    dir.Write("UMWELT/Ein sehr langer Himmelsname ueber dreis.sky", "x"); // 39 characters: the settings' room
    dir.Write("UMWELT/Ein sehr langer Himmelsname ueber dreissig.sky", "x"); // beyond it
    dir.Write("UMWELT/RASTER/gitter.bmp", "x");
    SzenerieValues v;
    v.Himmel = "Sonnig";
    v.Rastertyp = "Kein Raster";
    v.Platzrundenanzeige = 2;
    v.Windsack = 1;
    CSzenerieDlg dlg(v, {});
    EXPECT_EQ(dlg.sky->currentText(), "sonnig");
    EXPECT_TRUE(dlg.grass->isChecked());
    ExecAnd(dlg, [&] {
        dlg.sky->setCurrentIndex(dlg.sky->findText("a.b"));
        dlg.width->setValue(100);
        dlg.accept();
    });
    SzenerieValues r = dlg.Result();
    EXPECT_EQ(r.Himmel, "a.b");
    EXPECT_EQ(r.Rasterweite, 100);
    EXPECT_EQ(r.Platzrundenanzeige, 2);
    dlg.sky->setCurrentIndex(dlg.sky->findText("Ein sehr langer Himmelsname ueber dreis"));
    EXPECT_EQ(dlg.Result().Himmel, "Ein sehr langer Himmelsname ueber dreis"); // never cut
    // A sky the settings cannot keep is not offered, and is named.
    EXPECT_EQ(dlg.sky->findText("Ein sehr langer Himmelsname ueber dreissig"), -1);
    const auto* note = dlg.findChild<QLabel*>("leftOut");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().contains("Ein sehr langer Himmelsname ueber dreissig.sky"));
}

// The model selection offers only the parameter files whose names the settings keep, and names the others
// below its trees: a path of 613 characters (cut to 511 at the next start, naming a file that does not
// exist) and a name outside the settings' character set (which made every exit fail to save them).
TEST(DialogWidgets, ModelSelectionNamesTheFilesItCannotOffer) {
    App();
    testing_support::TempDir dir;
    const std::string deep = "HELI/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/" +
                             std::string(200, 'd') + "/x.PAR";
    for (const std::string& f :
         {std::string("HELI/Trainer.PAR"), std::string("HELI/\xC5\x81o\xC5\x9B.PAR"), deep})
        dir.Write(f, "x");
    {
        CModellauswahlDlg dlg("", {});
        int files = 0;
        for (QTreeWidgetItemIterator it(dlg.heli); *it; ++it)
            files += (*it)->data(0, Qt::UserRole).toInt() >= 0;
        EXPECT_EQ(files, 1) << "only the file the settings keep";
        const auto* note = dlg.findChild<QLabel*>("leftOut");
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->text().contains(QString::fromUtf8("HELI\\\xC5\x81o\xC5\x9B.PAR")));
        EXPECT_TRUE(note->text().contains(QString::fromStdString(std::string(200, 'D') + "\\x.PAR")));
    }
    std::filesystem::remove_all(dir.Path() / "HELI" / std::string(200, 'a'));
    std::filesystem::remove(dir.Path() / "HELI" / "\xC5\x81o\xC5\x9B.PAR");
    CModellauswahlDlg all("", {});
    EXPECT_EQ(all.findChild<QLabel*>("leftOut"), nullptr) << "nothing left out, nothing said";
    EXPECT_EQ(all.findChild<QLabel*>("beyondList"), nullptr);
}

// More parameter files than the tree lists: the ones past its most are named below it, with the limit.
TEST(DialogWidgets, ModelSelectionNamesTheFilesPastItsMost) {
    App();
    testing_support::TempDir dir;
    for (std::size_t i = 0; i <= kParFileListMax; ++i)
        dir.Write("FLUGZEUG/F" + std::to_string(1000 + i) + ".PAR", "x");
    CModellauswahlDlg dlg("", {});
    int files = 0;
    for (QTreeWidgetItemIterator it(dlg.plane); *it; ++it)
        files += (*it)->data(0, Qt::UserRole).toInt() >= 0;
    EXPECT_EQ(files, static_cast<int>(kParFileListMax));
    EXPECT_EQ(dlg.findChild<QLabel*>("leftOut"), nullptr);
    const auto* note = dlg.findChild<QLabel*>("beyondList");
    ASSERT_NE(note, nullptr) << "the file past the list's most is left out without a word";
    EXPECT_TRUE(note->text().contains(QString::number(kParFileListMax))) << note->text().toStdString();
    EXPECT_EQ(note->text().count("FLUGZEUG\\F"), 1) << note->text().toStdString();
}

// A helicopter flight of version 5006 described as `description`: its header and two empty records.
std::string FlightBytes(const std::string& description) {
    DemoHeaderFields h;
    h.headerSize = 2048;
    h.version = 5006;
    h.description = description;
    h.recordSize = 132;
    h.model = "HELI\\Trainer.MOD";
    h.sound = "zweitakt";
    return DemoHeaderBytes(h) + std::string(2 * 132, '\0');
}

// The flight list's services with every model and file there.
FlightListServices EverythingThere() {
    FlightListServices fs;
    fs.text = [](int id) { return DlgString(id); };
    fs.modelFound = [](const std::string&) { return true; };
    fs.fileExists = [](const std::string&) { return true; };
    return fs;
}

// The flight list names the flights it leaves out, with why: an unknown version and a damaged header
// beside a flight it lists.
TEST(DialogWidgets, FlightListNamesTheFlightsItLeavesOut) {
    App();
    testing_support::TempDir dir;
    const std::string good = FlightBytes("Gut");
    dir.Write("DEMO/Gut.DMO", good);
    std::string unknown = good;
    unknown[4] = 0x11; // version 4881
    dir.Write("DEMO/Neu.DMO", unknown);
    dir.Write("DEMO/Kaputt.DMO", good.substr(0, 1000));
    CFluegeAuswahlDlg dlg(nullptr, EverythingThere(), {});
    EXPECT_EQ(dlg.heli->topLevelItemCount(), 1);
    const auto* note = dlg.findChild<QLabel*>("leftOut");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isHidden());
    const std::string text = note->text().toStdString();
    EXPECT_NE(text.find("DEMO\\Neu.DMO (" + DlgString(dlgid::FlightUnknownVersion) + ")"), std::string::npos)
        << text;
    EXPECT_NE(text.find("DEMO\\Kaputt.DMO (" + DlgString(dlgid::FlightDamaged) + ")"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("Gut"), std::string::npos) << text;
    // Every flight listed: nothing said.
    std::filesystem::remove(dir.Path() / "DEMO" / "Neu.DMO");
    std::filesystem::remove(dir.Path() / "DEMO" / "Kaputt.DMO");
    dlg.ReadDemoHeaders();
    EXPECT_TRUE(note->isHidden());
}

// A flight whose edited header cannot be written back (its file is write-protected) is told once, with the
// file and the system's reason, and the file stays as it was.
TEST(DialogWidgets, AFlightHeaderThatCannotBeWrittenBackNamesItsFileAndReason) {
    App();
    testing_support::TempDir dir;
    RegisterSimulatorResources(platform::AppResources());
    const std::string flight = FlightBytes("Rundflug");
    dir.Write("DEMO/Rundflug.DMO", flight);
    std::filesystem::permissions(dir.Path() / "DEMO" / "Rundflug.DMO", std::filesystem::perms::owner_read);
    CFluegeAuswahlDlg dlg(nullptr, EverythingThere(), {});
    ASSERT_EQ(dlg.heli->topLevelItemCount(), 1);
    platform::ScriptedMessageService messages;
    platform::SetAppMessages(&messages);
    QTimer::singleShot(0, [] { // the header editor's OK
        if (auto* editor = dynamic_cast<CDemoInfoDlg*>(QApplication::activeModalWidget())) editor->accept();
    });
    dlg.EditDemoHeader(false, 0);
    platform::SetAppMessages(nullptr);
    ASSERT_EQ(messages.Calls().size(), 1u);
    EXPECT_EQ("Fehler beim Schreiben der Datei !\r\nDie Datei " +
                  (dir.Path() / "DEMO" / "Rundflug.DMO").string() + " konnte nicht geschrieben werden (" +
                  std::strerror(EACCES) + ").",
              messages.Calls()[0].text);
    EXPECT_EQ(dir.Read("DEMO/Rundflug.DMO"), flight);
}

TEST(DialogWidgets, SaveFlightRefusesPathDescriptions) {
    App();
    CFlugSpeichernDlg dlg(nullptr, {});
    dlg.model = "HELI\\Trainer.MOD";
    ExecAnd(dlg, [&] {
        dlg.descriptionEdit->setText("..\\boot");
        EXPECT_FALSE(dlg.ok->isEnabled());
        dlg.descriptionEdit->setText("Rundflug");
        EXPECT_TRUE(dlg.ok->isEnabled());
        dlg.pilotEdit->setText("Eva");
        dlg.ok->click();
    });
    EXPECT_EQ(dlg.description, "Rundflug");
    EXPECT_EQ(dlg.pilot, "Eva");
    EXPECT_EQ(dlg.descriptionEdit->maxLength(), 39);
}

TEST(DialogWidgets, DemoControlSpeedAndClose) {
    App();
    float zeit = 1.0f;
    CDemoDlg* owner = nullptr;
    int stops = 0;
    owner = new CDemoDlg(nullptr, &owner, &zeit, [&] { ++stops; });
    owner->show();
    // The buttons show the style's icons, not symbols a font may lack.
    for (DemoButton b : {DemoButton::FastRewind, DemoButton::ReversePlay, DemoButton::Pause, DemoButton::Play,
                         DemoButton::FastForward}) {
        EXPECT_FALSE(owner->Button(b)->icon().isNull());
        EXPECT_TRUE(owner->Button(b)->text().isEmpty());
    }
    EXPECT_EQ(owner->SpeedFromSlider(), 23);
    owner->Button(DemoButton::FastForward)->click();
    EXPECT_EQ(owner->SpeedFromSlider(), 145);
    EXPECT_TRUE(owner->Button(DemoButton::FastForward)->isChecked());
    // The player's view of it.
    DemoDlgControl control(&owner);
    EXPECT_TRUE(control.IsOpen());
    owner->rewindRequest = 1;
    EXPECT_TRUE(control.TakeRewindRequest());
    EXPECT_FALSE(control.TakeRewindRequest());
    control.Pause();
    EXPECT_EQ(control.Speed(), 0);
    EXPECT_TRUE(owner->Button(DemoButton::Pause)->isChecked());
    zeit = 0.15f; // the playback's time stretch
    owner->close();
    // Closed for the player at once, before the window object goes.
    EXPECT_EQ(owner, nullptr);
    EXPECT_FALSE(control.IsOpen());
    EXPECT_FLOAT_EQ(zeit, 1.0f);
    RunEvents();
    EXPECT_EQ(stops, 1);
}

TEST(DialogWidgets, ChannelMonitorOpensAndCloses) {
    App();
    InterfaceType = INTERFACE_USB;
    ChannelCount = 8;
    SetDefaultCalibration();
    UsbChannels.transmitterOn = 1;
    UsbChannels.raw[0] = 1500 + 440;
    CKanalanzeigeDlg* owner = nullptr;
    owner = new CKanalanzeigeDlg(nullptr, &owner);
    owner->show();
    owner->Tick();
    EXPECT_EQ(owner->Slider(0)->value(), 100);
    EXPECT_EQ(owner->Percent(0)->text(), " 100 %");
    EXPECT_TRUE(ChannelMonitor.open);
    owner->close();
    RunEvents();
    EXPECT_EQ(owner, nullptr);
    EXPECT_FALSE(ChannelMonitor.open);
    InterfaceType = 0;
    ChannelCount = 0;
    UsbChannels.raw[0] = 0;
}

} // namespace

namespace {

// With TALVER_DIALOG_SHOTS set to a folder, every dialog built here is saved there as a picture
// for review.
void Shot(QWidget& w, const char* name) {
    if (const char* folder = std::getenv("TALVER_DIALOG_SHOTS")) {
        QApplication::processEvents();
        w.adjustSize();
        w.grab().save(QString(folder) + "/" + name + ".png");
    }
}

// Builds every dialog once (every sheet page shown) so each asks for its texts.
void OpenEveryDialog() {
    testing_support::TempDir dir;
    auto t = HeliTable();
    PhysicsSheetValues pv;
    SheetServices s;
    for (int type : {0, 1}) {
        CPhysikSheet sheet("x", type, 0, t, pv, s);
        sheet.show();
        for (int i = 0; i < sheet.PageCount(); ++i) {
            sheet.SetActivePage(i);
            Shot(sheet, ("physics" + std::to_string(type) + "-" + std::to_string(i)).c_str());
        }
    }
    t[101].value = 1e8f; // the landing gear's greyed labels
    CPhysikSheet gear("x", 0, 4, t, pv, s);
    gear.show();
    SimSheetValues sv;
    CSimSheet sim("x", 0, sv, s);
    sim.show();
    for (int i = 0; i < sim.PageCount(); ++i) {
        sim.SetActivePage(i);
        Shot(sim, ("sim-" + std::to_string(i)).c_str());
    }
    CModellparameterDlg heli(0, t, {});
    CModellparameterDlg plane(1, t, {});
    CModellauswahlDlg select("", {});
    CSzenerieDlg scenery(SzenerieValues{}, {});
    CFlugSpeichernDlg save(nullptr, {});
    CDemoInfoDlg info;
    FlightListServices fs;
    fs.text = [](int id) { return DlgString(id); };
    CFluegeAuswahlDlg flights(nullptr, fs, {});
    CKalibrierungDlg calibration(nullptr, {});
    CNullstellungDlg progress;
    CKalibErgebnisDlg result("", true);
    CKanalzuordnungDlg assignment(nullptr, -1, 0, {}, {});
    Shot(heli, "modelparam-heli");
    Shot(select, "modelselect");
    Shot(scenery, "scenery");
    Shot(save, "saveflight");
    Shot(flights, "flights");
    Shot(calibration, "calibration");
    Shot(result, "calibresult");
    Shot(assignment, "assignment");
    float zeit = 1;
    auto* demo = new CDemoDlg(nullptr, nullptr, &zeit, {});
    Shot(*demo, "demo");
    delete demo;
    auto* monitor = new CKanalanzeigeDlg(nullptr, nullptr);
    Shot(*monitor, "monitor");
    delete monitor;
}

std::string Escaped(std::string s) {
    std::string out;
    for (char c : s) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

TEST(LanguagePack, EveryDialogTextHasAnEnglishEntry) {
    App();
    OpenEveryDialog();
    std::string text;
    ASSERT_TRUE(platform::ReadFileBytes(TALVER_SHIPPED_DATA "/SPRACHEN/english.lng", text));
    platform::LanguagePack pack;
    std::string error;
    ASSERT_TRUE(platform::ParseLanguagePack(text, pack, error)) << error;
    std::string missing;
    for (const auto& [key, german] : DialogTextsInUse())
        if (!pack.dialogs.count(key.first) || !pack.dialogs.at(key.first).count(key.second))
            missing += "[Dialog" + std::to_string(key.first) + "] " + std::to_string(key.second) + "=" +
                       Escaped(german) + "\n";
    int count = 0;
    const int* ids = DialogStringIds(count);
    for (int i = 0; i < count; ++i)
        if (!pack.strings.count(ids[i])) missing += "[Strings] " + std::to_string(ids[i]) + "\n";
    EXPECT_TRUE(missing.empty()) << missing;
}

} // namespace
