// Writes a demo recorder card folder (or verification-data folder) from the scripted drive of
// the test fixtures: cardgen [--card] [--spare] <folder> [kind 0|1|90] [days]
// With --card the folder stands for a memory card's root and gets the data as a recorder leaves
// them: kind 0 as folders in the root, kind 1 as drvdata/alldata.tar (.backup with --spare).
#include "fixtures/CardGenerator.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool card = args.removeAll(QStringLiteral("--card")) > 0;
    const bool spare = args.removeAll(QStringLiteral("--spare")) > 0;
    QTextStream out(stdout);
    if (args.size() < 2) {
        out << "usage: cardgen [--card] [--spare] <folder> [kind 0|1|90] [days]\n";
        return 2;
    }
    const int kind = args.size() > 2 ? args[2].toInt() : 1;
    const int days = args.size() > 3 ? args[3].toInt() : 3;
    if (kind != 0 && kind != 1 && kind != 90) {
        out << "kind must be 0, 1 or 90\n";
        return 2;
    }
    if (card && kind == 90) {
        out << "--card takes kind 0 or 1\n";
        return 2;
    }
    const cardgen::Script script = cardgen::DemoScript(kind, std::max(days, 1));
    const cardgen::Written w = card ? cardgen::WriteCard(script, args[1], spare) : cardgen::WriteCardFolder(script, args[1]);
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
