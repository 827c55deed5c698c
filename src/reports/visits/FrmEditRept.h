#pragma once
// The visit registration window: the opened trip's work list with the registered place of each
// event, a list of the places within reach of a clicked row, a panel that registers a new place
// at the row's position, and a map of the places. "OK" stores the assignments and the meter
// readings; "キャンセル" closes without writing (a place registered meanwhile stays).
// Opened modally by the main window and the route map window in the GPS-logger model.
#include "core/Places.h"

#include <QDialog>
#include <memory>

namespace Ui {
class FrmEditRept;
}
class QLineEdit;
class QListWidget;
class QTableWidget;

namespace visits {
class VisitMap;
}
class MapView;

class FrmEditRept : public QDialog {
    Q_OBJECT
public:
    explicit FrmEditRept(QWidget* parent = nullptr);
    ~FrmEditRept() override;

    // Distances of the window's places from the position (1/1000 minute), nearest first.
    void SetPlaceDistance(double latitude, double longitude);

    // For the callers' checks: the places as the window holds them, a work-list row's mark
    // (rows from 1), and the map (nullptr without map software).
    const PlaceList& places() const { return places_; }
    int RowMark(int row) const;
    MapView* map() const;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitVisitWindow();
    void InitEventGrid();
    void FillEventGrid();
    void flxEvent_Click(int row, int column);
    void OfferPlaceList(int row, qint32 eventIndex);
    void lstPlace_Click();
    void HidePlaceList(bool clearTag);
    void cmdExec_Click(int index);
    bool SaveVisitData();

    // The place registration panel.
    void EnablePlaceEdit(bool enabled);
    void PreparePlaceEdit(int row, const QString& latitudeText, const QString& longitudeText, const QString& comment);
    bool ValidatePlaceInput();
    void RegisterPlace();

    QString Cell(int row, int column) const;
    void SetCell(int row, int column, const QString& text);
    void SetRowMark(int row, int mark);

    std::unique_ptr<Ui::FrmEditRept> ui;
    std::unique_ptr<visits::VisitMap> map_;
    PlaceList places_;
    QLineEdit* txtEdit_[5] = {};
    int placeListRow_ = 0;   // the list's tag: the work-list row it serves, 0 none
    int placeEditRow_ = 0;   // the panel's tag
};
