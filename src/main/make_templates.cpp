// Writes the workbook templates into the program folder at build time.
#include "coregui/ReportTemplates.h"
#include "mainwindow/RegisterTemplates.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_templates <folder>\n");
        return 2;
    }
    RegisterAllReportTemplates();
    QString error;
    if (!WriteReportTemplates(QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "make_templates: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
