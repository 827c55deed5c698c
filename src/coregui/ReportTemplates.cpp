#include "coregui/ReportTemplates.h"

#include "core/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <map>

namespace {

QString baseName(const QString& fileName)
{
    QString name = QFileInfo(fileName).fileName();
    for (const QString& ext : {QStringLiteral(".xlsx"), QStringLiteral(".xls")})
        if (name.endsWith(ext, Qt::CaseInsensitive))
            return name.left(name.size() - ext.size());
    return name;
}

std::map<QString, std::pair<QString, std::function<std::unique_ptr<Workbook>()>>>& registry()
{
    static std::map<QString, std::pair<QString, std::function<std::unique_ptr<Workbook>()>>> r;
    return r;
}

} // namespace

void RegisterReportTemplate(const QString& fileName, std::function<std::unique_ptr<Workbook>()> build)
{
    registry()[baseName(fileName).toUpper()] = {fileName, std::move(build)};
}

QStringList RegisteredReportTemplates()
{
    QStringList names;
    for (const auto& [key, entry] : registry())
        names << entry.first;
    return names;
}

std::unique_ptr<Workbook> BuildReportTemplate(const QString& fileName)
{
    const auto it = registry().find(baseName(fileName).toUpper());
    if (it == registry().end())
        return nullptr;
    return it->second.second();
}

bool WriteReportTemplates(const QString& folder, QString* error)
{
    QDir().mkpath(folder);
    for (const auto& [key, entry] : registry()) {
        const std::unique_ptr<Workbook> book = entry.second();
        if (!book || !book->save(QDir(folder).filePath(entry.first), error))
            return false;
    }
    return true;
}

QString ResolveTemplatePath(const QString& path)
{
    if (QFileInfo::exists(path))
        return path;
    if (path.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive)) {
        const QString xlsx = path + QLatin1Char('x');
        if (QFileInfo::exists(xlsx))
            return xlsx;
    }
    return {};
}

QString ProgramTemplatePath(const QString& fileName)
{
    return ResolveTemplatePath(QDir(ProgramFolder()).filePath(fileName));
}

QString MissingTemplateSheets(const Workbook& file, const QString& path, const QString& title, const QStringList& sheets)
{
    QStringList missing;
    for (const QString& sheet : sheets)
        if (!file.find(sheet))
            missing << QStringLiteral("「%1」").arg(sheet);
    if (missing.isEmpty())
        return {};
    return QStringLiteral("「%1」は%2のテンプレートではありません。テンプレートの定義も、シート%3もありません。")
        .arg(QFileInfo(path).fileName(), title, missing.join(QStringLiteral("・")));
}
