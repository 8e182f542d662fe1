// The section list on the real main window over real tables: new sections
// from the menu and the grid's keys, Enter, Esc, the right click, and the
// deletion of a section with its supports (the question, the filter, the
// heading, refusals, Ctrl+Del, and a program killed in the middle of it).

#include "tests/fixtures/MessageBoxes.h"
#include "tests/register/ZeltFixture.h"

#include "platform/data/DataSource.h"
#include "platform/widgets/MessageDlg.h"
#include "platform/widgets/TDBGrid.h"
#include "register/Form1.h"
#include "register/SectionList.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>
#include <unistd.h>

using data::TDataSetState;
using widgets::mrNo;
using widgets::mrOk;

namespace {

const QString kPrefix = QStringLiteral("Таблица опор участка ");

// Names of the stored sections, in the order of their numbers.
QStringList storedSections(const fixtures::TempDatabase& db) {
    data::TTable::FlushAll();
    fixtures::OtherProgram other(db.tablePath(QStringLiteral("line.db")));
    QStringList names;
    const int n = other.scalar(QStringLiteral("SELECT count(*) FROM records")).toInt();
    for (int i = 0; i < n; ++i)
        names << other
                     .scalar(
                         QStringLiteral("SELECT coalesce(Line, '') FROM records ORDER BY N_line "
                                        "LIMIT 1 OFFSET ?"),
                         {i})
                     .toString();
    return names;
}

// Stored supports of a section.
int storedSupports(const fixtures::TempDatabase& db, int line) {
    data::TTable::FlushAll();
    fixtures::OtherProgram other(db.tablePath(QStringLiteral("base_zelt.db")));
    return other.scalar(QStringLiteral("SELECT count(*) FROM records WHERE Line = ?"), {line})
        .toInt();
}

// ---- a program of its own, for what must not happen in the test's process --

// Child scenarios (environment SECTIONLIST_CHILD):
//   kill-in-loop     killed while half of the section's supports are deleted
//   kill-between     killed once the supports' deletion is stored, before
//                    the section's is
//   kill-after       killed as soon as the command has returned, before the
//                    event loop runs again
//   finish           the command, then back to the event loop and a normal end
//   readonly         the command over a table file the program cannot write
// The child deletes the current (first) section answering OK, and writes to
// stderr: "BOX <text>" for each box, then "SUPPORTS <grid rows> <record count>",
// "FILTER <Filtered> <text>" and "SECTIONS <record count>".
int runChild(int argc, char** argv) {
    QApplication app(argc, argv);
    const QByteArray scenario = qgetenv("SECTIONLIST_CHILD");
    bool asked = false;
    widgets::MessageBoxHook::setHandler([&](const widgets::MessageBoxRequest& request) {
        std::fprintf(stderr, "BOX %s\n", qPrintable(QString(request.text).replace('\r', '|')));
        const bool question = !asked;
        asked = true;
        return question ? int(mrOk) : request.defaultResult;
    });
    std::unique_ptr<TForm1> form;
    try {
        form = std::make_unique<TForm1>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "OPEN %s\n", e.what());
        return 3;
    }
    form->show();
    if (scenario == "kill-in-loop") {
        const int half = form->Table1->RecordCount() / 2;
        QObject::connect(form->DataSource1, &data::TDataSource::DataChange, [&, half] {
            if (asked && !form->Table1->Filtered() && form->Table1->RecordCount() == half)
                std::raise(SIGKILL);
        });
    }
    if (scenario == "kill-between") {
        // The section goes from the view once its supports are stored gone.
        form->Table2->AfterScroll = [&](data::TDataSet*) {
            if (asked)
                std::raise(SIGKILL);
        };
    }
    form->N15->trigger();
    if (scenario == "kill-after")
        std::raise(SIGKILL);
    QCoreApplication::processEvents();
    std::fprintf(stderr, "SUPPORTS %d %d\n", form->DBGrid1->model()->rowCount(),
                 form->Table1->RecordCount());
    std::fprintf(stderr, "FILTER %d %s\n", form->Table1->Filtered() ? 1 : 0,
                 qPrintable(form->Table1->Filter()));
    std::fprintf(stderr, "SECTIONS %d\n", form->Table2->RecordCount());
    form.reset();
    widgets::MessageBoxHook::clearHandler();
    return 0;
}

struct ChildResult {
    bool killed = false;
    int exitCode = -1;
    QStringList lines;
};

