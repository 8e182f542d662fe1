// The two tables stay consistent through the real main window when a commit
// fails (a disk that refuses writes) or another program writes to the same
// tables: nothing is stored half, the screen shows what is stored, and every
// refusal is shown once and never met again at the next command.

#include "tests/fixtures/MessageBoxes.h"
#include "tests/register/ZeltFixture.h"

#include "platform/data/DataSource.h"
#include "platform/engine/Table.h"
#include "platform/widgets/MessageDlg.h"
#include "platform/widgets/TDBGrid.h"
#include "tests/fixtures/FailingStorage.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

#include <memory>

using data::TDataSetState;
using widgets::mrOk;

namespace {

const QString kSections = QStringLiteral("line.db");
const QString kSupports = QStringLiteral("base_zelt.db");

} // namespace

class TestConsistency : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void failedCommit_data();
    void failedCommit();
    void sectionDeletionCommitFails_data();
    void sectionDeletionCommitFails();
    void clearMeetsAnotherProgram();
    void fillIntoSectionAnotherProgramDeleted();
    void sectionConflictThenMove_data();
    void sectionConflictThenMove();
    void calculationConflictThenRerun();
    void busyTableThenMove_data();
    void busyTableThenMove();

private:
    std::unique_ptr<ZeltFixture> m_zelt;
    std::unique_ptr<ZeltForms> m_forms;
    int m_lineA = 0, m_lineB = 0;

    TForm1& form() const { return *m_forms->Form1; }
    data::TTable* supports() const { return form().Table1; }
    data::TTable* sections() const { return form().Table2; }
    QString heading() const { return form().Label25->text(); }

    // What another program reads: only what is committed.
    QVariant storedScalar(const QString& table, const QString& sql,
                          const QVariantList& values = {}) const {
        QCoreApplication::processEvents(); // the queued commits run
        fixtures::OtherProgram other(m_zelt->tablePath(table));
        return other.scalar(sql, values);
    }
    int storedSupports(int line) const {
        return storedScalar(kSupports,
                            QStringLiteral("SELECT count(*) FROM records WHERE Line = ?"), {line})
            .toInt();
    }
    int storedSupportsInAll() const {
        return storedScalar(kSupports, QStringLiteral("SELECT count(*) FROM records")).toInt();
    }
    QString storedName(int line) const {
        return storedScalar(kSections,
                            QStringLiteral("SELECT coalesce(Line, '<null>') FROM "
                                           "records WHERE N_line = ?"),
                            {line})
            .toString();
    }
    QVariant storedCurrent(double km) const {
        return storedScalar(kSupports,
                            QStringLiteral("SELECT I_opory FROM records WHERE Line = ? AND "
                                           "Kilometr = ?"),
                            {m_lineA, km});
    }

    // The error box of a commit that failed on that table.
    QString commitFailure(const QString& table) const {
        return QStringLiteral("Cannot store the changes to %1: disk I/O error")
            .arg(m_zelt->tablePath(table));
    }

    void typeIntoSectionGrid(const QString& text) {
        form().DBGrid2->setFocus();
        for (QChar c : text) {
            QWidget* w = QApplication::focusWidget();
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    static void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }

    void fill(const QString& count) {
        form().N6->trigger();
        form().Edit2->setText(count);
        QVERIFY(form().Button1->isEnabled());
        QTest::mouseClick(form().Button1, Qt::LeftButton);
    }
};

void TestConsistency::initTestCase() {
    fixtures::FailingWrites::Install();
}

void TestConsistency::init() {
    m_zelt = std::make_unique<ZeltFixture>();
    QVERIFY(m_zelt->isValid());
    m_lineA = m_zelt->addSection(QStringLiteral("Ружино - Лазо"));
    m_lineB = m_zelt->addSection(QStringLiteral("Перегон 2"));
    // Five supports, measured at both ends: a calculation writes all five.
    const double km[] = {0.5, 0.56, 0.62, 0.7, 0.76};
    for (int i = 0; i < 5; ++i) {
        fixtures::Support s(m_lineA, km[i], i + 1);
        s.r = 200.0;
        if (i == 0 || i == 4)
            s.uIzmer = 10.0 + i;
        m_zelt->addSupport(s);
    }
    m_zelt->addSupport(fixtures::Support(m_lineB, 3.0, 1));
    m_zelt->addSupport(fixtures::Support(m_lineB, 3.1, 2));
    m_forms = std::make_unique<ZeltForms>();
    QVERIFY(QTest::qWaitForWindowExposed(&form()));
    QCOMPARE(supports()->RecordCount(), 5);
}

