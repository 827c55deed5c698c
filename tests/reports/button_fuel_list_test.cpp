// The event-button list against a real database: one line per undeleted press in driver, trip
// and press order, the press time and place columns (registered place, nearest place, no fix,
// no time), the period taken from the trip's start, the driver filter, the end mark, the
// printed sheet and no rows. The saved workbook is read back with openpyxl.
#include "reports/lists/ButtonList.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/ReportTemplates.h"
#include "core/SettingsStore.h"
#include "core/WorkbookPresenter.h"
#include "core/clsAlarmLong.h"
#include "support/TestDb.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QDateTime At(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Rows first..last of a sheet as openpyxl reads them: "A|B|…|F", numbers to four places.
QStringList OpenpyxlRows(const QString& path, const QString& sheet, int first, int last)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,openpyxl\n"
                            "wb=openpyxl.load_workbook(sys.argv[1])\n"
                            "print(','.join(wb.sheetnames))\n"
                            "ws=wb[sys.argv[2]]\n"
                            "def f(v):\n"
                            "  if v is None: return ''\n"
                            "  if isinstance(v,(int,float)): return '%g' % round(v,4)\n"
                            "  return str(v).replace('\\r','<CR>').replace('\\n','<LF>')\n"
                            "for r in range(int(sys.argv[3]),int(sys.argv[4])+1):\n"
                            "  print('|'.join(f(ws.cell(r,c).value) for c in range(1,7)).rstrip('|'))\n"),
             path, sheet, QString::number(first), QString::number(last)});
    p.waitForFinished(60000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList lines = out.split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

qint32 MilliMinutes(const char* text)
{
    int32_t v = 0;
    EXPECT_TRUE(PlacePositionToMilliMinutes(QString::fromLatin1(text), &v));
    return v;
}

class ListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(testDb_);
        ASSERT_TRUE(TheDb().open(testDb_.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        SetProgramFolder(program_.path());
        RegisterButtonListTemplates();
        QString error;
        for (const char* file : {"乗務員別ボタン一覧表.xlsx"}) {
            const QString name = QString::fromUtf8(file);
            const std::unique_ptr<Workbook> book = BuildReportTemplate(name);
            ASSERT_TRUE(book);
            ASSERT_TRUE(book->save(program_.filePath(name), &error)) << error.toStdString();
        }
        files_ = new FilePresenter(out_.path());
        SetWorkbookPresenter(std::unique_ptr<WorkbookPresenter>(files_));
        QObject::connect(&max_, &clsAlarmLong::InputValue, [this](qint32 v) { maximum_ = v; });
        QObject::connect(&step_, &clsAlarmLong::InputValue, [this](qint32 v) { steps_ += v; });
        radius_ = TheConfig().MapConfig.Radius;
        TheConfig().MapConfig.Radius = 300;
    }
    void TearDown() override
    {
        TheConfig().MapConfig.Radius = radius_;
        SetWorkbookPresenter(nullptr);
        SetProgramFolder(QString());
        TheDb().close();
    }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(TheDb().execute(sql, params)) << TheDb().lastError().toStdString() << "\n" << sql.toStdString();
    }
    QString lastWorkbook() const { return files_->Workbooks.isEmpty() ? QString() : files_->Workbooks.back(); }

    TestDb testDb_;
    QTemporaryDir program_, out_;
    FilePresenter* files_ = nullptr;
    ScopedDialogService dialogs_;
    BatchCondition condition_;
    clsAlarmLong max_, step_;
    qint32 maximum_ = 0, steps_ = 0, radius_ = 0;
};

class ButtonListTest : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        exec("INSERT INTO Trucks (ID, TruckNo) VALUES (1, 1)");
        exec("INSERT INTO Drivers (ID, Name, BelongID) VALUES (5, '五郎', 10), (9, '九郎', 20)");
        exec("INSERT INTO Places (ID, Name, Latitude, Longitude, REC_DelFlag) VALUES"
             " (7, '本社', 'N35.5', 'E139.5', 0), (8, '倉庫', 'N35.6', 'E139.6', 0)");
        trip(201, "2010-04-03T09:00:00", {5});
        trip(202, "2010-04-30T23:00:00", {9});   // last day of the period; presses after midnight
        trip(203, "2010-05-01T00:00:00", {5});   // outside
        press(201, 51, "2010-04-03T14:05:09", MilliMinutes("N35.1"), MilliMinutes("E139.1"), 7);   // registered place
        press(201, 51, "2010-04-03T10:00:00", MilliMinutes("N35.6"), MilliMinutes("E139.6"), 0);   // at place 8
        press(201, 51, "2010-04-03T11:00:00", 1, 1, 0, 1);                                      // deleted
        press(201, 52, "2010-04-03T12:00:00", 1, 1, 0);                                         // another event
        press(202, 51, "2010-05-01T00:30:00", QVariant(), QVariant(), 0);                       // no fix
        press(202, 51, nullptr, 1, 1, 0);                                                       // no time
        press(203, 51, "2010-05-01T08:00:00", 1, 1, 0);
        condition_.FromDate = At("2010-04-01T00:00:00");
        condition_.ToDate = At("2010-04-30T23:59:59");
    }
    void trip(qint32 id, const char* start, std::initializer_list<int> drivers)
    {
        exec("INSERT INTO General (ID, TruckID, StartTime) VALUES (?, 1, ?)", {id, At(start)});
        for (int d : drivers)
            exec("INSERT INTO DriversOfOp (GeneralID, DriverID) VALUES (?, ?)", {id, d});
    }
    void press(qint32 general, int eventNo, const char* when, const QVariant& lat, const QVariant& lon, int placeId,
               int deleted = 0)
    {
        exec("INSERT INTO EventLog (GeneralID, EventNo, SeqNo, Date, Latitude, Longitude, PlaceID, REC_DelFlag)"
             " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
             {general, eventNo, ++seq_, when ? QVariant(At(when)) : QVariant(QMetaType(QMetaType::QDateTime)),
              lat.isValid() ? lat : QVariant(QMetaType(QMetaType::Int)),
              lon.isValid() ? lon : QVariant(QMetaType(QMetaType::Int)), placeId, deleted});
    }
    int seq_ = 0;
};

} // namespace