// Runs this test program as the child; `asNobody` drops the superuser's
// rights, whom file permissions do not bind.
ChildResult runChildProgram(const fixtures::TempDatabase& db, const QString& scenario,
                            bool asNobody) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESKDB_CONFIG"), db.configPath());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SECTIONLIST_CHILD"), scenario);
    if (asNobody) {
        env.insert(QStringLiteral("HOME"), QFileInfo(db.folder()).absolutePath());
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        p.setChildProcessModifier([] {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(10);
        });
    }
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {});
    ChildResult r;
    if (!p.waitForStarted() || !p.waitForFinished(60000))
        return r;
    r.killed = p.exitStatus() == QProcess::CrashExit;
    r.exitCode = p.exitCode();
    r.lines = QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    return r;
}

QString lineStarting(const QStringList& lines, const QString& head) {
    for (const QString& l : lines)
        if (l.startsWith(head + ' '))
            return l.mid(head.size() + 1);
    return QStringLiteral("<none>");
}

QStringList linesStarting(const QStringList& lines, const QString& head) {
    QStringList out;
    for (const QString& l : lines)
        if (l.startsWith(head + ' '))
            out << l.mid(head.size() + 1);
    return out;
}

} // namespace

class TestSectionList : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newRowStoredOrDropped_data();
    void newRowStoredOrDropped();
    void enterOnPendingSection_data();
    void enterOnPendingSection();
    void enterInBrowseStateDoesNothing();
    void addTwice();
    void escapeTwice_data();
    void escapeTwice();
    void rightClickStoresPendingAndChoosesSection();

    void question_data();
    void question();
    void deleteUnderOverLimitFilter();
    void deleteLastThenOnlySection();
    void deletePendingSection_data();
    void deletePendingSection();
    void ctrlDeleteRunsTheCommand_data();
    void ctrlDeleteRunsTheCommand();
    void emptySectionTable();
    void deletionMeetsAnotherProgram();
    void deletionRefusedReadOnly_data();
    void deletionRefusedReadOnly();
    void killedMidDeletion_data();
    void killedMidDeletion();

private:
    std::unique_ptr<ZeltFixture> m_zelt;
    std::unique_ptr<TForm1> m_form;
    int m_lineA = 0, m_lineB = 0, m_lineC = 0;

    void addSupport(int line, double km, int number, std::optional<double> current) {
        fixtures::Support s(line, km, number);
        s.r = 200.0;
        s.iOpory = current;
        m_zelt->addSupport(s);
    }

    void openForm() {
        m_form = std::make_unique<TForm1>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_form->activateWindow();
        m_form->DBGrid2->setFocus();
        QTRY_VERIFY(m_form->DBGrid2->hasFocus());
    }

    widgets::TDBGrid* grid() const { return m_form->DBGrid2; }
    data::TTable* sections() const { return m_form->Table2; }
    data::TTable* supports() const { return m_form->Table1; }
    QString heading() const { return m_form->Label25->text(); }

    static void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, mods);
    }
    static void type(const QString& text) {
        for (QChar c : text) {
            QWidget* w = QApplication::focusWidget();
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }

    // A right click on a row of the section grid, then an item of its menu.
    void rightClickRow(int row) {
        const QPoint pos = grid()->CellRect(row, 0).center();
        QTest::mousePress(grid()->viewport(), Qt::RightButton, {}, pos);
        QTest::mouseRelease(grid()->viewport(), Qt::RightButton, {}, pos);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, pos,
                                    grid()->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(grid()->viewport(), &menuEvent);
    }
    void clickMenuItem(QAction* item) {
        QMenu* menu = m_form->PopupMenu2;
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QTRY_VERIFY(!menu->isVisible());
    }
};

void TestSectionList::init() {
    m_zelt = std::make_unique<ZeltFixture>();
    QVERIFY(m_zelt->isValid());
    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    if (function == QLatin1String("emptySectionTable")) {
        addSupport(7, 1.0, 1, {}); // of a section that no longer exists
        openForm();
        return;
    }
    if (function == QLatin1String("enterOnPendingSection")) {
        // A section table whose names hold 13 characters, fewer than the
        // program's field object takes: the table refuses a longer name.
        deskdb::TableDef line = ZeltFixture::definition(QStringLiteral("line.db"));
        line.fields[line.fieldIndex(QStringLiteral("Line"))].size = 13;
        m_zelt->replaceTable(line);
    }
    m_lineA = m_zelt->addSection(QStringLiteral("Ружино - Лазо"));
    m_lineB = m_zelt->addSection(QStringLiteral("Перегон 2"));
    m_lineC = m_zelt->addSection(QStringLiteral("Без опор"));
    // Stored out of chainage order: the deletion still goes in chainage order.
    addSupport(m_lineA, 0.62, 3, 41.0);
    addSupport(m_lineA, 0.5, 1, 10.0);
    addSupport(m_lineA, 0.7, 4, 5.0);
    addSupport(m_lineA, 0.56, 2, 55.0);
    addSupport(m_lineB, 3.0, 1, 60.0);
    addSupport(m_lineB, 3.1, 2, {});
    if (function.startsWith(QLatin1String("killedMidDeletion")) ||
        function.startsWith(QLatin1String("deletionRefusedReadOnly")))
        return; // the child opens the window
    openForm();
}

