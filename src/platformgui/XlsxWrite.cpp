// Workbook::save: the model written as .xlsx through libxlsxwriter.
#include "platformgui/Workbook.h"
#include "platformgui/XlsxDrawings.h"


#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSemaphore>
#include <QTemporaryFile>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <unordered_map>
#include <vector>
#include <sys/stat.h>
#include <xlsxwriter.h>

namespace {

// The switch has no default, so a compiler can warn when a new border style is left out. The
// return after it covers a value outside the enum by drawing no border.
uint8_t lxwBorder(BorderStyle s)
{
    switch (s) {
    case BorderStyle::None: return LXW_BORDER_NONE;
    case BorderStyle::Thin: return LXW_BORDER_THIN;
    case BorderStyle::Medium: return LXW_BORDER_MEDIUM;
    case BorderStyle::Thick: return LXW_BORDER_THICK;
    case BorderStyle::Dashed: return LXW_BORDER_DASHED;
    case BorderStyle::Dotted: return LXW_BORDER_DOTTED;
    case BorderStyle::Double: return LXW_BORDER_DOUBLE;
    case BorderStyle::Hair: return LXW_BORDER_HAIR;
    }
    return LXW_BORDER_NONE;
}

// rgb() gives 0xAARRGGBB and the mask drops the alpha byte, so opaque red 0xFFFF0000 becomes
// 0xFF0000. Callers test isValid() first, because an invalid colour would come out as black.
lxw_color_t lxwColor(const QColor& c) { return lxw_color_t(c.rgb() & 0xFFFFFF); }

// One libxlsxwriter format per pool entry, made when a cell first needs it.
class Formats {
public:
    // The formats made here belong to the lxw_workbook, so the pointers held by this object must
    // not be used after workbook_close.
    Formats(lxw_workbook* wb, const Workbook& book) : m_wb(wb), m_book(book), m_made(size_t(book.formatCount()), nullptr) {}
    // Returns the library format for a pool index, making it on first use and handing out the same
    // pointer afterwards. Date cells have their own cache, because one pool entry may serve both a
    // date and a plain number, and only the date may need the fallback number format.
    lxw_format* get(int index, bool dateTime)
    {
        if (dateTime) {
            // operator[] inserts a null pointer for a new index, which marks it as not made yet.
            // The reference stays good across make(), which does not touch m_dates.
            auto& f = m_dates[index];
            if (!f) {
                // Index 0 also gets a real format here, unlike below: a date is stored as a serial
                // number and would show as a bare number without a date format.
                f = make(m_book.formatAt(index));
                if (m_book.formatAt(index).NumberFormat.isEmpty())
                    format_set_num_format(f, "yyyy/mm/dd hh:mm:ss");
            }
            return f;
        }
        // Entry 0 is treated as the default look, and a null format tells the library to write the
        // cell unstyled.
        if (index == 0)
            return nullptr;
        // Covers an index beyond the pool size seen at construction; the new slots start as null,
        // meaning not made yet.
        if (size_t(index) >= m_made.size())
            m_made.resize(size_t(index) + 1, nullptr);
        if (!m_made[size_t(index)])
            m_made[size_t(index)] = make(m_book.formatAt(index));
        return m_made[size_t(index)];
    }
    // Adds a new format to the workbook on every call, with no caching. get() caches its result,
    // while writeSheet calls it directly for shapes, whose changed copy of a format has no pool
    // index.
    lxw_format* make(const CellFormat& f)
    {
        lxw_format* x = workbook_add_format(m_wb);
        if (!f.FontName.isEmpty())
            format_set_font_name(x, f.FontName.toUtf8().constData());
        // 11 is the size a new library format already has, so only other sizes are set. General
        // and Bottom alignment are passed over below for the same reason.
        if (f.FontSize != 11)
            format_set_font_size(x, f.FontSize);
        if (f.Bold)
            format_set_bold(x);
        if (f.Italic)
            format_set_italic(x);
        if (f.Underline)
            format_set_underline(x, LXW_UNDERLINE_SINGLE);
        if (f.FontColor.isValid())
            format_set_font_color(x, lxwColor(f.FontColor));
        switch (f.HAlignment) {
        case HAlign::General: break;
        case HAlign::Left: format_set_align(x, LXW_ALIGN_LEFT); break;
        case HAlign::Center: format_set_align(x, LXW_ALIGN_CENTER); break;
        case HAlign::Right: format_set_align(x, LXW_ALIGN_RIGHT); break;
        }
        switch (f.VAlignment) {
        case VAlign::Bottom: break;
        case VAlign::Center: format_set_align(x, LXW_ALIGN_VERTICAL_CENTER); break;
        case VAlign::Top: format_set_align(x, LXW_ALIGN_VERTICAL_TOP); break;
        }
        if (f.Wrap)
            format_set_text_wrap(x);
        if (!f.NumberFormat.isEmpty())
            format_set_num_format(x, f.NumberFormat.toUtf8().constData());
        format_set_left(x, lxwBorder(f.Left));
        format_set_top(x, lxwBorder(f.Top));
        format_set_right(x, lxwBorder(f.Right));
        format_set_bottom(x, lxwBorder(f.Bottom));
        if (f.LeftColor.isValid())
            format_set_left_color(x, lxwColor(f.LeftColor));
        if (f.TopColor.isValid())
            format_set_top_color(x, lxwColor(f.TopColor));
        if (f.RightColor.isValid())
            format_set_right_color(x, lxwColor(f.RightColor));
        if (f.BottomColor.isValid())
            format_set_bottom_color(x, lxwColor(f.BottomColor));
        if (f.Fill.isValid()) {
            format_set_pattern(x, LXW_PATTERN_SOLID);
            format_set_bg_color(x, lxwColor(f.Fill));
        }
        return x;
    }

private:
    lxw_workbook* m_wb;
    const Workbook& m_book;
    std::vector<lxw_format*> m_made;
    QHash<int, lxw_format*> m_dates;
};

// Milliseconds go into the fractional seconds, so 5 s and 250 ms become 5.25.
lxw_datetime lxwDate(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime tm = t.time();
    return {d.year(), d.month(), d.day(), tm.hour(), tm.minute(), tm.second() + tm.msec() / 1000.0};
}

// libxlsxwriter's own texts are English; the user reads why in Japanese.
QString failure(lxw_error e)
{
    switch (e) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("メモリが足りません。");
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
        return QStringLiteral("ファイルを作れません。フォルダーに書き込む権限を確かめてください。");
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return QStringLiteral("ファイルに書き込めません。ディスクの空きを確かめてください。");
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
        return QStringLiteral("文字列が長すぎます（1 つのセルに 32,767 文字まで）。");
    case LXW_ERROR_IMAGE_DIMENSIONS:
        return QStringLiteral("画像の大きさを読めません。");
    default:
        return QStringLiteral("書き込めません（書き出しのエラー %1）。").arg(int(e));
    }
}

