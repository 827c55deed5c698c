#include "reports/daily/ReportGraphFrame.h"

#include "core/CommonHelpers.h"
#include "core/FileHelpers.h"
#include "core/SettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPen>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>


namespace DailyReport {

namespace {

QFont LabelFont(double points)
{
    QFont font;
    font.setPointSizeF(points);
    return font;
}

struct KeptPicture {
    QImage Image;
    FileStamp Stamp;
};

QHash<QString, KeptPicture>& KeptPictures()
{
    static QHash<QString, KeptPicture> pictures;
    return pictures;
}

QString PictureKey(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

void FillWhite(QImage& image)
{
    if (image.isNull())
        return;
    // White is every byte set in the 32-bit formats: one memset is the fastest fill there is.
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)
        std::memset(image.bits(), 0xff, static_cast<size_t>(image.sizeInBytes()));
    else
        image.fill(Qt::white);
}

// Bitmaps written on helper threads: each is opened before save() returns, so a file that
// cannot be made fails there, on the drawing thread; what the helpers report is taken in by the thread
// that drew (the kept pictures are its own) once it waits for them.
struct BitmapWrites {
    std::mutex Lock;
    std::condition_variable Done;
    int Pending = 0;
    QStringList Failed;   // files a helper could not finish (removed again)
    int Scopes = 0;       // open GraphWriteScopes of the drawing thread
    QThreadPool Pool;
    BitmapWrites() { Pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 3)); }
};

BitmapWrites& Writes()
{
    static BitmapWrites writes;
    return writes;
}

// Kept pictures whose files were being written when they were kept: their stamps are taken
// once the files are complete.
QSet<QString>& PendingStamps()
{
    static QSet<QString> keys;
    return keys;
}

// Waits for every bitmap still being written; a picture whose file failed is kept no longer.
void FinishGraphWrites()
{
    if (PendingStamps().isEmpty())
        return;
    BitmapWrites& w = Writes();
    QStringList failed;
    {
        std::unique_lock<std::mutex> lock(w.Lock);
        w.Done.wait(lock, [&] { return w.Pending == 0; });
        failed.swap(w.Failed);
    }
    for (const QString& path : std::as_const(failed))
        KeptPictures().remove(PictureKey(path));
    for (const QString& key : std::as_const(PendingStamps())) {
        const auto kept = KeptPictures().find(key);
        if (kept != KeptPictures().end())
            kept->Stamp = StampOf(key);
    }
    PendingStamps().clear();
}

}  // namespace

GraphWriteScope::GraphWriteScope() { ++Writes().Scopes; }

GraphWriteScope::~GraphWriteScope()
{
    if (--Writes().Scopes == 0)
        FinishGraphWrites();
}

void KeepGraphPicture(const QString& path, const QImage& image)
{
    FinishGraphWrites();
    const FileStamp stamp = StampOf(path);
    if (stamp.Size < 0 || image.isNull())
        KeptPictures().remove(PictureKey(path));
    else
        KeptPictures().insert(PictureKey(path), {image, stamp});
}

QImage GraphPicture(const QString& path)
{
    // A picture whose file is still being written is what is being written: no need to wait.
    if (PendingStamps().contains(PictureKey(path))) {
        const auto pending = KeptPictures().constFind(PictureKey(path));
        if (pending != KeptPictures().constEnd())
            return pending->Image;
    }
    FinishGraphWrites();
    const auto kept = KeptPictures().constFind(PictureKey(path));
    if (kept != KeptPictures().constEnd() && kept->Stamp == StampOf(path))
        return kept->Image;
    return QImage(path);
}

void ForgetGraphPictures()
{
    FinishGraphWrites();
    KeptPictures().clear();
}

int GraphTwipsToPixels(int twips)
{
    return static_cast<int>(std::lround(twips * static_cast<double>(kGraphDotsPerInch) / 1440.0));
}

