#include "mainwindow/RegisterTemplates.h"

#include "evaluation/WaveRankingSheet.h"

// Each subsystem offers one function that registers its templates; one line per subsystem.
void RegisterAllReportTemplates()
{
    RegisterWaveRankingTemplates();
}
