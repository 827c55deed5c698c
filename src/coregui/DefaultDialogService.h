#pragma once
#include "core/DialogService.h"

// Message boxes and choosers when a QApplication with a display runs; otherwise it answers
// as the headless service does.
class DefaultDialogService : public HeadlessDialogService {
public:
    void message(DialogIcon icon, const QString& title, const QString& text) override;
    bool askYesNo(const QString& title, const QString& text) override;
    QString chooseFolder(const QString& title, const QString& startPath) override;
    bool printerSetup(QPrinter& printer, QWidget* owner) override;
    bool askOkCancel(DialogIcon icon, const QString& title, const QString& text, bool defaultOk) override;
    DialogAnswer askYesNoCancel(DialogIcon icon, const QString& title, const QString& text) override;
    bool askRetryCancel(DialogIcon icon, const QString& title, const QString& text) override;
    // Through xdg-open, waiting for its answer (OpenWithDesktopProgram).
    bool openWithDesktop(const QString& path) override;
    // Asks `xdg-mime query default <type>`; false without a display or without xdg-utils.
    bool hasDesktopProgramFor(const QString& mimeType) override;
    std::optional<quint32> chooseColor(const QString& title, quint32 initialArgb) override;
    // True when real windows can be shown.
    static bool interactive();

protected:
    QString openFileChooser(const QString& title, const QString& startPath, const QString& filter) override;
    QString saveFileChooser(const QString& title, const QString& startPath, const QString& filter) override;
};
