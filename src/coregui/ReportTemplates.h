#pragma once
// The workbook templates of the program folder. Each is defined by code; the build writes them
// as .xlsx next to the programs, and the reports open them by the names they always had
// ("総合評価ランキングシート.xls"): a missing ".xls" reads the ".xlsx" of the same name.
#include "platformgui/Workbook.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Adds a template to the list the build writes; fileName is the name the program folder
// holds ("ランキングシート.xlsx"). A second registration of a name replaces the first.
void RegisterReportTemplate(const QString& fileName, std::function<std::unique_ptr<Workbook>()> build);
QStringList RegisteredReportTemplates();
// The registered definition of that file name (".xls" or ".xlsx", any case); null when none
// is registered.
std::unique_ptr<Workbook> BuildReportTemplate(const QString& fileName);
// Writes every registered template into the folder; false with the first failure.
bool WriteReportTemplates(const QString& folder, QString* error);

// The file a template path names: the path itself when it exists, else, for a ".xls" path,
// the ".xlsx" of the same name when that exists; empty when neither does.
QString ResolveTemplatePath(const QString& path);
// ResolveTemplatePath of ProgramFolder()/fileName.
QString ProgramTemplatePath(const QString& fileName);

// A template file that has lost its definition property (another spreadsheet program drops it
// when it saves) is known by the file name the report opens and by its sheets. Empty when the
// workbook holds every sheet of `sheets`; else the message that refuses it, naming the file, the
// template (`title`, "乗務員別運行一覧表") and the sheets it lacks.
QString MissingTemplateSheets(const Workbook& file, const QString& path, const QString& title, const QStringList& sheets);