void TestSectionList::cleanup() {
    m_form.reset();
    m_zelt.reset();
}

// ---- new sections, Enter, Esc ----------------------------------------------------

void TestSectionList::newRowStoredOrDropped_data() {
    QTest::addColumn<QString>("open"); // "menu" (Добавить), "Ins", "Down" (on the last row)
    QTest::addColumn<QString>("leave"); // "Enter", "Up", "Down", "Tab"
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("currentAfter"); // section name current afterwards

    QTest::newRow("Добавить, Enter") << "menu"
                                     << "Enter" << true << "";
    QTest::newRow("Ins, Enter") << "Ins"
                                << "Enter" << true << "";
    QTest::newRow("Down on the last row, Enter") << "Down"
                                                 << "Enter" << true << "";
    QTest::newRow("Добавить, Down") << "menu"
                                    << "Down" << false << "Перегон 2";
    QTest::newRow("Добавить, Up") << "menu"
                                  << "Up" << false << "Ружино - Лазо";
    QTest::newRow("Ins, Tab") << "Ins"
                              << "Tab" << false << "Перегон 2";
    QTest::newRow("Down on the last row, Up") << "Down"
                                              << "Up" << false << "Без опор";
}

void TestSectionList::newRowStoredOrDropped() {
    QFETCH(QString, open);
    QFETCH(QString, leave);
    QFETCH(bool, stored);
    QFETCH(QString, currentAfter);
    fixtures::MessageBoxRecorder boxes;

    if (open == QLatin1String("Down"))
        sections()->Last();
    else
        sections()->setRecNo(2);
    QCOMPARE(heading(), kPrefix + (open == QLatin1String("Down") ? "Без опор" : "Перегон 2"));

    if (open == QLatin1String("menu"))
        m_form->N11->trigger();
    else
        key(open == QLatin1String("Ins") ? Qt::Key_Insert : Qt::Key_Down);
    QCOMPARE(sections()->State(), TDataSetState::dsInsert);
    QCOMPARE(grid()->model()->rowCount(), 4);
    QCOMPARE(heading(), kPrefix); // the new section has no name

    const Qt::Key leaveKey = leave == QLatin1String("Enter")  ? Qt::Key_Return
                             : leave == QLatin1String("Up")   ? Qt::Key_Up
                             : leave == QLatin1String("Down") ? Qt::Key_Down
                                                              : Qt::Key_Tab;
    key(leaveKey);
    QCOMPARE(sections()->State(), TDataSetState::dsBrowse);
    QCOMPARE(QApplication::focusWidget(), grid()); // no editor opened
    QCOMPARE(boxes.count(), 0);
    if (stored) {
        QCOMPARE(sections()->RecordCount(), 4);
        QCOMPARE(m_form->Table2Line->AsString(), QString());
        QCOMPARE(heading(), kPrefix); // a store does not change the heading
        QCOMPARE(storedSections(*m_zelt),
                 (QStringList{"Ружино - Лазо", "Перегон 2", "Без опор", ""}));
    } else {
        QCOMPARE(sections()->RecordCount(), 3);
        QCOMPARE(grid()->model()->rowCount(), 3);
        QCOMPARE(m_form->Table2Line->AsString(), currentAfter);
        QCOMPARE(heading(), kPrefix + currentAfter);
        QCOMPARE(storedSections(*m_zelt).size(), 3);
    }
}

// Enter on a section being typed stores it, a renamed one as much as a new
// one. A name the table refuses (too long for it) keeps the section pending
// as typed, in its state, with the error shown once: the name can be
// corrected and stored with Enter, or taken back with Esc.
void TestSectionList::enterOnPendingSection_data() {
    QTest::addColumn<bool>("newRow");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("then"); // after a refusal: "correct" or "Esc"
    QTest::addColumn<QStringList>("stored");

    const QString tooLong = QStringLiteral("Ружино - Лазо 2"); // 15 characters
    const QStringList renamed{"Лазо", "Перегон 2", "Без опор"};
    const QStringList added{"Ружино - Лазо", "Перегон 2", "Без опор", "Лазо"};
    const QStringList before{"Ружино - Лазо", "Перегон 2", "Без опор"};
    QTest::newRow("renamed") << false << "Лазо" << QString() << renamed;
    QTest::newRow("new") << true << "Лазо" << QString() << added;
    QTest::newRow("renamed, refused, corrected") << false << tooLong << "correct" << renamed;
    QTest::newRow("new, refused, corrected") << true << tooLong << "correct" << added;
    QTest::newRow("renamed, refused, Esc") << false << tooLong << "Esc" << before;
    QTest::newRow("new, refused, Esc") << true << tooLong << "Esc" << before;
}

