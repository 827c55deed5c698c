// Pictures of the trip maintenance windows for the documentation, taken on demand only:
//   xvfb-run -a test_triplist --gtest_also_run_disabled_tests --gtest_filter='*Shots*'
// run from the source tree, writes docs/screenshots/ (or $ZZ_SCREENSHOTS_DIR).
#include "TripListTestDb.h"

#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "trip/TenkoQuestions.h"
#include "trip/TripData.h"
#include "triplist/FrmCallConfig.h"
#include "triplist/FrmConsumpFuel.h"
#include "triplist/FrmDataRepair.h"
#include "triplist/FrmImage.h"
#include "triplist/FrmRollCall.h"
#include "triplist/RollCallPhoto.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <zlib.h>

namespace {

// An unset variable and one set to an empty string both give the default, which is relative to the
// current directory, hence the need to run from the source tree.
QString ShotFolder()
{
    const QString env = qEnvironmentVariable("ZZ_SCREENSHOTS_DIR");
    return env.isEmpty() ? QDir::current().filePath(QStringLiteral("docs/screenshots")) : env;
}

// The wait runs the event loop for 300 ms so that layout and painting settle before the grab. A
// failed write is reported with the picture's name but does not stop the test, so the remaining
// pictures are still taken.
void Save(QWidget& w, const QString& name)
{
    w.show();
    QTest::qWait(300);
    EXPECT_TRUE(w.grab().save(QDir(ShotFolder()).filePath(name + QStringLiteral(".png")))) << name.toStdString();
}

// A drawn face for the demo photo.
QImage DemoFace()
{
    QImage image(kPhotoWidth, kPhotoHeight, QImage::Format_RGB32);
    image.fill(QColor(200, 215, 230));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(60, 70, 90));
    p.drawRect(40, 120, 100, 40);
    p.setBrush(QColor(240, 205, 175));
    p.drawEllipse(QPoint(90, 70), 38, 46);
    p.setBrush(QColor(40, 30, 30));
    p.drawEllipse(QPoint(76, 62), 5, 4);
    p.drawEllipse(QPoint(104, 62), 5, 4);
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock: 200 to
    // 340 degrees passes through the bottom at 270 and draws a smile.
    p.drawArc(72, 78, 36, 20, 200 * 16, 140 * 16);
    return image;
}

class TripMaintenanceShots : public TripListDbTest {
protected:
    ScopedDialogService dialogs;
};