QImage NewReportGraphImage(int heightTwips)
{
    QImage image(QSize(GraphTwipsToPixels(kGraphWidthTwips), GraphTwipsToPixels(heightTwips)), QImage::Format_RGB32);
    const int dotsPerMeter = static_cast<int>(std::lround(kGraphDotsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    FillWhite(image);
    return image;
}

QColor ReportSpeedLineColour()
{
    bool ok = false;
    const double value = GetIniSetting(QStringLiteral("Gavrel"), QStringLiteral("ReptSection"),
                                       QStringLiteral("GrpColor"), QStringLiteral("0"))
                             .trimmed()
                             .toDouble(&ok);
    return ok && value == 1 ? QColor(0, 96, 192) : QColor(Qt::black);
}

ReportGraphSurface::ReportGraphSurface(QImage& image, double userHeight)
    : image_(image),
      userHeight_(userHeight),
      sx_(image.width() / kGraphUserWidth),
      sy_(image.height() / userHeight)
{
}

ReportGraphSurface::~ReportGraphSurface() { finish(); }

QPointF ReportGraphSurface::toPixel(double x, double y) const { return {x * sx_, y * sy_}; }

QPainter& ReportGraphSurface::painter()
{
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&image_);
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->setBrush(Qt::NoBrush);
        penWidth_ = -1;
    }
    return *painter_;
}

void ReportGraphSurface::finish()
{
    flushLines();
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
}

void ReportGraphSurface::clear()
{
    finish();
    // The callers clear before and after each graph; FillWhite skips an image nothing has
    // drawn on since its last fill.
    FillWhite(image_);
}

