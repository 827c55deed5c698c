#pragma once
// "frmSelectMap", the place picker the place master opens while a place is edited. Position
// mode: the clicked point becomes the place's position. Approach-direction mode (PlaceKind 8
// to 11): the map shows the place at 1/1000 with its stop radius; the pointer's direction
// around the place draws an arrow and the two sector lines, a click confirms the bearing, and
// the arrow keys move the place one metre per press.
//
// The caller sets ID, Latitude, Longitude and TheConfig().PlacePickState (PlaceKind and, for
// approach directions, RangeValues), shows it modally, then reads Latitude and Longitude
// (empty: cancelled) and PlacePickState (PlaceKind 0 when a bearing was confirmed, Bearing,
// PlaceMoved when the arrow keys moved the place).
#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class FrmSelectMap;
}
class MapView;
class MapFigureLayer;

class FrmSelectMap : public QDialog {
    Q_OBJECT
public:
    explicit FrmSelectMap(QWidget* parent = nullptr);
    ~FrmSelectMap() override;

    // ---- Properties the place master sets and reads -----------------------------------------
    void setID(qint32 id) { ID_ = id; }
    QString Latitude() const { return Latitude_; }
    void setLatitude(const QString& text) { Latitude_ = text; }
    QString Longitude() const { return Longitude_; }
    void setLongitude(const QString& text) { Longitude_ = text; }

    Ui::FrmSelectMap& Form() { return *ui_; }
    MapView* amMapSelectMap() const { return map_; }
    MapFigureLayer* amFigSelectMap() const { return fig_; }
    // The stop radius drawn around the place (approach-direction mode).
    MapFigureLayer* RangeLayer() const { return range_; }
    bool ArrowDrawn() const { return arrowDrawn_; }

    // ---- Handlers (the map's and toolbar's events call them; tests call them directly) ------
    // Runs once, when the window is first shown.
    void Form_Load();
    void tbMenu_ButtonClick(const QString& key);
    void vsScale_Change(int value);
    void txtAddress_Validate();
    // "OnMapClick" with the clicked position's texts.
    void AcceptMapClick(const QString& lonText, const QString& latText);
    // "MouseMove" with the pointer in pixels within the map.
    void amMap_MouseMove(int x, int y);
    // One arrow key in approach-direction mode; false when the key is not taken.
    bool Form_KeyDown(int key);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ApproachMode() const;
    void ShowPlacePin();
    void DrawRange(bool show, const QString& lon, const QString& lat, int radius);
    void DrawApproachArrow(int theta);
    void ClearApproachArrow();
    void Form_Unload();

    std::unique_ptr<Ui::FrmSelectMap> ui_;
    MapView* map_ = nullptr;
    MapFigureLayer* fig_ = nullptr;
    MapFigureLayer* range_ = nullptr;
    qint32 ID_ = 0;
    QString Latitude_;
    QString Longitude_;
    bool arrowDrawn_ = false;
    // A pointer bearing was seen during this pick: only then may a click confirm one.
    bool bearingSeen_ = false;
    bool loaded_ = false;
    bool unloaded_ = false;
    QString layoutTag_;
};
