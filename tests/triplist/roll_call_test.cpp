// Roll calls of the opened trip: the photo files decoded pixel by pixel (mirrored too), broken
// files reported with the old picture kept, the answer and alcohol texts, the record window's
// rows, paging without wrap, a driver who is neither driver of the trip, the list window, and
// the roll-call sheet read back from the written workbook and its printed page.
#include "TripListTestDb.h"

#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "coregui/WindowRegistry.h"
#include "trip/TenkoQuestions.h"
#include "trip/TripData.h"
#include "triplist/FrmCallList.h"
#include "triplist/FrmImage.h"
#include "triplist/FrmRollCall.h"
#include "coregui/WindowHelpers.h"
#include "platformgui/Workbook.h"
#include "coregui/WorkbookPresenter.h"
#include "triplist/RollCallPhoto.h"
#include "triplist/RollCallSheet.h"
#include "triplist/RollCallTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <zlib.h>

namespace {

// A picture whose every pixel differs from its neighbours, in the colours RGB 5-6-5 keeps.
QImage TestPicture(int seed)
{
    QImage image(kPhotoWidth, kPhotoHeight, QImage::Format_RGB32);
    for (int y = 0; y < kPhotoHeight; ++y)
        for (int x = 0; x < kPhotoWidth; ++x) {
            // The red and blue values are multiples of 8 and the green ones multiples of 4, so
            // nothing is lost when they are cut to 5, 6 and 5 bits. They wrap at 256: red repeats
            // after 32 columns.
            const int r = ((x + seed) * 8) % 256, g = ((y * 3 + seed) * 4) % 256, b = ((x ^ y) * 8) % 256;
            // The top bits are copied into the empty low ones, so full intensity is reached: red
            // 248 becomes 248 | 7 = 255, green 252 becomes 252 | 3 = 255. The exact pixel
            // comparisons in the tests depend on the decoder widening its values the same way.
            image.setPixel(x, y, qRgb(r | r >> 5, g | g >> 6, b | b >> 5));
        }
    return image;
}

// Writes content as one gzip file, creating the folder first because gzopen does not. Returns
// false when the file cannot be opened, the write falls short or closing fails.
bool WriteGzip(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    gzFile f = gzopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    const int n = gzwrite(f, content.constData(), unsigned(content.size()));
    // gzclose comes first in the condition so that the file is closed even after a short write. It
    // also flushes what zlib still buffers, so a full disk may show only here.
    return gzclose(f) == Z_OK && n == content.size();
}

// Sends a known picture through the whole chain: encoded, zipped, inflated, split into colour
// planes and put together again, once plain and once mirrored.
TEST(RollCallPhoto, GeneratedFilesDecodePixelByPixelAndMirror)
{
    QTemporaryDir dir;
    const QImage picture = TestPicture(1);
    const QString path = dir.filePath(QStringLiteral("pic_7.gz"));
    ASSERT_TRUE(WriteGzip(path, EncodeRawPhoto(picture)));
    QByteArray raw;
    ASSERT_EQ(InflatePhotoFile(path, raw), 0);
    // Must hold before the conversion below: rgb_conv2 gets a bare pointer and the picture's
    // dimensions, not the length of the buffer.
    ASSERT_EQ(raw.size(), kPhotoRawBytes);
    std::vector<uint8_t> r(kPhotoPlaneBytes), g(kPhotoPlaneBytes), b(kPhotoPlaneBytes);
    rgb_conv2(reinterpret_cast<const uint8_t*>(raw.constData()), r.data(), g.data(), b.data(), kPhotoWidth, kPhotoHeight);
    // Index 181 is row 1, column 1 of a plane stored row by row: 1 * 180 + 1. A plane stored by
    // columns or with its rows reversed would put another pixel there.
    EXPECT_EQ(r[181], qRed(picture.pixel(1, 1)));
    const QImage plain = PhotoImage(r.data(), g.data(), b.data(), false);
    const QImage mirrored = PhotoImage(r.data(), g.data(), b.data(), true);
    // ASSERT inside the loop ends the test at the first wrong pixel, where EXPECT would report
    // thousands of them.
    for (int y = 0; y < kPhotoHeight; ++y)
        for (int x = 0; x < kPhotoWidth; ++x) {
            ASSERT_EQ(plain.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
            ASSERT_EQ(mirrored.pixel(kPhotoWidth - 1 - x, y), picture.pixel(x, y)) << x << "," << y;
        }
    // The folder name joins the date, the 3 and the 42; the last argument goes into the file name.
    EXPECT_EQ(RollCallPhotoPath(QStringLiteral("/p"), QDate(2024, 5, 1), 3, 42, 7), QStringLiteral("/p/20240501_3_42/pic_7.gz"));
}

// Loads one good picture, then offers the same window five unusable files. After each one SetBMP
// must return false, raise one critical message that names the file, and leave the earlier picture
// in place.
TEST(RollCallPhoto, BrokenFilesAreReportedAndKeepThePicture)
{
    ScopedDialogService dialogs;
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("pic_1.gz"));
    ASSERT_TRUE(WriteGzip(good, EncodeRawPhoto(TestPicture(2))));
    const QString shortFile = dir.filePath(QStringLiteral("pic_2.gz"));
    // Valid gzip whose content has the wrong length, here cut off and in pic_3 ten bytes too long:
    // inflating succeeds, so only a check of the size can refuse these two.
    ASSERT_TRUE(WriteGzip(shortFile, EncodeRawPhoto(TestPicture(3)).left(70000)));
    const QString longFile = dir.filePath(QStringLiteral("pic_3.gz"));
    ASSERT_TRUE(WriteGzip(longFile, EncodeRawPhoto(TestPicture(3)) + QByteArray(10, 'x')));
    const QString foreign = dir.filePath(QStringLiteral("pic_4.gz"));
    {
        // Plain bytes without a gzip header. The inner block closes the file, which writes its
        // buffer to disk before the window reads it.
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(500, 'A'));
    }
    const QString truncated = dir.filePath(QStringLiteral("pic_5.gz"));
    {
        QFile in(good), out(truncated);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        // The first 300 bytes of a good file: the gzip header is intact but the stream breaks off
        // in the middle.
        out.write(in.readAll().left(300));
    }