// A width-1 pen is one pixel of a 96-dpi screen, as the graph's line widths are given: three
// dots at the print resolution.
static QPen GraphPen(const QColor& colour, bool dotted, int width)
{
    QPen pen(colour);
    pen.setCosmetic(true);
    pen.setWidthF(3.0 * width);
    pen.setStyle(dotted ? Qt::DotLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void ReportGraphSurface::setPen(const QColor& colour, bool dotted, int width)
{
    QPainter& p = painter();
    if (penWidth_ != width || penDotted_ != dotted || penColour_ != colour) {
        p.setPen(GraphPen(colour, dotted, width));
        penColour_ = colour;
        penWidth_ = width;
        penDotted_ = dotted;
    }
}

void ReportGraphSurface::line(double x1, double y1, double x2, double y2, const QColor& colour, bool dotted,
                              int width)
{
    const QPointF from = toPixel(x1, y1), to = toPixel(x2, y2);
    // A graph running past the picture's right edge (a coach graph of several days) gives many
    // segments that cannot touch a pixel: skip them before the painter clips them one by one.
    const double reach = 3.0 * width + 1;
    if (std::min(from.x(), to.x()) > image_.width() + reach || std::max(from.x(), to.x()) < -reach)
        return;
    if (!dotted) {
        batchLine(from, to, colour, width);
        return;
    }
    // A dotted line's pattern runs on along the line: it is drawn at once, after what waits.
    flushLines();
    setPen(colour, dotted, width);
    painter().drawLine(from, to);
}

void ReportGraphSurface::LineBatch::endRun()
{
    if (!InRun)
        return;
    InRun = false;
    Lines.emplace_back(First, Last);
    // The column's span covers every segment between; one segment is drawn as it is.
    if (Segments > 1 && Bottom > Top) {
        const double x = (First.x() + Last.x()) / 2;
        Lines.emplace_back(QPointF(x, Top), QPointF(x, Bottom));
    }
}

void ReportGraphSurface::batchLine(const QPointF& from, const QPointF& to, const QColor& colour, int width)
{
    auto batch = std::find_if(batches_.begin(), batches_.end(),
                              [&](const LineBatch& b) { return b.Width == width && b.Colour == colour; });
    if (batch == batches_.end()) {
        LineBatch fresh;
        fresh.Colour = colour;
        fresh.Width = width;
        batches_.push_back(std::move(fresh));
        batch = batches_.end() - 1;
    }
    const double column = std::floor(from.x());
    const bool oneColumn = std::floor(to.x()) == column;
    if (batch->InRun && oneColumn && column == batch->Column && from == batch->Last) {
        batch->Last = to;
        batch->Top = std::min(batch->Top, to.y());
        batch->Bottom = std::max(batch->Bottom, to.y());
        ++batch->Segments;
        return;
    }
    batch->endRun();
    if (!oneColumn) {
        batch->Lines.emplace_back(from, to);
        return;
    }
    batch->InRun = true;
    batch->Segments = 1;
    batch->Column = column;
    batch->First = from;
    batch->Last = to;
    batch->Top = std::min(from.y(), to.y());
    batch->Bottom = std::max(from.y(), to.y());
}

void ReportGraphSurface::flushLines()
{
    for (LineBatch& batch : batches_) {
        batch.endRun();
        if (batch.Lines.empty())
            continue;
        setPen(batch.Colour, false, batch.Width);
        painter().drawLines(batch.Lines.data(), static_cast<int>(batch.Lines.size()));
        batch.Lines.clear();
    }
}

void ReportGraphSurface::box(double x1, double y1, double x2, double y2)
{
    flushLines();
    QPainter& p = painter();
    p.setPen(GraphPen(Qt::black, false, 1));
    penWidth_ = -1;
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(toPixel(x1, y1), toPixel(x2, y2)));
}

double ReportGraphSurface::textWidth(const QString& text, double points) const
{
    return QFontMetricsF(LabelFont(points), &image_).horizontalAdvance(text) / sx_;
}

double ReportGraphSurface::textHeight(double points) const
{
    return QFontMetricsF(LabelFont(points), &image_).height() / sy_;
}

void ReportGraphSurface::text(double x, double y, const QString& text, double points, const QColor& colour)
{
    const QFont font = LabelFont(points);
    const QFontMetricsF metrics(font, &image_);
    const QPointF at = toPixel(x, y);
    // Text that starts past the right edge shows nothing.
    if (at.x() > image_.width() + metrics.height())
        return;
    flushLines();
    QPainter& p = painter();
    p.setFont(font);
    p.setPen(colour);
    penWidth_ = -1;
    p.drawText(QPointF(at.x(), at.y() + metrics.ascent()), text);
}

namespace {

void PutLe(uchar* at, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uchar>(value >> (8 * i));
}

// A 24-bit Windows bitmap of a 32-bit image, written in one go to the open file: the general
// writer spends most of its time per pixel.
bool WriteBitmap(const QImage& image, QFile& file)
{
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        return image.save(&file, "BMP");
    const int w = image.width(), h = image.height();
    const qsizetype rowBytes = ((qsizetype(w) * 24 + 31) / 32) * 4;
    constexpr int kHeader = 14 + 40;
    std::vector<uchar> buffer;
    buffer.resize(size_t(kHeader + rowBytes * h));
    uchar* b = buffer.data();
    std::memset(b, 0, kHeader);
    b[0] = 'B';
    b[1] = 'M';
    PutLe(b + 2, quint32(buffer.size()), 4);
    PutLe(b + 10, kHeader, 4);
    PutLe(b + 14, 40, 4);
    PutLe(b + 18, quint32(w), 4);
    PutLe(b + 22, quint32(h), 4);
    PutLe(b + 26, 1, 2);
    PutLe(b + 28, 24, 2);
    PutLe(b + 34, quint32(rowBytes * h), 4);
    PutLe(b + 38, quint32(image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : 2834), 4);
    PutLe(b + 42, quint32(image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : 2834), 4);
    for (int y = 0; y < h; ++y) {
        // Rows run from the bottom up.
        uchar* out = b + kHeader + rowBytes * (h - 1 - y);
        const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            out[0] = uchar(qBlue(in[x]));
            out[1] = uchar(qGreen(in[x]));
            out[2] = uchar(qRed(in[x]));
            out += 3;
        }
        std::memset(out, 0, size_t(rowBytes - qsizetype(w) * 3));
    }
    return file.write(reinterpret_cast<const char*>(b), qint64(buffer.size())) == qint64(buffer.size());
}

// Writes and closes the open file; a file not written whole is removed.
bool FinishBitmap(const QImage& image, QFile& file)
{
    bool ok = WriteBitmap(image, file);
    file.close();
    ok = ok && file.error() == QFileDevice::NoError;
    if (!ok)
        file.remove();
    return ok;
}

}  // namespace

