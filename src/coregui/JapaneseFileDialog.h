#pragma once
// The file and folder choosers: Qt's own file dialog, wholly in Japanese. Qt's Japanese
// translations leave a folder's type as "Folder", and the modification dates follow the
// environment's locale rather than the program's, so the dialog's list shows both itself.
#include <QFileDialog>

class JapaneseFileDialog : public QFileDialog {
    Q_OBJECT
public:
    JapaneseFileDialog(QWidget* parent, const QString& title, const QString& startPath,
                       const QString& filter = QString());
};
