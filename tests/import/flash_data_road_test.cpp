// The whole road of a memory card: a generated card on a removable drive, 読み込み, the lists
// written onto the card, the data copied and unpacked, the real import server registering the
// trip, the card cleared and ejected, the daily report started, and the trip in the trip list
// with the generator's speeds on its first page. A card cut while being written is registered up
// to the cut, and the log names the short file.
#include "flash_data_fixture.h"

#include "trip/TripData.h"
#include "trip/TripLoader.h"
#include "triplist/DataOpen.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTreeWidget>
#include <algorithm>

namespace {

struct RoadCase {
    const char* name;
    int kind;
    cardgen::CardForm form;
};

class FlashDataRoadTest : public FlashDataFixture, public ::testing::WithParamInterface<RoadCase> {};

QString FileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? FromCp932(f.readAll()) : QStringLiteral("<missing>");
}

TEST_P(FlashDataRoadTest, CardIsRegisteredClearedEjectedAndReported)
{
    const RoadCase& c = GetParam();
    TestDb db;
    StartDb(db);
    ASSERT_FALSE(HasFatalFailure());
    TheConfig().FeatureFlags.HasTenko = true;
    ASSERT_TRUE(TheDb().execute(QStringLiteral("INSERT INTO TenkoMst (TenkoID, SeqNo, Dispdata) VALUES (1, 1, ?)"),
                                {QStringLiteral("アルコールチェック")}));
    const cardgen::Written card = cardgen::WriteCard(cardgen::DemoScript(c.kind, 3), drive_, c.form);
    ASSERT_EQ(card.Pages, 3);

    FrmFlashData& w = Open();
    dialogs_->yesNoAnswers = {true};   // erase the card's data
    ReadAndWait();
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_EQ(GeneralCount(), 1) << LogTexts().join(QLatin1Char('\n')).toStdString();
    const qint32 id = TheDb().scalar(QStringLiteral("SELECT MAX(ID) FROM General")).toInt();
    QStringList expected{QStringLiteral("メモリカード読み込み開始"), QStringLiteral("ドライバーリスト作成開始"),
                         QStringLiteral("点呼リスト作成開始"), QStringLiteral("車載器アップデートチェック")};
    if (c.form == cardgen::CardForm::Archive)
        expected << QStringLiteral("解凍終了");
    expected << QStringLiteral("運行データ取込開始") << QStringLiteral("新規レコード作成") << QStringLiteral("レコードデータの構成開始")
             << QStringLiteral("レコードデータの構成終了") << QStringLiteral("レコードインサート開始")
             << QStringLiteral("レコードインサート終了") << QString::number(id) + QStringLiteral("番でDB登録しました。")
             << QStringLiteral("メモリカードを取り出すことができます") << QStringLiteral("読み取りが終了しました");
    EXPECT_TRUE(InOrder(LogTexts(), expected));
    if (c.form == cardgen::CardForm::Folder) {
        EXPECT_FALSE(LogTexts().contains(QStringLiteral("解凍終了")));
    }

    // The lists on the card come from the database.
    EXPECT_EQ(FileText(drive_ + QStringLiteral("/driverlist.dat")),
              QStringLiteral("201,運転 太郎\r\n12,配送 花子\r\nend"));
    EXPECT_EQ(FileText(drive_ + QStringLiteral("/calllist.dat")), QStringLiteral("1,1,アルコールチェック\r\n"));

    // Yes to the clearing question: the data went, the lists stayed.
    ASSERT_EQ(dialogs_->entries.size(), 1);
    EXPECT_EQ(dialogs_->entries[0].title, QStringLiteral("メモリカード"));
    EXPECT_EQ(Snapshot(drive_, {QStringLiteral("driverlist.dat"), QStringLiteral("calllist.dat")}), QStringList{});
    EXPECT_TRUE(QFileInfo(drive_ + QStringLiteral("/drvdata")).isDir());
    EXPECT_FALSE(QFileInfo::exists(WorkFolder()));
    EXPECT_EQ(drives_->ejected, QStringList{drive_});
    EXPECT_EQ(ReportArguments(), QString::number(id) + QStringLiteral(",1"));
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(w.ReadingFlag());

    // The trip list's week shows the trip.
    {
        DataOpenSetup setup = DataOpenSetup::FromConfig();
        setup.Today = card.End.date();
        setup.DbRead = true;
        DataOpen list(setup);
        auto* view = list.findChild<QTreeWidget*>(QStringLiteral("ListView"));
        ASSERT_NE(view, nullptr);
        bool listed = false;
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            listed = listed || view->topLevelItem(i)->text(list.Options().idColumn() - 1) == QString::number(id);
        EXPECT_TRUE(listed);
    }

    // Its first page carries the generator's speeds.
    TripRecords trip;
    trip.General.ID = id;
    QString error;
    ASSERT_TRUE(LoadOpData(TheDb(), TripLoadSettings{}, trip.General, trip.OpDataPages, trip.TripEvents, trip.TenkoRecords, &error))
        << error.toStdString();
    ASSERT_EQ(Ubound(trip.OpDataPages), 3);
    const OpDataPage& page = trip.OpDataPages[1];
    int compared = 0;
    for (const cardgen::Sample& s : card.Samples) {
        if (s.Time < page.PageStart || s.Time > page.PageEnd || s.Speed == 0)
            continue;
        const qint64 at = WallSecondsBetween(page.PageStart, s.Time) + 1;   // the arrays start at 1
        ASSERT_LT(at, qint64(page.Speed.size()));
        EXPECT_EQ(int(page.Speed[size_t(at)]), s.Speed) << s.Time.toString(Qt::ISODate).toStdString();
        if (++compared == 5)
            break;
    }
    EXPECT_EQ(compared, 5);
}

