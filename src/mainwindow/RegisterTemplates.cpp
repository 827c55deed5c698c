#include "mainwindow/RegisterTemplates.h"

// Each subsystem offers one function that registers its templates; one line per subsystem.
void RegisterAllReportTemplates()
{
}
