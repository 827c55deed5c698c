#pragma once
// What the three search dialogs share: the top-most window at the screen's top right, the
// criteria boxes that take digits only, the start-time option, the search with its question
// when nothing is found, stepping from hit to hit, the zoom that sets the chart's time scale,
// the drive-recorder player and closing. Each dialog adds its criteria, its search and its
// result panel. A dialog lives in the window registry under its form name while it is open.
#include "trip/TripData.h"

#include <QDialog>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QPushButton;
class QGroupBox;

namespace Ui {
class SearchDialogFrame;
}

class SearchDialogFrame : public QDialog {
    Q_OBJECT
public:
    ~SearchDialogFrame() override;

    // Blanks the result panel and disables the player; the hits stay.
    Q_INVOKABLE void Clear();

    // The hits of the last search, element 0 empty, and the 1-based index of the one shown.
    const EventDataArray& HitList() const { return hitList_; }
    int HitIndex() const { return hitIndex_; }
    // The positioned marker: "1" once the dialog zoomed the chart or showed a hit.
    QString Marker() const;

    // The common controls, named as the system names them.
    QGroupBox* ResultFrame() const;

protected:
    struct NumericBox {
        QLineEdit* Box;
        int Max;
    };

    // `timeBoxIndex`: the time box is txtEdit(timeBoxIndex). `positionedMarker`: whether the
    // dialog keeps the marker the chart and the map read.
    SearchDialogFrame(const QString& formName, const QString& caption, int timeBoxIndex, bool positionedMarker,
                      QWidget* parent);

    // Puts the dialog's criteria and result panels into the frame; called by the dialog's
    // constructor after its own form is set up, before FormLoad.
    void InstallPanels(QWidget* criteria, QWidget* results);
    // The load steps; the dialog's own set-up runs at its step (LoadCriteria).
    void FormLoad();

    // The numeric boxes checked before a search, in index order, with their maxima.
    void SetNumericBoxes(std::vector<NumericBox> boxes) { numericBoxes_ = std::move(boxes); }
    // The start second of the search: nothing with "最初から" chosen.
    std::optional<qint32> StartSecond() const;
    // The number in a numeric box (0 when it holds none).
    static int BoxNumber(const QLineEdit* box);

    // ---- Per dialog -----------------------------------------------------------------------
    // Defaults into the boxes and the dialog's own set-up at load.
    virtual void LoadCriteria() = 0;
    // Fills `hits` (element 0 present); false after an error it has shown.
    virtual bool RunSearch(EventDataArray& hits) = 0;
    // After a search that ran (found tells whether it found hits), before the hits are shown.
    virtual void AfterSearch(bool found) { (void)found; }
    // Fills the result panel with hit HitIndex(); the frame has cleared it and will move the
    // chart cursor to the hit's Date.
    virtual void ShowResult(const EventData& hit) = 0;
    // Blanks the result panel.
    virtual void ClearPanel() = 0;
    // What the player is handed: a time text or "pickTime".
    virtual QString PlayerTime() const { return QStringLiteral("pickTime"); }
    // The dialog's own steps when it closes.
    virtual void Unloading() {}

    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::unique_ptr<Ui::SearchDialogFrame> frame;

private:
    void Search();
    void Step(int direction);
    void UpdateAndShow();
    bool CheckCriteria();
    void EmptyHitList();
    void Zoom();
    void Player();
    void SetMarker();

    QString formName_;
    bool positionedMarker_;
    QLineEdit* timeBox_ = nullptr;
    std::vector<NumericBox> numericBoxes_;
    EventDataArray hitList_ = EmptyArray<EventData>();
    int hitIndex_ = 0;
    bool unloaded_ = false;
};
