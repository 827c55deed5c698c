#pragma once
// Every message box and file or folder chooser of the programs goes through this service,
// so that tests can answer and record them and the headless server never blocks on one.
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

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
    // Opens a file or folder with the desktop's program for it (the shell's "Open"). True
    // when it was handed over.
    virtual bool openWithDesktop(const QString& path);
    // True when the desktop names a program for files of that MIME type, so that
    // openWithDesktop on such a file has something to start.
    virtual bool hasDesktopProgramFor(const QString& mimeType);
    // The colour chooser starting at `initial`: the chosen colour, or an invalid colour when
    // the operator cancelled. Without a display it is cancelled.
    virtual QColor chooseColor(const QString& title, const QColor& initial);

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

// Message boxes and choosers when a QApplication with a display runs; otherwise the texts
// go to stderr, questions are answered "no" and choosers give an empty path.
class DefaultDialogService : public DialogService {
public:
    void message(DialogIcon icon, const QString& title, const QString& text) override;
    bool askYesNo(const QString& title, const QString& text) override;
    QString chooseFolder(const QString& title, const QString& startPath) override;
    bool printerSetup(QPrinter& printer, QWidget* owner) override;
    bool askOkCancel(DialogIcon icon, const QString& title, const QString& text, bool defaultOk) override;
    DialogAnswer askYesNoCancel(DialogIcon icon, const QString& title, const QString& text) override;
    bool askRetryCancel(DialogIcon icon, const QString& title, const QString& text) override;
    bool openWithDesktop(const QString& path) override;
    // Asks `xdg-mime query default <type>`; false without a display or without xdg-utils.
    bool hasDesktopProgramFor(const QString& mimeType) override;
    QColor chooseColor(const QString& title, const QColor& initial) override;
    // True when real windows can be shown.
    static bool interactive();

protected:
    QString openFileChooser(const QString& title, const QString& startPath, const QString& filter) override;
    QString saveFileChooser(const QString& title, const QString& startPath, const QString& filter) override;
};

// The process's dialog service (the default one until another is installed).
DialogService& Dialogs();
// Installs a service; nullptr restores the default. Returns the previous one.
std::unique_ptr<DialogService> SetDialogService(std::unique_ptr<DialogService> service);

// For tests: records every request and answers from queues (Yes/No answers, then paths);
// an empty queue answers "no" and an empty path.
class ScriptedDialogService : public DialogService {
public:
    struct Entry {
        QString kind;   // "message", "yesno", "open", "save", "folder", "printer" (text: the printer's name), "desktop", "color"
        DialogIcon icon = DialogIcon::None;
        QString title;
        QString text;
    };
    QList<Entry> entries;
    QList<bool> yesNoAnswers;
    QStringList pathAnswers;
    QList<bool> printerSetupAnswers;   // OK (true) or Cancel; an empty queue cancels
    QList<QColor> colorAnswers;        // chosen colours; an invalid colour or an empty queue cancels
    QList<DialogAnswer> threeWayAnswers;   // Yes/No/Cancel questions; an empty queue cancels
    QList<bool> retryCancelAnswers;        // Retry (true) or Cancel; an empty queue cancels
    QStringList desktopTypes;              // MIME types the stand-in desktop has a program for
    QStringList filters;                   // the filters the file choosers were given, in order

    void message(DialogIcon icon, const QString& title, const QString& text) override;
    bool askYesNo(const QString& title, const QString& text) override;
    QString chooseFolder(const QString& title, const QString& startPath) override;
    bool printerSetup(QPrinter& printer, QWidget* owner) override;
    // Recorded as "okcancel", answered from yesNoAnswers (true: OK).
    bool askOkCancel(DialogIcon icon, const QString& title, const QString& text, bool defaultOk) override;
    // Recorded as "yesnocancel", answered from threeWayAnswers.
    DialogAnswer askYesNoCancel(DialogIcon icon, const QString& title, const QString& text) override;
    // Recorded as "retrycancel", answered from retryCancelAnswers.
    bool askRetryCancel(DialogIcon icon, const QString& title, const QString& text) override;
    // Recorded as "desktop" with the path as its text; nothing is opened.
    bool openWithDesktop(const QString& path) override;
    // True for the types in desktopTypes; not recorded (no window is shown).
    bool hasDesktopProgramFor(const QString& mimeType) override;
    // Recorded as "color" with the title and the initial colour's name ("#rrggbb") as its text.
    QColor chooseColor(const QString& title, const QColor& initial) override;
    // Texts of the messages shown, in order.
    QStringList messages() const;

protected:
    // Recorded as "open" / "save" with the start path as the text; the filter goes to filters.
    QString openFileChooser(const QString& title, const QString& startPath, const QString& filter) override;
    QString saveFileChooser(const QString& title, const QString& startPath, const QString& filter) override;
};

// Installs a scripted service for one scope and restores the previous one after it.
class ScopedDialogService {
public:
    ScopedDialogService();
    ~ScopedDialogService();
    ScopedDialogService(const ScopedDialogService&) = delete;
    ScopedDialogService& operator=(const ScopedDialogService&) = delete;
    ScriptedDialogService& operator*() { return *service_; }
    ScriptedDialogService* operator->() { return service_; }

private:
    ScriptedDialogService* service_;
    std::unique_ptr<DialogService> previous_;
};