void TestSectionList::enterOnPendingSection() {
    QFETCH(bool, newRow);
    QFETCH(QString, typed);
    QFETCH(QString, then);
    QFETCH(QStringList, stored);
    const TDataSetState pending = newRow ? TDataSetState::dsInsert : TDataSetState::dsEdit;
    fixtures::MessageBoxRecorder boxes;
    if (newRow)
        m_form->N11->trigger();
    type(typed);
    QCOMPARE(sections()->State(), pending);
    key(Qt::Key_Return);

    if (!then.isEmpty()) {
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text,
                 QStringLiteral("Text too long for field Line (at most 13 characters)"));
        // Nothing stored, nothing dropped: the section waits as typed.
        QCOMPARE(storedSections(*m_zelt), (QStringList{"Ружино - Лазо", "Перегон 2", "Без опор"}));
        QCOMPARE(sections()->State(), pending);
        QCOMPARE(m_form->Table2Line->AsString(), typed);
        QCOMPARE(grid()->model()->rowCount(), newRow ? 4 : 3);
        QVERIFY(editor());
        QCOMPARE(editor()->text(), typed);
        if (then == QLatin1String("correct")) {
            editor()->selectAll();
            type(QStringLiteral("Лазо"));
            key(Qt::Key_Return);
        } else {
            key(Qt::Key_Escape);
            key(Qt::Key_Escape);
        }
    }
    QCOMPARE(boxes.count(), then.isEmpty() ? 0 : 1);
    QCOMPARE(sections()->State(), TDataSetState::dsBrowse);
    QCOMPARE(storedSections(*m_zelt), stored);
    QCOMPARE(sections()->RecordCount(), stored.size());
    QCOMPARE(grid()->model()->rowCount(), stored.size());
}

void TestSectionList::enterInBrowseStateDoesNothing() {
    fixtures::MessageBoxRecorder boxes;
    key(Qt::Key_Return);
    QCOMPARE(sections()->State(), TDataSetState::dsBrowse);
    QCOMPARE(QApplication::focusWidget(), grid()); // no editor opened

    // An editor opened with F2 stays open: Enter neither opens nor closes it.
    key(Qt::Key_F2);
    QVERIFY(editor());
    QCOMPARE(editor()->text(), QStringLiteral("Ружино - Лазо"));
    key(Qt::Key_Return);
    QVERIFY(editor());
    QCOMPARE(sections()->State(), TDataSetState::dsBrowse);
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(storedSections(*m_zelt), (QStringList{"Ружино - Лазо", "Перегон 2", "Без опор"}));
}

void TestSectionList::addTwice() {
    // Twice without typing: one new row.
    m_form->N11->trigger();
    m_form->N11->trigger();
    QCOMPARE(sections()->State(), TDataSetState::dsInsert);
    QCOMPARE(grid()->model()->rowCount(), 4);
    QCOMPARE(sections()->RecordCount(), 3);

    // After typing a name: that section is stored first, then a new row opens.
    type(QStringLiteral("Новый"));
    QVERIFY(editor());
    QCOMPARE(editor()->text(), QStringLiteral("Новый"));
    m_form->N11->trigger();
    QCOMPARE(sections()->State(), TDataSetState::dsInsert);
    QCOMPARE(sections()->RecordCount(), 4);
    QCOMPARE(grid()->model()->rowCount(), 5);
    QCOMPARE(heading(), kPrefix);
    QCOMPARE(storedSections(*m_zelt),
             (QStringList{"Ружино - Лазо", "Перегон 2", "Без опор", "Новый"}));
}

void TestSectionList::escapeTwice_data() {
    QTest::addColumn<bool>("newRow");
    QTest::newRow("renamed section") << false;
    QTest::newRow("new section") << true;
}

void TestSectionList::escapeTwice() {
    QFETCH(bool, newRow);
    if (newRow)
        m_form->N11->trigger();
    type(QStringLiteral("Новое имя"));
    QCOMPARE(editor()->text(), QStringLiteral("Новое имя"));
    QCOMPARE(sections()->State(), newRow ? TDataSetState::dsInsert : TDataSetState::dsEdit);

    // The first Esc takes back the typed text; the change is still pending.
    key(Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), grid());
    QCOMPARE(sections()->State(), newRow ? TDataSetState::dsInsert : TDataSetState::dsEdit);
    QCOMPARE(m_form->Table2Line->AsString(), newRow ? QString() : QStringLiteral("Ружино - Лазо"));

    // The second drops it.
    key(Qt::Key_Escape);
    QCOMPARE(sections()->State(), TDataSetState::dsBrowse);
    QCOMPARE(grid()->model()->rowCount(), 3);
    QCOMPARE(grid()->model()->index(0, 0).data().toString(), QStringLiteral("Ружино - Лазо"));
    QCOMPARE(storedSections(*m_zelt), (QStringList{"Ружино - Лазо", "Перегон 2", "Без опор"}));
}

