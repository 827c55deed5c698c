#pragma once
#include "core/DialogService.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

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
    bool desktopOpens = true;              // whether the stand-in desktop opens what it is handed
    QStringList filters;                   // the filters the file choosers were given, in order
    // Called while a message box is up (after it is recorded): what a test checks at that moment.
    std::function<void(const Entry&)> onMessage;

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
    // Recorded as "desktop" with the path as its text; nothing is opened. Answers desktopOpens.
    bool openWithDesktop(const QString& path) override;
    // True for the types in desktopTypes; not recorded (no window is shown).
    bool hasDesktopProgramFor(const QString& mimeType) override;
    // Recorded as "color" with the title and the initial colour's name ("#rrggbb") as its text.
    std::optional<quint32> chooseColor(const QString& title, quint32 initialArgb) override;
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
