/*
 * Puts messages, questions, file and folder choosers, printer setup and colour choice before the
 * user as modal Qt dialogs. Each of these methods first tests interactive() and, when no one could
 * see a dialog, hands the same arguments to HeadlessDialogService, whose answer it returns.
 * Message boxes go through BoxIcon for their icon and RunBox for their owner window and default
 * button. A dialog left without a choice gives the cautious answer: an empty path, false, Cancel
 * or no colour.
 */
#include "coregui/DefaultDialogService.h"

#include "coregui/JapaneseFileDialog.h"
#include "platform/DesktopOpen.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QWindow>

// Dialogs need a QApplication; the cast gives null both when no application object exists and when
// it is a plain core or GUI one. This test comes first because the platform name means something
// only once a GUI application runs.
bool DefaultDialogService::interactive()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    // These two platform plugins put nothing on a screen, so a modal exec() would wait for a click
    // that cannot come.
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
    // Leaves the switch for the shared return, which also catches a value outside the enumerators.
    case DialogIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// A box belongs to the window being worked: the modal window (also while it is disabled for
// a run of its own), else the active window. Given as the box's owner window rather than as
// its parent, so that a disabled window does not disable the box: the box then opens over it
// and stays above it, where a box of nobody's would be placed by the window manager alone.
void OwnBox(QDialog& box)
{
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    if (!owner || owner == &box)
        return;
    box.winId();   // the box's native window, so that it can be given its owner before it shows
    QWindow* ownerWindow = owner->window()->windowHandle();
    // Either handle can be null while a widget has no native window; the box then opens without an
    // owner.
    if (box.windowHandle() && ownerWindow)
        box.windowHandle()->setTransientParent(ownerWindow);
}

// Shows a message box owned as above and answers the button clicked.
int RunBox(QMessageBox::Icon icon, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    QMessageBox box(icon, title, text, buttons);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // Must precede exec(), which shows the box: the owner has to be known when the window opens.
    OwnBox(box);
    // The result is the StandardButton clicked, as an int. Escape or the title bar's close counts
    // as Cancel where the box has one, and as No in a Yes/No box.
    return box.exec();
}

} // namespace

void DefaultDialogService::message(DialogIcon icon, const QString& title, const QString& text)
{
    if (!interactive())
        return HeadlessDialogService::message(icon, title, text);
    RunBox(BoxIcon(icon), title, text, QMessageBox::Ok);
}

bool DefaultDialogService::askYesNo(const QString& title, const QString& text)
{
    if (!interactive())
        return HeadlessDialogService::askYesNo(title, text);
    // No is the default button, so a stray Enter does not confirm.
    return RunBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

QString DefaultDialogService::openFileChooser(const QString& title, const QString& startPath, const QString& filter)
{
    if (!interactive())
        return HeadlessDialogService::openFileChooser(title, startPath, filter);
    JapaneseFileDialog dialog(nullptr, title, startPath, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // value(0) gives an empty text for an empty list, so callers need to test only for an empty
    // path.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString DefaultDialogService::saveFileChooser(const QString& title, const QString& startPath, const QString& filter)
{
    if (!interactive())
        return HeadlessDialogService::saveFileChooser(title, startPath, filter);
    JapaneseFileDialog dialog(nullptr, title, startPath, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile accepts a name that does not exist yet, which ExistingFile would refuse.
    dialog.setFileMode(QFileDialog::AnyFile);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString DefaultDialogService::chooseFolder(const QString& title, const QString& startPath)
{
    if (!interactive())
        return HeadlessDialogService::chooseFolder(title, startPath);
    JapaneseFileDialog dialog(nullptr, title, startPath);
    dialog.setFileMode(QFileDialog::Directory);
    // Takes effect only in Directory mode, set just above.
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

bool DefaultDialogService::printerSetup(QPrinter& printer, QWidget* owner)
{
    if (!interactive())
        return HeadlessDialogService::printerSetup(printer, owner);
    // The dialog works on the caller's own printer object, so the accepted settings are found
    // there afterwards.
    QPrintDialog dialog(&printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

DialogAnswer DefaultDialogService::askYesNoCancel(DialogIcon icon, const QString& title, const QString& text)
{
    if (!interactive())
        return HeadlessDialogService::askYesNoCancel(icon, title, text);
    const int answer = RunBox(BoxIcon(icon), title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                              QMessageBox::Yes);
    // Whatever is neither Yes nor No, a closed box included, becomes Cancel.
    return answer == QMessageBox::Yes ? DialogAnswer::Yes : answer == QMessageBox::No ? DialogAnswer::No : DialogAnswer::Cancel;
}

bool DefaultDialogService::askRetryCancel(DialogIcon icon, const QString& title, const QString& text)
{
    if (!interactive())
        return HeadlessDialogService::askRetryCancel(icon, title, text);
    return RunBox(BoxIcon(icon), title, text, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry)
           == QMessageBox::Retry;
}

bool DefaultDialogService::openWithDesktop(const QString& path)
{
    if (!interactive())
        return HeadlessDialogService::openWithDesktop(path);
    return OpenWithDesktopProgram(path);
}

bool DefaultDialogService::hasDesktopProgramFor(const QString& mimeType)
{
    if (!interactive())
        return HeadlessDialogService::hasDesktopProgramFor(mimeType);
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return false;
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // False after five seconds, and also when the program could not be started. The second wait
    // lets the killed process end before the QProcess is destroyed.
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    // A clean exit is not enough: with no default program registered the output is blank, so some
    // text must remain after trimming.
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

bool DefaultDialogService::askOkCancel(DialogIcon icon, const QString& title, const QString& text, bool defaultOk)
{
    if (!interactive())
        return HeadlessDialogService::askOkCancel(icon, title, text, defaultOk);
    // defaultOk only picks the button Enter presses; closing the box still answers false.
    return RunBox(BoxIcon(icon), title, text, QMessageBox::Ok | QMessageBox::Cancel,
                  defaultOk ? QMessageBox::Ok : QMessageBox::Cancel)
           == QMessageBox::Ok;
}

std::optional<quint32> DefaultDialogService::chooseColor(const QString& title, quint32 initialArgb)
{
    if (!interactive())
        return HeadlessDialogService::chooseColor(title, initialArgb);
    // fromRgba reads the top byte as alpha: 0x80FF0000 starts as red with alpha 128.
    const QColor c = QColorDialog::getColor(QColor::fromRgba(initialArgb), nullptr, title);
    // An invalid colour means the dialog was cancelled; nullopt keeps that apart from a chosen
    // black.
    return c.isValid() ? std::optional<quint32>(c.rgba()) : std::nullopt;
}
