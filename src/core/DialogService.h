#pragma once
// Every message box and file or folder chooser of the programs goes through this service,
// so that tests can answer and record them and the headless server never blocks on one.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QPrinter;
class QWidget;

enum class DialogIcon { None, Information, Warning, Critical, Question };
enum class DialogAnswer { Yes, No, Cancel };

class DialogService {
public:
    virtual ~DialogService() = default;
    // A modal message with an OK button.
    virtual void message(DialogIcon icon, const QString& title, const QString& text) = 0;
    // True for Yes.
    virtual bool askYesNo(const QString& title, const QString& text) = 0;
    // The chosen path, or an empty text when the operator cancelled. The filter may be written
    // in the Windows form; the chooser is given Qt's form (QtFileFilter).
    QString chooseOpenFile(const QString& title, const QString& startPath, const QString& filter);
    QString chooseSaveFile(const QString& title, const QString& startPath, const QString& filter);
    virtual QString chooseFolder(const QString& title, const QString& startPath) = 0;
    // The printer set-up for `printer` (which printer, paper, orientation ...), modal to the
    // owner; the choices are applied to it on OK. True on OK. Without a display it is cancelled.
    virtual bool printerSetup(QPrinter& printer, QWidget* owner);
    // OK and Cancel with the icon; Cancel is the default button unless defaultOk. True for OK.
    virtual bool askOkCancel(DialogIcon icon, const QString& title, const QString& text, bool defaultOk);
    // Yes, No and Cancel with the icon; Yes is the default button.
    virtual DialogAnswer askYesNoCancel(DialogIcon icon, const QString& title, const QString& text);
    // Retry and Cancel with the icon; Retry is the default button. True for Retry.
    virtual bool askRetryCancel(DialogIcon icon, const QString& title, const QString& text);
    // Opens a file or folder with the desktop's program for it (the shell's "Open") and waits
    // for the desktop's answer. True when a program took it; false, silently, when nothing
    // could open it.
    virtual bool openWithDesktop(const QString& path);
    // openWithDesktop for commands that have no message of their own for a failure: when
    // nothing opens the file or folder, the operator is told so (DesktopOpenFailureText).
    bool openWithDesktopOrTell(const QString& path);
    // True when the desktop names a program for files of that MIME type, so that
    // openWithDesktop on such a file has something to start.
    virtual bool hasDesktopProgramFor(const QString& mimeType);
    // The colour chooser starting at `initialArgb` (0xAARRGGBB): the chosen colour, or nothing
    // when the operator cancelled. Without a display it is cancelled.
    virtual std::optional<quint32> chooseColor(const QString& title, quint32 initialArgb);

protected:
    // The file choosers themselves, given the filter in Qt's form.
    virtual QString openFileChooser(const QString& title, const QString& startPath, const QString& filter) = 0;
    virtual QString saveFileChooser(const QString& title, const QString& startPath, const QString& filter) = 0;
};

// Qt's form of a file-type filter. The Windows form, description and patterns joined by '|'
// ("ｴｸｾﾙﾌｧｲﾙ (*.xls;*.xlsm)|*.xls;*.xlsm", more pairs after further '|'), becomes one
// "description (patterns)" entry per pair with the patterns separated by blanks, the entries
// joined by ";;" ("ｴｸｾﾙﾌｧｲﾙ (*.xls *.xlsm)"). A filter without '|' is already Qt's form.
QString QtFileFilter(const QString& filter);

// What the operator is told when no program of the desktop opened `path`.
QString DesktopOpenFailureText(const QString& path);

// Without a window system: the texts go to stderr, questions are answered "no" (Yes/No) or
// "cancel", and choosers give an empty path. The import server and the command-line tools
// run with it; the analysis program installs the windowed service at start-up.
class HeadlessDialogService : public DialogService {
public:
    void message(DialogIcon icon, const QString& title, const QString& text) override;
    bool askYesNo(const QString& title, const QString& text) override;
    QString chooseFolder(const QString& title, const QString& startPath) override;
    bool askOkCancel(DialogIcon icon, const QString& title, const QString& text, bool defaultOk) override;
    DialogAnswer askYesNoCancel(DialogIcon icon, const QString& title, const QString& text) override;
    bool askRetryCancel(DialogIcon icon, const QString& title, const QString& text) override;

protected:
    QString openFileChooser(const QString& title, const QString& startPath, const QString& filter) override;
    QString saveFileChooser(const QString& title, const QString& startPath, const QString& filter) override;
};

// The process's dialog service (the headless one until another is installed).
DialogService& Dialogs();
// Installs a service; nullptr restores the headless one. Returns the previous one.
std::unique_ptr<DialogService> SetDialogService(std::unique_ptr<DialogService> service);
