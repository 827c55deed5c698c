// Cards that cannot be registered: each gives a clear message or log line, registers nothing,
// leaves the window usable and the card's data as they were. Also the fuel entry asked for
// after a registration when the trip has no fuel.
#include "flash_data_fixture.h"

#include <QDialog>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace {

// One row of the table below. A null message means the read must show no dialog whatever, and a
// null logLine leaves the log unchecked.
struct BadCard {
    const char* name;
    // Gets the empty folder that SetUp created and builds the faulty card in it. It runs before
    // the snapshot, so the damage it does belongs to the state that must be kept.
    std::function<void(const QString& drive)> make;
    const char* message;   // start of the message box text, or nullptr
    const char* logLine;   // part of a log line, or nullptr
    // True for a refusal that comes from the import server: the test then starts the server copy
    // and waits for the read to end. False rows are checked straight after the click, so their
    // refusal must be complete when the click returns.
    bool needsServer;
};

// A failed ASSERT in this helper, as in the two below, returns from the helper alone. The test
// therefore looks at HasFatalFailure after calling make.
void Truncate(const QString& path, qint64 size)
{
    QFile f(path);
    ASSERT_TRUE(f.resize(size)) << path.toStdString();
}

void Remove(const QString& folder, const QString& name)
{
    ASSERT_TRUE(QFile::remove(QDir(folder).filePath(name))) << name.toStdString();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class FlashDataBadCardTest : public FlashDataFixture, public ::testing::WithParamInterface<BadCard> {};

TEST_P(FlashDataBadCardTest, NothingIsRegisteredAndTheCardIsKept)
{
    const BadCard& c = GetParam();
    TestDb db;
    StartDb(db);
    ASSERT_FALSE(HasFatalFailure());
    c.make(drive_);
    ASSERT_FALSE(HasFatalFailure());
    // Left out of the comparison by their path relative to the card's root, so a file of the same
    // name in a subfolder would still be compared.
    const QStringList lists{QStringLiteral("driverlist.dat"), QStringLiteral("calllist.dat")};
    // Entries pair path and size: the cut archive is listed as "drvdata/alldata.tar:3000", and a
    // read that removed, added or resized a file would change the list.
    const QStringList before = Snapshot(drive_, lists);

    FrmFlashData& w = Open();
    if (c.needsServer) {
        ReadAndWait();
    } else {
        QTest::mouseClick(Child<QPushButton>("Read"), Qt::LeftButton);
    }
    ASSERT_FALSE(HasFatalFailure());
    const QStringList log = LogTexts();
    const std::string shown = log.join(QLatin1Char('\n')).toStdString();

    if (c.message) {
        // ASSERT rather than EXPECT, because the next line indexes the first message.
        ASSERT_EQ(dialogs_->messages().size(), 1) << shown;
        EXPECT_TRUE(dialogs_->messages()[0].startsWith(QString::fromUtf8(c.message))) << dialogs_->messages()[0].toStdString();
    } else {
        EXPECT_TRUE(dialogs_->entries.isEmpty()) << dialogs_->entries.value(0).text.toStdString();
    }
    if (c.logLine) {
        const QString wanted = QString::fromUtf8(c.logLine);
        // A substring match, since a line may go on with a varying part, such as the digits after
        // "0x" in the truncated archive's row.
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& l) { return l.contains(wanted); })) << shown;
    }
    EXPECT_EQ(GeneralCount(), 0);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(w.ReadingFlag());
    EXPECT_EQ(Snapshot(drive_, lists), before);
    // SetUp switches Eject on, so an empty list shows that the refusal held the ejection back, not
    // the setting.
    EXPECT_TRUE(drives_->ejected.isEmpty());
    if (c.needsServer) {
        // The refused data's work folder is gone.
        EXPECT_FALSE(QFileInfo::exists(WorkFolder()));
    }
}

