// The trip list's family: the list and the vehicle picker it opens, the fuel entry, correction
// and roll-call question windows of a trip, and the roll-call record with its photo.
#include "ShotSupport.h"
#include "Shots.h"

#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "masters/FrmSelectMaster.h"
#include "trip/TenkoQuestions.h"
#include "trip/TripData.h"
#include "trip/TripLoader.h"
#include "triplist/DataOpen.h"
#include "triplist/FrmCallConfig.h"
#include "triplist/FrmConsumpFuel.h"
#include "triplist/FrmDataRepair.h"
#include "triplist/FrmImage.h"
#include "triplist/FrmRollCall.h"
#include "triplist/RollCallPhoto.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <zlib.h>

namespace shots {
namespace {

// A drawn face for the demo roll-call photo.
QImage demoFace()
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
    p.drawArc(72, 78, 36, 20, 200 * 16, 140 * 16);
    return image;
}
} // namespace

// The trip list on the day, and the vehicle picker its search opens (left open).
void shootTripListWindows(Shooter& shooter, QWidget* owner, const QDate& day)
{
    putAway(shooter.shoot(QStringLiteral("DataOpen"), [owner, day]() -> QWidget* {
        DataOpenSetup setup = DataOpenSetup::FromConfig();
        setup.Today = day;
        return new DataOpen(setup, owner);
    }));
    shooter.shoot(QStringLiteral("FrmSelectMaster"), [owner, day]() -> QWidget* {
        auto* picker = new FrmSelectMaster(owner);
        picker->MasterType = 6;   // vehicles with trips in the week up to the day, as the trip list asks
        picker->SelectDate = day;
        picker->LoadForm();
        return picker;
    });
}

// The fuel entry form and the correction dialog on the first demo trip, and the roll-call
// question page.
void shootTripMaintenance(Shooter& shooter)
{
    const qint32 trip = qint32(NzInteger(TheDb().scalar(QStringLiteral("SELECT MIN(ID) FROM General"))));
    if (trip <= 0)
        return;
    putAway(shooter.shoot(QStringLiteral("frmConsumpFuel"), [trip]() -> QWidget* {
        auto* f = new FrmConsumpFuel;
        f->setAttribute(Qt::WA_DeleteOnClose);
        f->setProperty("fmDRGID", QString::number(trip));
        f->setProperty("EndCheckFlg", QStringLiteral("False"));
        f->LoadForm();
        return f;
    }));
    putAway(shooter.shoot(QStringLiteral("frmDataRepair"), [trip]() -> QWidget* {
        auto* d = new FrmDataRepair;
        d->setAttribute(Qt::WA_DeleteOnClose);
        DbReader r = TheDb().query(QStringLiteral("SELECT DriversOfOp.DriverID,Trucks.TruckNo FROM General "
                                                  "INNER JOIN DriversOfOp ON DriversOfOp.GeneralID=General.ID "
                                                  "INNER JOIN Trucks ON Trucks.ID=General.TruckID WHERE General.ID=?"),
                                   {trip});
        if (r.ok() && r.next()) {
            d->setProperty("ID", trip);
            d->setProperty("DriverID", int(NzInteger(r.value(0))));
            d->setProperty("TruckNo", int(NzInteger(r.value(1))));
        }
        return d;
    }));
    putAway(shooter.shoot(QStringLiteral("frmCallConfig"), []() -> QWidget* {
        auto* page = new FrmCallConfig;
        page->setAttribute(Qt::WA_DeleteOnClose);
        return page;
    }));
}

// The roll-call record window and its photo side by side, over the first demo trip's header
// with one roll call of four questions (the demo trips carry none) and a drawn photo in a
// scratch photo folder.
void shootRollCall(Shooter& shooter)
{
    const QString name = QStringLiteral("frmRollCall");
    if (!shooter.wanted(name))
        return;
    TripRecords& t = TheTrip();
    t = TripRecords{};
    t.General.ID = qint32(NzInteger(TheDb().scalar(QStringLiteral("SELECT MIN(ID) FROM General"))));
    if (t.General.ID <= 0 || !ReadTripHeader(TheDb(), TripLoadSettings::FromConfig(), t.General)) {
        err() << name << ": no demo trip, skipped\n";
        ++shooter.failed;
        return;
    }
    ReadTripDrivers(TheDb(), t.General);
    TenkoQuestions() = {TenkoQuestion{},
                        {1, 1, QStringLiteral("体調は良好ですか"), 0},
                        {1, 2, QStringLiteral("睡眠は十分にとりましたか"), 0},
                        {1, 3, QStringLiteral("飲酒はしていませんか"), 0},
                        {1, 4, QStringLiteral("日常点検は済みましたか"), 0}};
    TenkoData rc;
    rc.TenkoID = 1;
    rc.RCDate = QDateTime(t.General.Date.date(), QTime(7, 52));
    rc.EventSeqNo = 3;
    rc.AlclAns = 1;
    rc.Answers = {{}, {1, 1}, {2, 1}, {3, 1}, {4, 2}};
    t.TenkoRecords.push_back(rc);

    QTemporaryDir photos;
    const BackupConfig imageConfig = TheConfig().ImageConfig;
    TheConfig().ImageConfig.Dir = photos.path();
    const QString path = RollCallPhotoPath(photos.path(), t.General.Date.date(), t.General.TruckID, t.General.ID,
                                           rc.EventSeqNo);
    QDir().mkpath(QFileInfo(path).path());
    if (gzFile gz = gzopen(QFile::encodeName(path).constData(), "wb")) {
        const QByteArray raw = EncodeRawPhoto(demoFace());
        gzwrite(gz, raw.constData(), unsigned(raw.size()));
        gzclose(gz);
    }

    auto* w = new FrmRollCall;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->SetDataIndex(1);
    w->show();
    settle();
    shooter.reportMessages(name);
    const QString file = QDir(shooter.folder).filePath(shooter.only.value(name.toLower(), name) + QStringLiteral(".png"));
    if (!w->PhotoWindow()) {
        err() << name << ": the photo did not show\n";
        ++shooter.failed;
    } else {
        const QPixmap left = w->grab(), right = w->PhotoWindow()->grab();
        QPixmap both(left.width() + right.width() + 8, qMax(left.height(), right.height()));
        both.fill(Qt::white);
        QPainter p(&both);
        p.drawPixmap(0, 0, left);
        p.drawPixmap(left.width() + 8, 0, right);
        p.end();
        if (both.save(file)) {
            ++shooter.saved;
            err() << "saved " << file << " (" << both.width() << "x" << both.height() << ")\n";
        } else {
            ++shooter.failed;
            err() << name << ": could not write " << file << "\n";
        }
    }
    w->close();
    settle(100);
    t = TripRecords{};
    TenkoQuestions() = {TenkoQuestion{}};
    TheConfig().ImageConfig = imageConfig;
}

} // namespace shots
