// The main window's commands with accessibility active, at 10,000 and at
// 100,000 supports: does each grow with the supports, or faster?
//
// Runs on the real AT-SPI bridge: the program starts itself again on a
// private session bus with the accessibility bus launched on it, on a virtual
// X display (xvfb-run), with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, and stops
// unless Qt reports accessibility active. (The offscreen platform has no
// accessibility bridge, and Qt offers no public way to activate one there.)
//
// Each command takes the user's path: the forms created by the same code as
// at start (the hidden dialog included), the main window shown with its grids
// bound, the command through its menu item or button, timed until the grids
// have caught up. Before each command a client has read every cell of the
// support grid through its accessible table interface, as UI drivers do and as
// a screen reader walking the rows does; from then on Qt keeps those cells and
// every change of rows the grid reports costs a pass over them.
//
// The baseline, measured in the same run: Qt alone, a plain table view over a
// plain model of the same rows and columns, every cell read the same way, all
// rows but one removed with one signal. Printed: the time of each command and
// of the baseline at both sizes (best of the rounds), the growth from the
// smaller to the larger, and each command against the baseline.
//
// Usage: bench_accessibility [smaller [larger]]     (10000 and 100000)
// Needs dbus-run-session, at-spi-bus-launcher and xvfb-run (Debian: dbus,
// at-spi2-core, xvfb).

#include "app/ProgramMain.h"
#include "platform/data/DataSet.h"
#include "platform/data/Table.h"
#include "platform/rtl/FloatMath.h"
#include "platform/widgets/MessageDlg.h"
#include "platform/widgets/TDBGrid.h"
#include "register/Filters.h"
#include "register/Form1.h"
#include "tests/fixtures/MessageBoxes.h"
#include "tests/fixtures/SectionFill.h"
#include "tests/fixtures/TempDatabase.h"

#include <QAbstractTableModel>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kRounds = 2;
// The fill numbers its supports with small integers: it makes at most 32,767.
constexpr int kFillDivisor = 4;
const char* const kChildFlag = "--on-bridge";

double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// Handles events until `done`, or for at most `ms` milliseconds.
void handleEventsUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// ---- the program's side ---------------------------------------------------------

// `supports` supports in `section`: a measured voltage at every 10th and the
// last, every other current over the limit.
void addSupports(const fixtures::TempDatabase& db, int section, int supports) {
    fixtures::FillSection(db, section, supports, [](fixtures::Support& s, int i) {
        s.kilometr = i * 0.065;
        s.iOpory = i % 2 == 0 ? 20.0 : 60.0;
    });
}

// What a UI driver or a screen reader walking the rows does: reads the text
// of every cell through the table interface. Returns the characters read.
long readEveryCell(QWidget* view) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface* table = iface ? iface->tableInterface() : nullptr;
    if (!table)
        return -1;
    long chars = 0;
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
            chars += table->cellAt(r, c)->text(QAccessible::Name).size();
    return chars;
}

struct Command {
    const char* name;
    bool filled;                                      // the section holds the supports
    int boxes;                                        // message boxes the command shows
    std::function<void(TForm1&, int supports)> setUp; // before the client reads
    std::function<void(TForm1&, int supports)> run;
    std::function<bool(TForm1&, int supports)> ranThrough;
};

bool gridFollows(TForm1& f) {
    return f.DBGrid1->model()->rowCount() == std::max(1, f.Table1->ViewRowCount());
}