TEST_F(ButtonListTest, ListsEveryUndeletedPressWithItsPlaceAndTheEndMark)
{
    mdlPrintButtonList::PrintDriverButtonList(condition_, &max_, &step_);
    const QString path = lastWorkbook();
    ASSERT_FALSE(path.isEmpty()) << dialogs_->messages().join(u'\n').toStdString();
    EXPECT_TRUE(dialogs_->entries.isEmpty());
    EXPECT_EQ(maximum_, 8);   // four presses read
    EXPECT_EQ(steps_, 8);     // read, then written

    const QStringList rows = OpenpyxlRows(path, QStringLiteral("DataSheet"), 1, 16);
    EXPECT_EQ(rows.value(0), QStringLiteral("PrintSheet,DataSheet"));
    EXPECT_EQ(rows.value(1), QString());   // B1 emptied after the activation pass
    EXPECT_EQ(rows.mid(11), (QStringList{
        QStringLiteral("2010/04/03|五郎|2010/04/03 10:00:00|倉庫|201"),
        QStringLiteral("2010/04/03|五郎|2010/04/03 14:05:09|本社|201"),
        QStringLiteral("2010/04/30|九郎|2010/05/01 00:30:00|GPS未捕捉|202"),
        QStringLiteral("2010/04/30|九郎|||202"),   // no time: the apostrophes alone
        QStringLiteral("*"),
        QString()}));

    const QStringList printed = OpenpyxlRows(path, QStringLiteral("PrintSheet"), 1, 9);
    EXPECT_EQ(printed.value(1), QStringLiteral("２０１０年　４月度|乗務員別ボタン一覧表"));
    EXPECT_EQ(printed.value(3), QStringLiteral("運行日|乗務員|日時|場所|運行ID"));
    EXPECT_EQ(printed.value(4), QStringLiteral("2010/04/03|五郎|2010/04/03 10:00:00|倉庫|201"));
    EXPECT_EQ(printed.value(7), QStringLiteral("2010/04/30|九郎|||202"));
    EXPECT_EQ(printed.value(8), QString());   // the end mark is not printed
}

TEST_F(ButtonListTest, TheDriverFilterAndAPlaceRegisteredSinceTheLastListAreUsed)
{
    condition_.DriverID = 9;
    exec("UPDATE EventLog SET Latitude = ?, Longitude = ? WHERE GeneralID = 202 AND Date IS NOT NULL",
         {MilliMinutes("N35.8"), MilliMinutes("E139.8")});
    mdlPrintButtonList::PrintDriverButtonList(condition_, &max_, &step_);
    exec("INSERT INTO Places (ID, Name, Latitude, Longitude, REC_DelFlag) VALUES (11, '新店', 'N35.8', 'E139.8', 0)");
    mdlPrintButtonList::PrintDriverButtonList(condition_, &max_, &step_);
    ASSERT_EQ(files_->Workbooks.size(), 2) << dialogs_->messages().join(u'\n').toStdString();
    // No map to ask: a position near no place has no name.
    EXPECT_EQ(OpenpyxlRows(files_->Workbooks[0], QStringLiteral("DataSheet"), 11, 13).mid(1),
              (QStringList{QStringLiteral("2010/04/30|九郎|2010/05/01 00:30:00|GPS未捕捉|202"),
                           QStringLiteral("2010/04/30|九郎|||202"), QStringLiteral("*")}));
    EXPECT_EQ(OpenpyxlRows(files_->Workbooks[1], QStringLiteral("DataSheet"), 11, 11).value(1),
              QStringLiteral("2010/04/30|九郎|2010/05/01 00:30:00|新店|202"));
}

TEST_F(ButtonListTest, NoPressInThePeriodGivesTheMessageAndNoWorkbook)
{
    condition_.FromDate = At("2010-06-01T00:00:00");
    condition_.ToDate = At("2010-06-30T23:59:59");
    mdlPrintButtonList::PrintDriverButtonList(condition_, &max_, &step_);
    EXPECT_TRUE(files_->Workbooks.isEmpty());
    ASSERT_EQ(dialogs_->entries.size(), 1);
    EXPECT_EQ(dialogs_->entries[0].title, QStringLiteral("No Data"));
    EXPECT_EQ(dialogs_->entries[0].icon, DialogIcon::Information);
    EXPECT_EQ(dialogs_->entries[0].text, QStringLiteral("該当データがありません。"));
}
