/*
 * Builds the colour table as a flat list of control names with a text slot and a background slot.
 * Add gives a whole group of names the same pair, and Numbered spells out the names of control
 * arrays. Several controls stand in two groups, one setting the background and the other the text,
 * so a reader of the table must apply both entries and not stop at the first match. No control
 * gets the same side twice.
 */
#include "mainwindow/ChartColorTable.h"

#include <QStringList>

namespace {

void Add(std::vector<ChartColorAssignment>& out, const QStringList& names, int fore, int back)
{
    for (const QString& n : names)
        out.push_back({n, fore, back});
}

// Both ends are included: stem "lblTTemp" with 0 and 4 gives "lblTTemp_0" to "lblTTemp_4". A first
// above last gives an empty list.
QStringList Numbered(const QString& stem, int first, int last)
{
    QStringList out;
    for (int i = first; i <= last; ++i)
        out << stem + QLatin1Char('_') + QString::number(i);
    return out;
}

} // namespace

std::vector<ChartColorAssignment> ChartColorAssignments(int systemModel)
{
    std::vector<ChartColorAssignment> out;
    const QStringList timeLabels{"TimeLeft", "TimeQuater", "TimeCenter", "Time3Quater", "TimeRight"};
    // Slot 0 is a real slot, unlike -1. The time and page labels here get their text slot from the
    // next two groups.
    Add(out, QStringList{"Frame5", "GraphPlane", "RecDate", "RecStart", "RecEnd"} + timeLabels +
                 QStringList{"lblNowDrawing", "lblPointDay", "CurTime", "TimeScale"},
        -1, 0);
    // For example, "lblPointDay" ends up with text slot 8 on background slot 0.
    Add(out, {"lblPointDay", "CurTime", "Label25"}, 8, -1);
    Add(out, QStringList{"Label36", "RecDate", "Label23", "RecStart", "Label24", "RecEnd"} + timeLabels +
                 QStringList{"lblNowDrawing", "Label17_1", "TimeScale", "Label34"},
        9, -1);
    Add(out, {"lblGSpeedUnit", "lblGRevUnit", "lblGFlowUnit", "lblGMilUnit", "lblGTempUnit", "lblGGsenUnit"}, 10, -1);
    Add(out, Numbered(QStringLiteral("lblSpeedScale"), 1, 7), 11, -1);
    Add(out, Numbered(QStringLiteral("lblRevScale"), 1, 7), 12, -1);
    Add(out, Numbered(QStringLiteral("lblFlowScale"), 1, 7), 13, -1);
    // The two scales share one slot, so a change to it recolours both.
    Add(out, Numbered(QStringLiteral("lblMilScale"), 1, 7) + Numbered(QStringLiteral("lblTempScale"), 1, 3), 14, -1);
    Add(out, Numbered(QStringLiteral("lblGsenScale"), 1, 5) +
                 QStringList{"lblTSpeed", "lblSpeedUnit", "lblTRev", "lblRevUnit", "lblTMil", "lblMilUnit", "lblTDist",
                             "lblDistUnit", "lblTFlow", "lblFlowUnit", "lblTWave"} +
                 Numbered(QStringLiteral("lblTTemp"), 0, 4) +
                 QStringList{"lblTAcc", "lblAcc", "lblAccUnit", "lblTDec", "lblDec", "lblDecUnit"},
        15, -1);
    Add(out, {"frPointData", "frSectionData", "frAcde"}, -1, 16);
    Add(out, {"SpeedDisp"}, 17, 18);
    Add(out, {"DistDisp"}, 23, 24);
    Add(out, {"txtOverDist"}, 27, 28);
    Add(out, {"txtEneLoss"}, -1, 28);
    // In model 1 these readouts use the pairs of other captions: RevDisp shares 35/36 with
    // txtSectAvgSpeed, MileageDsp 27/28 with txtOverDist, and AccFlowDsp 37/38 with txtSectDist.
    // In other models they have pairs of their own.
    if (systemModel == 1) {
        Add(out, {"RevDisp"}, 35, 36);
        Add(out, {"MileageDsp"}, 27, 28);
        Add(out, {"AccFlowDsp"}, 37, 38);
    } else {
        Add(out, {"RevDisp"}, 19, 20);
        Add(out, {"MileageDsp"}, 21, 22);
        Add(out, {"AccFlowDsp"}, 25, 26);
    }
    Add(out, {"txtSecTimeStart", "txtSecTimeEnd"}, 33, 34);
    // Completes the earlier entry for this control, which set the background alone: together they
    // give 33 on 28.
    Add(out, {"txtEneLoss"}, 33, -1);
    Add(out, {"txtSectAvgSpeed"}, 35, 36);
    Add(out, {"txtSectDist"}, 37, 38);
    Add(out, {"txtSectFlow"}, 39, 40);
    Add(out, {"txtSectMileage"}, 41, 42);
    Add(out, {"PageNo"}, 44, 45);
    return out;
}