const std::vector<Command>& commands() {
    static const std::vector<Command> list = {
        {"delete the section",
         true,
         1,
         {},
         [](TForm1& f, int) { f.N15->trigger(); },
         [](TForm1& f, int) {
             return f.Table2->RecordCount() == 1 && f.Table1->RecordCount() == 0;
         }},
        {"clear the section", true, 0, [](TForm1& f, int) { f.N7->trigger(); },
         [](TForm1& f, int) { f.Button4->click(); },
         [](TForm1& f, int) { return f.Table1->RecordCount() == 0; }},
        {"fill the section", false, 0,
         [](TForm1& f, int n) {
             f.Edit2->setText(QString::number(n / kFillDivisor - 1)); // count n makes n + 1
             f.setRadioGroup1ItemIndex(2);
             f.N6->trigger();
         },
         [](TForm1& f, int) { f.Button1->click(); },
         [](TForm1& f, int n) { return f.Table1->RecordCount() == n / kFillDivisor; }},
        {"calculate",
         true,
         0,
         {},
         [](TForm1& f, int) { f.N8->trigger(); },
         [](TForm1& f, int n) { return f.Table1->RecordCount() == n; }},
        {"over-limit filter on",
         true,
         0,
         {},
         [](TForm1& f, int) { f.N14->trigger(); },
         [](TForm1& f, int n) { return f.Table1->RecordCount() == n / 2; }},
        {"over-limit filter off", true, 0, [](TForm1& f, int) { f.N14->trigger(); },
         [](TForm1& f, int) { f.N14->trigger(); },
         [](TForm1& f, int n) { return f.Table1->RecordCount() == n; }},
        {"range filter", true, 0,
         [](TForm1& f, int n) {
             f.N13->trigger();
             const reg::FilterRowControls row = reg::FilterRows(f)[0];
             row.chooser->setCurrentIndex(3); // "по пикетажу"
             f.ComboBox3Change();
             row.lower->setText(QString::number(qRound(n * 0.065 / 2)));
         },
         [](TForm1& f, int) { f.Button5->click(); },
         [](TForm1& f, int n) {
             return f.Table1->RecordCount() > n / 3 && f.Table1->RecordCount() < 2 * n / 3;
         }},
    };
    return list;
}

// One run of a command; a negative time when it did not run through.
double commandMs(const Command& command, int supports) {
    fixtures::TempDatabase db;
    const int section = db.addSection(QStringLiteral("Участок 1"));
    db.addSection(QStringLiteral("Участок 2"));
    if (command.filled)
        addSupports(db, section, supports);
    fixtures::MessageBoxRecorder boxes;
    boxes.setNextAnswer(widgets::mrOk); // "Удалить все опоры на участке ...?"

    // The forms as the program makes them at start.
    ProgramForms forms;
    forms.Form1 = std::make_unique<TForm1>();
    TForm1& form = *forms.Form1;
    form.show();
    CreateOtherForms(forms);
    handleEventsUntil([] { return false; }, 100);
    if (command.setUp)
        command.setUp(form, supports);
    handleEventsUntil([&form] { return gridFollows(form); }, 5000);
    if (readEveryCell(form.DBGrid1) < 0)
        return -1;

    QElapsedTimer t;
    t.start();
    command.run(form, supports);
    QCoreApplication::processEvents();
    handleEventsUntil([&form] { return gridFollows(form); }, 60000);
    data::TTable::FlushAll();
    const double ms = msSince(t);
    if (!gridFollows(form) || !command.ranThrough(form, supports) ||
        boxes.count() != command.boxes) {
        std::fprintf(stderr, "\"%s\" did not run through at %d supports (%d rows, %d boxes)\n",
                     command.name, supports, form.Table1->RecordCount(), boxes.count());
        return -1;
    }
    return ms;
}

// ---- Qt alone -----------------------------------------------------------------

class PlainModel : public QAbstractTableModel {
public:
    explicit PlainModel(int rows) : m_rows(rows) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_rows;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 8;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        return QString::number(index.row() * 0.065 + index.column(), 'f', 3);
    }
    void keepFirstRow() {
        beginRemoveRows({}, 1, m_rows - 1);
        m_rows = 1;
        endRemoveRows();
    }

private:
    int m_rows;
};

double qtAloneMs(int rows) {
    PlainModel model(rows);
    QTableView view;
    view.setModel(&model);
    view.resize(800, 600);
    view.show();
    handleEventsUntil([] { return false; }, 100);
    readEveryCell(&view);
    QElapsedTimer t;
    t.start();
    model.keepFirstRow();
    QCoreApplication::processEvents();
    return msSince(t);
}