    FrmImage w;
    w.SetFileName(good);
    w.SetReverseFlg(1);
    ASSERT_TRUE(w.SetBMP());
    // A copy of its own, so a later change of the window's picture cannot change it too; the
    // comparison in the loop is by content.
    const QImage before = w.Picture();
    // With seed 2 the red at column 0 is 16 and at column 179 it is 173, so a picture left
    // unmirrored would fail here.
    EXPECT_EQ(before.pixel(kPhotoWidth - 1, 0), TestPicture(2).pixel(0, 0)) << "mirrored column 0 lands in 179";
    for (const QString& bad : {shortFile, longFile, foreign, truncated, dir.filePath(QStringLiteral("none.gz"))}) {
        // Emptied on each pass so that the size of 1 below counts the message of this file alone.
        dialogs->entries.clear();
        w.SetFileName(bad);
        EXPECT_FALSE(w.SetBMP()) << bad.toStdString();
        ASSERT_EQ(dialogs->entries.size(), 1);
        EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Critical);
        EXPECT_TRUE(dialogs->entries[0].text.startsWith(QStringLiteral("SetBMP：写真の解凍に失敗しました(\"") + bad + QStringLiteral("\":")))
            << dialogs->entries[0].text.toStdString();
        EXPECT_EQ(w.Picture(), before);
    }
}

TEST(RollCallTexts, AnswerAndAlcoholTexts)
{
    // Codes 3 and -1 lie on either side of the known range 0 to 2 and both give the error text.
    const std::pair<int, const char*> answers[] = {{0, "点呼未実施"}, {1, "はい"}, {2, "いいえ"}, {3, "エラー"}, {-1, "エラー"}};
    for (const auto& [code, text] : answers)
        EXPECT_EQ(GetAnswerText(code), QString::fromUtf8(text)) << code;
    // Unlike an answer, an alcohol code of 0 has no text of its own and reads as an error, as 9
    // does. The window avoids showing that for record 3 by leaving the alcohol row out.
    const std::pair<int, const char*> alcohol[] = {{1, "正常"},           {2, "検知"},         {3, "ｾﾝｻｰ暖め失敗"},
                                                   {4, "息吹きかけなし"}, {5, "ｾﾝｻｰ暖め応答なし"}, {6, "検査実施応答なし"},
                                                   {7, "検査器障害"},     {9, "エラー"},       {0, "エラー"}};
    for (const auto& [code, text] : alcohol)
        EXPECT_EQ(GetAlcoholText(code), QString::fromUtf8(text)) << code;
}

