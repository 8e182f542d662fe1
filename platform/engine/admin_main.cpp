// deskdb-admin: defines aliases and creates tables of the database engine.
#include "platform/engine/Admin.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    return deskdb::RunAdminCommand(arguments, out, err);
}