void TestConsistency::cleanup() {
    m_forms.reset();
    m_zelt.reset();
}

// ---- a commit that fails ------------------------------------------------------

// A commit that fails after the command has returned: the changes are undone,
// the error reaches the user once, the screen shows what is stored, and the
// next command works.
void TestConsistency::failedCommit_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("section renamed, Enter") << "rename";
    QTest::newRow("calculation") << "calculate";
    QTest::newRow("fill") << "fill";
}

void TestConsistency::failedCommit() {
    QFETCH(QString, command);
    fixtures::MessageBoxRecorder boxes;
    {
        fixtures::FailingWrites failing(command == QLatin1String("rename") ? kSections : kSupports);
        if (command == QLatin1String("rename")) {
            typeIntoSectionGrid(QStringLiteral("Новое имя"));
            key(Qt::Key_Return);
        } else if (command == QLatin1String("calculate")) {
            form().N8->trigger();
        } else {
            fill(QStringLiteral("3"));
        }
        QCoreApplication::processEvents();
        QVERIFY(fixtures::FailingWrites::Refused() > 0);
    }
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.last().text.startsWith(
                 commitFailure(command == QLatin1String("rename") ? kSections : kSupports)),
             qPrintable(boxes.last().text));
    QCOMPARE(boxes.last().icon, widgets::MessageIcon::Stop);

    // Nothing of the command is stored, and the screen says the same.
    QCOMPARE(storedName(m_lineA), QStringLiteral("Ружино - Лазо"));
    QCOMPARE(form().Table2Line->AsString(), QStringLiteral("Ружино - Лазо"));
    QCOMPARE(form().DBGrid2->model()->index(0, 0).data().toString(),
             QStringLiteral("Ружино - Лазо"));
    QCOMPARE(storedSupports(m_lineA), 5);
    QCOMPARE(supports()->RecordCount(), 5);
    QVERIFY(storedCurrent(0.56).isNull());
    QVERIFY(form().Table1I_opory->IsNull());
    QVERIFY(gridFollowsTable(form()));

    // The next command goes through without a box.
    form().N8->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(boxes.count(), 1);
    QVERIFY(!storedCurrent(0.56).isNull());
}

// Deleting a section whose supports' commit fails keeps the section with all
// its supports; when the section's own commit fails after the supports', the
// section stays, empty, and the box says so. Never supports without a section.
void TestConsistency::sectionDeletionCommitFails_data() {
    QTest::addColumn<QString>("failingTable");
    QTest::addColumn<int>("supportsLeft");
    QTest::newRow("the supports' commit") << kSupports << 5;
    QTest::newRow("the section's commit") << kSections << 0;
}

void TestConsistency::sectionDeletionCommitFails() {
    QFETCH(QString, failingTable);
    QFETCH(int, supportsLeft);
    fixtures::MessageBoxRecorder boxes;
    boxes.setNextAnswer(mrOk);
    {
        fixtures::FailingWrites failing(failingTable);
        form().N15->trigger();
        QCoreApplication::processEvents();
    }
    QCOMPARE(boxes.count(), 2); // the question, then the failure once
    QVERIFY2(boxes.last().text.startsWith(commitFailure(failingTable)),
             qPrintable(boxes.last().text));
    QCOMPARE(boxes.last().text.contains(QStringLiteral("Опоры участка удалены")),
             failingTable == kSections);

    QCOMPARE(storedName(m_lineA), QStringLiteral("Ружино - Лазо"));
    QCOMPARE(storedSupports(m_lineA), supportsLeft);
    QCOMPARE(storedSupports(m_lineB), 2);
    // Both grids show what is stored.
    QCOMPARE(sections()->RecordCount(), 2);
    QCOMPARE(heading(), QStringLiteral("Таблица опор участка Ружино - Лазо"));
    QCOMPARE(supports()->RecordCount(), supportsLeft);
    QVERIFY(gridFollowsTable(form()));

    // Deleting it again finishes the job.
    boxes.clear();
    boxes.setNextAnswer(mrOk);
    form().N15->trigger();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(storedScalar(kSections, QStringLiteral("SELECT count(*) FROM records")).toInt(), 1);
    QCOMPARE(storedSupports(m_lineA), 0);
}

