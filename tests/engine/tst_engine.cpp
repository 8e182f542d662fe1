// The deskdb engine: aliases, the admin commands, opening checks, durable
// writes across a crash, lost-update detection.

#include "platform/data/Table.h"
#include "platform/engine/Admin.h"
#include "platform/engine/Config.h"
#include "platform/engine/Errors.h"
#include "platform/engine/Table.h"
#include "tests/data/Helpers.h"
#include "tests/fixtures/TempDatabase.h"

#include <QFile>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

using testing::errorOf;

namespace {

// Runs the call and returns the error number carried by an rtl::EDBEngineError it throws, or 0
// when the call returns normally; any other exception type is not caught here and leaves the test.
int engineCode(const std::function<void()>& call) {
    try {
        call();
    } catch (const rtl::EDBEngineError& e) {
        return e.errorCode();
    }
    return 0;
}

// Runs one admin command with its standard output and error captured in strings, and returns its
// exit code; the tests below expect 0 on success, 1 when the command fails and 2 for an unknown
// command.
int runAdmin(const QStringList& args, QString* out = nullptr, QString* err = nullptr) {
    QString o, e;
    QTextStream os(&o), es(&e);
    const int rc = deskdb::RunAdminCommand(args, os, es);
    // QTextStream buffers its writes, so both streams are flushed before the strings are copied
    // out; without this the captured text could come back short or empty.
    os.flush();
    es.flush();
    if (out)
        *out = o;
    if (err)
        *err = e;
    return rc;
}

} // namespace

// Each test function works on a fresh temporary database, made in init() and dropped in cleanup(),
// so no test sees rows or files left by another.
class TstEngine : public QObject {
    Q_OBJECT

