/*
 * Plays the user's part in dialogs: a question is appended to a shared log and answered from the
 * front of a queue, so a test must queue its answers in the order the questions will come. An
 * empty queue gives the declining answer. Yes/No and OK/Cancel questions draw on one queue, and
 * the file and folder choosers share another. The scope class at the end swaps such a service in
 * and puts the former one back.
 */
#include "coregui/ScriptedDialogService.h"

#include <QPrinter>

void ScriptedDialogService::message(DialogIcon icon, const QString& title, const QString& text)
{
    entries.append({QStringLiteral("message"), icon, title, text});
    // The entry is already in the log here, so a callback that reads messages() finds this text as
    // the last one.
    if (onMessage)
        onMessage(entries.back());
}

bool ScriptedDialogService::askYesNo(const QString& title, const QString& text)
{
    entries.append({QStringLiteral("yesno"), DialogIcon::Question, title, text});
    return yesNoAnswers.isEmpty() ? false : yesNoAnswers.takeFirst();
}

QString ScriptedDialogService::openFileChooser(const QString& title, const QString& startPath, const QString& filter)
{
    entries.append({QStringLiteral("open"), DialogIcon::None, title, startPath});
    // An Entry has no field for the filter, so it goes to a list that grows only with the two file
    // choosers; its indexes do not match those of entries.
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
    // With true, false queued, a Yes/No question gets Yes and an OK/Cancel question after it gets
    // Cancel.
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
    return desktopOpens;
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

std::optional<quint32> ScriptedDialogService::chooseColor(const QString& title, quint32 initialArgb)
{
    // name() leaves out the alpha: 0x80FF0000 is logged as #ff0000.
    entries.append({QStringLiteral("color"), DialogIcon::None, title, QColor::fromRgba(initialArgb).name()});
    const QColor answer = colorAnswers.isEmpty() ? QColor() : colorAnswers.takeFirst();
    return answer.isValid() ? std::optional<quint32>(answer.rgba()) : std::nullopt;
}

ScopedDialogService::ScopedDialogService()
{
    auto service = std::make_unique<ScriptedDialogService>();
    // The address is taken before the move, which leaves the local pointer empty.
    service_ = service.get();
    previous_ = SetDialogService(std::move(service));
}

// Each scope puts back what it found, so nested scopes must end innermost first.
ScopedDialogService::~ScopedDialogService() { SetDialogService(std::move(previous_)); }
