#pragma once
// Runs part of a test in a child process that is killed (SIGKILL) at a chosen
// moment of an operation, to see what the tables hold afterwards.
//
// The child is the test executable itself, started again with
// VARNEL_KILL_SCENARIO set; VARNEL_TEST_MAIN_WITH_CHILD gives the test its
// main(), which runs the child's scenario instead of the tests when that
// variable is set. The child inherits the engine configuration of the
// parent's temporary alias (DESKDB_CONFIG), so it works on the same tables.

#include "platform/data/DataSet.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace killed {

inline constexpr char kScenario[] = "VARNEL_KILL_SCENARIO";
inline constexpr char kKillAt[] = "VARNEL_KILL_AT";

// The program ends here, as if killed from outside: no destructor, no commit.
[[noreturn]] inline void killNow() {
    std::fflush(nullptr);
    ::kill(::getpid(), SIGKILL);
    ::pause();
    ::_exit(99);
}

// Kills the process at the killAt-th scroll of the dataset (1-based; a scroll
// comes after every append, delete and move); 0 never kills.
inline void killAtScroll(data::TDataSet& dataSet, int killAt) {
    if (killAt <= 0)
        return;
    dataSet.AfterScroll = [killAt, scrolls = 0](data::TDataSet*) mutable {
        if (++scrolls == killAt)
            killNow();
    };
}

// Where a killed run should stop: the number the parent asked for.
inline int killAt() {
    return qEnvironmentVariableIntValue(kKillAt);
}

// Starts the child with the scenario and waits for it. Returns true when it
// was killed; otherwise the reason goes to the test log.
inline bool runKilled(const QString& scenario, int killAt) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kScenario), scenario);
    env.insert(QLatin1String(kKillAt), QString::number(killAt));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        qWarning("child '%s' did not end", qPrintable(scenario));
        return false;
    }
    if (child.exitStatus() != QProcess::CrashExit) {
        qWarning("child '%s' ended with code %d instead of being killed", qPrintable(scenario),
                 child.exitCode());
        return false;
    }
    return true;
}

} // namespace killed

// main() of a QtTest that can also be its own child: `childMain` gets the
// scenario's name and returns an exit code when it was not killed.
#define VARNEL_TEST_MAIN_WITH_CHILD(TestObject, childMain)                                         \
    int main(int argc, char** argv) {                                                              \
        QApplication app(argc, argv);                                                              \
        if (qEnvironmentVariableIsSet(killed::kScenario))                                          \
            return childMain(qEnvironmentVariable(killed::kScenario));                             \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
