// The consulting-data export: archive names and field texts, then the window over a seeded
// month on a scratch drive, the archive unpacked and read file by file.
#include "flash_data_fixture.h"

#include "core/ArchiveWrappers.h"
#include "core/ValueConverters.h"
#include "import/ConsultExport.h"
#include "import/FrmIOData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QTextEdit>
#include <QtEndian>

namespace {

TEST(ConsultArchiveName, CompanyCodeAndMonths)
{
    // The name starts with the first number as it is and the second padded to six digits: 12 and
    // 345 give 12000345. Level five adds the other two with two digits, 3 and 7 as 0307. A range
    // within one month gives one year and month, a longer one gives both ends.
    const CompanyIds company{12, 345, 3, 7};
    const struct {
        QDate first, last;
        bool levelFive;
        const char* name;
    } cases[] = {
        {QDate(2024, 1, 1), QDate(2024, 3, 31), false, "12000345_202401_202403_qevudata"},
        {QDate(2024, 1, 1), QDate(2024, 1, 31), false, "12000345_202401_qevudata"},
        {QDate(2024, 1, 1), QDate(2024, 12, 31), false, "12000345_202401_202412_qevudata"},
        {QDate(2023, 12, 1), QDate(2024, 1, 31), false, "12000345_202312_202401_qevudata"},
        {QDate(2024, 1, 1), QDate(2024, 1, 31), true, "120003450307_202401_qevudata"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConsultExport::ArchiveName(company, c.levelFive, c.first, c.last), QLatin1String(c.name));
    // The padding is a minimum width, so a seven-digit number is written in full and not cut.
    EXPECT_EQ(ConsultExport::ArchiveName({5, 1234567, 0, 0}, false, QDate(2024, 2, 1), QDate(2024, 2, 29)), QStringLiteral("51234567_202402_qevudata"));
}

TEST(ConsultFieldText, ValuesInTheirTextForms)
{
    using K = ConsultColumnKind;
    // Null gives empty text. Text ends at an embedded NUL and is trimmed. Single is rounded to 7
    // significant digits, 123456.78 to 123456.8, and Double to 15, without trailing zeros and
    // without an exponent even for 1e20. A date at midnight loses its time, and the hour has no
    // leading zero: 9:05:03.
    const struct {
        QVariant value;
        K kind;
        const char* text;
    } cases[] = {
        {QVariant(), K::Text, ""},
        {QVariant(QMetaType(QMetaType::Int)), K::Integer, ""},
        {QStringLiteral("  品川 \0x"), K::Text, "品川"},
        {-42, K::Integer, "-42"},
        {QStringLiteral("0.1"), K::Single, "0.1"},
        {QStringLiteral("3.25"), K::Single, "3.25"},
        {QStringLiteral("123456.78"), K::Single, "123456.8"},
        {1.0 / 3.0, K::Double, "0.333333333333333"},
        {2.50, K::Double, "2.5"},
        {-1234567.0, K::Double, "-1234567"},
        {1e20, K::Double, "100000000000000000000"},
        {0.000012, K::Double, "0.000012"},
        {0.0, K::Double, "0"},
        {true, K::Bit, "True"},
        {0, K::Bit, "False"},
        {QDateTime(QDate(2024, 1, 15), QTime(9, 5, 3)), K::DateTime, "2024/01/15 9:05:03"},
        {QDateTime(QDate(2024, 1, 15), QTime(0, 0)), K::DateTime, "2024/01/15"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConsultExport::FieldText(c.value, c.kind), QString::fromUtf8(c.text)) << c.text;
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lines of a CP932 text file; every line must end in CR LF.
QStringList Lines(const QString& path)
{
    QString text = FromCp932(FileBytes(path));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n"))) << path.toStdString();
    // Without the cut, the split would add an empty string after the last line. An entry that is
    // still empty at the end stands for a real empty line, as in DataHeader.csv.
    text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

// Opens the export window over a seeded database, a scratch drive and scripted dialogs. A test
// adjusts the configuration, opens the window, sets its controls and clicks the button, then reads
// the log, the dialogs and the unpacked archive.
class ConsultExportTest : public FlashDataFixture {
protected:
    void SetUp() override
    {
        FlashDataFixture::SetUp();
        StartDb(db_);
        // A fatal failure or a skip inside StartDb leaves that function alone, so it has to be
        // asked for here before the database is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        // With today fixed at 10 February 2024 the window proposes the month before, January 2024,
        // which is the month seeded below.
        FrmIOData::SetTodayForTests([] { return QDate(2024, 2, 10); });
        GlobalConfig& c = TheConfig();
        c.CompanyIds = {12, 345, 3, 7};
        c.FeatureFlags.HasCo2Column = true;
        c.FeatureFlags.HasTmpAddColumns = true;
        c.FeatureFlags.HasIdlCut = true;
        c.FeatureFlags.HasMileage = true;
        c.FeatureFlags.HasCriterionHistory = true;
        c.IODataConfig = {0, true, false};
        Seed();
    }
    void TearDown() override
    {
        // The window goes first, before the base class takes down what it works with. The date
        // hook is static and would otherwise carry over to later tests.
        io_.reset();
        FrmIOData::SetTodayForTests({});
        FlashDataFixture::TearDown();
    }
    void Exec(const QString& sql, const QVariantList& params = {}) { ASSERT_TRUE(TheDb().execute(sql, params)) << sql.toStdString() << TheDb().lastError().toStdString(); }

    // January 2024: trips 1 (09:05:03 on the 15th) and 2 (the last second of the month);
    // around them a trip of 1 February, a manual one and a deleted one.
    void Seed()
    {
        Exec(QStringLiteral("INSERT INTO Belongs (ID, Name) VALUES (1, ?)"), {QStringLiteral("本社")});
        // The comma and the line break would split the CSV record; the export must replace them
        // with a full-width comma and a space, and log that it did.
        Exec(QStringLiteral("UPDATE Drivers SET Name=? WHERE ID=12"), {QStringLiteral("配送,花子\r\n二行目")});
        // Flagged as deleted, yet the place is expected in the export: Places is not filtered by
        // that flag.
        Exec(QStringLiteral("INSERT INTO Places (ID, Name, Kana, RegName, Latitude, Longitude, H_USR_01, REC_DelFlag) VALUES (5, ?, ?, '', '2141123', '8384567', 'TS1', 1)"),
             {QStringLiteral("倉庫"), QStringLiteral("ｿｳｺ")});
        // Trips 2 and 3 start one second apart, on either side of the month's end. Trip 4 is left
        // out for ManualFlag 1 and trip 5 for REC_DelFlag 1, so trips 1 and 2 remain.
        const char* trips[] = {
            "(1, '2024-01-15 00:00:00', 101, '2024-01-15 09:05:03', '2024-01-15 18:00:00', 0.1, 1.23456789012345678, 0, 0)",
            "(2, '2024-01-31 00:00:00', 101, '2024-01-31 23:59:59', '2024-02-01 03:00:00', 2.5, 0, 0, 0)",
            "(3, '2024-02-01 00:00:00', 101, '2024-02-01 00:00:00', '2024-02-01 03:00:00', 1, 0, 0, 0)",
            "(4, '2024-01-10 00:00:00', 101, '2024-01-10 08:00:00', '2024-01-10 09:00:00', 1, 0, 1, 0)",
            "(5, '2024-01-11 00:00:00', 101, '2024-01-11 08:00:00', '2024-01-11 09:00:00', 1, 0, 0, 1)",
        };
        for (const char* t : trips)
            Exec(QStringLiteral("INSERT INTO General (ID, Date, TruckID, StartTime, EndTime, Mileage, AvgMileage, ManualFlag, REC_DelFlag) VALUES ")
                 + QLatin1String(t));
        // The detail rows are given to all five trips, so a detail table exported without the trip
        // filter would show five rows instead of two.
        for (int id = 1; id <= 5; ++id) {
            Exec(QStringLiteral("INSERT INTO DriversOfOp (GeneralID, DriverID) VALUES (?, 201)"), {id});
            Exec(QStringLiteral("INSERT INTO CruisingSpeed (GeneralID, Low10) VALUES (?, 7)"), {id});
            Exec(QStringLiteral("INSERT INTO RevValue (GeneralID) VALUES (?)"), {id});
            Exec(QStringLiteral("INSERT INTO PeakOfRev (GeneralID) VALUES (?)"), {id});
            Exec(QStringLiteral("INSERT INTO CriterionHistory (GeneralID, CriterionID) VALUES (?, 'STANDARD')"), {id});
        }
        // Driver 0 must not be exported; without that rule trip 1 would have two rows.
        Exec(QStringLiteral("INSERT INTO DriversOfOp (GeneralID, DriverID) VALUES (1, 0)"));
        // Of these event numbers, 2 and 70 are expected to be left out.
        for (int no : {1, 2, 3, 65, 70, 74})
            Exec(QStringLiteral("INSERT INTO EventLog (GeneralID, SeqNo, EventNo, Date) VALUES (1, ?, ?, '2024-01-15 10:00:00')"), {no, no});
        // The deleted event repeats number 1, so it would show up as a second 1 in the sorted
        // list.
        Exec(QStringLiteral("INSERT INTO EventLog (GeneralID, SeqNo, EventNo, REC_DelFlag) VALUES (1, 99, 1, 1)"));
        Exec(QStringLiteral("INSERT INTO OpData (GeneralID, Page, RecDate, RecStart, RecEnd, Speed) VALUES (1, 1, '2024-01-15 00:00:00', '2024-01-15 09:05:03', NULL, ?)"),
             {QByteArray("\x01\x02\x03", 3)});
        Exec(QStringLiteral("INSERT INTO OpData (GeneralID, Page) VALUES (2, 1)"));
        // Trip 3 lies outside January, so this page must not add a record to the file of day
        // pages.
        Exec(QStringLiteral("INSERT INTO OpData (GeneralID, Page) VALUES (3, 1)"));
    }

    FrmIOData& OpenIO()
    {
        // The window is created here and not in SetUp, so that a test can change the configuration
        // first.
        io_ = std::make_unique<FrmIOData>();
        io_->show();
        return *io_;
    }
    template <class T>
    T* W(const char* name) const
    {
        T* child = io_->findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    void Months(const QDate& from, const QDate& to)
    {
        W<QDateEdit>("dtpDate_0")->setDate(from);
        W<QDateEdit>("dtpDate_1")->setDate(to);
    }
    QStringList IOLog() const
    {
        QStringList texts;
        // The part of a log line up to its first tab is dropped, so the comparisons depend on the
        // message text alone.
        for (const QString& line : io_->findChild<QTextEdit*>(QStringLiteral("txtOpMsg"))->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            texts << line.section(QLatin1Char('\t'), 1);
        return texts;
    }
    QString ExportFolder() const { return QDir(drive_).filePath(QStringLiteral("CONSULTCSV")); }
    // Unpacks the archive and returns the folder of its files.
    QString Unpack(const QString& name)
    {
        const QString archive = QDir(ExportFolder()).filePath(name);
        EXPECT_TRUE(QFileInfo(archive).isFile()) << QDir(ExportFolder()).entryList().join(QLatin1Char(' ')).toStdString();
        const QString out = scratch_.filePath(QStringLiteral("unpacked/") + name);
        QDir().mkpath(out);
        EXPECT_EQ(Extract7zArchive(nullptr, archive, out), 0);
        return out;
    }
    static QStringList Files(const QString& folder)
    {
        QStringList names = QDir(folder).entryList(QDir::Files);
        names.sort();
        return names;
    }

    TestDb db_;
    std::unique_ptr<FrmIOData> io_;
};

TEST_F(ConsultExportTest, OneMonthOntoTheCardThenEjected)
{
    // A stale file of an earlier run is not packed.
    QDir().mkpath(ExportFolder());
    {
        // The block closes the file before the export starts. The capital extension checks that
        // stale files are found in any letter case.
        QFile stale(QDir(ExportFolder()).filePath(QStringLiteral("Old.CSV")));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    OpenIO();
    EXPECT_EQ(W<QDateEdit>("dtpDate_0")->date(), QDate(2024, 1, 1));
    EXPECT_TRUE(W<QCheckBox>("chkEject")->isEnabled());
    EXPECT_FALSE(W<QCheckBox>("chkOpData")->isVisible());
    // No is answered in advance because the click runs the export, dialog included, before it
    // returns. Not opening the folder is what allows the card to be ejected.
    dialogs_->yesNoAnswers << false;
    QTest::mouseClick(W<QPushButton>("cmdExec"), Qt::LeftButton);
    EXPECT_FALSE(io_->Exporting());
    EXPECT_TRUE(io_->isEnabled());

    ASSERT_EQ(dialogs_->entries.size(), 1);
    EXPECT_EQ(dialogs_->entries[0].text, QStringLiteral("データエクスポートが終了しました。保存先を開きますか？\n(開く場合は、カード取り出しを行いません)"));
    EXPECT_EQ(drives_->ejected, QStringList({drive_}));
    const QStringList log = IOLog();
    EXPECT_TRUE(InOrder(log, {"データエクスポート開始", "DataHeader.csv出力完了", "Belongs出力開始", "Belongs出力完了",
                              "Drivers：文字列内の「,」と改行を置き換えました", "General出力完了", "CriterionHistory出力完了", "データ暗号化中", "データ暗号化終了",
                              "メモリカードを取り出すことができます", "データエクスポート終了"}));
    EXPECT_FALSE(log.contains(QStringLiteral("OpData.Csv出力開始")));
    // The CSV files are removed once packed, along with the stale one, so nothing but the archive
    // remains.
    EXPECT_EQ(Files(ExportFolder()), QStringList({"12000345_202401_qevudata"}));
    EXPECT_EQ(GetIniSetting("Vantelo", "IOData", "ExportDrive", "x"), QStringLiteral("x"));   // index 0 unchanged

    const QString out = Unpack(QStringLiteral("12000345_202401_qevudata"));
    EXPECT_EQ(Files(out), QStringList({"Belongs.Csv", "Criterion.Csv", "CriterionHistory.Csv", "CruisingSpeed.Csv", "DataHeader.csv",
                                       "Drivers.Csv", "DriversOfOp.Csv", "EventLog.Csv", "General.Csv", "PeakOfRev.Csv", "Places.Csv",
                                       "RevValue.Csv", "Trucks.Csv"}));
    // The range is written as whole days, from the first to the last of the month: 2024/01/01 to
    // 2024/01/31. The third line is empty here and holds -TS- in the test with temporary stops.
    EXPECT_EQ(Lines(out + "/DataHeader.csv"), QStringList({"1,12,345,2024/01/01,2024/01/31", "20,20", ""}));
    EXPECT_EQ(Lines(out + "/Belongs.Csv"), QStringList({"1,本社,0"}));
    QStringList drivers = Lines(out + "/Drivers.Csv");
    drivers.sort();
    EXPECT_EQ(drivers, QStringList({"12,配送，花子 二行目,0,0", "201,運転 太郎,0,0"}));
    EXPECT_EQ(Lines(out + "/Places.Csv"), QStringList({"5,倉庫,ｿｳｺ,,2141123,8384567"}));
    EXPECT_EQ(Lines(out + "/Trucks.Csv"), QStringList({"101,品川100あ1,,,7,0,0,0,STANDARD,0"}));
    // The test's template and the default one.
    QStringList criterion = Lines(out + "/Criterion.Csv");
    ASSERT_EQ(criterion.size(), 2);
    criterion.sort();
    for (const QString& l : criterion)
        EXPECT_EQ(l.split(QLatin1Char(',')).size(), 86);
    const QStringList cf = criterion.last().split(QLatin1Char(','));
    EXPECT_EQ(cf.mid(0, 3), QStringList({"STANDARD", "3.25", "0"}));
    EXPECT_EQ(cf.last(), QStringLiteral("2021/03/05 10:00:00"));

    QStringList general = Lines(out + "/General.Csv");
    general.sort();
    ASSERT_EQ(general.size(), 2);
    const QStringList g1 = general[0].split(QLatin1Char(','));
    ASSERT_EQ(g1.size(), 48);
    // One of each form: a date at midnight without its time, a time with a one-digit hour, and
    // 1.23456789012345678 rounded to 15 significant digits, ending in 346.
    EXPECT_EQ(g1.mid(0, 7), QStringList({"1", "2024/01/15", "101", "2024/01/15 9:05:03", "2024/01/15 18:00:00", "0.1", "1.23456789012346"}));
    // Here midnight is written out, unlike in the date columns, where it is dropped.
    EXPECT_EQ(g1[9], QStringLiteral("00:00:00"));
    EXPECT_EQ(g1[19], QString());   // InputDate NULL
    EXPECT_TRUE(general[1].startsWith(QStringLiteral("2,2024/01/31,101,2024/01/31 23:59:59,2024/02/01 3:00:00,2.5,0,")));

    QStringList ofOp = Lines(out + "/DriversOfOp.Csv");
    EXPECT_EQ(ofOp.size(), 2);
    for (const QString& l : ofOp)
        EXPECT_TRUE(l.endsWith(QStringLiteral(",201"))) << l.toStdString();
    QStringList events = Lines(out + "/EventLog.Csv");
    QStringList eventNos;
    for (const QString& e : events) {
        const QStringList f = e.split(QLatin1Char(','));
        ASSERT_EQ(f.size(), 10);
        eventNos << f[2];
    }
    eventNos.sort();
    EXPECT_EQ(eventNos, QStringList({"1", "3", "65", "74"}));
    EXPECT_EQ(Lines(out + "/CruisingSpeed.Csv").size(), 2);
    // The field counts here and below pin the column layout, so a column gained or lost is
    // noticed.
    EXPECT_EQ(Lines(out + "/CruisingSpeed.Csv")[0].split(QLatin1Char(',')).size(), 27);
    EXPECT_EQ(Lines(out + "/RevValue.Csv")[0].split(QLatin1Char(',')).size(), 25);
    EXPECT_EQ(Lines(out + "/PeakOfRev.Csv")[0].split(QLatin1Char(',')).size(), 13);
    EXPECT_EQ(Lines(out + "/CriterionHistory.Csv")[0].split(QLatin1Char(',')).size(), 86);
}

TEST_F(ConsultExportTest, LevelFiveTemporaryStopsAndDayPagesWithoutHistoryTable)
{
    GlobalConfig& c = TheConfig();
    // The settings are changed before the window opens. Compared with the first test the archive
    // name gains 0307, CriterionHistory.Csv is gone, Places and Trucks have one more field, and
    // General has 50 fields instead of 48.
    c.FeatureFlags.HasLevelFive = true;
    c.FeatureFlags.HasCriterionHistory = false;
    c.FeatureFlags.HasMileage = false;
    c.UseTemporarilyStop = true;
    c.LoginInfo.SystemModel = 1;
    c.IODataConfig.ExportOpData = true;
    SaveIniSetting("Vantelo", "WaveDLL", "SpeedSpan", "9.6");
    OpenIO();
    // Day pages: one month, from the right-hand picker only.
    EXPECT_FALSE(W<QDateEdit>("dtpDate_0")->isVisible());
    EXPECT_FALSE(W<QLabel>("lblMonth")->isVisible());
    // March on the left would contradict January on the right if the left picker counted; the
    // export still runs for January.
    Months(QDate(2024, 3, 1), QDate(2024, 1, 1));
    dialogs_->yesNoAnswers << true;
    QTest::mouseClick(W<QPushButton>("cmdExec"), Qt::LeftButton);
    // Yes opens the folder and never ejects.
    ASSERT_EQ(dialogs_->entries.size(), 2) << dialogs_->messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogs_->entries[1].kind, QStringLiteral("desktop"));
    EXPECT_EQ(dialogs_->entries[1].text, ExportFolder());
    EXPECT_TRUE(drives_->ejected.isEmpty());
    EXPECT_TRUE(InOrder(IOLog(), {"DriversOfOp出力完了", "OpData.Csv出力開始", "OpData.Csv出力完了", "EventLog出力開始"}));

    const QString out = Unpack(QStringLiteral("120003450307_202401_qevudata"));
    EXPECT_FALSE(QFileInfo::exists(out + "/CriterionHistory.Csv"));
    EXPECT_EQ(Lines(out + "/DataHeader.csv"), QStringList({"1,12,345,3,7,2024/01/01,2024/01/31", "10,20", "-TS-"}));
    EXPECT_EQ(Lines(out + "/Places.Csv"), QStringList({"5,倉庫,ｿｳｺ,,2141123,8384567,TS1"}));
    EXPECT_EQ(Lines(out + "/Trucks.Csv"), QStringList({"101,品川100あ1,,,7,0,0,0,STANDARD,0,0"}));
    for (const QString& l : Lines(out + "/General.Csv")) {
        const QStringList f = l.split(QLatin1Char(','));
        ASSERT_EQ(f.size(), 50);
        EXPECT_EQ(f.mid(43), QStringList({"0", "0", "", "", "", "", ""}));
    }

    // Two records: trip 1's page with three speed bytes, trip 2's page of NULLs (60 bytes).
    const QByteArray op = FileBytes(out + "/OpData.Csv");
    // A record is two 4-byte integers, three 8-byte dates and seven data blocks, each led by a
    // 4-byte length: 8 + 24 + 28 = 60 bytes. Trip 1 adds its three speed bytes, which makes 63.
    ASSERT_EQ(op.size(), 63 + 60);
    // Either record may come first. The trip number at the start tells which, and the other one
    // then begins after 60 or 63 bytes.
    const bool firstIsTrip1 = qFromLittleEndian<qint32>(op.constData()) == 1;
    const char* p1 = op.constData() + (firstIsTrip1 ? 0 : 60);
    const char* p2 = op.constData() + (firstIsTrip1 ? 63 : 0);
    EXPECT_EQ(qFromLittleEndian<qint32>(p1 + 4), 1);
    EXPECT_DOUBLE_EQ(qFromLittleEndian<double>(p1 + 8), DateToSerial(QDateTime(QDate(2024, 1, 15), QTime(0, 0))));
    EXPECT_DOUBLE_EQ(qFromLittleEndian<double>(p1 + 16), DateToSerial(QDateTime(QDate(2024, 1, 15), QTime(9, 5, 3))));
    // RecEnd is NULL, and a NULL date is written as this fixed number. Trip 2 has it in all three
    // date places.
    EXPECT_DOUBLE_EQ(qFromLittleEndian<double>(p1 + 24), 2.0000115740740743);
    EXPECT_EQ(qFromLittleEndian<qint32>(p1 + 32), 3);
    EXPECT_EQ(QByteArray(p1 + 36, 3), QByteArray("\x01\x02\x03", 3));
    // The speed block takes the length at 32 and the bytes at 36 to 38, so the lengths of the six
    // empty blocks start at 39.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(qFromLittleEndian<qint32>(p1 + 39 + 4 * i), 0);
    EXPECT_EQ(qFromLittleEndian<qint32>(p2), 2);
    for (int off : {8, 16, 24})
        EXPECT_DOUBLE_EQ(qFromLittleEndian<double>(p2 + off), 2.0000115740740743);
}

TEST_F(ConsultExportTest, RefusalsAndAMonthWithoutTrips)
{
    OpenIO();
    // Months in the wrong order.
    Months(QDate(2024, 2, 1), QDate(2024, 1, 1));
    QTest::mouseClick(W<QPushButton>("cmdExec"), Qt::LeftButton);
    // No trips in March: nothing at all is written.
    Months(QDate(2024, 3, 1), QDate(2024, 3, 1));
    QTest::mouseClick(W<QPushButton>("cmdExec"), Qt::LeftButton);
    // The refused click before logged nothing: both lines come from the March run, which stops
    // without a dialog.
    EXPECT_EQ(IOLog(), QStringList({"データエクスポート開始", "出力するデータがありません"}));
    EXPECT_TRUE(Files(ExportFolder()).isEmpty());
    EXPECT_TRUE(io_->isEnabled());
    // No company code.
    TheConfig().CompanyIds.ID = 0;
    // The window is not opened again, so the company code is read at the click.
    QTest::mouseClick(W<QPushButton>("cmdExec"), Qt::LeftButton);
    // A card that went away.
    TheConfig().CompanyIds.ID = 12;
    drives_->drives.clear();
    QTest::mouseClick(W<QPushButton>("cmdExec"), Qt::LeftButton);
    EXPECT_EQ(dialogs_->messages(), QStringList({"期間選択に矛盾があります。",
                                                 "会社コードが設定されていない為、データを出力できません。\n会社コードを設定してください。",
                                                 "カード読み込み中：デバイスが準備されていません。\n\nドライブの選択が間違いなければ、\n"
                                                 "カード(メモリ)とカードリーダを確認してください。"}));
    EXPECT_EQ(dialogs_->entries[1].title, QStringLiteral("会社コードエラー"));
    EXPECT_TRUE(io_->isEnabled());
    EXPECT_FALSE(io_->Exporting());
}

TEST_F(ConsultExportTest, FixedDriveHiddenOptionAndSavedChoices)
{
    TheConfig().IODataConfig.ExportDrive = 5;   // no longer in the list: ignored
    OpenIO();
    QComboBox* list = W<QComboBox>("DriveList");
    EXPECT_EQ(list->currentIndex(), 0);
    // The fixed disk: no eject, and the question has no second line.
    list->setCurrentIndex(list->count() - 1);
    EXPECT_FALSE(W<QCheckBox>("chkEject")->isEnabled());
    EXPECT_FALSE(io_->IsRemovableDrive());
    dialogs_->yesNoAnswers << false;
    QTest::mouseClick(W<QPushButton>("cmdExec"), Qt::LeftButton);
    ASSERT_FALSE(dialogs_->entries.isEmpty());
    EXPECT_EQ(dialogs_->entries.last().text, QStringLiteral("データエクスポートが終了しました。保存先を開きますか？"));
    EXPECT_TRUE(drives_->ejected.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(QDir::homePath() + QStringLiteral("/CONSULTCSV/12000345_202401_qevudata")));
    // The drive was changed by hand, so its index is saved, unlike in the first test.
    EXPECT_EQ(GetIniSetting("Vantelo", "IOData", "ExportDrive", ""), QString::number(list->count() - 1));

    // Right button with Shift, Ctrl and Alt on 出力状況 shows the option, a second press hides it.
    QLabel* led = W<QLabel>("lblLED");
    const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    QTest::mousePress(led, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_FALSE(W<QCheckBox>("chkOpData")->isVisible());
    QTest::mousePress(led, Qt::RightButton, all);
    ASSERT_TRUE(W<QCheckBox>("chkOpData")->isVisible());
    QTest::mouseClick(W<QCheckBox>("chkOpData"), Qt::LeftButton);
    // Saved at the click, without an export. The left month picker goes at the same moment, as day
    // pages are exported for one month.
    EXPECT_EQ(GetIniSetting("Vantelo", "IOData", "ExportOpData", ""), QStringLiteral("1"));
    EXPECT_FALSE(W<QDateEdit>("dtpDate_0")->isVisible());
    QTest::mousePress(led, Qt::RightButton, all);
    EXPECT_FALSE(W<QCheckBox>("chkOpData")->isVisible());
    QTest::mouseClick(W<QCheckBox>("chkEject"), Qt::LeftButton);   // disabled on the fixed disk
    list->setCurrentIndex(0);
    // The box starts out ticked. The click on the disabled box must not count, so this one unticks
    // it and saves 0; had both counted, the box would be ticked again and 1 saved.
    QTest::mouseClick(W<QCheckBox>("chkEject"), Qt::LeftButton);
    EXPECT_EQ(GetIniSetting("Vantelo", "IOData", "ExportEject", ""), QStringLiteral("0"));
}

} // namespace