// ---- the run --------------------------------------------------------------------

struct Best {
    double ms = 1e300;
    void take(double v) {
        if (v >= 0)
            ms = std::min(ms, v);
        else
            ms = -1;
    }
};

int benchmark(int smaller, int larger) {
    handleEventsUntil([] { return QAccessible::isActive(); }, 5000);
    if (!QAccessible::isActive()) {
        std::fprintf(stderr,
                     "accessibility is not active on the platform \"%s\": no AT-SPI "
                     "bridge reached\n",
                     qPrintable(QGuiApplication::platformName()));
        return 2;
    }
    std::printf("accessibility active (AT-SPI bridge, platform %s); before each command a "
                "client has read every cell of the support grid\n",
                qPrintable(QGuiApplication::platformName()));
    std::printf("%-24s %14s %14s %8s %10s %10s\n", "", QByteArray::number(smaller).constData(),
                QByteArray::number(larger).constData(), "growth", "vs Qt", "vs Qt");
    std::fflush(stdout);

    Best qtSmall, qtLarge;
    for (int round = 0; round < kRounds; ++round) {
        qtSmall.take(qtAloneMs(smaller));
        qtLarge.take(qtAloneMs(larger));
    }
    int failed = 0;
    for (const Command& command : commands()) {
        Best small, large;
        for (int round = 0; round < kRounds; ++round) {
            small.take(commandMs(command, smaller));
            large.take(commandMs(command, larger));
        }
        if (small.ms < 0 || large.ms < 0) {
            ++failed;
            continue;
        }
        std::printf("%-24s %11.1f ms %11.1f ms %7.1fx %9.2fx %9.2fx\n", command.name, small.ms,
                    large.ms, large.ms / small.ms, small.ms / qtSmall.ms, large.ms / qtLarge.ms);
        std::fflush(stdout);
    }
    std::printf("%-24s %11.1f ms %11.1f ms %7.1fx   (a plain table view, every cell read, all "
                "rows but one removed with one signal)\n",
                "Qt alone", qtSmall.ms, qtLarge.ms, qtLarge.ms / qtSmall.ms);
    std::printf(
        "(the fill makes a quarter of the supports: it numbers them with small integers)\n");
    return failed == 0 ? 0 : 1;
}

// Starts this program again on a private session bus with the accessibility
// bus, on a virtual X display.
int onBridge(const QStringList& args) {
    const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    const QString launcher = QStandardPaths::findExecutable(
        QStringLiteral("at-spi-bus-launcher"),
        {QStringLiteral("/usr/libexec"), QStringLiteral("/usr/lib/at-spi2-core")});
    if (dbus.isEmpty() || xvfb.isEmpty() || launcher.isEmpty()) {
        std::fprintf(stderr, "needs dbus-run-session, xvfb-run and at-spi-bus-launcher "
                             "(Debian: dbus, xvfb, at-spi2-core)\n");
        return 2;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // The paths go to the shell as its arguments, never into its script.
    const QString script = QStringLiteral(
        "\"$1\" --launch-immediately & bus=$!; shift; \"$@\"; status=$?; kill $bus; exit $status");
    QStringList shellArgs = {QStringLiteral("--"),
                             QStringLiteral("sh"),
                             QStringLiteral("-c"),
                             script,
                             QStringLiteral("sh"),
                             launcher,
                             xvfb,
                             QStringLiteral("-a"),
                             QCoreApplication::applicationFilePath(),
                             QString::fromLatin1(kChildFlag)};
    shellArgs += args;
    child.start(dbus, shellArgs);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit)
        return 2;
    return child.exitCode();
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool child = !args.empty() && args.front() == kChildFlag;
    if (!child) {
        QCoreApplication app(argc, argv);
        return onBridge(app.arguments().mid(1));
    }
    rtl::InitFpu();
    QApplication app(argc, argv);
    const int smaller = args.size() > 1 ? std::stoi(args[1]) : 10000;
    const int larger = args.size() > 2 ? std::stoi(args[2]) : 100000;
    return benchmark(smaller, larger);
}