// Stores one trip with three roll calls in the database and builds the same trip in the global
// TheTrip, as if it had been opened. The windows under test read both, so the two must agree;
// TearDown puts the globals back.
class RollCallWindowTest : public TripListDbTest {
protected:
    ScopedDialogService dialogs;
    QTemporaryDir photos;

    void SetUp() override
    {
        TripListDbTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only. Without this check
        // the code would go on without a usable database.
        if (HasFatalFailure())
            return;
        // Entry 0 is a placeholder, so questions count from 1. Both real ones belong to TenkoID 1,
        // numbered 1 and 2; there is no question 3, which record 3 nevertheless answers.
        TenkoQuestions() = {TenkoQuestion{}, {1, 1, QStringLiteral("体調は良好ですか"), 0}, {1, 2, QStringLiteral("睡眠は十分ですか"), 0}};
        // Three roll calls; the third taken by driver 13, who is neither driver of the trip.
        StoredTrip t;
        t.TruckID = 1;
        // Vehicle row 1 was already written by the base SetUp.
        t.WriteTruck = false;
        t.StartTime = At(2024, 5, 1, 8);
        t.EndTime = At(2024, 5, 1, 17);
        t.DriverIDs = {11, 12};
        // The values after the date are DriverID, TenkoID, EventSeqNo, ReverseFlg and AlclAns; the
        // braces at the end hold pairs of question number and answer. The second entry is thus
        // driver 12, TenkoID 1, event 5, mirrored, alcohol code 9, no answers.
        t.RollCalls = {{At(2024, 5, 1, 8, 5), 11, 1, 4, 0, 1, 0, 0, {{1, 1}, {2, 2}}},
                       {At(2024, 5, 1, 12, 0), 12, 1, 5, 1, 9, 0, 0, {}},
                       {At(2024, 5, 1, 16, 30), 13, 1, 6, 0, 0, 0, 0, {{1, 0}, {3, 1}}}};
        QString e;
        const qint32 id = WriteStoredTrip(db, t, &e);
        ASSERT_GT(id, 0) << e.toStdString();
        TripRecords& trip = TheTrip();
        // Starts from a fresh record, whose TenkoRecords already holds its unused entry 0; the
        // roll calls appended below therefore get the indices 1 to 3.
        trip = TripRecords{};
        trip.General.ID = id;
        trip.General.TruckID = 1;
        trip.General.TruckNo = 101;
        trip.General.RegNumber = QStringLiteral("品川100あ1001");
        trip.General.Date = At(2024, 5, 1);
        trip.General.Drivers[0] = {11, 5, {}, QStringLiteral("山田 一郎")};
        trip.General.Drivers[1] = {12, 5, {}, QStringLiteral("鈴木 次郎")};
        // TenkoLogID is known only after the write, so it is read back. Rows and t.RollCalls are
        // paired by position, which needs the ids to rise in the order the roll calls were listed.
        DbReader r = db.query(QStringLiteral("SELECT TenkoLogID FROM TenkoLog WHERE GeneralID=? ORDER BY TenkoLogID"), {id});
        int k = 0;
        while (r.next()) {
            const StoredRollCall& rc = t.RollCalls[size_t(k++)];
            TenkoData d;
            d.TenkoLogID = qint32(NzInteger(r.value(0)));
            d.TenkoID = rc.TenkoID;
            // Driver 13 gets slot 0 as well, although that slot of the trip holds driver 11. Going
            // by the slot alone would show 山田 一郎 for record 3 instead of 佐藤 三郎.
            d.DriverSlot = rc.DriverID == 12 ? 1 : 0;
            d.RCDate = rc.RCDate;
            d.EventSeqNo = rc.EventSeqNo;
            d.ReverseFlg = rc.ReverseFlg;
            d.AlclAns = rc.AlclAns;
            for (const auto& [seq, ans] : rc.Answers)
                d.Answers.push_back({seq, ans});
            trip.TenkoRecords.push_back(d);
        }
        // Three roll calls and the unused entry 0.
        ASSERT_EQ(trip.TenkoRecords.size(), 4u);
        TheConfig().ImageConfig.Dir = photos.path();
        // Only record 2 gets a photo: the 5 in the file name is its EventSeqNo. Records 1 and 3
        // stay without one, so paging covers a photo window both opening and closing.
        ASSERT_TRUE(WriteGzip(RollCallPhotoPath(photos.path(), QDate(2024, 5, 1), 1, id, 5), EncodeRawPhoto(TestPicture(4))));
    }
    // These objects outlive the test, and ImageConfig.Dir would point to a temporary folder that
    // is about to be deleted.
    void TearDown() override
    {
        TheTrip() = TripRecords{};
        TenkoQuestions() = {TenkoQuestion{}};
        TheConfig().ImageConfig = {};
        TheConfig().ExcelAvailable = false;
        WindowRegistry::Reset();
    }
    // Gives each grid row as its cells joined by "|". A cell without an item counts as empty text,
    // so the columns keep their places: "3||はい" has no question text.
    static QStringList Grid(QTableWidget* g)
    {
        QStringList rows;
        for (int i = 0; i < g->rowCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < g->columnCount(); ++c)
                cells << (g->item(i, c) ? g->item(i, c)->text() : QString());
            rows << cells.join(u'|');
        }
        return rows;
    }
};

