#pragma once
// The status panel the import windows share: which database server the data go to, how full
// its data area is (figures and gauge), the low-space alert that leads into database
// maintenance, and the read indicator that blinks while the window works.
//
// The alert button and the indicator stand elsewhere in each window's layout; the window
// creates them in its form and attaches them to the panel.
#include <QColor>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;
class QTimer;
struct DbServerInfo;

// The round read indicator, a filled circle of one colour.
class ReadIndicatorLight : public QWidget {
    Q_OBJECT
public:
    explicit ReadIndicatorLight(QWidget* parent = nullptr);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    QSize sizeHint() const override { return {15, 15}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_{0, 0x40, 0};   // dark green until the first tick
};

// Draws the usage gauge of the panel.
class UsageGaugeBox : public QWidget {
    Q_OBJECT
public:
    explicit UsageGaugeBox(QWidget* parent = nullptr);
    void setFigures(double capacity, double used, double margin);
    QSize sizeHint() const override { return {394, 33}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double capacity_ = 0;
    double used_ = 0;
    double margin_ = 0;
};

class ImportStatusPanel : public QWidget {
    Q_OBJECT
public:
    static const QColor kMidGreen;
    static const QColor kBrightGreen;

    explicit ImportStatusPanel(QWidget* parent = nullptr);

    // The window's alert button ("optAlert") and read indicator ("ReadIndicator"); either may
    // be null (the export window has no alert).
    void Attach(QAbstractButton* optAlert, ReadIndicatorLight* indicator);
    // Whether the window is working, asked on every tick of the read timer.
    void SetReadingFlag(std::function<bool()> readingFlag) { readingFlag_ = std::move(readingFlag); }

    // Refreshes the figures from the open database (at load and after an import).
    void ShowDatabaseUsage(DbServerInfo& info);
    // The figures for a known capacity and used size (-1: not available).
    void ShowUsageFigures(const DbServerInfo& info, double capacity, double used);

    // Starts the blinking; the timer stops itself on the first tick after the work ended.
    void StartReadTimer();
    void ReadTimer_Timer();
    QTimer* ReadTimer() const { return readTimer_; }

    // Opens the maintenance logon and, when it succeeds, the database maintenance window.
    void optAlert_Click();

    // True while the figure row and gauge are shown (a local server).
    bool FiguresShown() const;

signals:
    // The panel changed what it shows in a way that changes its height (remote server).
    void layoutChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* label(const char* name) const;
    // The version line as tall as its wrapped text at its width.
    void FitVersionLine();

    QAbstractButton* optAlert_ = nullptr;
    ReadIndicatorLight* indicator_ = nullptr;
    QTimer* readTimer_ = nullptr;
    UsageGaugeBox* gauge_ = nullptr;
    QWidget* figureRow_ = nullptr;
    std::function<bool()> readingFlag_;
};
