// A card whose chart file was cut short (pulled out while being written) through the import
// pipeline: the trip is registered without the records after the cut, with figures that agree
// with its samples, and the reply and the server log name the short file and the missing time;
// a card with nothing sound is refused.
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "fixtures/CardGenerator.h"
#include "ImportDbFixture.h"
#include "platform/Cp932.h"
#include "server/ImportPipeline.h"
#include "server/ServerLog.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvx;

namespace {

struct RecordingSink : KvxReplySink {
    QStringList records;   // "J 2", "J 93 message", "W 0 message", "I"
    void SendReply(const ReadRequest&, const QString& kind, int32_t code, const QString& message, bool) override
    {
        records << (kind == QLatin1String("I") ? kind
                                                : kind + u' ' + QString::number(code) +
                                                      (message.isEmpty() ? QString() : u' ' + message));
    }
};

std::string Lines(const QStringList& records)
{
    return records.join(u'\n').toStdString();
}

QString LogText()
{
    QFile f(ServerLogPath());
    return f.open(QIODevice::ReadOnly) ? FromCp932(f.readAll()) : QString();
}

// Two hours of driving from `start`, recorded every second: the distance grows all the way.
cardgen::Script TwoHourDrive(int kind, const QDateTime& start)
{
    cardgen::Script s;
    s.DataKind = kind;
    s.Start = start;
    s.stop(60).drive(600, 0, 60).drive(2400, 60, 60).drive(300, 60, 0).stop(240);
    s.drive(600, 0, 80).drive(2700, 80, 80).drive(300, 80, 0);
    return s;
}

bool CutFile(const QString& path, qint64 size)
{
    QFile f(path);
    return f.resize(size);
}

QString Hms(int64_t seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

class ImportCutCardTest : public ImportDbFixture {};

} // namespace

TEST_F(ImportCutCardTest, RegistersTheSoundPartAndSaysWhatIsMissing)
{
    const QDateTime morning = cardgen::Wall(2019, 4, 1, 8);
    const QDateTime late = cardgen::Wall(2019, 4, 1, 23);   // the drive runs over midnight
    const QString tail = QStringLiteral("（運行終了まで）は記録がないものとして登録します");
    struct Case {
        const char* what;
        int kind;
        QDateTime start;
        QString file;       // cut to `size` bytes; empty: the card is whole
        qint64 size;
        QString notice;     // the "W" note; empty: none
        QDateTime missingTo = {};   // the last second without a sound record; invalid: the trip's end
        QDateTime keptTo = {};      // without a notice: the cut file's last record
        QString teller = QStringLiteral("ReadQuorbaData");   // the step that logs the note
    } cases[] = {
        {"whole card", 1, morning, QString(), 0, QString()},
        // Ending on a record boundary, the file shows no cut of its own; but the 10-second
        // counter moves on after its last record: that stretch is no recorder off but unknown.
        {"one-second file cut in half on a record boundary", 1, morning, QStringLiteral("chart/Data01.dat"), 3600 * 32,
         QStringLiteral("chart/Data10_01.datに走行中に記録が途切れ、前後の距離や燃料の記録が速度と合わない所が1か所あります"
                        "（最初は 2019/04/01 09:01:50 の記録の前）。その間は記録がないものとして登録します"),
         {}, cardgen::Wall(2019, 4, 1, 8, 59, 59), QStringLiteral("ReadChartData10")},
        {"one-second file cut inside a record", 1, morning, QStringLiteral("chart/Data01.dat"), 3600 * 32 + 17,
         QStringLiteral("chart/Data01.datが途中で切れています。2019/04/01 08:59:59 より後の 1時間0分0秒") + tail},
        // A 10-second file cut alone keeps every one-second record; the distance after the cut
        // comes from the speeds.
        {"10-second file cut on a record boundary", 1, morning, QStringLiteral("chart/Data10_01.dat"), 180 * 16,
         QStringLiteral("chart/Data10_01.datに 2019/04/01 08:29:50 より後の記録がありません。"
                        "その間の走行距離は速度の記録から求めます"),
         morning},
        {"10-second file cut inside a record", 1, morning, QStringLiteral("chart/Data10_01.dat"), 180 * 16 + 5,
         QStringLiteral("chart/Data10_01.datが途中で切れています。2019/04/01 08:29:50 より後の走行距離は速度の記録から求めます"),
         morning},
        {"first day's file cut inside a record, the second day's whole", 1, late, QStringLiteral("chart/Data01.dat"),
         1800 * 32 + 9,
         QStringLiteral("chart/Data01.datが途中で切れています。2019/04/01 23:29:59 より後の 30分0秒（日付が変わるまで）"
                        "は記録がないものとして登録します"),
         cardgen::Wall(2019, 4, 1, 23, 59, 59)},
        {"kind 0 file cut inside a record", 0, morning, QStringLiteral("chart/Data1.dat"), 3600 * 20 + 7,
         QStringLiteral("chart/Data1.datが途中で切れています。2019/04/01 08:59:59 より後の 1時間0分0秒") + tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM General")));
        QFile::remove(ServerLogPath());
        QTemporaryDir work;
        const cardgen::Written w = cardgen::WriteCardFolder(TwoHourDrive(c.kind, c.start), work.path());
        if (!c.file.isEmpty()) {
            ASSERT_TRUE(CutFile(work.filePath(c.file), c.size));
        }

        DataIOPipeline pipeline(db, config);
        RecordingSink sink;
        ReadRequest req;
        InitReadRequest(req);
        req.Folder = work.path();
        pipeline.DataIO(req, sink);

        QStringList expected{"J 2", "J 3", "J 4", "J 5", "J 6", "I"};
        if (!c.notice.isEmpty())
            expected.insert(5, QStringLiteral("W 0 ") + c.notice);
        EXPECT_EQ(Lines(sink.records), Lines(expected));
        EXPECT_EQ(LogText().contains(c.teller + QStringLiteral(":0:") + c.notice), !c.notice.isEmpty());

        // The sound part ends at the last record of the cut file; nothing after it is taken up
        // to the end of its day (the next day's file is whole).
        QDateTime soundEnd = c.keptTo.isValid() ? c.keptTo : w.End;
        const QDateTime missingTo = c.missingTo.isValid() ? c.missingTo : w.End;
        if (!c.notice.isEmpty() && !c.notice.contains(QStringLiteral("より後の記録がありません")) &&
            !c.notice.contains(QStringLiteral("走行中に記録が途切れ"))) {
            const QString at = c.notice.section(QStringLiteral("。"), 1).left(19);
            const QDateTime local = QDateTime::fromString(at, QStringLiteral("yyyy/MM/dd hh:mm:ss"));
            soundEnd = QDateTime(local.date(), local.time(), Qt::UTC);
        }
        int64_t driving = 0;
        for (const cardgen::Sample& s : w.Samples)
            driving += (s.Time <= soundEnd || s.Time > missingTo) && s.Speed > 0;

        DbReader g = db.query(QStringLiteral("SELECT ID, Distance, DrvTime, StartTime, EndTime FROM General"));
        ASSERT_TRUE(g.next());
        const int id = g.value(0).toInt();
        const double distance = NzNumber(g.value(1));
        EXPECT_EQ(NzText(g.value(2)).toStdString(), Hms(driving).toStdString());
        // The trip keeps the span its header gives; the missing part has no samples.
        EXPECT_EQ(FormatDateTimeText(g.value(3).toDateTime()), FormatDateTimeText(w.Start));
        EXPECT_EQ(FormatDateTimeText(g.value(4).toDateTime()), FormatDateTimeText(w.End));
        EXPECT_FALSE(g.next()) << "one trip";

        // The distance is the one the registered speeds drive (within a 10-second record at 80 km/h).
        DbReader pages = db.query(QStringLiteral("SELECT Speed FROM OpData WHERE GeneralID=? ORDER BY Page"), {id});
        double speedKm = 0;
        int pageCount = 0;
        while (pages.next()) {
            ++pageCount;
            for (const char b : pages.value(0).toByteArray())
                speedKm += uint8_t(b) / 3600.0;
        }
        EXPECT_EQ(pageCount, w.Pages);
        EXPECT_GT(distance, 10.0);
        EXPECT_NEAR(distance, speedKm, 0.35);
    }
}

TEST_F(ImportCutCardTest, CardWithNothingSoundIsRefusedAndLeavesNoRow)
{
    QTemporaryDir work;
    cardgen::WriteCardFolder(TwoHourDrive(1, cardgen::Wall(2019, 4, 1, 8)), work.path());
    // Every one-second record with a time no recorder writes, beside a whole 10-second file.
    {
        QFile f(work.filePath(QStringLiteral("chart/Data01.dat")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(100 * 32, '\xff'));
    }
    QFile::remove(ServerLogPath());

    DataIOPipeline pipeline(db, config);
    RecordingSink sink;
    ReadRequest req;
    InitReadRequest(req);
    req.Folder = work.path();
    pipeline.DataIO(req, sink);

    const QString message = QStringLiteral("chart/Data01.datに記録がありません。2019/04/01 の運行データは記録がないものとして登録します。"
                                           "取り込める記録がありません");
    EXPECT_EQ(Lines(sink.records), Lines({"J 2", QStringLiteral("J 93 ") + message}));
    EXPECT_TRUE(LogText().contains(QStringLiteral("ReadQuorbaData:0:") + message));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM General")).toInt(), 0);
    EXPECT_TRUE(QFileInfo::exists(work.filePath(QStringLiteral("chart/Data01.dat")))) << "the card's files stay";
}
