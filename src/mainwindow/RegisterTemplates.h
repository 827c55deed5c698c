#pragma once
// Registers the workbook templates of every subsystem (coregui/ReportTemplates.h); the build's
// template writer calls it, and so may a test that needs the whole set.
void RegisterAllReportTemplates();