// A card pulled out while its chart file was written: the trip is registered up to the cut
// and the window's log names the short file before the registration line and the question to
// erase the card; the user keeps the card.
class FlashDataCutCardTest : public FlashDataFixture {};

TEST_F(FlashDataCutCardTest, ShortFileIsNamedBeforeTheRegistration)
{
    TestDb db;
    StartDb(db);
    ASSERT_FALSE(HasFatalFailure());
    const cardgen::Written card = cardgen::WriteCard(cardgen::DemoScript(0, 1), drive_, cardgen::CardForm::Folder);
    QFile chart(drive_ + QStringLiteral("/chart/Data1.dat"));
    const qint64 records = chart.size() / 20;
    ASSERT_GT(records, 1000);
    ASSERT_TRUE(chart.resize(records / 2 * 20 + 9));   // inside a record
    const QString cutAt = card.Samples[size_t(records / 2 - 1)].Time.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));

    FrmFlashData& w = Open();
    dialogs_->yesNoAnswers = {false};   // keep the card's data
    ReadAndWait();
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_EQ(GeneralCount(), 1) << LogTexts().join(QLatin1Char('\n')).toStdString();
    const qint32 id = TheDb().scalar(QStringLiteral("SELECT MAX(ID) FROM General")).toInt();
    const QStringList log = LogTexts();
    const auto note = std::find_if(log.begin(), log.end(), [](const QString& l) {
        return l.startsWith(QStringLiteral("chart/Data1.datが途中で切れています。"));
    });
    ASSERT_NE(note, log.end()) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(note->contains(cutAt + QStringLiteral(" より後の "))) << note->toStdString();
    EXPECT_TRUE(note->endsWith(QStringLiteral("（運行終了まで）は記録がないものとして登録します"))) << note->toStdString();
    EXPECT_TRUE(InOrder(log, {QStringLiteral("レコードインサート終了"), *note,
                              QString::number(id) + QStringLiteral("番でDB登録しました。"), QStringLiteral("読み取りが終了しました")}));
    ASSERT_EQ(dialogs_->entries.size(), 1);
    EXPECT_EQ(dialogs_->entries[0].kind, QStringLiteral("yesno"));
    EXPECT_TRUE(QFileInfo::exists(drive_ + QStringLiteral("/chart/Data1.dat")));
    EXPECT_TRUE(w.isEnabled());

    // The note is longer than the log is wide: its later lines stand under its text, where
    // every entry's text starts, not under the times.
    QTextDocument* doc = Child<QTextEdit>("txtOpMsg")->document();
    (void)doc->documentLayout()->documentSize();   // lays every entry out
    QTextBlock block = doc->begin();
    while (block.isValid() && !block.text().contains(QStringLiteral("が途中で切れています")))
        block = block.next();
    ASSERT_TRUE(block.isValid());
    const QTextLayout* layout = block.layout();
    ASSERT_GE(layout->lineCount(), 2) << "the note fits one line of the log";
    const qreal textX = layout->lineAt(0).cursorToX(int(block.text().indexOf(u'\t')) + 1);
    EXPECT_GT(textX, 0);
    for (int i = 1; i < layout->lineCount(); ++i)
        EXPECT_NEAR(layout->lineAt(i).x(), textX, 1.0) << "line " << i;
    for (QTextBlock other = doc->begin(); other.isValid(); other = other.next())
        EXPECT_NEAR(other.layout()->lineAt(0).cursorToX(int(other.text().indexOf(u'\t')) + 1), textX, 1.0)
            << other.text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cards, FlashDataRoadTest,
                         ::testing::Values(RoadCase{"Kind1Archive", 1, cardgen::CardForm::Archive},
                                           RoadCase{"Kind0Folder", 0, cardgen::CardForm::Folder}),
                         [](const ::testing::TestParamInfo<RoadCase>& info) { return std::string(info.param.name); });

} // namespace