// Why a file operation failed, from errno, for the user.
QString systemFailure(int code)
{
    switch (code) {
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("書き込む権限がありません。");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクの空きが足りません。");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("フォルダーがありません。");
    case EISDIR:
        return QStringLiteral("同じ名前のフォルダーがあります。");
    default:
        return QStringLiteral("書き込めません（エラー番号 %1）。").arg(code);
    }
}

using EncodedPictures = std::unordered_map<const SheetPicture*, QByteArray>;

// Encoding its pictures is most of the time of saving a workbook of graphs, and each picture
// is encoded on its own: they are encoded side by side on a few threads. The threads stay in
// their pool between workbooks, and with them the buffers each keeps for its pictures.
EncodedPictures EncodePictures(const std::vector<std::unique_ptr<Worksheet>>& sheets)
{
    std::vector<const SheetPicture*> pictures;
    for (const auto& s : sheets)
        for (const SheetPicture& p : s->pictures())
            if (!p.Image.isNull())
                pictures.push_back(&p);
    // Sized in full before the threads start, so each writes its own element and the vector never
    // reallocates under them.
    std::vector<QByteArray> encoded(pictures.size());
    std::atomic<size_t> next{0};
    const auto work = [&] {
        // The atomic counter hands every index to exactly one thread, so a slow picture holds up
        // only the thread that took it.
        for (size_t i = next++; i < pictures.size(); i = next++) {
            try {
                encoded[i] = pictures[i]->png();
            } catch (...) {
                // Left empty: the sheet's writer encodes it again and says what failed.
            }
        }
    };
    static QThreadPool helpersPool;
    // Runs once, on the first call. The limit is one less than the ideal thread count, held
    // between 1 and 3, to leave room for the calling thread: 8 gives 3 helpers, 2 gives 1.
    static const bool sized = [] {
        helpersPool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 3));
        return true;
    }();
    (void)sized;
    QThreadPool* pool = &helpersPool;
    // The calling thread takes a share too, so one helper fewer than there are pictures is enough:
    // 2 pictures start 1 helper, while 0 or 1 start none.
    const int helpers = int(std::min<size_t>(pictures.size() > 1 ? pictures.size() - 1 : 0, size_t(pool->maxThreadCount())));
    QSemaphore done;
    for (int h = 0; h < helpers; ++h)
        pool->start([&] {
            work();
            done.release();
        });
    work();
    // Waits until every helper has released once. The helpers hold references to locals of this
    // function, so returning or moving the results earlier would leave them working on dead or
    // moved data.
    done.acquire(helpers);
    EncodedPictures result;
    for (size_t i = 0; i < pictures.size(); ++i)
        result.emplace(pictures[i], std::move(encoded[i]));
    return result;
}