const BadCard kBadCards[] = {
    {"NoData", [](const QString&) {}, "Chartフォルダが存在しません。", nullptr, false},
    {"TruncatedArchive",
     [](const QString& drive) {
         cardgen::WriteCard(cardgen::DemoScript(1, 1), drive, cardgen::CardForm::Archive);
         Truncate(drive + QStringLiteral("/drvdata/alldata.tar"), 3000);
     },
     nullptr, "alldataファイルを解凍できません:0x", false},
    {"NoHeader",
     [](const QString& drive) {
         cardgen::WriteCard(cardgen::DemoScript(0, 1), drive, cardgen::CardForm::Folder);
         Remove(drive + QStringLiteral("/events"), QStringLiteral("header.dat"));
     },
     nullptr, "headerファイルがありません", false},
    {"MarkerWithOldChartPages",
     [](const QString& drive) {
         cardgen::WriteCard(cardgen::DemoScript(0, 1), drive, cardgen::CardForm::Folder);
         // The header stays in place here, so the expected line names data01 and not the header.
         WriteBytes(drive + QStringLiteral("/events/Orvane.dat"), "stale\r\n");
     },
     nullptr, "data01ファイルがありません", false},
    {"HeaderRefusedByServer",
     [](const QString& drive) {
         cardgen::WriteCard(cardgen::DemoScript(0, 1), drive, cardgen::CardForm::Folder);
         // Replaces the generated header with seven 0xFF bytes. The file still exists, so the case
         // differs from NoHeader and gets as far as the server.
         WriteBytes(drive + QStringLiteral("/events/header.dat"), QByteArray(7, '\xff'));
     },
     nullptr, "（エラーコード 93）", true},
};

// The row's name becomes the end of the test's name, so it must be unique in the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cards, FlashDataBadCardTest, ::testing::ValuesIn(kBadCards),
                         [](const ::testing::TestParamInfo<BadCard>& info) { return std::string(info.param.name); });

class FlashDataRereadTest : public FlashDataFixture {};

// The card kept and read again: the server's refusal is logged as a sentence naming the trip
// it is recorded as. The first read, with no daily-report program installed, says so in the
// words the README quotes.
TEST_F(FlashDataRereadTest, SameCardReadAgainAfterNoIsRefusedAndKept)
{
    TestDb db;
    StartDb(db);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QFile::remove(QDir(ProgramFolder()).filePath(QStringLiteral("Gavrel"))));
    cardgen::WriteCard(cardgen::DemoScript(1, 1), drive_, cardgen::CardForm::Archive);
    const QStringList lists{QStringLiteral("driverlist.dat"), QStringLiteral("calllist.dat")};
    const QStringList card = Snapshot(drive_, lists);

    FrmFlashData& w = Open();
    dialogs_->yesNoAnswers = {false};   // keep the card's data
    ReadAndWait();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(GeneralCount(), 1) << LogTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(InOrder(LogTexts(), {QStringLiteral("自動日報[Gavrel.EXE]がインストールされていません。"),
                                     QStringLiteral("読み取りが終了しました")}));
    EXPECT_EQ(Snapshot(drive_, lists), card);
    EXPECT_FALSE(QFileInfo::exists(WorkFolder()));
    // The table holds a single row at this point, so the highest ID is that of the trip just
    // registered.
    const QString id = TheDb().scalar(QStringLiteral("SELECT MAX(ID) FROM General")).toString();

    // Emptied so that the checks after the second read see only what that read did.
    dialogs_->entries.clear();
    drives_->ejected.clear();
    ReadAndWait();
    ASSERT_FALSE(HasFatalFailure());
    const QStringList log = LogTexts();
    EXPECT_TRUE(log.contains(QStringLiteral("すでに運行ID:%1として記録されています。（エラーコード 93）").arg(id)))
        << log.join(QLatin1Char('\n')).toStdString();
    // The first read did log this line, so the check also needs the second read to begin with a
    // fresh log.
    EXPECT_FALSE(log.contains(QStringLiteral("読み取りが終了しました")));
    EXPECT_EQ(GeneralCount(), 1);
    EXPECT_TRUE(dialogs_->entries.isEmpty());   // no clearing question after a refusal
    EXPECT_TRUE(drives_->ejected.isEmpty());
    EXPECT_EQ(Snapshot(drive_, lists), card);
    EXPECT_TRUE(w.isEnabled());
}