void TestSectionList::rightClickStoresPendingAndChoosesSection() {
    fixtures::MessageBoxRecorder boxes;
    boxes.setNextAnswer(mrOk);
    type(QStringLiteral("Новое"));
    QCOMPARE(sections()->State(), TDataSetState::dsEdit);

    // The right click stores the changed section and makes the clicked one
    // current before the menu opens; "Удалить" acts on the section under it.
    rightClickRow(1);
    QCOMPARE(sections()->State(), TDataSetState::dsBrowse);
    QCOMPARE(sections()->RecNo(), 2);
    QCOMPARE(heading(), kPrefix + "Перегон 2");
    clickMenuItem(m_form->N15);

    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, QStringLiteral("Удалить все опоры на участке \rПерегон 2 ?"));
    QCOMPARE(storedSections(*m_zelt), (QStringList{"Новое", "Без опор"}));
    QCOMPARE(storedSupports(*m_zelt, m_lineB), 0);
    QCOMPARE(storedSupports(*m_zelt, m_lineA), 4);
    QCOMPARE(heading(), kPrefix + "Без опор");
}

// ---- deleting a section --------------------------------------------------------

void TestSectionList::question_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("deletes");
    QTest::newRow("Esc") << "Esc" << false;
    QTest::newRow("Enter on the focused &No") << "Enter" << false;
    QTest::newRow("&No clicked") << "No" << false;
    QTest::newRow("closed (title-bar button, Alt+F4)") << "close" << false;
    QTest::newRow("Tab to OK, Enter") << "TabEnter" << true;
    QTest::newRow("OK clicked") << "OK" << true;
}

