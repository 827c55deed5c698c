#pragma once
// The picture surface of the daily report graphs and the drawing conventions every graph family
// shares: user coordinates (89400 wide, 0 at the top left), the grid with its km/h labels, the
// box, the rule for stretches without a position fix, and how a picture is saved.
#include "reports/daily/ReportSamples.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QString>

#include <functional>
#include <memory>
#include <span>
#include <vector>

class QPainter;

namespace DailyReport {

// The one print resolution of the graph pictures (dots per inch); a twip is 1/1440 inch.
constexpr int kGraphDotsPerInch = 300;
constexpr int kGraphWidthTwips = 17400;
constexpr int kSpeedGraphHeightTwips = 1900;
constexpr int kTallGraphHeightTwips = 3800;  // coach and divergence pictures
constexpr double kGraphUserWidth = 89400;
constexpr double kGraphLeft = 3000;          // x of the time axis start
constexpr qint16 kNoFixDirection = 10000;    // headings from here on mean "no position fix"

// Pixels of a length in twips at the graph resolution.
int GraphTwipsToPixels(int twips);
// A white image of 17400 twips by heightTwips at the graph resolution.
QImage NewReportGraphImage(int heightTwips);

inline bool HasPositionFix(qint16 direction) { return direction < kNoFixDirection; }

// The pictures saved in this process stay in memory, so the printed sheet takes them without
// reading the bitmaps back. A kept picture is given only while its file is the one written (or
// still being written).
void KeepGraphPicture(const QString& path, const QImage& image);
// The picture of a bitmap file: the kept one, else the file read; null when neither.
QImage GraphPicture(const QString& path);
// Lets every kept picture go (the files stay).
void ForgetGraphPictures();

// While a scope is open, the bitmaps of saved pictures are written on helper threads, so a
// graph is drawn (and a report laid out) while the bitmaps before it are still being written.
// The outermost scope waits for them as it closes: every file is complete once the call that
// opened it returns. Without a scope a bitmap is written before save() returns.
class GraphWriteScope {
public:
    GraphWriteScope();
    ~GraphWriteScope();
    GraphWriteScope(const GraphWriteScope&) = delete;
    GraphWriteScope& operator=(const GraphWriteScope&) = delete;
};

// The speed line colour: (0, 96, 192) when "GrpColor" holds the number 1, else black.
QColor ReportSpeedLineColour();

// Draws in user units onto an image the caller owns; the image keeps what is drawn until it is
// cleared (the callers clear it after each graph).
class ReportGraphSurface {
public:
    ReportGraphSurface(QImage& image, double userHeight);
    ~ReportGraphSurface();
    ReportGraphSurface(const ReportGraphSurface&) = delete;
    ReportGraphSurface& operator=(const ReportGraphSurface&) = delete;

    QImage& image()
    {
        flushLines();
        return image_;
    }
    double userHeight() const { return userHeight_; }
    // Pixel position of a user point (for callers and tests).
    QPointF toPixel(double x, double y) const;

    void clear();
    void line(double x1, double y1, double x2, double y2, const QColor& colour, bool dotted = false,
              int width = 1);
    void box(double x1, double y1, double x2, double y2);
    // Text size in user units at a font size in points.
    double textWidth(const QString& text, double points) const;
    double textHeight(double points) const;
    // Text with its top-left corner at (x, y).
    void text(double x, double y, const QString& text, double points, const QColor& colour);
    // Writes the picture as a Windows bitmap, replacing an older file; false when it fails.
    bool save(const QString& path);

private:
    QPainter& painter();
    void finish();
    // Solid lines wait in one batch per pen and are drawn together before anything else is
    // drawn: a graph's thousands of segments become a few painter calls, and segments of one
    // pixel column joined end to end are drawn as that column's span.
    struct LineBatch {
        QColor Colour;
        int Width = 1;
        std::vector<QLineF> Lines;
        // The run of joined segments within one pixel column not yet put in Lines.
        bool InRun = false;
        int Segments = 0;
        double Column = 0;
        QPointF First;
        QPointF Last;
        double Top = 0;
        double Bottom = 0;
        void endRun();
    };
    void batchLine(const QPointF& from, const QPointF& to, const QColor& colour, int width);
    void flushLines();
    void setPen(const QColor& colour, bool dotted, int width);

    QImage& image_;
    double userHeight_;
    double sx_;
    double sy_;
    std::unique_ptr<QPainter> painter_;
    // The pen the painter holds, so a graph's many segments in one colour set it once.
    QColor penColour_;
    int penWidth_ = -1;   // -1: not known
    bool penDotted_ = false;
    std::vector<LineBatch> batches_;   // in the order of their first line
};

// One horizontal grid of a frame: lines 1..lines at y = 20 + (i - 1) × gap, line 1 labelled
// "km/h", the others by numberLabel(i).
struct GraphGridLayout {
    int lines = 0;
    double gap = 0;
    std::function<int(int)> numberLabel;
    double unitFontPoints = 7;
    double numberFontPoints = 8;
    QColor labelColour = Qt::black;
};

// The conventions shared by the coach, speed page and divergence graphs.
class ReportGraphFrame {
public:
    explicit ReportGraphFrame(ReportGraphSurface& surface) : surface_(surface) {}

    ReportGraphSurface& surface() { return surface_; }
    // Clears the surface and draws the grid lines with their labels.
    void drawGrid(const GraphGridLayout& layout);
    // The outline from (0, 0) to (0.999 × 89400, bottom).
    void drawBox(double bottom);

    // How two consecutive samples are joined: a segment between their points, a segment along
    // the zero line (both without fix), or nothing (one with a fix, the other without).
    enum class Join { Segment, ZeroLine, None };
    static Join JoinOf(qint16 previousDirection, qint16 direction);
    // Draws the join; zeroLineY < 0 draws nothing for a pair without fix. True when the pair
    // counts as drawn (both with a fix or both without).
    bool join(double x1, double y1, qint16 previousDirection, double x2, double y2, qint16 direction,
              double zeroLineY, const QColor& colour, int width = 1, bool skip = false);

    // prefix & n & ".bmp"
    static QString PicturePath(const QString& prefix, int n);
    bool savePicture(const QString& prefix, int n);

private:
    ReportGraphSurface& surface_;
};

// The per-second series of a sample set as the graphs draw them: the report's sets keep element 0
// as a placeholder, so sample i (from 1) is element i - 1 of these views.
struct GraphSamples {
    std::span<const quint8> Speed;
    std::span<const double> IdealSpeed;
    std::span<const qint16> Direction;
};
inline GraphSamples SamplesOf(const ReportSampleSet& set)
{
    const auto past = [](const auto& v) { return std::span(v).subspan(v.empty() ? 0 : 1); };
    return {past(set.Speed), past(set.IdealSpeed), past(set.Direction)};
}

}  // namespace DailyReport