TEST_F(RollCallWindowTest, RecordRowsPagingDriversAndPhoto)
{
    auto* w = new FrmRollCall(nullptr, &db);
    w->SetDataIndex(1);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    auto* grid = w->findChild<QTableWidget*>(QStringLiteral("flxCall"));
    // Looks the label up at each call, so it gives the text after the latest paging step.
    auto label = [&](const char* n) { return w->findChild<QLabel*>(QLatin1String(n))->text(); };
    EXPECT_EQ(label("lblTruckNo"), QStringLiteral("101"));
    EXPECT_EQ(label("lblCallTime"), QStringLiteral("2024/05/01 08:05"));
    EXPECT_EQ(label("lblDriverName"), QStringLiteral("山田 一郎"));
    // The alcohol check follows the answers and takes the next number: 3 after two answers, 1 in
    // record 2, which has none.
    EXPECT_EQ(Grid(grid), (QStringList{QStringLiteral("1|体調は良好ですか|はい"), QStringLiteral("2|睡眠は十分ですか|いいえ"),
                                       QStringLiteral("3|アルコール検査|正常")}));
    EXPECT_EQ(w->PhotoWindow(), nullptr);

    // Previous at the first record does nothing; next shows record 2: no answers, alcohol 9, a photo.
    w->cmdDataMove_Click(0);
    EXPECT_EQ(w->DataIndex(), 1);
    w->findChild<QPushButton*>(QStringLiteral("cmdDataMove_1"))->click();
    EXPECT_EQ(w->DataIndex(), 2);
    EXPECT_EQ(Grid(grid), QStringList{QStringLiteral("1|アルコール検査|エラー")});
    EXPECT_EQ(label("lblDriverName"), QStringLiteral("鈴木 次郎"));
    ASSERT_NE(w->PhotoWindow(), nullptr);
    EXPECT_EQ(w->PhotoWindow()->Picture().pixel(kPhotoWidth - 1, 0), TestPicture(4).pixel(0, 0)) << "ReverseFlg mirrors";

    // Record 3: the driver is neither driver of the trip; a missing question row shows empty;
    // no photo closes the photo window. Next at the last record does nothing.
    w->cmdDataMove_Click(1);
    EXPECT_EQ(label("lblDriverName"), QStringLiteral("佐藤 三郎"));
    // The numbers are those of the questions, 1 and 3, not a running count. AlclAns is 0 here, so
    // there is no alcohol row at all.
    EXPECT_EQ(Grid(grid), (QStringList{QStringLiteral("1|体調は良好ですか|点呼未実施"), QStringLiteral("3||はい")}));
    EXPECT_EQ(w->PhotoWindow(), nullptr);
    w->cmdDataMove_Click(1);
    EXPECT_EQ(w->DataIndex(), 3);

    // 9 is beyond the three records: the index falls back to 0 and the window is emptied, where
    // the paging buttons would have kept the record shown.
    w->SetDataIndex(9);
    EXPECT_EQ(w->DataIndex(), 0);
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(label("lblTruckNo"), QString());
    w->close();
    // Handles the events that closing has posted while the trip and the database connection still
    // exist.
    QCoreApplication::processEvents();
}