// The DISABLED_ prefix is what keeps googletest from running this by default. The blocks run in
// order and share the database; the last two also fill global state, which they reset at their
// end.
TEST_F(TripMaintenanceShots, DISABLED_Shots)
{
    // Saving a pixmap does not create missing folders, so this has to come before the first
    // picture.
    QDir().mkpath(ShotFolder());
    const qint32 trip = Trip(1, At(2024, 5, 6, 8), 182.4f, {11, 12},
                             {{QStringLiteral("IdlingTime"), QStringLiteral("01:12:30")},
                              {QStringLiteral("PtoIdlTime"), QStringLiteral("00:10:00")}},
                             100);
    {
        FrmConsumpFuel f(nullptr, &db);
        f.setProperty("fmDRGID", QString::number(trip));
        f.setProperty("EndCheckFlg", QStringLiteral("False"));
        f.show();
        // Filled in after show(), and found by object name, so renaming the field in the form
        // breaks this line.
        f.findChild<QLineEdit*>(QStringLiteral("txtEdit_1"))->setText(QStringLiteral("21.350"));
        Save(f, QStringLiteral("frmConsumpFuel"));
    }
    {
        FrmDataRepair d(nullptr, &db);
        d.setProperty("ID", trip);
        d.setProperty("DriverID", 11);
        d.setProperty("TruckNo", 101);
        d.show();
        auto* drivers = d.findChild<QComboBox*>(QStringLiteral("cmbData_0"));
        // findData looks up the driver ID 13 in the item data, not row 13, and so selects someone
        // other than the trip's driver 11.
        drivers->setCurrentIndex(drivers->findData(13));
        Save(d, QStringLiteral("frmDataRepair"));
    }
    {
        QTemporaryDir photos;
        TheConfig().ImageConfig.Dir = photos.path();
        // Entry 0 is a blank filler, so question n sits at index n; rc.Answers below is laid out
        // the same way.
        TenkoQuestions() = {TenkoQuestion{},
                            {1, 1, QStringLiteral("体調は良好ですか"), 0},
                            {1, 2, QStringLiteral("睡眠は十分にとりましたか"), 0},
                            {1, 3, QStringLiteral("飲酒はしていませんか"), 0},
                            {1, 4, QStringLiteral("日常点検は済みましたか"), 0}};
        TripRecords& t = TheTrip();
        t = TripRecords{};
        t.General.ID = trip;
        t.General.TruckID = 1;
        t.General.TruckNo = 101;
        t.General.RegNumber = QStringLiteral("品川100あ1001");
        t.General.Date = At(2024, 5, 6);
        t.General.Drivers[0] = {11, 5, {}, QStringLiteral("山田 一郎")};
        TenkoData rc;
        rc.TenkoID = 1;
        rc.RCDate = At(2024, 5, 6, 7, 52);
        rc.EventSeqNo = 3;
        rc.AlclAns = 1;
        rc.Answers = {{}, {1, 1}, {2, 1}, {3, 1}, {4, 2}};
        t.TenkoRecords.push_back(rc);
        // Date, trip ID and sequence number 3 repeat those of the record above; keep them in step.
        const QString path = RollCallPhotoPath(photos.path(), QDate(2024, 5, 6), 1, trip, 3);
        // gzopen creates the file but not its parent folders.
        QDir().mkpath(QFileInfo(path).path());
        gzFile gz = gzopen(QFile::encodeName(path).constData(), "wb");
        const QByteArray raw = EncodeRawPhoto(DemoFace());
        gzwrite(gz, raw.constData(), unsigned(raw.size()));
        // Closing flushes the compressed data, so it must happen before the window is opened.
        gzclose(gz);
        auto* w = new FrmRollCall(nullptr, &db);
        w->SetDataIndex(1);
        w->show();
        QTest::qWait(300);
        // ASSERT rather than EXPECT, because the pointer is dereferenced next.
        ASSERT_NE(w->PhotoWindow(), nullptr);
        // The record and its photo side by side in one picture.
        const QPixmap left = w->grab(), right = w->PhotoWindow()->grab();
        // Both widths plus a gap of 8 pixels, and the height of the taller window.
        QPixmap both(left.width() + right.width() + 8, qMax(left.height(), right.height()));
        // A new pixmap has undefined content, which would show in the gap and below the shorter
        // window.
        both.fill(Qt::white);
        QPainter p(&both);
        p.drawPixmap(0, 0, left);
        p.drawPixmap(left.width() + 8, 0, right);
        // Painting must be finished before the pixmap is saved.
        p.end();
        EXPECT_TRUE(both.save(QDir(ShotFolder()).filePath(QStringLiteral("frmRollCall.png"))));
        w->close();
        TheTrip() = TripRecords{};
        TheConfig().ImageConfig = {};
    }
    {
        std::vector<TenkoQuestion>& q = TenkoQuestions();
        q = {TenkoQuestion{},
             {2, 1, QStringLiteral("体調は良好ですか"), 0},
             {2, 2, QStringLiteral("睡眠は十分にとりましたか"), 0},
             {2, 3, QStringLiteral("飲酒はしていませんか"), 1},
             {2, 4, QStringLiteral("日常点検は済みましたか"), 0}};
        TheConfig().ImageConfig.Enable = true;
        TheConfig().ImageConfig.Dir = QStringLiteral("/home/office/Documents/点呼写真");
        FrmCallConfig page(nullptr, &db);
        page.resize(540, 600);
        Save(page, QStringLiteral("frmCallConfig"));
        // Leaves the blank entry 0 in place instead of an empty list.
        TenkoQuestions() = {TenkoQuestion{}};
        TheConfig().ImageConfig = {};
    }
}

} // namespace
