#pragma once
// The place master's intersection frame ("交差点情報"): four approach-direction boxes with a
// small arrow beside each, and the button "詳細" that edits each direction's stop-check values
// in the details dialog. It keeps each direction's 9-character detail and gives the text the
// place's save stores (Places.H_USR_01). The master page embeds it and shows it only when
// temporary-stop checking is on; hidden, it still loads and gives back the stored text.
#include <QGroupBox>
#include <QLineF>
#include <QString>
#include <array>
#include <memory>

#include "masters/IntersectionInfo.h"

namespace Ui {
class ApproachDirectionFrame;
}
class QLineEdit;

class ApproachDirectionFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit ApproachDirectionFrame(QWidget* parent = nullptr);
    ~ApproachDirectionFrame() override;

    // The detail a direction without its own takes; set from the stop-sign settings when the
    // frame is made, kept while it lives.
    void setDefaultDetail(const QString& detail);
    const QString& defaultDetail() const { return defaultDetail_; }

    // A stored place loaded into the boxes (NULL read as an empty text); redraws the arrows.
    void loadIntersectionInfo(const QString& stored);
    // The "新規" state: empty boxes, default details, no arrows.
    void clearDirections();
    // The text to store: empty when no box holds a direction (stored as NULL).
    QString intersectionInfo() const;

    // Direction box by its page index 8..11 (null for any other index).
    QLineEdit* directionBox(int index) const;
    // A bearing picked on the map, written as a whole number; redraws that box's arrow.
    void setDirection(int index, int bearing);
    const ApproachTexts& approachDetails() const { return details_; }

    // The direction box check run when a box is left; false after refusing (box emptied).
    bool validateDirection(int index);
    // "詳細": edits the details of the boxes that hold a direction through the dialog.
    void TemporarilyStopDetails_Click();

    // The arrow of box 8..11 as drawn; empty lines when the box shows none.
    std::array<QLineF, 3> approachLines(int index) const;
    void DrawApproachArrow(int index);
    void HideApproachArrow(int index);

signals:
    // A double click or the Down-arrow key in a direction box: the page opens the map's
    // bearing picker when the place has a position.
    void bearingPickRequested(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ApproachTexts boxTexts() const;

    std::unique_ptr<Ui::ApproachDirectionFrame> ui;
    QString defaultDetail_;
    ApproachTexts details_;
    std::array<bool, 4> arrowShown_{};
    bool filling_ = false;
};