bool ReportGraphSurface::save(const QString& path)
{
    finish();
    if (ExistsPath(path, false))
        DeletePath(path, false);
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::WriteOnly) || (Writes().Scopes == 0 && !FinishBitmap(image_, *file))) {
        KeepGraphPicture(path, QImage());
        return false;
    }
    if (Writes().Scopes > 0) {
        BitmapWrites& w = Writes();
        {
            const std::lock_guard<std::mutex> lock(w.Lock);
            ++w.Pending;
        }
        // The helper holds its own reference to the picture while it writes; the picture is kept
        // now and its file's stamp taken once the helper is done.
        w.Pool.start([image = image_, file, path] {
            bool ok = false;
            try {
                ok = FinishBitmap(image, *file);
            } catch (...) {
                // Out of memory for the bitmap's buffer: the file goes, as any failed write.
                file->remove();
            }
            BitmapWrites& done = Writes();
            const std::lock_guard<std::mutex> lock(done.Lock);
            if (!ok)
                done.Failed << path;
            --done.Pending;
            done.Done.notify_all();
        });
        KeptPictures().insert(PictureKey(path), {image_, {}});
        PendingStamps().insert(PictureKey(path));
    } else {
        // The picture is kept as it is; the surface goes on with another image of the same
        // kind (the callers clear it before drawing again), so nothing is copied.
        KeepGraphPicture(path, image_);
    }
    QImage fresh(image_.size(), image_.format());
    fresh.setDotsPerMeterX(image_.dotsPerMeterX());
    fresh.setDotsPerMeterY(image_.dotsPerMeterY());
    image_ = fresh;
    return true;
}

void ReportGraphFrame::drawGrid(const GraphGridLayout& layout)
{
    surface_.clear();
    for (int i = 1; i <= layout.lines; ++i) {
        const double y = 20 + (i - 1) * layout.gap;
        surface_.line(i == 1 ? 0 : kGraphLeft, y, kGraphUserWidth, y, Qt::black, i >= 2);
        const bool unit = i == 1;
        const QString label = unit ? QStringLiteral("km/h") : QString::number(layout.numberLabel(i));
        const double points = unit ? layout.unitFontPoints : layout.numberFontPoints;
        const double top = y - surface_.textHeight(points) + (unit ? 0 : 5);
        surface_.text(kGraphLeft - surface_.textWidth(label, points) - 300, top, label, points,
                      layout.labelColour);
    }
}

void ReportGraphFrame::drawBox(double bottom) { surface_.box(0, 0, 0.999 * kGraphUserWidth, bottom); }

ReportGraphFrame::Join ReportGraphFrame::JoinOf(qint16 previousDirection, qint16 direction)
{
    const bool before = HasPositionFix(previousDirection);
    const bool now = HasPositionFix(direction);
    if (before && now)
        return Join::Segment;
    if (!before && !now)
        return Join::ZeroLine;
    return Join::None;
}

bool ReportGraphFrame::join(double x1, double y1, qint16 previousDirection, double x2, double y2,
                            qint16 direction, double zeroLineY, const QColor& colour, int width, bool skip)
{
    switch (JoinOf(previousDirection, direction)) {
    case Join::Segment:
        if (!skip)
            surface_.line(x1, y1, x2, y2, colour, false, width);
        return true;
    case Join::ZeroLine:
        if (!skip && zeroLineY >= 0)
            surface_.line(x1, zeroLineY, x2, zeroLineY, colour, false, width);
        return true;
    case Join::None:
        break;
    }
    return false;
}

QString ReportGraphFrame::PicturePath(const QString& prefix, int n)
{
    return prefix + QString::number(n) + QStringLiteral(".bmp");
}

bool ReportGraphFrame::savePicture(const QString& prefix, int n) { return surface_.save(PicturePath(prefix, n)); }

}  // namespace DailyReport