TEST_F(RollCallWindowTest, ListShowsEveryRollCallAndOpensOne)
{
    // The record window needs the test's connection, so the factory supplies it. The name must be
    // the one looked up below.
    WindowRegistry::RegisterFactory(QStringLiteral("frmRollCall"), [this](QWidget* p) { return new FrmRollCall(p, &db); });
    auto* list = new FrmCallList(nullptr, &db);
    list->show();
    auto* grid = list->findChild<QTableWidget*>(QStringLiteral("flxCallList"));
    EXPECT_EQ(Grid(grid), (QStringList{QStringLiteral("2024/05/01 08:05|山田 一郎|"), QStringLiteral("2024/05/01 12:00|鈴木 次郎|"),
                                       QStringLiteral("2024/05/01 16:30|佐藤 三郎|")}));
    list->OpenRecord(3);
    auto* record = WindowRegistry::FindAs<FrmRollCall>(QStringLiteral("frmRollCall"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->DataIndex(), 3);
    list->OpenRecord(2);
    EXPECT_EQ(WindowRegistry::FindAs<FrmRollCall>(QStringLiteral("frmRollCall")), record) << "one record window";
    EXPECT_EQ(record->DataIndex(), 2);
    record->close();
    list->close();
    QCoreApplication::processEvents();
}

// Runs an outside program, waits up to a minute and returns its standard output. A program that is
// missing, hangs or exits with an error is recorded as a failure, but the caller still gets
// whatever text there was.
QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The PDF's text, compatibility-normalised (its font may map ideographs to radical forms).
QString PdfText(const QString& pdf)
{
    // The "-" sends the text to standard output. Expected words have to be normalised the same way
    // before they are searched for.
    return RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).normalized(QString::NormalizationForm_KC);
}

// Rows of cells A..H of a sheet, "|"-joined, up to the first empty row.
QStringList SheetRows(const Worksheet& s)
{
    QStringList rows;
    for (int r = 1; s.value(r, 1).isValid(); ++r) {
        QStringList cells;
        for (int c = 1; c <= 8; ++c)
            cells << s.value(r, c).toString();
        // Only empty cells at the end are dropped; those in between stay, such as the seventh
        // column before the log id in the first row of the data sheet.
        while (!cells.isEmpty() && cells.back().isEmpty())
            cells.removeLast();
        rows << cells.join(u'|');
    }
    return rows;
}