// Writes one sheet in a fixed order: sizes, merged blocks, cells, shapes, pictures, page setup. It
// stops at the first reported failure with a message in *error, which must not be null. The sheet
// already added stays in the workbook, so the caller must still close it.
bool writeSheet(lxw_workbook* wb, const Worksheet& s, Formats& formats, const EncodedPictures& encoded,
                QList<QByteArray>& keep, QString* error)
{
    const QByteArray name = s.name().toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(wb, name.constData());
    if (!ws) {
        *error = QStringLiteral("シート「%1」を書き出せません。").arg(s.name());
        return false;
    }
    // The model counts rows and columns from 1 and the library from 0, hence the - 1 here and in
    // the calls below: column 1 is passed as 0.
    for (auto it = s.columnWidths().cbegin(); it != s.columnWidths().cend(); ++it)
        worksheet_set_column(ws, lxw_col_t(it.key() - 1), lxw_col_t(it.key() - 1), it.value(), nullptr);
    for (auto it = s.rowHeights().cbegin(); it != s.rowHeights().cend(); ++it)
        worksheet_set_row(ws, lxw_row_t(it.key() - 1), it.value(), nullptr);

    Workbook& book = s.workbook();
    // Looks up the format of a block's top left cell. A position with no stored cell counts as
    // entry 0, which gives a null format.
    auto cellFormat = [&](int row, int col) {
        const auto it = s.cells().find(Worksheet::key(row, col));
        return formats.get(it == s.cells().end() ? 0 : it->second.Format, false);
    };
    // Merged blocks and shapes first: merging writes blanks over the block, the cells follow.
    for (const CellRect& m : s.mergedRanges())
        worksheet_merge_range(ws, lxw_row_t(m.Top - 1), lxw_col_t(m.Left - 1), lxw_row_t(m.Bottom - 1),
                              lxw_col_t(m.Right - 1), "", cellFormat(m.Top, m.Left));
    for (const auto& [k, c] : s.cells()) {
        const lxw_row_t r = lxw_row_t(Worksheet::keyRow(k) - 1);
        const lxw_col_t col = lxw_col_t(Worksheet::keyColumn(k) - 1);
        lxw_error e = LXW_NO_ERROR;
        // The stored type of the value picks the kind of cell. An empty value is still written as
        // a blank so that its borders and fill appear.
        switch (c.Value.typeId()) {
        case QMetaType::UnknownType:
            e = worksheet_write_blank(ws, r, col, formats.get(c.Format, false));
            break;
        case QMetaType::QString:
            e = worksheet_write_string(ws, r, col, c.Value.toString().toUtf8().constData(), formats.get(c.Format, false));
            break;
        case QMetaType::Double:
            e = worksheet_write_number(ws, r, col, c.Value.toDouble(), formats.get(c.Format, false));
            break;
        case QMetaType::Bool:
            e = worksheet_write_boolean(ws, r, col, c.Value.toBool() ? 1 : 0, formats.get(c.Format, false));
            break;
        case QMetaType::QDateTime: {
            lxw_datetime d = lxwDate(c.Value.toDateTime());
            e = worksheet_write_datetime(ws, r, col, &d, formats.get(c.Format, true));
            break;
        }
        // Any other type writes nothing and reports no error, so numbers have to be stored as
        // Double to reach the file.
        default:
            break;
        }
        if (e != LXW_NO_ERROR) {
            *error = QStringLiteral("%1!%2：%3").arg(s.name(), CellAddress(int(r) + 1, int(col) + 1), failure(e));
            return false;
        }
    }
    // A text box becomes a merged, wrapped block holding its text (libxlsxwriter writes no
    // text boxes).
    for (const SheetShape& sh : s.shapes()) {
        // A copy, so that forcing the wrap does not alter the model.
        CellFormat f = sh.Format;
        f.Wrap = true;
        lxw_format* x = formats.make(f);
        const CellRect& a = sh.Anchor;
        const QByteArray text = sh.Text.toUtf8();
        lxw_error e;
        // The library refuses to merge a single cell, so a box covering just one is written as an
        // ordinary string.
        if (a.rows() == 1 && a.columns() == 1)
            e = worksheet_write_string(ws, lxw_row_t(a.Top - 1), lxw_col_t(a.Left - 1), text.constData(), x);
        else
            e = worksheet_merge_range(ws, lxw_row_t(a.Top - 1), lxw_col_t(a.Left - 1), lxw_row_t(a.Bottom - 1),
                                      lxw_col_t(a.Right - 1), text.constData(), x);
        if (e != LXW_NO_ERROR) {
            *error = QStringLiteral("%1：図形「%2」：%3").arg(s.name(), sh.Name, failure(e));
            return false;
        }
    }
    for (const SheetPicture& p : s.pictures()) {
        const QImage img = p.image();
        if (img.isNull()) {
            *error = QStringLiteral("%1：%2 の図は画像ではありません。").arg(s.name(), CellAddress(p.Row, p.Column));
            return false;
        }
        const auto done = encoded.find(&p);
        // Uses the bytes made beforehand when there are any. An entry left empty by a failed
        // encoding fails the signature test below and is encoded again from the image.
        QByteArray png = done != encoded.end() ? done->second : p.png();
        // Bytes that do not begin with the PNG signature, whether empty or in another format, are
        // replaced by the image saved as PNG.
        if (!png.startsWith("\x89PNG")) {
            QBuffer b(&png);
            png.clear();
            b.open(QIODevice::WriteOnly);
            img.save(&b, "PNG");
        }
        // The list belongs to save() and outlives workbook_close, so the bytes handed to the
        // library stay valid until the file is written. Growing the list moves the QByteArray
        // handles, not the data they point to.
        keep.append(png);
        lxw_image_options o{};
        // Offsets are in points, 72 to the inch, and the library wants pixels at 96 to the inch:
        // 36 points become 48.
        o.x_offset = int32_t(p.OffsetX * 96 / 72);
        o.y_offset = int32_t(p.OffsetY * 96 / 72);
        // libxlsxwriter sizes the image by its own resolution; asking for points, the scale
        // goes from the pixels at 96 dpi.
        const double dpiX = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() * 0.0254 : 96;
        const double dpiY = img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() * 0.0254 : 96;
        // The scale is the wanted width over the natural width, both in 96 dpi pixels. A width of
        // 144 points is 192 pixels; an image 768 pixels wide at 192 dpi is naturally 384, so the
        // scale is 0.5. An empty Size keeps the natural size.
        o.x_scale = p.Size.isEmpty() ? 1.0 : (p.Size.width() * 96 / 72) / (img.width() * 96 / dpiX);
        o.y_scale = p.Size.isEmpty() ? 1.0 : (p.Size.height() * 96 / 72) / (img.height() * 96 / dpiY);
        const lxw_error e = worksheet_insert_image_buffer_opt(ws, lxw_row_t(p.Row - 1), lxw_col_t(p.Column - 1),
                                                              reinterpret_cast<const unsigned char*>(keep.last().constData()),
                                                              size_t(keep.last().size()), &o);
        if (e != LXW_NO_ERROR) {
            *error = QStringLiteral("%1：%2 の図：%3").arg(s.name(), CellAddress(p.Row, p.Column), failure(e));
            return false;
        }
    }
    const PageSetup& pg = s.pageSetup();
    worksheet_set_paper(ws, 9); // A4
    if (pg.Landscape)
        worksheet_set_landscape(ws);
    worksheet_set_margins(ws, pg.MarginLeft, pg.MarginRight, pg.MarginTop, pg.MarginBottom);
    if (pg.PrintArea.isValid())
        worksheet_print_area(ws, lxw_row_t(pg.PrintArea.Top - 1), lxw_col_t(pg.PrintArea.Left - 1),
                             lxw_row_t(pg.PrintArea.Bottom - 1), lxw_col_t(pg.PrintArea.Right - 1));
    if (pg.CenterHorizontally)
        worksheet_center_horizontally(ws);
    // Manual breaks win over fitting to the width; the two are never set together.
    if (!pg.RowBreaks.isEmpty()) {
        std::vector<lxw_row_t> breaks;
        // A break is stored as the first row of the new page: 21 is passed as 20, which breaks
        // between rows 20 and 21.
        for (int b : pg.RowBreaks)
            breaks.push_back(lxw_row_t(b - 1));
        // The library reads the array up to a zero, so this end mark is required.
        breaks.push_back(0);
        worksheet_set_h_pagebreaks(ws, breaks.data());
    } else if (pg.FitToWidth) {
        // One page wide, and 0 for as many pages tall as the rows need.
        worksheet_fit_to_pages(ws, 1, 0);
    }
    if (book.indexOf(s) == book.activeSheet())
        worksheet_activate(ws);
    return true;
}

} // namespace

