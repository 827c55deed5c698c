#pragma once
// What the export/import window and the maintenance window share: the disk information panel,
// the progress line and the spinner; and the registration of this library's database pages and
// windows.
#include <QObject>
#include <QString>

class QLabel;
class QProgressBar;
class QTimer;
class QWidget;
struct DbServerInfo;
class DbConnection;

// The disk information panel of the two database windows.
struct DiskPanel {
    QString TotalCaption, UsedCaption, PercentCaption;
    QString Total, Used, Percent;
    bool PercentVisible = false;
    bool Alert = false;
};
DiskPanel DiskPanelFigures(bool isLocal, double sizeLimit, double capacity, double used, double freeSpaceLimit);

// Fills the server lines and the disk panel (named children of `window`) and draws the gauge.
void ShowDiskInfo(QWidget* window, DbConnection& db, DbServerInfo& info);

// The progress bar with its percentage label, and the job message with its spinner.
class JobIndicator : public QObject {
    Q_OBJECT
public:
    JobIndicator(QProgressBar* bar, QLabel* percent, QLabel* message, QObject* parent = nullptr);
    void showProgress(bool visible);
    void setProgress(int step, int total);
    // The text the spinner repeats; empty stops it and empties the line.
    void setJobMessage(const QString& text);

private:
    void tick();
    QProgressBar* bar_;
    QLabel* percent_;
    QLabel* line_;
    QTimer* timer_;
    QString message_;
    int counter_ = 0;
};

// Registers the database page, the administrator page and the two database windows.
void RegisterDatabaseAdminForms();
