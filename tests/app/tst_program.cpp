// The program as a whole: started through ProgramMain (the harness built
// from the same code as Varnel, under the file name Varnel), on a temporary
// alias: a normal start, every start-up failure, and the ways to end it.

#include "tests/register/ZeltFixture.h"

#include "platform/engine/Config.h"
#include "platform/engine/Table.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/MessageDlg.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Outcome of one harness run: exitCode stays -1 when the run timed out and becomes -2 when the
// process crashed; lines holds every stderr line, boxes the parsed BOX lines.
struct RunResult {
    int exitCode = -1;
    QStringList lines;
    QList<QJsonObject> boxes;
    // has needs an exact whole-line match, while starting matches by prefix, so starting("SHOWN ")
    // returns one line per window shown.
    bool has(const QString& line) const { return lines.contains(line); }
    QStringList starting(const QString& prefix) const {
        QStringList found;
        for (const QString& line : lines)
            if (line.startsWith(prefix))
                found << line;
        return found;
    }
};

// Runs the harness with the fixture's configuration, the offscreen platform and the scenario name
// passed through the environment, then parses its stderr.
RunResult runProgram(const ZeltFixture& zelt, const QString& scenario) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESKDB_CONFIG"), zelt.configPath());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VARNEL_HARNESS_SCENARIO"), scenario);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VARNEL_HARNESS), {});
    RunResult r;
    // A run longer than 60 seconds is killed and returns the default result, whose exitCode -1
    // fails every exit-code comparison.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        qWarning() << "program did not end:" << p.readAllStandardError();
        return r;
    }
    // A crash maps to -2, so it can never equal the 0 or 1 that the tests expect.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // A sanitizer's report or a crash of the program shows with the failing check.
    if (err.contains(QLatin1String("runtime error")) || err.contains(QLatin1String("Sanitizer")) ||
        (r.exitCode != 0 && r.exitCode != 1))
        qWarning().noquote() << "program ended with" << r.exitCode << "\n" << err;
    // Empty lines are skipped; a BOX line's JSON begins after its four-character prefix "BOX ".
    for (const QString& line : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        r.lines << line;
        if (line.startsWith(QLatin1String("BOX ")))
            r.boxes << QJsonDocument::fromJson(line.mid(4).toUtf8()).object();
    }
    return r;
}

// The engine's own text for an error, found by asking the engine.
template <class F> QString engineError(F&& f) {
    // Returns the message of the rtl::Exception f throws, so expectations use the engine's exact
    // wording; a call that throws nothing gives "<no error>", which then fails the comparison, and
    // any other exception type propagates.
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

class TestProgram : public QObject {
    Q_OBJECT

private slots:
    void startsWithDefaultTables();
    void realProgramKeepsRunning();
    void startupFailure_data();
    void startupFailure();
    void handlerErrorsShowTheGeneralBox_data();
    void handlerErrorsShowTheGeneralBox();
    void endingDropsPendingChanges_data();
    void endingDropsPendingChanges();
};

// The quit scenario ends the program as soon as the main window shows; exit code 0 with no box
// means a clean start.
void TestProgram::startsWithDefaultTables() {
    ZeltFixture zelt;
    QVERIFY(zelt.isValid());
    const RunResult r = runProgram(zelt, QStringLiteral("quit"));
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.boxes.isEmpty(), qPrintable(r.lines.join(QLatin1Char('\n'))));
    QVERIFY(r.has(QStringLiteral("SHOWN Form1 Программа расчета тока утечки опор")));
    // Only the main window is shown; the report form and the dialog exist hidden.
    QCOMPARE(r.starting(QStringLiteral("SHOWN ")).size(), 1);
    // The CREATED lines are written once the main window is shown, so all three forms must exist
    // by then.
    QVERIFY(r.has(QStringLiteral("CREATED Form1 1")));
    QVERIFY(r.has(QStringLiteral("CREATED QRListForm 1")));
    QVERIFY(r.has(QStringLiteral("CREATED Form2 1")));
    QVERIFY(r.has(QStringLiteral("MAINWINDOW_SHOWN 1")));
}