// Pages through the three records with a preview of each and reads the written workbooks back:
// sheet 1 is the printed form, sheet 2 the plain data. Workbooks grows by one with each click, so
// its index follows the paging.
TEST_F(RollCallWindowTest, SheetPreviewWritesTheRecordWithItsDriverAndPhoto)
{
    TheConfig().ExcelAvailable = true;
    QTemporaryDir out;
    // The presenter passes into the unique_ptr below; the raw pointer is kept to look at what was
    // written and is not used after SetWorkbookPresenter(nullptr).
    auto* files = new FilePresenter(out.path());
    SetWorkbookPresenter(std::unique_ptr<WorkbookPresenter>(files));
    auto* w = new FrmRollCall(nullptr, &db);
    w->SetDataIndex(1);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    auto* preview = w->findChild<QPushButton*>(QStringLiteral("cmdPrint_1"));
    const QString tenkoLog = QString::number(TheTrip().TenkoRecords[1].TenkoLogID);

    // Record 1, no photo: the plain template, the data sheet's cells, the printed form shown.
    preview->click();
    ASSERT_EQ(files->Workbooks.size(), 1) << dialogs->messages().join(u'\n').toStdString();
    // Only the form is presented, although the workbook also holds the data sheet.
    EXPECT_EQ(files->SheetNames.front(), QStringList{QStringLiteral("Sheet1")});
    QString error;
    auto book = Workbook::open(files->Workbooks.front(), &error);
    ASSERT_TRUE(book) << error.toStdString();
    ASSERT_EQ(book->count(), 2);
    EXPECT_EQ(book->definition(), QStringLiteral("点呼結果シート"));
    EXPECT_EQ(SheetRows(book->sheet(2)),
              (QStringList{QStringLiteral("2024/05/01 08:05|1|101|品川100あ1001|11|山田 一郎||") + tenkoLog,
                           QStringLiteral("1|体調は良好ですか|はい"), QStringLiteral("2|睡眠は十分ですか|いいえ"),
                           QStringLiteral("3|アルコール検査|正常")}));
    EXPECT_EQ(book->sheet(1).value(6, 6).toString(), QStringLiteral("山田 一郎"));
    EXPECT_EQ(book->sheet(1).value(kRollCallFirstRow + 2, 3).toString(), QStringLiteral("アルコール検査"));
    ASSERT_TRUE(QFileInfo::exists(files->Pdfs.front()));
    const QString text = PdfText(files->Pdfs.front());
    for (const char* t : {"点呼結果", "山田 一郎", "品川100あ1001", "体調は良好ですか", "いいえ", "アルコール検査"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t).normalized(QString::NormalizationForm_KC))) << t;

    // Record 2: the photo template with the picture at W3; no answers, alcohol row numbered 1.
    w->cmdDataMove_Click(1);
    preview->click();
    ASSERT_EQ(files->Workbooks.size(), 2);
    book = Workbook::open(files->Workbooks[1], &error);
    ASSERT_TRUE(book) << error.toStdString();
    EXPECT_EQ(book->definition(), QStringLiteral("点呼結果シート写真付"));
    // mid(1) skips the first row, which holds the call, vehicle and driver; the question rows
    // follow it.
    EXPECT_EQ(SheetRows(book->sheet(2)).mid(1), QStringList{QStringLiteral("1|アルコール検査|エラー")});
    EXPECT_EQ(book->sheet(2).value(1, 6).toString(), QStringLiteral("鈴木 次郎"));
    // An xlsx file is a zip archive, so the script reads the drawing inside it directly. It prints
    // the number of drawings, whether a media file exists, and the column and row of the anchor.
    // These count from 0: column 22 is W, row 2 is the third, hence W3.
    const QString anchor = RunTool(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys,zipfile,re\nz=zipfile.ZipFile(sys.argv[1])\n"
                        "d=[n for n in z.namelist() if n.startswith('xl/drawings/drawing') and n.endswith('.xml')]\n"
                        "m=re.search(r'<xdr:from><xdr:col>(\\d+)</xdr:col><xdr:colOff>\\d+</xdr:colOff><xdr:row>(\\d+)</xdr:row>',"
                        "z.read(d[0]).decode())\nprint(len(d), any(n.startswith('xl/media/') for n in z.namelist()), m.group(1), m.group(2))"),
         files->Workbooks[1]});
    EXPECT_EQ(anchor.trimmed(), QStringLiteral("1 True 22 2")) << "one picture, anchored at W3";

    // Record 3: taken by a driver who is neither driver of the trip, written as himself.
    w->cmdDataMove_Click(1);
    preview->click();
    ASSERT_EQ(files->Workbooks.size(), 3);
    book = Workbook::open(files->Workbooks[2], &error);
    ASSERT_TRUE(book) << error.toStdString();
    EXPECT_EQ(book->definition(), QStringLiteral("点呼結果シート"));
    EXPECT_EQ(SheetRows(book->sheet(2)).mid(1), (QStringList{QStringLiteral("1|体調は良好ですか|点呼未実施"), QStringLiteral("3||はい")}));
    EXPECT_EQ(book->sheet(2).value(1, 5).toString(), QStringLiteral("13"));
    EXPECT_EQ(book->sheet(2).value(1, 6).toString(), QStringLiteral("佐藤 三郎"));
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join(u'\n').toStdString();
    SetWorkbookPresenter(nullptr);
    w->close();
    QCoreApplication::processEvents();
}