void TestSectionList::question() {
    QFETCH(QString, way);
    QFETCH(bool, deletes);
    QVERIFY(!widgets::MessageBoxHook::hasHandler());
    fixtures::RealBoxDriver driver(fixtures::RealBoxDriver::FirstAnsweredBy(way));
    m_form->N15->trigger();

    QCOMPARE(driver.seen.size(), 1); // no error box: saying no is a silent abort
    const fixtures::SeenBox& box = driver.seen.first();
    QCOMPARE(box.title, QStringLiteral("Warning"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.text, QStringLiteral("Удалить все опоры на участке \nРужино - Лазо ?"));
    QCOMPARE(box.captions, (QStringList{"&No", "OK"}));
    QCOMPARE(box.focused, QStringLiteral("&No"));

    if (deletes) {
        QCOMPARE(storedSections(*m_zelt), (QStringList{"Перегон 2", "Без опор"}));
        QCOMPARE(storedSupports(*m_zelt, m_lineA), 0);
    } else {
        QCOMPARE(storedSections(*m_zelt), (QStringList{"Ружино - Лазо", "Перегон 2", "Без опор"}));
        QCOMPARE(storedSupports(*m_zelt, m_lineA), 4);
        QCOMPARE(sections()->RecNo(), 1);
    }
    QCOMPARE(storedSupports(*m_zelt, m_lineB), 2);
}

void TestSectionList::deleteUnderOverLimitFilter() {
    // The over-limit filter in force, with its check mark.
    m_form->N14->trigger();
    QVERIFY(m_form->N14->isChecked());
    QCOMPARE(m_form->DBGrid1->model()->rowCount(), 2);

    // The support view after each of its changes that the bound controls
    // are told of: its size and the chainage of the current support.
    QList<QPair<int, double>> seen;
    connect(m_form->DataSource1, &data::TDataSource::ViewChange, this, [&] {
        seen << qMakePair(supports()->RecordCount(),
                          supports()->IsEmpty() ? -1.0 : m_form->Table1Kilometr->AsFloat());
    });
    fixtures::MessageBoxRecorder boxes;
    boxes.setNextAnswer(mrOk);
    m_form->N15->trigger();
    QCOMPARE(boxes.count(), 1);

    // Hidden supports too, one by one in chainage order, the grids told of each.
    const QList<QPair<int, double>> loop{{4, 0.5}, {3, 0.56}, {2, 0.62}, {1, 0.7}, {0, -1.0}};
    QVERIFY2(std::search(seen.begin(), seen.end(), loop.begin(), loop.end()) != seen.end(),
             qPrintable(QDebug::toString(seen)));
    QCOMPARE(seen.last(), qMakePair(2, 3.0));
    QCOMPARE(supports()->DisableCount(), 0);
    QTRY_COMPARE(m_form->DBGrid1->model()->rowCount(), 2);
    QCOMPARE(m_form->DBGrid1->currentIndex().row(), 0);

    // No filter in force; the check mark stays.
    QVERIFY(!supports()->Filtered());
    QVERIFY(supports()->Filter().isEmpty());
    QVERIFY(m_form->N14->isChecked());

    // The next section is current, its supports unfiltered.
    QCOMPARE(heading(), kPrefix + "Перегон 2");
    QCOMPARE(grid()->model()->rowCount(), 2);
    QCOMPARE(grid()->currentIndex().row(), 0);
    QCOMPARE(supports()->RecordCount(), 2);
    QCOMPARE(storedSupports(*m_zelt, m_lineA), 0);
    QCOMPARE(storedSupports(*m_zelt, m_lineB), 2);
    QCOMPARE(storedSections(*m_zelt), (QStringList{"Перегон 2", "Без опор"}));
}

void TestSectionList::deleteLastThenOnlySection() {
    fixtures::MessageBoxRecorder boxes;
    auto deleteCurrent = [&] {
        boxes.setNextAnswer(mrOk);
        m_form->N15->trigger();
    };

    // The last section, one without supports: the one before it becomes current.
    sections()->Last();
    deleteCurrent();
    QCOMPARE(heading(), kPrefix + "Перегон 2");
    QCOMPARE(grid()->currentIndex().row(), 1);
    QCOMPARE(supports()->RecordCount(), 2);

    sections()->First();
    deleteCurrent();
    QCOMPARE(heading(), kPrefix + "Перегон 2");
    // The only section: the list is left empty.
    deleteCurrent();
    QCOMPARE(boxes.count(), 3); // the questions alone: no error
    QCOMPARE(heading(), kPrefix);
    QVERIFY(sections()->IsEmpty());
    QTRY_COMPARE(grid()->model()->rowCount(), 1); // the grid's one empty row
    QCOMPARE(grid()->model()->index(0, 0).data().toString(), QString());
    QTRY_COMPARE(m_form->DBGrid1->model()->rowCount(), 1);
    QVERIFY(supports()->IsEmpty());
    QCOMPARE(storedSections(*m_zelt), QStringList());
    QCOMPARE(m_zelt->rowCount(QStringLiteral("base_zelt.db")), 0);
}

void TestSectionList::deletePendingSection_data() {
    QTest::addColumn<bool>("newRow");
    QTest::newRow("new section: dropped") << true;
    QTest::newRow("renamed section: deleted with its supports") << false;
}

void TestSectionList::deletePendingSection() {
    QFETCH(bool, newRow);
    if (newRow)
        m_form->N11->trigger();
    type(QStringLiteral("Изменено"));
    QVERIFY(editor());
    // Through the grid's menu, the real question answered with OK.
    fixtures::RealBoxDriver driver([](QMessageBox& box, int index) {
        if (index == 0)
            fixtures::RealBoxDriver::Click(box, QStringLiteral("OK"));
        else
            fixtures::RealBoxDriver::Press(box, Qt::Key_Escape);
    });
    rightClickRow(0);
    clickMenuItem(m_form->N15);

    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(driver.seen.first().text, QStringLiteral("Удалить все опоры на участке \nИзменено ?"));
    QCOMPARE(sections()->State(), TDataSetState::dsBrowse);
    const QStringList left = newRow ? QStringList{"Ружино - Лазо", "Перегон 2", "Без опор"}
                                    : QStringList{"Перегон 2", "Без опор"};
    QCOMPARE(storedSections(*m_zelt), left);
    QCOMPARE(storedSupports(*m_zelt, m_lineA), newRow ? 4 : 0);
    QCOMPARE(heading(), kPrefix + left.first());

    // The typed text went with its record: Enter or a move afterwards
    // writes it into no other section.
    for (QLineEdit* e : grid()->findChildren<QLineEdit*>())
        QVERIFY(!e->isVisible() || e->text() == m_form->Table2Line->AsString());
    m_form->activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), grid());
    key(Qt::Key_Return);
    key(Qt::Key_Down);
    QCOMPARE(storedSections(*m_zelt), left);
}

void TestSectionList::ctrlDeleteRunsTheCommand_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("editor"); // "", "opened" (a click), "typed" (a changed name)
    QTest::newRow("OK") << int(mrOk) << QString();
    QTest::newRow("No") << int(mrNo) << QString();
    QTest::newRow("OK, name editor open") << int(mrOk) << "opened";
    QTest::newRow("No, name editor open") << int(mrNo) << "opened";
    QTest::newRow("OK, name being typed") << int(mrOk) << "typed";
    QTest::newRow("No, name being typed") << int(mrNo) << "typed";
}

