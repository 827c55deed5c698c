#pragma once
// One chart sheet ("運行記録計") or temperature sheet ("温度記録計") of a day page, painted on
// any QPainter: the printer's page or the preview. The sheet has its own user scale, x from
// -7000 to 93000 and y from 0 to 12000 (downwards), stretched over the whole device area;
// text is measured and drawn in device pixels at the stated point sizes so that it is not
// stretched with the scale. Colours and font sizes are fixed: the chart colour settings apply
// to the screen only.
#include "trip/TripData.h"

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QRectF>
#include <QString>
#include <vector>

class QPainter;
class QPaintDevice;

// Where the user scale lands on the device.
struct SheetSpace {
    QRectF Device;       // device pixels receiving the sheet
    double Dpi = 96;     // device dots per inch, for pen widths
    static SheetSpace ForDevice(const QPaintDevice& device);

    double toX(double x) const { return Device.left() + (x + 7000.0) * Device.width() / 100000.0; }
    double toY(double y) const { return Device.top() + y * Device.height() / 12000.0; }
    double unitsX(double pixels) const { return pixels * 100000.0 / Device.width(); }
    double unitsY(double pixels) const { return pixels * 12000.0 / Device.height(); }
};

struct SheetOptions {
    int SystemModel = 0;      // 1 GPS-logger model: chart sheets carry the speed panel alone
    bool BikeBands = false;   // speed panel on six rows up to 60 km/h
    bool Preview = false;     // no page number, no event strips; see PrintPrv
    QString FontFamily;       // empty: the painter's current face
    // The program's configuration.
    static SheetOptions FromConfig();
};

// What was drawn, in user units, so that tests read the sheet without pixels.
struct SheetText {
    QString Text;
    QRectF Box;
    double PointSize = 0;
};
struct SheetCurve {
    QString Name;                    // "speed", "revolution", "fuel", "temp1" .. "temp4"
    std::vector<QLineF> Segments;
};
struct SheetTick {
    int EventCode = 0;
    double X = 0;
    double Top = 0;
    double Height = 0;
    QColor Color;
};

// The sampling step of a span: 1 below 1440 seconds, else span / 1440.
qint32 SheetSampleStep(qint32 span);
// Row height of a temperature sheet for those channel flags (bit 1 temperature 1 .. 8).
double TempSheetRowHeight(quint8 channels);
int ChannelCount(quint8 channels);

// One visited sample of a curve or strip: its index in the day page's arrays and its x.
struct SheetSample {
    qsizetype Index = 0;
    double X = 0;
};
// The walk over a day page's samples that every curve and strip shares. lastIndex is the
// array's last index, pageStart the page's start second of the day.
std::vector<SheetSample> WalkSheetSamples(qsizetype lastIndex, qint32 span, qint32 startSecond,
                                          qint32 pageStart);

class ChartSheetDrawer {
public:
    ChartSheetDrawer(QPainter& painter, const SheetSpace& space, const TripRecords& trip,
                     const SheetOptions& options);

    void PrintChartPage(int pageIndex, double u, qint32 span, qint32 startSecond, bool eventStrips);
    void PrintTempPage(int pageIndex, double u, qint32 span, qint32 startSecond, quint8 channels);

    const std::vector<SheetText>& Texts() const { return texts_; }
    const std::vector<SheetCurve>& Curves() const { return curves_; }
    const std::vector<SheetTick>& Ticks() const { return ticks_; }
    // The texts in drawing order.
    QStringList TextList() const;

private:
    struct Panel {
        int Kind = 1;          // 1 speed, 2 engine speed, 8..11 temperature 1..4
        int TopRow = 5;
        double Top = 0;        // y of the frame's top
        double Bottom = 0;     // y of the frame's bottom
        double RowHeight = 0;  // height of a scale row
        int Rows = 7;
    };
    Panel panelFor(int kind, int topRow, double u) const;
    void PrintPageHeader(int sheetKind, int pageIndex, const OpDataPage& page, double u);
    void PrintPanelAxes(const Panel& panel, double u, qint32 span, qint32 startSecond, bool stripLabels);
    void PrintSpeedCurve(const OpDataPage& page, const Panel& panel, double u, qint32 span, qint32 startSecond);
    void PrintFuelCurve(const OpDataPage& page, const Panel& panel, double u, qint32 span, qint32 startSecond);
    void PrintTempCurve(const OpDataPage& page, const Panel& panel, double u, qint32 span, qint32 startSecond);
    void PrintEventStrip(const OpDataPage& page, int row, int eventCode, double u, qint32 span, qint32 startSecond);

    QFont font(double pointSize, bool bold, bool underline) const;
    // Size of the text in user units.
    QSizeF textSize(const QFont& f, const QString& text) const;
    // Draws a text whose box's left-top is (x, y) in user units.
    void drawText(const QFont& f, const QString& text, double x, double y);
    void drawLine(double x1, double y1, double x2, double y2, const QColor& color, int width, Qt::PenStyle style);
    // Runs one drawing step; a failure ends that step only.
    template <class F>
    void step(F&& f);

    QPainter& painter_;
    SheetSpace space_;
    const TripRecords& trip_;
    SheetOptions options_;
    QString family_;
    qint32 pageStart_ = 0;
    std::vector<SheetText> texts_;
    std::vector<SheetCurve> curves_;
    std::vector<SheetTick> ticks_;
};