// Prints record 2, the one with a photo, in three situations: no spreadsheet, a cancelled printer
// choice and a confirmed one. The printer writes to a PDF file, so whether that file exists tells
// if anything was printed.
TEST_F(RollCallWindowTest, SheetPrintsThroughThePrinterChoiceAndNeedsTheSpreadsheet)
{
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("sheet.pdf"));
    // The printer is shared with the code under test, which is why these settings reach it and why
    // the file name is cleared at the end.
    QPrinter& printer = CurrentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    auto* files = new FilePresenter(out.path());
    SetWorkbookPresenter(std::unique_ptr<WorkbookPresenter>(files));
    auto* w = new FrmRollCall(nullptr, &db);
    w->SetDataIndex(2);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    auto* print = w->findChild<QPushButton*>(QStringLiteral("cmdPrint_0"));

    // Without the spreadsheet neither button does anything but say so.
    TheConfig().ExcelAvailable = false;
    print->click();
    w->findChild<QPushButton*>(QStringLiteral("cmdPrint_1"))->click();
    EXPECT_EQ(dialogs->messages(), (QStringList{QStringLiteral("Excelを起動できません。"), QStringLiteral("Excelを起動できません。")}));
    EXPECT_TRUE(files->Workbooks.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(pdf));

    // A cancelled printer choice prints nothing and says nothing.
    TheConfig().ExcelAvailable = true;
    // Removes the two messages above, so that the check for silence covers the cancelled print
    // alone.
    dialogs->entries.clear();
    print->click();
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_TRUE(dialogs->messages().isEmpty());

    // Printing goes to the chosen printer at once, never through the preview; the photo is on
    // the page: rasterised, the region right of the data shows the picture's colours.
    dialogs->printerSetupAnswers = {true};
    print->click();
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_TRUE(files->Workbooks.isEmpty());
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join(u'\n').toStdString();
    const QString text = PdfText(pdf);
    for (const char* t : {"鈴木 次郎", "アルコール検査", "エラー"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t).normalized(QString::NormalizationForm_KC))) << t;
    // At 72 dpi one pixel is one point of the page. Only page 1 is drawn; the tool adds the page
    // number to the file name, so the picture is found by pattern.
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-f"),
                                        QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf, out.filePath(QStringLiteral("page"))});
    const QStringList pages = QDir(out.path()).entryList({QStringLiteral("page*.png")}, QDir::Files);
    ASSERT_EQ(pages.size(), 1);
    const QImage page(out.filePath(pages.front()));
    int coloured = 0;
    for (int y = 0; y < page.height() / 3; ++y)
        for (int x = page.width() / 2; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Counts a pixel when its strongest and weakest channel differ by more than 40. White
            // paper, black text and grey edges have a difference near 0, so the count comes from
            // the coloured photo.
            coloured += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 40;
        }
    EXPECT_GT(coloured, 2000) << "the photo in the upper right of the page";
    w->close();
    QCoreApplication::processEvents();
    SetWorkbookPresenter(nullptr);
    printer.setOutputFileName(QString());
    TheConfig().ExcelAvailable = false;
}

// Builds a sheet with three more questions than the template has rows, with no window or database,
// and checks that the form gains rows which look and print like the others.
TEST(RollCallSheet, LongQuestionSetsGrowThePrintedForm)
{
    RollCallSheetData values;
    values.CallTime = QStringLiteral("2024/05/01 08:05");
    for (int i = 1; i <= kRollCallTemplateRows + 3; ++i)
        values.Rows.push_back({QString::number(i), QStringLiteral("質問%1").arg(i), QStringLiteral("はい")});
    const auto book = BuildRollCallSheet(values, QImage());
    const Worksheet& form = book->sheet(1);
    // Question i stands in row kRollCallFirstRow + i - 1, so the last one, i =
    // kRollCallTemplateRows + 3, lands at + 2.
    const int last = kRollCallFirstRow + kRollCallTemplateRows + 2;
    EXPECT_EQ(form.value(last, 1).toString(), QString::number(kRollCallTemplateRows + 3));
    EXPECT_EQ(form.value(last, 3).toString(), QStringLiteral("質問%1").arg(kRollCallTemplateRows + 3));
    EXPECT_EQ(form.value(last, 27).toString(), QStringLiteral("はい"));
    EXPECT_TRUE(form.mergeAt(last, 3).isValid()) << "rows copied with their layout";
    // The print area has to grow with the rows, or the added questions would be in the sheet but
    // missing on paper.
    EXPECT_EQ(form.pageSetup().PrintArea.Bottom, last);
    // Row 1 of the data sheet is taken by the call itself, so question i is in row i + 1 there.
    EXPECT_EQ(book->sheet(2).value(kRollCallTemplateRows + 4, 2).toString(), QStringLiteral("質問%1").arg(kRollCallTemplateRows + 3));
    EXPECT_TRUE(form.pictures().isEmpty());
}

} // namespace