void TestSectionList::ctrlDeleteRunsTheCommand() {
    QFETCH(int, answer);
    QFETCH(QString, editor);
    if (!editor.isEmpty()) {
        // A click on the current section opens its name editor.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->CellRect(0, 0).center());
        QTRY_VERIFY(this->editor());
        QCOMPARE(this->editor()->text(), QStringLiteral("Ружино - Лазо"));
        this->editor()->setCursorPosition(0); // Ctrl+Del would delete the first word
        if (editor == QLatin1String("typed"))
            type(QStringLiteral("Б"));
    }
    const QString text = editor.isEmpty() ? QString() : this->editor()->text();
    fixtures::MessageBoxRecorder boxes;
    boxes.setNextAnswer(answer);
    key(Qt::Key_Delete, Qt::ControlModifier);
    if (answer != mrOk && !editor.isEmpty()) {
        // Nothing was deleted, in the table or in the editor's text.
        QVERIFY(this->editor());
        QCOMPARE(this->editor()->text(), text);
        key(Qt::Key_Escape);
        key(Qt::Key_Escape);
    }

    // The section command's question, not the grid's "Delete record?".
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, QStringLiteral("Удалить все опоры на участке \rРужино - Лазо ?"));
    QCOMPARE(boxes.last().captions(), (QStringList{"&No", "OK"}));
    if (answer == mrOk) {
        QCOMPARE(storedSections(*m_zelt), (QStringList{"Перегон 2", "Без опор"}));
        QCOMPARE(storedSupports(*m_zelt, m_lineA), 0);
    } else {
        QCOMPARE(storedSections(*m_zelt), (QStringList{"Ружино - Лазо", "Перегон 2", "Без опор"}));
        QCOMPARE(storedSupports(*m_zelt, m_lineA), 4);
    }
    QCOMPARE(storedSupports(*m_zelt, m_lineB), 2);
}

void TestSectionList::emptySectionTable() {
    QCOMPARE(heading(), kPrefix);
    fixtures::MessageBoxRecorder boxes;
    boxes.setNextAnswer(mrOk);
    m_form->N15->trigger();
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.requests()[0].text, QStringLiteral("Удалить все опоры на участке \r ?"));
    QCOMPARE(boxes.requests()[1].text,
             QStringLiteral("Table2: Cannot perform this operation on an empty dataset."));
    QVERIFY(!supports()->Filtered());
    // A support outside the (empty) support view is no business of the command.
    QCOMPARE(storedSupports(*m_zelt, 7), 1);
}

// Another program changes one support and adds another to the section after
// the view was read, while the question is open: the deletion removes every
// support stored when it runs, and while it runs nobody else can write.
void TestSectionList::deletionMeetsAnotherProgram() {
    supports()->setFilter(QStringLiteral("I_opory >40"));
    QCOMPARE(supports()->RecordCount(), 2);
    fixtures::OtherProgram other(m_zelt->tablePath(QStringLiteral("base_zelt.db")));
    other.exec(QStringLiteral("PRAGMA busy_timeout = 0"));
    int otherWritesRefused = 0;
    int changedWhileAsked = 0;
    widgets::MessageBoxHook::setHandler([&](const widgets::MessageBoxRequest&) {
        changedWhileAsked +=
            other.exec(QStringLiteral("UPDATE records SET U_ras = 1 WHERE Line = ? AND "
                                      "Kilometr = 0.62"),
                       {m_lineA});
        changedWhileAsked += other.exec(QStringLiteral("INSERT INTO records (Kilometr, "
                                                       "Nomeropory, Line) VALUES (0.9, 9, ?)"),
                                        {m_lineA});
        return int(mrOk);
    });
    connect(m_form->DataSource1, &data::TDataSource::DataChange, this, [&] {
        // Halfway through the loop: the table is ours until the deletion is stored.
        if (!supports()->Filtered() && supports()->RecordCount() == 3 &&
            other.exec(QStringLiteral("INSERT INTO records (Kilometr, Nomeropory, Line) VALUES "
                                      "(0.95, 10, ?)"),
                       {m_lineA}) < 0)
            ++otherWritesRefused;
    });
    m_form->N15->trigger();
    widgets::MessageBoxHook::clearHandler();
    QCOMPARE(changedWhileAsked, 2);
    QCOMPARE(otherWritesRefused, 1);
    QCOMPARE(storedSupports(*m_zelt, m_lineA), 0);
    QCOMPARE(storedSections(*m_zelt), (QStringList{"Перегон 2", "Без опор"}));
    QCOMPARE(storedSupports(*m_zelt, m_lineB), 2);
    QCOMPARE(heading(), kPrefix + "Перегон 2");
    QVERIFY(gridFollowsTable(*m_form));
    QCOMPARE(supports()->RecordCount(), 2);
}

