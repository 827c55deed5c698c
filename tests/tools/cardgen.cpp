// Writes a demo recorder card folder (or verification-data folder) from the scripted drive of
// the test fixtures: cardgen <folder> [kind 0|1|90] [days]
#include "fixtures/CardGenerator.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() < 2) {
        out << "usage: cardgen <folder> [kind 0|1|90] [days]\n";
        return 2;
    }
    const int kind = args.size() > 2 ? args[2].toInt() : 1;
    const int days = args.size() > 3 ? args[3].toInt() : 3;
    if (kind != 0 && kind != 1 && kind != 90) {
        out << "kind must be 0, 1 or 90\n";
        return 2;
    }
    const cardgen::Written w = cardgen::WriteCardFolder(cardgen::DemoScript(kind, std::max(days, 1)), args[1]);
    out << "folder   " << w.Folder << "\n"
        << "kind     " << w.DataKind << "\n"
        << "start    " << w.Start.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")) << "\n"
        << "end      " << w.End.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")) << "\n"
        << "pages    " << w.Pages << "\n"
        << "samples  " << w.Samples.size() << "\n"
        << "route    " << w.Route.size() << "\n"
        << "events   " << w.Events.size() << "\n"
        << "tolls    " << w.Tolls.size() << "\n"
        << "calls    " << w.Calls.size() << "\n";
    return 0;
}