// Builds the whole workbook in a temporary file and renames it over the target only when every
// step has succeeded, so a failed save leaves an existing file as it was. Returns false with a
// message in *error if the caller passed one; on success *error is not cleared.
bool Workbook::save(const QString& path, QString* error) const
{
    QString dummy;
    QString& err = error ? *error : dummy;
    const QFileInfo target(path);
    const QString dir = target.absolutePath();
    if (!QFileInfo(dir).isDir()) {
        err = QStringLiteral("フォルダー %1 がありません。").arg(QDir::toNativeSeparators(dir));
        return false;
    }
    // A unique temporary name beside the target, so that the rename stays in one file system.
    QString tmp;
    {
        // The X's are replaced by random characters. Opening the file also shows early whether the
        // folder can be written to.
        QTemporaryFile probe(dir + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
        if (!probe.open()) {
            err = QStringLiteral("%1 に書き込めません。%2").arg(QDir::toNativeSeparators(path), systemFailure(errno));
            return false;
        }
        tmp = probe.fileName();
        // The file stays on disk after the probe closes it, which keeps the name taken until the
        // library writes to it.
        probe.setAutoRemove(false);
    }
    const QByteArray tmpName = QFile::encodeName(tmp);
    // A named local, because the options hold only a pointer into it.
    const QByteArray tmpDir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    // Constant memory mode needs cells in row order and drops earlier rows. The shapes are written
    // after all the cells and may go back up the sheet, so everything has to stay in memory.
    options.constant_memory = 0;
    options.tmpdir = const_cast<char*>(tmpDir.constData());
    lxw_workbook* wb = workbook_new_opt(tmpName.constData(), &options);
    if (!wb) {
        QFile::remove(tmp);
        err = QStringLiteral("ワークブックの書き出しを始められません。");
        return false;
    }
    Formats formats(wb, *this);
    QList<QByteArray> keep;
    bool ok = true;
    const QByteArray definition = m_definition.toUtf8();
    if (!m_definition.isEmpty())
        workbook_set_custom_property_string(wb, kWorkbookDefinitionProperty, definition.constData());
    const EncodedPictures encoded = EncodePictures(m_sheets);
    for (const auto& s : m_sheets)
        if (!(ok = writeSheet(wb, *s, formats, encoded, keep, &err)))
            break;
    // Called even after a sheet has failed, because closing is also what frees the workbook. Its
    // own error is reported only if nothing failed before, so the first message is kept. The
    // drawings step opens the file by name and so has to come after this.
    const lxw_error closed = workbook_close(wb);
    if (ok && closed != LXW_NO_ERROR) {
        err = QStringLiteral("%1 に書き込めません。%2").arg(QDir::toNativeSeparators(path), failure(closed));
        ok = false;
    }
    // The drawings a template brought (libxlsxwriter writes pictures only).
    if (ok && !WriteSheetDrawings(tmp, m_sheets, &err)) {
        err = QStringLiteral("%1 に書き込めません。%2").arg(QDir::toNativeSeparators(path), err);
        ok = false;
    }
    const QByteArray targetName = QFile::encodeName(target.absoluteFilePath());
    if (ok) {
        // The temporary file was made private to this user; the workbook gets the mode of the
        // file it replaces, or the one a new file gets.
        struct stat st {};
        // The mode is set before the rename, so the workbook never appears under its final name
        // with the private one.
        mode_t mode;
        if (::stat(targetName.constData(), &st) == 0) {
            // Keeps the permission bits with setuid, setgid and sticky, and drops the file type
            // bits.
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            // With a mask of 022 a new file gets 0644.
            mode = 0666 & ~mask;
        }
        ::chmod(tmpName.constData(), mode);
    }
    // Within one file system rename replaces the target in a single step, so a reader sees either
    // the old workbook or the new one.
    if (ok && std::rename(tmpName.constData(), targetName.constData()) != 0) {
        err = QStringLiteral("%1 を置き換えられません。%2").arg(QDir::toNativeSeparators(path), systemFailure(errno));
        ok = false;
    }
    // After a successful rename the temporary name no longer exists, so only a failure leaves
    // something to delete.
    if (!ok)
        QFile::remove(tmp);
    return ok;
}