void TestSectionList::deletionRefusedReadOnly_data() {
    QTest::addColumn<QString>("readOnlyTable");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("supportsLeft");
    QTest::addColumn<int>("sectionsLeft");
    QTest::newRow("support table") << "base_zelt.db"
                                   << "Table1: Cannot modify a read-only dataset." << 4 << 3;
    // Refused before any support goes: the section keeps them all.
    QTest::newRow("section table") << "line.db"
                                   << "Table2: Cannot modify a read-only dataset." << 4 << 3;
}

void TestSectionList::deletionRefusedReadOnly() {
    QFETCH(QString, readOnlyTable);
    QFETCH(QString, error);
    QFETCH(int, supportsLeft);
    QFETCH(int, sectionsLeft);
    data::TTable::FlushAll();
    const auto rw = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                    QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    const auto ro = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto all = rw | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    const QString root = QFileInfo(m_zelt->folder()).absolutePath();
    QVERIFY(QFile::setPermissions(root, all));
    QVERIFY(QFile::setPermissions(QFileInfo(m_zelt->configPath()).absolutePath(), all));
    QVERIFY(QFile::setPermissions(m_zelt->configPath(), rw));
    QVERIFY(QFile::setPermissions(m_zelt->folder(), all));
    for (const QString& table : {QStringLiteral("line.db"), QStringLiteral("base_zelt.db")}) {
        const QString path = m_zelt->tablePath(table);
        QVERIFY(QFile::setPermissions(path, table == readOnlyTable ? ro : rw));
        for (const char* side : {"-wal", "-shm"})
            if (QFile::exists(path + side))
                QVERIFY(QFile::setPermissions(path + side, rw));
    }

    const ChildResult r = runChildProgram(*m_zelt, QStringLiteral("readonly"), geteuid() == 0);
    QVERIFY(QFile::setPermissions(m_zelt->tablePath(readOnlyTable), rw));
    QVERIFY2(!r.killed && r.exitCode == 0, qPrintable(r.lines.join('\n')));

    QCOMPARE(linesStarting(r.lines, "BOX"),
             (QStringList{"Удалить все опоры на участке |Ружино - Лазо ?", error}));
    QCOMPARE(lineStarting(r.lines, "FILTER"), QStringLiteral("0 "));
    // The grids show what is stored.
    QCOMPARE(lineStarting(r.lines, "SUPPORTS"),
             QStringLiteral("%1 %2").arg(std::max(1, supportsLeft)).arg(supportsLeft));
    QCOMPARE(lineStarting(r.lines, "SECTIONS"), QString::number(sectionsLeft));
    QCOMPARE(storedSupports(*m_zelt, m_lineA), supportsLeft);
    QCOMPARE(storedSections(*m_zelt).size(), sectionsLeft);
}

// Killed at any moment of the deletion, the program leaves the whole section
// with all its supports, the section without supports (killed between the
// two tables' commits), or none of it; never supports without their section.
void TestSectionList::killedMidDeletion_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("killed");
    QTest::addColumn<bool>("supportsDeleted");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("killed while deleting the supports") << "kill-in-loop" << true << false << false;
    QTest::newRow("killed between the two commits") << "kill-between" << true << true << false;
    QTest::newRow("killed after the command") << "kill-after" << true << true << true;
    QTest::newRow("not killed") << "finish" << false << true << true;
}

void TestSectionList::killedMidDeletion() {
    QFETCH(QString, scenario);
    QFETCH(bool, killed);
    QFETCH(bool, supportsDeleted);
    QFETCH(bool, deleted);
    for (int i = 0; i < 6; ++i)
        addSupport(m_lineA, 1.0 + i, 10 + i, {}); // ten supports in all

    const ChildResult r = runChildProgram(*m_zelt, scenario, false);
    QVERIFY2(r.killed == killed, qPrintable(r.lines.join('\n')));

    for (const QString& table : {QStringLiteral("line.db"), QStringLiteral("base_zelt.db")}) {
        fixtures::OtherProgram other(m_zelt->tablePath(table));
        QCOMPARE(other.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
    }
    QCOMPARE(storedSupports(*m_zelt, m_lineA), supportsDeleted ? 0 : 10);
    QCOMPARE(storedSections(*m_zelt).contains(QStringLiteral("Ружино - Лазо")), !deleted);
    QCOMPARE(storedSupports(*m_zelt, m_lineB), 2);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("SECTIONLIST_CHILD"))
        return runChild(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestSectionList test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sectionlist.moc"