// ---- another program on the same tables --------------------------------------

// Supports another program added after the view was read go with the clear,
// and while the clear runs the table is this program's.
void TestConsistency::clearMeetsAnotherProgram() {
    fixtures::OtherProgram other(m_zelt->tablePath(kSupports));
    other.exec(QStringLiteral("PRAGMA busy_timeout = 0"));
    QCOMPARE(other.exec(QStringLiteral("INSERT INTO records (Kilometr, Nomeropory, Line) VALUES "
                                       "(0.9, 9, ?)"),
                        {m_lineA}),
             1);
    int refused = 0, deletions = 0;
    supports()->AfterScroll = [&](data::TDataSet*) {
        if (++deletions == 2 &&
            other.exec(QStringLiteral("INSERT INTO records (Kilometr, Nomeropory, Line) VALUES "
                                      "(0.95, 10, ?)"),
                       {m_lineA}) < 0)
            ++refused;
    };
    fixtures::MessageBoxRecorder boxes;
    form().N7->trigger();
    QTest::mouseClick(form().Button4, Qt::LeftButton);
    supports()->AfterScroll = nullptr;

    QCOMPARE(boxes.count(), 0);
    QCOMPARE(refused, 1);
    QCOMPARE(storedSupports(m_lineA), 0);
    QCOMPARE(storedSupports(m_lineB), 2);
    QCOMPARE(supports()->RecordCount(), 0);
    QVERIFY(gridFollowsTable(form()));
    QVERIFY(!form().PageControl1->isVisible());
}

// A fill into a section another program has deleted stores nothing: the
// section list is read again and the next section becomes current.
void TestConsistency::fillIntoSectionAnotherProgramDeleted() {
    {
        fixtures::OtherProgram other(m_zelt->tablePath(kSections));
        QCOMPARE(other.exec(QStringLiteral("DELETE FROM records WHERE N_line = ?"), {m_lineA}), 1);
    }
    const int before = storedSupportsInAll();
    fixtures::MessageBoxRecorder boxes;
    fill(QStringLiteral("3"));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, QStringLiteral("Сначала выберите или сохраните участок."));
    QCOMPARE(storedSupportsInAll(), before);
    QCOMPARE(sections()->RecordCount(), 1);
    QCOMPARE(heading(), QStringLiteral("Таблица опор участка Перегон 2"));
    QVERIFY(gridFollowsTable(form()));
    QCOMPARE(supports()->State(), TDataSetState::dsBrowse);

    // Into the section that is there, the same fill goes through.
    fill(QStringLiteral("3"));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(storedSupports(m_lineB), 2 + 4);
}

// A section name stored while another program changed or deleted the same
// section: the refusal is shown once, the change dropped and the section read
// again, and moving on works.
void TestConsistency::sectionConflictThenMove_data() {
    QTest::addColumn<QString>("otherSql");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("sectionsLeft");
    QTest::newRow("changed") << "UPDATE records SET Line = 'Другое имя' WHERE N_line = ?"
                             << "Couldn't perform the edit because another user changed the "
                                "record."
                             << 2;
    QTest::newRow("deleted") << "DELETE FROM records WHERE N_line = ?"
                             << "Couldn't perform the edit because another user deleted the "
                                "record."
                             << 1;
}