// The program file itself (no hooks): it starts on the default tables and
// stays in its message loop until it is ended.
void TestProgram::realProgramKeepsRunning() {
    // Runs the program file itself, not the harness, so there is no scenario and no message box
    // hook.
    ZeltFixture zelt;
    QVERIFY(zelt.isValid());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESKDB_CONFIG"), zelt.configPath());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VARNEL_PROGRAM), {});
    QVERIFY(p.waitForStarted());
    // The check passes only if the program is still running after 1.5 seconds; an early end fails
    // and prints its stderr.
    QVERIFY2(!p.waitForFinished(1500), qPrintable(p.readAllStandardError()));
    p.kill();
    p.waitForFinished();
}

// setup names the damage done to the fixture before the start: no-<x> removes the alias, a table
// or an index, drop:<table>:<field> removes a field, float:<table>:<field> turns its kind into
// Float, and damaged-base_zelt corrupts the file.
void TestProgram::startupFailure_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("errorClass");
    QTest::addColumn<QString>("errorText"); // empty: the engine's text, asked of the engine

    QTest::newRow("alias missing") << "no-alias"
                                   << "EDBEngineError"
                                   << "";
    QTest::newRow("support table missing") << "no-base_zelt"
                                           << "EDBEngineError"
                                           << "";
    QTest::newRow("section table missing") << "no-line"
                                           << "EDBEngineError"
                                           << "";
    // Field and type errors come from the dataset checking its field objects, so their texts are
    // fixed here with the component name Table1 or Table2.
    QTest::newRow("support field missing") << "drop:base_zelt:U_ras"
                                           << "EDatabaseError"
                                           << "Table1: Field 'U_ras' not found";
    QTest::newRow("section field missing") << "drop:line:Line"
                                           << "EDatabaseError"
                                           << "Table2: Field 'Line' not found";
    QTest::newRow("support field of another type")
        << "float:base_zelt:Nomeropory"
        << "EDatabaseError"
        << "Table1: Type mismatch for field 'Nomeropory', expecting: SmallInt actual: Float";
    QTest::newRow("section name of another type")
        << "float:line:Line"
        << "EDatabaseError"
        << "Table2: Type mismatch for field 'Line', expecting: String actual: Float";
    QTest::newRow("index i_line missing") << "no-i_line"
                                          << "EDBEngineError"
                                          << "";
    // A page outside the section shown at start: only the check of the whole
    // file finds it.
    QTest::newRow("support table damaged") << "damaged-base_zelt"
                                           << "EDBEngineError"
                                           << "";
}