// With the fuel table in use, a trip registered without fuel asks for the fuel entry through
// the window registry; one with fuel does not.
class FlashDataFuelTest : public FlashDataFixture, public ::testing::WithParamInterface<double> {};

TEST_P(FlashDataFuelTest, FuelEntryOnlyForATripWithoutFuel)
{
    const double fuel = GetParam();
    TestDb db;
    StartDb(db);
    ASSERT_FALSE(HasFatalFailure());
    TheConfig().FeatureFlags.HasConsumpFuel = true;
    // Whatever the server computes, the registered row carries the fuel of this case.
    ASSERT_TRUE(TheDb().execute(QStringLiteral("CREATE FUNCTION zz_fuel() RETURNS trigger AS $$ BEGIN NEW.AccFlow := %1; "
                                               "RETURN NEW; END $$ LANGUAGE plpgsql").arg(fuel)))
        << TheDb().lastError().toStdString();
    // A BEFORE trigger changes the row before it is stored, and covering UPDATE keeps a later
    // write to the row from bringing back another value.
    ASSERT_TRUE(TheDb().execute(QStringLiteral("CREATE TRIGGER zz_fuel BEFORE INSERT OR UPDATE ON General "
                                               "FOR EACH ROW EXECUTE FUNCTION zz_fuel()")))
        << TheDb().lastError().toStdString();
    QStringList opened;
    WindowRegistry::RegisterFactory(QStringLiteral("frmConsumpFuel"), [&opened](QWidget* parent) -> QWidget* {
        auto* d = new QDialog(parent);
        // The zero timer fires only when the event loop next runs, after the factory has returned,
        // which gives the caller time to set the properties read here. Accepting then closes the
        // dialog without a user. With d as context, the timer is dropped if the dialog is
        // destroyed first.
        QTimer::singleShot(0, d, [d, &opened] {
            opened << d->property("fmDRGID").toString() + QLatin1Char('|') + d->property("EndCheckFlg").toString();
            d->accept();
        });
        return d;
    });
    cardgen::WriteCard(cardgen::DemoScript(0, 1), drive_, cardgen::CardForm::Folder);
    Open();
    dialogs_->yesNoAnswers = {true};
    ReadAndWait();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(GeneralCount(), 1) << LogTexts().join(QLatin1Char('\n')).toStdString();
    const qint32 id = TheDb().scalar(QStringLiteral("SELECT MAX(ID) FROM General")).toInt();
    // Exact comparison works because 0 and 12.5 both have exact binary forms.
    EXPECT_EQ(CardImport::GetTripAccFlow(id), fuel);
    if (fuel == 0) {
        // For trip 5 this is "5|True". The capital T matters: a property set as a bool would read
        // back as "true".
        EXPECT_EQ(opened, QStringList{QString::number(id) + QStringLiteral("|True")});
    } else {
        EXPECT_TRUE(opened.isEmpty());
    }
    // Just one trip exists, so this ID is unknown; -1 keeps that apart from a trip whose stored
    // fuel is 0.
    EXPECT_EQ(CardImport::GetTripAccFlow(id + 1000), -1);
    EXPECT_TRUE(InOrder(LogTexts(), {QString::number(id) + QStringLiteral("番でDB登録しました。"), QStringLiteral("読み取りが終了しました")}));
}

INSTANTIATE_TEST_SUITE_P(Fuel, FlashDataFuelTest, ::testing::Values(0.0, 12.5),
                         [](const ::testing::TestParamInfo<double>& info) { return info.param == 0 ? "NoFuel" : "WithFuel"; });

} // namespace
