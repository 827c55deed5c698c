/*
 * Holds the process's one dialog service and the behaviour a service gets when it overrides
 * nothing. The public file choosers convert the filter and then call the protected virtual ones,
 * so an implementation receives Qt's form. The default questions are built on askYesNo and
 * askOkCancel, while the headless service writes messages and questions to stderr and returns the
 * refusing answer. SetDialogService swaps the service that Dialogs() hands out.
 */
#include "core/DialogService.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <cstdio>

namespace {
// Never left empty between calls: it starts with the headless service and SetDialogService refills
// it, so Dialogs() can dereference it unchecked.
std::unique_ptr<DialogService>& slot()
{
    static std::unique_ptr<DialogService> service = std::make_unique<HeadlessDialogService>();
    return service;
}

void toStderr(const char* kind, const QString& title, const QString& text)
{
    std::fprintf(stderr, "[%s] %s: %s\n", kind, title.toLocal8Bit().constData(), text.toLocal8Bit().constData());
}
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
    // Steps through description and pattern pairs; a last description without a pattern part is
    // dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(u';', Qt::SkipEmptyParts))
            if (!p.trimmed().isEmpty())
                patterns << p.trimmed();
        if (patterns.isEmpty())
            continue;
        // Only the final parenthesised group goes: "Data (old) (*.csv)" with the pattern "*.csv"
        // keeps "Data (old)" and becomes "Data (old) (*.csv)" again.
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

bool DialogService::printerSetup(QPrinter&, QWidget*)
{
    return false;
}

// Falls back on a Yes/No question, so the icon and the default button are lost unless a service
// overrides this.
bool DialogService::askOkCancel(DialogIcon, const QString& title, const QString& text, bool)
{
    return askYesNo(title, text);
}

// Can only give Yes or No; a service that needs Cancel has to override it.
DialogAnswer DialogService::askYesNoCancel(DialogIcon, const QString& title, const QString& text)
{
    return askYesNo(title, text) ? DialogAnswer::Yes : DialogAnswer::No;
}

bool DialogService::askRetryCancel(DialogIcon icon, const QString& title, const QString& text)
{
    // Passes true because Retry, standing in for OK, is the default button.
    return askOkCancel(icon, title, text, true);
}

bool DialogService::openWithDesktop(const QString&)
{
    return false;
}

bool DialogService::openWithDesktopOrTell(const QString& path)
{
    // The virtual call reaches the installed service; the headless one inherits the default above,
    // so there the failure message is always written.
    if (openWithDesktop(path))
        return true;
    message(DialogIcon::Warning, QCoreApplication::applicationName(), DesktopOpenFailureText(path));
    return false;
}

QString DesktopOpenFailureText(const QString& path)
{
    return QStringLiteral("「%1」を開くことができませんでした。\n開くプログラムが登録されていないか、起動できませんでした。")
        .arg(QDir::toNativeSeparators(path));
}

bool DialogService::hasDesktopProgramFor(const QString&)
{
    return false;
}

std::optional<quint32> DialogService::chooseColor(const QString&, quint32) { return std::nullopt; }

void HeadlessDialogService::message(DialogIcon icon, const QString& title, const QString& text)
{
    toStderr("message", title, text);
}

bool HeadlessDialogService::askYesNo(const QString& title, const QString& text)
{
    toStderr("question (answered no)", title, text);
    return false;
}

// Cancels without writing to stderr, unlike the questions.
QString HeadlessDialogService::openFileChooser(const QString& title, const QString& startPath, const QString& filter)
{
    return {};
}

QString HeadlessDialogService::saveFileChooser(const QString& title, const QString& startPath, const QString& filter)
{
    return {};
}

QString HeadlessDialogService::chooseFolder(const QString& title, const QString& startPath)
{
    return {};
}

// Overridden because the inherited version would turn the refused Yes/No question into No instead
// of Cancel.
DialogAnswer HeadlessDialogService::askYesNoCancel(DialogIcon icon, const QString& title, const QString& text)
{
    toStderr("question (answered cancel)", title, text);
    return DialogAnswer::Cancel;
}

bool HeadlessDialogService::askRetryCancel(DialogIcon icon, const QString& title, const QString& text)
{
    toStderr("question (answered cancel)", title, text);
    return false;
}

bool HeadlessDialogService::askOkCancel(DialogIcon icon, const QString& title, const QString& text, bool defaultOk)
{
    toStderr("question (answered cancel)", title, text);
    return false;
}

DialogService& Dialogs() { return *slot(); }

std::unique_ptr<DialogService> SetDialogService(std::unique_ptr<DialogService> service)
{
    // Moved out before the slot is refilled, so the old service outlives the swap and the caller
    // owns it. References obtained earlier from Dialogs() remain valid only while that object is
    // kept.
    std::unique_ptr<DialogService> previous = std::move(slot());
    slot() = service ? std::move(service) : std::make_unique<HeadlessDialogService>();
    return previous;
}