void TestProgram::startupFailure() {
    QFETCH(QString, setup);
    QFETCH(QString, errorClass);
    QFETCH(QString, errorText);

    // "no-alias": the configuration names another alias only.
    ZeltFixture zelt(setup == QLatin1String("no-alias") ? QStringLiteral("other")
                                                        : QStringLiteral("zelt"));
    QVERIFY(zelt.isValid());
    // Both definitions are loaded even when a setup changes only one of them.
    deskdb::TableDef line = ZeltFixture::definition(QStringLiteral("line.db"));
    deskdb::TableDef support = ZeltFixture::definition(QStringLiteral("base_zelt.db"));
    // A three-part setup such as "drop:base_zelt:U_ras" edits one field; any table part other than
    // "line" selects the support table.
    const QStringList parts = setup.split(QLatin1Char(':'));
    if (parts.size() == 3) {
        deskdb::TableDef& def = parts[1] == QLatin1String("line") ? line : support;
        const int at = def.fieldIndex(parts[2]);
        QVERIFY(at >= 0);
        if (parts[0] == QLatin1String("drop")) {
            // The dropped field is also removed from every index and the primary key, so the
            // rebuilt table lacks only that field.
            def.fields.removeAt(at);
            for (deskdb::IndexDef& index : def.indexes)
                index.fields.removeAll(parts[2]);
            def.primaryKey.removeAll(parts[2]);
        } else {
            // A Float field carries no size, so the former string size is cleared.
            def.fields[at].kind = deskdb::FieldKind::Float;
            def.fields[at].size = 0;
        }
        zelt.replaceTable(def);
    }
    if (setup == QLatin1String("no-i_line")) {
        // Walks backwards so removeAt does not shift an entry that is still to be checked.
        for (qsizetype i = support.indexes.size() - 1; i >= 0; --i)
            if (support.indexes[i].name == QLatin1String("i_line"))
                support.indexes.removeAt(i);
        zelt.replaceTable(support);
    }
    if (setup == QLatin1String("no-line"))
        zelt.removeTable(QStringLiteral("line.db"));
    if (setup == QLatin1String("no-base_zelt"))
        zelt.removeTable(QStringLiteral("base_zelt.db"));
    // Three hundred supports of section 77 grow the file past eight 4096-byte pages; then the
    // page-sized block that starts two pages before the end is overwritten with filler bytes.
    if (setup == QLatin1String("damaged-base_zelt")) {
        for (int i = 0; i < 300; ++i)
            zelt.addSupport(fixtures::Support(77, i, i)); // a section nobody shows
        QFile file(zelt.tablePath(QStringLiteral("base_zelt.db")));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.size() > 8 * 4096);
        file.seek(file.size() - 2 * 4096);
        file.write(QByteArray(4096, '\x5a'));
        file.close();
        // The damage error names the file by its canonical path, so the expectation resolves the
        // fixture's path the same way.
        errorText =
            QStringLiteral("Table is damaged: %1")
                .arg(QFileInfo(zelt.tablePath(QStringLiteral("base_zelt.db"))).canonicalFilePath());
    }

    // For the engine errors the expected text comes from making the same failing engine call in
    // this process.
    if (errorText.isEmpty()) {
        if (setup == QLatin1String("no-alias"))
            errorText = engineError([] { deskdb::AliasFolder(QStringLiteral("zelt")); });
        else if (setup == QLatin1String("no-line"))
            errorText = engineError(
                [] { deskdb::Table::Open(QStringLiteral("zelt"), QStringLiteral("line.db")); });
        else if (setup == QLatin1String("no-base_zelt"))
            errorText = engineError([] {
                deskdb::Table::Open(QStringLiteral("zelt"), QStringLiteral("base_zelt.db"));
            });
        else
            errorText = engineError([] {
                // The remaining empty case is no-i_line: the table opens, and asking it for the
                // missing index throws.
                deskdb::Table::Open(QStringLiteral("zelt"), QStringLiteral("base_zelt.db"))
                    ->index(QStringLiteral("i_line"));
            });
    }

    const RunResult r = runProgram(zelt, QStringLiteral("quit"));
    // Exit code 1 with exactly one box: the start failed and was reported once.
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.boxes.size(), 1);
    const QJsonObject box = r.boxes.first();
    QCOMPARE(box[QStringLiteral("title")].toString(), QStringLiteral("Application Error"));
    QCOMPARE(box[QStringLiteral("buttons")].toArray(), QJsonArray{QStringLiteral("OK")});
    QCOMPARE(box[QStringLiteral("icon")].toInt(), int(widgets::MessageIcon::Stop));
    // No window of the program is on the screen, before or after the box.
    QCOMPARE(box[QStringLiteral("visibleWindows")].toArray(), QJsonArray{});
    QVERIFY(r.has(QStringLiteral("MAINWINDOW_SHOWN 0")));
    QVERIFY(r.starting(QStringLiteral("SHOWN ")).isEmpty());

    // The box text is two lines split on a carriage return: first the exception line with class,
    // module and address, then the message.
    const QStringList text = box[QStringLiteral("text")].toString().split(QLatin1Char('\r'));
    QCOMPARE(text.size(), 2);
    // The address changes between runs, so only its hex form is checked; the class name is
    // captured and compared.
    static const QRegularExpression first(
        QStringLiteral("^Exception (\\w+) in module Varnel at ([0-9A-F]+)\\.$"));
    const QRegularExpressionMatch m = first.match(text[0]);
    QVERIFY2(m.hasMatch(), qPrintable(text[0]));
    QCOMPARE(m.captured(1), errorClass);
    // A final period is added only when it is missing, so texts written with or without one
    // compare alike.
    QString expected = errorText;
    if (!expected.endsWith(QLatin1Char('.')))
        expected += QLatin1Char('.');
    QCOMPARE(text[1], expected);
}