    std::unique_ptr<fixtures::TempDatabase> db;

private slots:
    // Runs before anything has loaded Qt Sql's drivers: a child process
    // without plugins finds no SQLite driver, and opening a table says that
    // the engine cannot start, with the engine's error number.
    void initTestCase() {
        // The check runs in a forked child so that the parent, which goes on to load the real
        // drivers, keeps its plugin paths; the child reports only through its exit status.
        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            QCoreApplication::setLibraryPaths({QStringLiteral("/nonexistent")});
            data::TTable table;
            table.setName(QStringLiteral("Table1"));
            table.setDatabaseName(QStringLiteral("zelt"));
            table.setTableName(QStringLiteral("base_zelt.db"));
            const QString error = errorOf([&] { table.Open(); });
            const QString expected =
                QStringLiteral("Cannot initialize the database engine (error %1): The SQLite "
                               "driver of Qt Sql is not available")
                    .arg(int(deskdb::ErrEngineInit));
            // Only the exit status reaches the parent, so the wrong message is printed here to
            // show in the test log.
            if (error != expected)
                std::fprintf(stderr, "got: %s\n", qPrintable(error));
            // _exit ends the child at once, without returning into the test runner or running the
            // parent's exit handlers; stderr is unbuffered, so the message above is already
            // written.
            _exit(error == expected ? 0 : 1);
        }
        int status = 0;
        // A child killed by a signal fails WIFEXITED, and any status other than 0 means the
        // message differed.
        QCOMPARE(waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void init() {
        db = std::make_unique<fixtures::TempDatabase>();
        QVERIFY(db->isValid());
    }
    void cleanup() { db.reset(); }

    // "ZELT" resolves to the same folder that the tables open through as "zelt". An undefined
    // alias is reported two ways: AliasFolder throws a message naming the configuration file,
    // while Table::Open throws an engine error with ErrAliasNotDefined.
    void aliases() {
        QCOMPARE(deskdb::ConfigFilePath(), db->configPath());
        QCOMPARE(deskdb::AliasFolder(QStringLiteral("ZELT")), db->folder());
        QCOMPARE(
            errorOf([] { deskdb::AliasFolder(QStringLiteral("nope")); }),
            QStringLiteral("Database alias 'nope' is not defined in %1").arg(db->configPath()));
        QCOMPARE(engineCode([] {
                     deskdb::Table::Open(QStringLiteral("nope"), QStringLiteral("line.db"));
                 }),
                 int(deskdb::ErrAliasNotDefined));
    }

    // A configuration that cannot be read is not taken for a missing alias.
    void unreadableConfiguration() {
        // A folder stands where the configuration file is expected, so reading it fails; both the
        // dataset and the admin show command must report ErrConfig instead of an undefined alias.
        const QString dir = db->folder() + QStringLiteral("/config-is-a-folder");
        QVERIFY(QDir().mkpath(dir));
        const QByteArray saved = qgetenv("DESKDB_CONFIG");
        qputenv("DESKDB_CONFIG", dir.toLocal8Bit());
        data::TTable table;
        table.setName(QStringLiteral("Table2"));
        table.setDatabaseName(QStringLiteral("zelt"));
        table.setTableName(QStringLiteral("line.db"));
        const QString error = errorOf([&] { table.Open(); });
        QString out, err;
        const int rc = runAdmin({QStringLiteral("show"), QStringLiteral("zelt")}, &out, &err);
        // The variable is restored before any comparison, because a failing QCOMPARE returns from
        // the function and would leave later tests reading the folder as their configuration.
        qputenv("DESKDB_CONFIG", saved);
        QCOMPARE(error, QStringLiteral("Cannot initialize the database engine (error %1): Cannot "
                                       "read the configuration file %2")
                            .arg(int(deskdb::ErrConfig))
                            .arg(dir));
        QCOMPARE(rc, 1);
        QCOMPARE(err.trimmed(), QStringLiteral("Cannot read the configuration file %1").arg(dir));
    }

    // The alias path holds ".." and a space; show must print it cleaned and absolute. Create
    // builds tables from JSON definitions in the alias's folder, and fails with 1 on an existing
    // table or an undefined alias.
    void adminCommands() {
        QString out, err;
        QCOMPARE(runAdmin({QStringLiteral("show"), QStringLiteral("other")}, &out, &err), 1);
        const QString folder = db->folder() + QStringLiteral("/../other folder");
        QCOMPARE(runAdmin({QStringLiteral("alias"), QStringLiteral("other"), folder}), 0);
        QCOMPARE(runAdmin({QStringLiteral("show"), QStringLiteral("other")}, &out), 0);
        QCOMPARE(out.trimmed(), QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
        const QString defs = fixtures::TempDatabase::definitionsFolder();
        QCOMPARE(runAdmin({QStringLiteral("create"), QStringLiteral("other"),
                           defs + QStringLiteral("/line.json"),
                           defs + QStringLiteral("/base_zelt.json")}),
                 0);
        // out still holds the folder printed by the show command above, so this checks that create
        // wrote the support table into the new alias's folder.
        QVERIFY(QFile::exists(out.trimmed() + QStringLiteral("/base_zelt.db")));
        // Never over an existing table: the data stays.
        db->addSection(QStringLiteral("keep"));
        QCOMPARE(runAdmin({QStringLiteral("create"), QStringLiteral("zelt"),
                           defs + QStringLiteral("/line.json")},
                          &out, &err),
                 1);
        QCOMPARE(err.trimmed(), QStringLiteral("Table already exists: %1")
                                    .arg(db->tablePath(QStringLiteral("line.db"))));
        QCOMPARE(db->rowCount(QStringLiteral("line.db")), 1);
        QCOMPARE(runAdmin({QStringLiteral("create"), QStringLiteral("undefined"),
                           defs + QStringLiteral("/line.json")}),
                 1);
        QCOMPARE(runAdmin({QStringLiteral("frobnicate")}), 2);
    }

    // Every row is a definition that TableDef::fromJson must reject with ErrBadDefinition:
    // unparsable JSON, a table name holding a path, a field name with quote characters, an unknown
    // or sizeless type, duplicate fields or indexes, and an index over a field that is not
    // declared.
    void badDefinitions_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not json") << QByteArray("{");
        QTest::newRow("path in name") << QByteArray(
            "{\"table\":\"../x.db\",\"fields\":[{\"name\":\"A\",\"type\":\"float\"}]}");
        QTest::newRow("bad field name") << QByteArray(
            "{\"table\":\"x.db\",\"fields\":[{\"name\":\"A\\\"; DROP\",\"type\":\"float\"}]}");
        QTest::newRow("unknown type")
            << QByteArray("{\"table\":\"x.db\",\"fields\":[{\"name\":\"A\",\"type\":\"blob\"}]}");
        QTest::newRow("string without size")
            << QByteArray("{\"table\":\"x.db\",\"fields\":[{\"name\":\"A\",\"type\":\"string\"}]}");
        QTest::newRow("field declared twice")
            << QByteArray("{\"table\":\"x.db\",\"fields\":[{\"name\":\"A\",\"type\":\"float\"},"
                          "{\"name\":\"A\",\"type\":\"integer\"}]}");
        // Field names are matched regardless of case.
        QTest::newRow("field declared twice, other case")
            << QByteArray("{\"table\":\"x.db\",\"fields\":[{\"name\":\"Line\",\"type\":\"float\"},"
                          "{\"name\":\"LINE\",\"type\":\"float\"}]}");
        // "i" and "I" count as the same index, so index names are also compared regardless of
        // case.
        QTest::newRow("index declared twice")
            << QByteArray("{\"table\":\"x.db\",\"fields\":[{\"name\":\"A\",\"type\":\"float\"}],"
                          "\"indexes\":[{\"name\":\"i\",\"fields\":[\"A\"]},"
                          "{\"name\":\"I\",\"fields\":[\"A\"]}]}");
        QTest::newRow("index on unknown field")
            << QByteArray("{\"table\":\"x.db\",\"fields\":[{\"name\":\"A\",\"type\":\"float\"}],"
                          "\"indexes\":[{\"name\":\"i\",\"fields\":[\"B\"]}]}");
    }
    void badDefinitions() {
        QFETCH(QByteArray, json);
        QCOMPARE(engineCode([&] { deskdb::TableDef::fromJson(json); }),
                 int(deskdb::ErrBadDefinition));
    }

    // Opening must tell three cases apart: a missing file (never created by the attempt), a file
    // that SQLite cannot read at all (its reason appended), and a valid SQLite database that lacks
    // the engine's own layout.
    void openChecks() {
        const QString missing = db->tablePath(QStringLiteral("missing.db"));
        QCOMPARE(errorOf([] {
                     deskdb::Table::Open(QStringLiteral("zelt"), QStringLiteral("missing.db"));
                 }),
                 QStringLiteral("Table does not exist: %1").arg(missing));
        QVERIFY(!QFile::exists(missing)); // never created by opening

        QFile text(db->tablePath(QStringLiteral("text.db")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        // Twenty bytes repeated 300 times make a 6000-byte text file, so the open meets text where
        // a database header would be, not an empty file.
        text.write(QByteArray("this is not a table\n").repeated(300));
        text.close();
        QCOMPARE(
            errorOf([] { deskdb::Table::Open(QStringLiteral("zelt"), QStringLiteral("text.db")); }),
            QStringLiteral("Not a table of the database engine: %1 (file is not a database)")
                .arg(text.fileName()));

        {
            // The inner block ends the OtherProgram object before the engine opens the file.
            fixtures::OtherProgram plain(db->tablePath(QStringLiteral("plain.db")));
            QCOMPARE(plain.exec(QStringLiteral("CREATE TABLE t (a)")), 0);
        }
        QCOMPARE(errorOf([] {
                     deskdb::Table::Open(QStringLiteral("zelt"), QStringLiteral("plain.db"));
                 }),
                 QStringLiteral("Not a table of the database engine: %1")
                     .arg(db->tablePath(QStringLiteral("plain.db"))));
    }

    // Another program drops i_line; opening with that index must name both the index and the
    // table, while the same dataset still opens through i_kilometr.
    void missingIndex() {
        {
            fixtures::OtherProgram other(db->tablePath(QStringLiteral("base_zelt.db")));
            QCOMPARE(other.exec(QStringLiteral("DROP INDEX i_line")), 0);
        }
        data::TTable table;
        table.setName(QStringLiteral("Table1"));
        table.setDatabaseName(QStringLiteral("zelt"));
        table.setTableName(QStringLiteral("base_zelt.db"));
        table.setIndexName(QStringLiteral("i_line"));
        QCOMPARE(errorOf([&] { table.Open(); }),
                 QStringLiteral("Index does not exist: i_line (table base_zelt.db)"));
        table.setIndexName(QStringLiteral("i_kilometr"));
        table.Open();
        QVERIFY(table.Active());
    }

    void damagedTable() {
        // Three hundred supports make the file large enough that the page overwritten below lies
        // inside it.
        for (int i = 0; i < 300; ++i)
            db->addSupport(fixtures::Support(1, i, i));
        const QString path = db->tablePath(QStringLiteral("base_zelt.db"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        // The size must exceed 32768 bytes so that writing at offset 5 × 4096 = 20480 replaces
        // 4096 bytes of existing data instead of growing the file.
        QVERIFY(size > 8 * 4096);
        file.seek(5 * 4096);
        file.write(QByteArray(4096, '\x5a'));
        file.close();
        // Refused when opened, or once the check of the whole file that runs
        // beside the first reads has answered; never written to.
        std::shared_ptr<deskdb::Table> table;
        const int code = engineCode([&] {
            table = deskdb::Table::Open(QStringLiteral("zelt"), QStringLiteral("base_zelt.db"));
            deskdb::Table::AwaitIntegrityChecks();
        });
        // A code of 0, meaning nothing was refused, fails this check just like an unrelated engine
        // error.
        QVERIFY2(code == deskdb::ErrTableDamaged || code == deskdb::ErrNotATable,
                 qPrintable(QString::number(code)));
        // A table handle means the open succeeded and the refusal came from the integrity check;
        // from then on even an insert must fail with ErrTableDamaged.
        if (table) {
            std::vector<QVariant> row{QVariant(), 1.0, 1};
            QCOMPARE(engineCode([&] {
                         table->insert({0, 1, 2}, row);
                     }),
                     int(deskdb::ErrTableDamaged));
        }
    }

    // update and remove take the row's old values beside the new ones and refuse with
    // ErrRecordChanged when those differ from what is stored. Here another program turns Line from
    // A into B, so A is stale and B is current; once the row is gone, a second remove passes while
    // an update gets ErrRecordDeleted.
    void lostUpdateAtEngineLevel() {
        auto table = deskdb::Table::Open(QStringLiteral("zelt"), QStringLiteral("line.db"));
        std::vector<QVariant> row{QVariant(), QStringLiteral("A")};
        const qint64 id = table->insert({0, 1}, row);
        // The flush comes before the other program opens the file, so it finds the inserted row.
        table->flush();
        {
            fixtures::OtherProgram other(db->tablePath(QStringLiteral("line.db")));
            QCOMPARE(
                other.exec(QStringLiteral("UPDATE records SET Line = 'B' WHERE N_line = ?"), {id}),
                1);
        }
        const std::vector<QVariant> stale{int(id), QStringLiteral("A")};
        const std::vector<QVariant> mine{int(id), QStringLiteral("C")};
        QCOMPARE(engineCode([&] {
                     table->update(id, {0, 1}, stale, mine);
                 }),
                 int(deskdb::ErrRecordChanged));
        QCOMPARE(engineCode([&] {
                     table->remove(id, {0, 1}, stale);
                 }),
                 int(deskdb::ErrRecordChanged));
        const std::vector<QVariant> current{int(id), QStringLiteral("B")};
        table->update(id, {0, 1}, current, mine);
        table->remove(id, {0, 1}, mine);
        table->remove(id, {0, 1}, mine); // already gone: no error
        QCOMPARE(engineCode([&] {
                     table->update(id, {0, 1}, mine, current);
                 }),
                 int(deskdb::ErrRecordDeleted));
    }

    // Two callers naming the same columns in another order (two datasets
    // declaring their field objects differently) each write their own values.
    void columnOrderOfCallers() {
        // Each value vector follows the column list given beside it. Trace of the second row:
        // inserted as column 9 = 4, column 2 = 9, column 1 = 2.5, column 0 null; after its update
        // column 2 = 10 and column 1 = 2.75, so selecting columns 1, 2, 9 gives 2.75, 10, 4. The
        // first row is removed with its current values listed in the other order.
        auto table = deskdb::Table::Open(QStringLiteral("zelt"), QStringLiteral("base_zelt.db"));
        std::vector<QVariant> a{QVariant(), 1.5, 7, 3};
        const qint64 first = table->insert({0, 1, 2, 9}, a);
        std::vector<QVariant> b{4, 9, 2.5, QVariant()};
        const qint64 second = table->insert({9, 2, 1, 0}, b);
        table->update(first, {0, 1, 2, 9}, a, {a[0], 1.75, 8, 3});
        table->update(second, {9, 2, 1, 0}, b, {4, 10, 2.75, b[3]});
        table->remove(first, {9, 2, 1, 0}, {3, 8, 1.75, a[0]});
        table->flush();
        const auto rows = table->select({1, 2, 9}, {}, {});
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].rowid, second);
        QCOMPARE(rows[0].values, (std::vector<QVariant>{2.75, 10, 4}));
    }

    void valuesCheckedByTheEngine() {
        auto table = deskdb::Table::Open(QStringLiteral("zelt"), QStringLiteral("base_zelt.db"));
        // Ten values for columns 0 to 9: column 0 null, column 1 = 1.0, column 2 = 40000, which
        // the engine rejects as out of range, and column 9 = 1.
        std::vector<QVariant> row{QVariant(), 1.0,        40000,      QVariant(), QVariant(),
                                  QVariant(), QVariant(), QVariant(), QVariant(), 1};
        QCOMPARE(engineCode([&] {
                     table->insert({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, row);
                 }),
                 int(deskdb::ErrValueOutOfRange));
        row[2] = 1;
        // With column 2 back in range, a seven-character string in column 4 must also be rejected
        // as out of range.
        row[4] = QStringLiteral("1234567");
        QCOMPARE(engineCode([&] {
                     table->insert({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, row);
                 }),
                 int(deskdb::ErrValueOutOfRange));
        // The support table declares chainage and number required.
        row[4] = QVariant();
        // Each copy of the row drops just one of the two required columns, 1 or 2, so each refusal
        // comes from that column alone.
        for (const int required : {1, 2}) {
            std::vector<QVariant> missing = row;
            missing[size_t(required)] = QVariant();
            QCOMPARE(engineCode([&] {
                         table->insert({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, missing);
                     }),
                     int(deskdb::ErrFieldRequired));
        }
        table->flush();
        // None of the refused inserts left a row behind, even after the flush.
        QCOMPARE(db->rowCount(QStringLiteral("base_zelt.db")), 0);
    }

    // A program killed at any moment leaves the table intact, holding what was
    // committed and nothing of what was not.
    void crashLeavesCommittedDataOnly() {
        // The child stores ten rows and flushes, then inserts 500 more without flushing and ends
        // through _exit without closing the table. The parent then finds the file passing SQLite's
        // integrity check with exactly the ten flushed rows, so rows not yet flushed are not kept.
        const QString path = db->tablePath(QStringLiteral("base_zelt.db"));
        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            auto table = deskdb::Table::OpenFile(path);
            std::vector<int> cols{0, 1, 2, 9};
            for (int i = 0; i < 10; ++i) {
                std::vector<QVariant> v{QVariant(), double(i), i, 1};
                table->insert(cols, v);
            }
            table->flush(); // ten records stored for good
            for (int i = 0; i < 500; ++i) {
                std::vector<QVariant> v{QVariant(), 100.0 + i, i, 1};
                table->insert(cols, v);
            }
            _exit(0); // killed before the operation ended
        }
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        fixtures::OtherProgram other(path);
        QCOMPARE(other.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
        QCOMPARE(other.scalar(QStringLiteral("SELECT count(*) FROM records")).toInt(), 10);
    }

    // A table in a folder the user cannot write: it is read, and every change
    // is refused before anything is written.
    void readOnlyTable() {
        // One section row is stored before the permissions change, so the read-only open has a
        // known record to read back.
        db->addSection(QStringLiteral("A"));
        const QString path = db->tablePath(QStringLiteral("line.db"));
        const auto readable =
            QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        const auto enterable =
            readable | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        const QString root = QFileInfo(db->folder()).absolutePath();
        // The parent folders stay readable and enterable by everyone, so the ordinary user of the
        // forked check can still reach the table and the configuration file.
        QVERIFY(QFile::setPermissions(root, enterable | QFileDevice::WriteOwner));
        QVERIFY(QFile::setPermissions(root + QStringLiteral("/deskdb"),
                                      enterable | QFileDevice::WriteOwner));
        QVERIFY(QFile::setPermissions(db->configPath(), readable | QFileDevice::WriteOwner));
        // Only the alias folder and the table file lose write permission; the configuration stays
        // readable.
        QVERIFY(QFile::setPermissions(db->folder(), enterable));
        QVERIFY(QFile::setPermissions(path, readable));

        // Distinct return codes tell which step failed: 1 the open, 2 the data read back, 3 a
        // change that was not refused with the expected message, 4 a state other than browse
        // afterwards.
        auto check = [] {
            data::TTable table;
            table.setName(QStringLiteral("Table2"));
            table.setDatabaseName(QStringLiteral("zelt"));
            table.setTableName(QStringLiteral("line.db"));
            try {
                table.Open();
            } catch (const rtl::Exception& e) {
                std::fprintf(stderr, "open: %s\n", e.what());
                return 1;
            }
            if (table.RecordCount() != 1 ||
                table.FieldByName(QStringLiteral("Line"))->AsString() != QStringLiteral("A"))
                return 2;
            const QString refused = QStringLiteral("Table2: Cannot modify a read-only dataset");
            if (errorOf([&] { table.Edit(); }) != refused ||
                errorOf([&] { table.Append(); }) != refused ||
                errorOf([&] { table.Delete(); }) != refused)
                return 3;
            return table.State() == data::TDataSetState::dsBrowse ? 0 : 4;
        };
        int result = 0;
        if (geteuid() == 0) {
            // File permissions do not bind the superuser: check as an ordinary user.
            const pid_t pid = fork();
            QVERIFY(pid >= 0);
            if (pid == 0) {
                // Exit status 10 means the child could not switch to the other user, and the check
                // below then fails on it.
                if (setgid(65534) != 0 || setuid(65534) != 0)
                    _exit(10);
                _exit(check());
            }
            int status = 0;
            QCOMPARE(waitpid(pid, &status, 0), pid);
            QVERIFY(WIFEXITED(status));
            result = WEXITSTATUS(status);
        } else {
            result = check();
        }
        // Write permission is restored before the comparisons, because a failing QCOMPARE returns
        // early and would leave the folder and table read-only.
        QFile::setPermissions(db->folder(), enterable | QFileDevice::WriteOwner);
        QFile::setPermissions(path, readable | QFileDevice::WriteOwner);
        QCOMPARE(result, 0);
        // The table still holds its one row, so none of the refused changes reached the file.
        QCOMPARE(db->rowCount(QStringLiteral("line.db")), 1);
    }
};

// The engine tests need no widgets, so they run under a QCoreApplication instead of a GUI
// application.
QTEST_GUILESS_MAIN(TstEngine)
#include "tst_engine.moc"