void TestConsistency::sectionConflictThenMove() {
    QFETCH(QString, otherSql);
    QFETCH(QString, error);
    QFETCH(int, sectionsLeft);
    typeIntoSectionGrid(QStringLiteral("Моё имя"));
    QCOMPARE(sections()->State(), TDataSetState::dsEdit);
    {
        fixtures::OtherProgram other(m_zelt->tablePath(kSections));
        QCOMPARE(other.exec(otherSql, {m_lineA}), 1);
    }
    fixtures::MessageBoxRecorder boxes;
    key(Qt::Key_Return);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, error);
    QCOMPARE(sections()->State(), TDataSetState::dsBrowse);
    QCOMPARE(sections()->RecordCount(), sectionsLeft);

    // Moving on and back meets no box, and nothing of ours is stored.
    form().DBGrid2->setFocus();
    key(Qt::Key_Down);
    key(Qt::Key_Up);
    QCoreApplication::processEvents();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(storedScalar(kSections, QStringLiteral("SELECT count(*) FROM records WHERE Line = ?"),
                          {QStringLiteral("Моё имя")})
                 .toInt(),
             0);
    QCOMPARE(form().DBGrid2->model()->index(0, 0).data().toString(),
             sectionsLeft == 2 ? QStringLiteral("Другое имя") : QStringLiteral("Перегон 2"));
    QCOMPARE(storedName(m_lineB), QStringLiteral("Перегон 2"));
}

// Another program changes a support the calculation is about to store: the
// calculation stops with the refusal once; run again, it works on what is
// stored now.
void TestConsistency::calculationConflictThenRerun() {
    {
        fixtures::OtherProgram other(m_zelt->tablePath(kSupports));
        QCOMPARE(other.exec(QStringLiteral("UPDATE records SET R_opory = 100 WHERE Line = ? AND "
                                           "Kilometr = 0.62"),
                            {m_lineA}),
                 1);
    }
    fixtures::MessageBoxRecorder boxes;
    form().N8->trigger();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text,
             QStringLiteral("Couldn't perform the edit because another user changed the record."));
    QCOMPARE(supports()->State(), TDataSetState::dsBrowse);
    QVERIFY(gridFollowsTable(form()));

    form().N8->trigger();
    QCOMPARE(boxes.count(), 1);
    // The current over the resistance the other program stored: 100 ohm.
    const double voltage = storedScalar(kSupports,
                                        QStringLiteral("SELECT U_ras FROM records WHERE Line = ? "
                                                       "AND Kilometr = 0.62"),
                                        {m_lineA})
                               .toDouble();
    QVERIFY(voltage > 10.0 && voltage < 14.0);
    QCOMPARE(qRound64(storedCurrent(0.62).toDouble() * 1000), qRound64(voltage * 10 * 1000));
}

// While another program holds the support table past the busy wait, a fill
// or a calculation is refused once and stores nothing, then or later.
void TestConsistency::busyTableThenMove_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("fill") << "fill";
    QTest::newRow("calculation") << "calculate";
}

void TestConsistency::busyTableThenMove() {
    QFETCH(QString, command);
    fixtures::MessageBoxRecorder boxes;
    {
        fixtures::OtherProgram other(m_zelt->tablePath(kSupports));
        QVERIFY2(other.exec(QStringLiteral("BEGIN IMMEDIATE")) >= 0, qPrintable(other.lastError()));
        fixtures::ShortBusyWait wait;
        if (command == QLatin1String("fill"))
            fill(QStringLiteral("3"));
        else
            form().N8->trigger();
        QVERIFY(other.exec(QStringLiteral("COMMIT")) >= 0);
    }
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.last().text.contains(QStringLiteral("busy")), qPrintable(boxes.last().text));
    QCOMPARE(supports()->State(), TDataSetState::dsBrowse);

    // The next moves store nothing that was refused.
    sections()->Next();
    sections()->Prior();
    QCoreApplication::processEvents();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(storedSupports(m_lineA), 5);
    QCOMPARE(storedScalar(kSupports,
                          QStringLiteral("SELECT count(*) FROM records WHERE U_ras IS NOT NULL"))
                 .toInt(),
             0);
    QCOMPARE(supports()->RecordCount(), 5);
    QVERIFY(gridFollowsTable(form()));
}

QTEST_MAIN(TestConsistency)
#include "tst_consistency.moc"