// text is the expected box message; handler-error stores 40000 in Nomeropory, outside the small
// integer range -32768 to 32767.
void TestProgram::handlerErrorsShowTheGeneralBox_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("text"); // empty: no box at all
    QTest::newRow("error") << "handler-error"
                           << "40000 is not a valid value for field 'Nomeropory'. The allowed "
                              "range is -32768 to 32767.";
    // An abort is silent: the program goes on and no box appears.
    QTest::newRow("silent abort") << "handler-abort"
                                  << "";
}

void TestProgram::handlerErrorsShowTheGeneralBox() {
    QFETCH(QString, scenario);
    QFETCH(QString, text);
    ZeltFixture zelt;
    QVERIFY(zelt.isValid());
    // One section with one support, so the scenario's Edit has a current record to work on.
    const int line = zelt.addSection(QStringLiteral("Участок"));
    zelt.addSupport(fixtures::Support(line, 1.0, 1));

    const RunResult r = runProgram(zelt, scenario);
    QCOMPARE(r.exitCode, 0);
    // The program goes on after the box.
    QVERIFY(r.has(QStringLiteral("RUNNING 1")));
    if (text.isEmpty()) {
        QVERIFY(r.boxes.isEmpty());
        return;
    }
    QCOMPARE(r.boxes.size(), 1);
    const QJsonObject box = r.boxes.first();
    // Titled with the program file's name: "Varnel".
    QCOMPARE(box[QStringLiteral("title")].toString(), QStringLiteral("Varnel"));
    // The whole message must match, with the value and the allowed range as the field object
    // reports them.
    QCOMPARE(box[QStringLiteral("text")].toString(), text);
    QCOMPARE(box[QStringLiteral("icon")].toInt(), int(widgets::MessageIcon::Stop));
    QCOMPARE(box[QStringLiteral("buttons")].toArray(), QJsonArray{QStringLiteral("OK")});
}

// Each scenario leaves an unposted edit or append and ends the program through the Выход menu item
// or by closing the main window.
void TestProgram::endingDropsPendingChanges_data() {
    QTest::addColumn<QString>("scenario");
    QTest::newRow("Выход with a changed support") << "exit-menu";
    QTest::newRow("closing the window with a changed support") << "close-window";
    QTest::newRow("Выход with a new section") << "exit-new-section";
}

void TestProgram::endingDropsPendingChanges() {
    QFETCH(QString, scenario);
    ZeltFixture zelt;
    QVERIFY(zelt.isValid());
    const int line = zelt.addSection(QStringLiteral("Участок"));
    // The first support stores U_izmer only, so a non-null U_ras or Tipopory read back would be a
    // pending edit that was stored.
    fixtures::Support first(line, 1.0, 1);
    first.uIzmer = 10.0;
    zelt.addSupport(first);
    zelt.addSupport(fixtures::Support(line, 1.06, 2));

    const RunResult r = runProgram(zelt, scenario);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.boxes.isEmpty(), qPrintable(r.lines.join(QLatin1Char('\n'))));
    QVERIFY(r.has(QStringLiteral("MAINWINDOW_SHOWN 1")));

    // Nothing pending was stored.
    QCOMPARE(zelt.storedValue(QStringLiteral("base_zelt.db"), QStringLiteral("Nomeropory"), 1,
                              QStringLiteral("U_ras")),
             QVariant());
    // The harness wrote "XYZ" into Tipopory, and it must still be null.
    QCOMPARE(zelt.storedValue(QStringLiteral("base_zelt.db"), QStringLiteral("Nomeropory"), 1,
                              QStringLiteral("Tipopory")),
             QVariant());
    // Still one section: the appended "Новый" row was never posted.
    QCOMPARE(zelt.rowCount(QStringLiteral("line.db")), 1);
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
