#include "core/DialogService.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <cstdio>

namespace {
std::unique_ptr<DialogService>& slot()
{
    static std::unique_ptr<DialogService> service = std::make_unique<DefaultDialogService>();
    return service;
}

void toStderr(const char* kind, const QString& title, const QString& text)
{
    std::fprintf(stderr, "[%s] %s: %s\n", kind, title.toLocal8Bit().constData(), text.toLocal8Bit().constData());
}
}

bool DefaultDialogService::interactive()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

namespace {

QMessageBox::Icon BoxIcon(DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::Information: return QMessageBox::Information;
    case DialogIcon::Warning: return QMessageBox::Warning;
    case DialogIcon::Critical: return QMessageBox::Critical;
    case DialogIcon::Question: return QMessageBox::Question;
    case DialogIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void DefaultDialogService::message(DialogIcon icon, const QString& title, const QString& text)
{
    if (!interactive()) {
        toStderr("message", title, text);
        return;
    }
    const QMessageBox::Icon i = BoxIcon(icon);
    QMessageBox box(i, title, text, QMessageBox::Ok);
    box.exec();
}

bool DefaultDialogService::askYesNo(const QString& title, const QString& text)
{
    if (!interactive()) {
        toStderr("question (answered no)", title, text);
        return false;
    }
    return QMessageBox::question(nullptr, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

QString QtFileFilter(const QString& filter)
{
    if (!filter.contains(u'|'))
        return filter;
    // A description names its patterns in parentheses of its own; they are written anew from
    // the pattern part, which is what the chooser matches.
    static const QRegularExpression namedPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(u';', Qt::SkipEmptyParts))
            if (!p.trimmed().isEmpty())
                patterns << p.trimmed();
        if (patterns.isEmpty())
            continue;
        const QString description = QString(parts[i]).remove(namedPatterns).trimmed();
        const QString list = QLatin1Char('(') + patterns.join(u' ') + QLatin1Char(')');
        entries << (description.isEmpty() ? list : description + QLatin1Char(' ') + list);
    }
    return entries.join(QStringLiteral(";;"));
}

QString DialogService::chooseOpenFile(const QString& title, const QString& startPath, const QString& filter)
{
    return openFileChooser(title, startPath, QtFileFilter(filter));
}

QString DialogService::chooseSaveFile(const QString& title, const QString& startPath, const QString& filter)
{
    return saveFileChooser(title, startPath, QtFileFilter(filter));
}

QString DefaultDialogService::openFileChooser(const QString& title, const QString& startPath, const QString& filter)
{
    if (!interactive())
        return {};
    return QFileDialog::getOpenFileName(nullptr, title, startPath, filter);
}

QString DefaultDialogService::saveFileChooser(const QString& title, const QString& startPath, const QString& filter)
{
    if (!interactive())
        return {};
    return QFileDialog::getSaveFileName(nullptr, title, startPath, filter);
}

QString DefaultDialogService::chooseFolder(const QString& title, const QString& startPath)
{
    if (!interactive())
        return {};
    return QFileDialog::getExistingDirectory(nullptr, title, startPath);
}

bool DialogService::printerSetup(QPrinter&, QWidget*)
{
    return false;
}

bool DefaultDialogService::printerSetup(QPrinter& printer, QWidget* owner)
{
    if (!interactive())
        return false;
    QPrintDialog dialog(&printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

bool DialogService::askOkCancel(DialogIcon, const QString& title, const QString& text, bool)
{
    return askYesNo(title, text);
}

DialogAnswer DialogService::askYesNoCancel(DialogIcon, const QString& title, const QString& text)
{
    return askYesNo(title, text) ? DialogAnswer::Yes : DialogAnswer::No;
}

DialogAnswer DefaultDialogService::askYesNoCancel(DialogIcon icon, const QString& title, const QString& text)
{
    if (!interactive()) {
        toStderr("question (answered cancel)", title, text);
        return DialogAnswer::Cancel;
    }
    const QMessageBox::Icon i = BoxIcon(icon);
    QMessageBox box(i, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Yes);
    const int answer = box.exec();
    return answer == QMessageBox::Yes ? DialogAnswer::Yes : answer == QMessageBox::No ? DialogAnswer::No : DialogAnswer::Cancel;
}

bool DialogService::askRetryCancel(DialogIcon icon, const QString& title, const QString& text)
{
    return askOkCancel(icon, title, text, true);
}

bool DefaultDialogService::askRetryCancel(DialogIcon icon, const QString& title, const QString& text)
{
    if (!interactive()) {
        toStderr("question (answered cancel)", title, text);
        return false;
    }
    const QMessageBox::Icon i = BoxIcon(icon);
    QMessageBox box(i, title, text, QMessageBox::Retry | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Retry);
    return box.exec() == QMessageBox::Retry;
}

bool DialogService::openWithDesktop(const QString&)
{
    return false;
}

bool DefaultDialogService::openWithDesktop(const QString& path)
{
    if (!interactive())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool DialogService::hasDesktopProgramFor(const QString&)
{
    return false;
}

bool DefaultDialogService::hasDesktopProgramFor(const QString& mimeType)
{
    if (!interactive())
        return false;
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return false;
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

bool DefaultDialogService::askOkCancel(DialogIcon icon, const QString& title, const QString& text, bool defaultOk)
{
    if (!interactive()) {
        toStderr("question (answered cancel)", title, text);
        return false;
    }
    const QMessageBox::Icon i = BoxIcon(icon);
    QMessageBox box(i, title, text, QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(defaultOk ? QMessageBox::Ok : QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

DialogService& Dialogs() { return *slot(); }

std::unique_ptr<DialogService> SetDialogService(std::unique_ptr<DialogService> service)
{
    std::unique_ptr<DialogService> previous = std::move(slot());
    slot() = service ? std::move(service) : std::make_unique<DefaultDialogService>();
    return previous;
}

void ScriptedDialogService::message(DialogIcon icon, const QString& title, const QString& text)
{
    entries.append({QStringLiteral("message"), icon, title, text});
}

bool ScriptedDialogService::askYesNo(const QString& title, const QString& text)
{
    entries.append({QStringLiteral("yesno"), DialogIcon::Question, title, text});
    return yesNoAnswers.isEmpty() ? false : yesNoAnswers.takeFirst();
}

QString ScriptedDialogService::openFileChooser(const QString& title, const QString& startPath, const QString& filter)
{
    entries.append({QStringLiteral("open"), DialogIcon::None, title, startPath});
    filters.append(filter);
    return pathAnswers.isEmpty() ? QString() : pathAnswers.takeFirst();
}

QString ScriptedDialogService::saveFileChooser(const QString& title, const QString& startPath, const QString& filter)
{
    entries.append({QStringLiteral("save"), DialogIcon::None, title, startPath});
    filters.append(filter);
    return pathAnswers.isEmpty() ? QString() : pathAnswers.takeFirst();
}

QString ScriptedDialogService::chooseFolder(const QString& title, const QString& startPath)
{
    entries.append({QStringLiteral("folder"), DialogIcon::None, title, startPath});
    return pathAnswers.isEmpty() ? QString() : pathAnswers.takeFirst();
}

bool ScriptedDialogService::printerSetup(QPrinter& printer, QWidget*)
{
    entries.append({QStringLiteral("printer"), DialogIcon::None, QString(), printer.printerName()});
    return printerSetupAnswers.isEmpty() ? false : printerSetupAnswers.takeFirst();
}

bool ScriptedDialogService::askOkCancel(DialogIcon icon, const QString& title, const QString& text, bool)
{
    entries.append({QStringLiteral("okcancel"), icon, title, text});
    return yesNoAnswers.isEmpty() ? false : yesNoAnswers.takeFirst();
}

DialogAnswer ScriptedDialogService::askYesNoCancel(DialogIcon icon, const QString& title, const QString& text)
{
    entries.append({QStringLiteral("yesnocancel"), icon, title, text});
    return threeWayAnswers.isEmpty() ? DialogAnswer::Cancel : threeWayAnswers.takeFirst();
}

bool ScriptedDialogService::askRetryCancel(DialogIcon icon, const QString& title, const QString& text)
{
    entries.append({QStringLiteral("retrycancel"), icon, title, text});
    return retryCancelAnswers.isEmpty() ? false : retryCancelAnswers.takeFirst();
}

bool ScriptedDialogService::openWithDesktop(const QString& path)
{
    entries.append({QStringLiteral("desktop"), DialogIcon::None, QString(), path});
    return true;
}

bool ScriptedDialogService::hasDesktopProgramFor(const QString& mimeType)
{
    return desktopTypes.contains(mimeType);
}

QStringList ScriptedDialogService::messages() const
{
    QStringList out;
    for (const Entry& e : entries)
        if (e.kind == QLatin1String("message"))
            out << e.text;
    return out;
}

ScopedDialogService::ScopedDialogService()
{
    auto service = std::make_unique<ScriptedDialogService>();
    service_ = service.get();
    previous_ = SetDialogService(std::move(service));
}

ScopedDialogService::~ScopedDialogService() { SetDialogService(std::move(previous_)); }

QColor DialogService::chooseColor(const QString&, const QColor&) { return QColor(); }

QColor DefaultDialogService::chooseColor(const QString& title, const QColor& initial)
{
    if (!interactive())
        return QColor();
    const QColor c = QColorDialog::getColor(initial, nullptr, title);
    return c.isValid() ? c : QColor();
}

QColor ScriptedDialogService::chooseColor(const QString& title, const QColor& initial)
{
    entries.append({QStringLiteral("color"), DialogIcon::None, title, initial.name()});
    return colorAnswers.isEmpty() ? QColor() : colorAnswers.takeFirst();
}
