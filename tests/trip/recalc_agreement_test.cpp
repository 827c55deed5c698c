// Trips of every shape imported by the real import server over TCP, then loaded and recalculated
// with the analysis program's own code and settings: the recalculation registers every figure
// the import registered (the General row, the speed and engine-speed bands, the derived events).
// Cards with the recorder off and with holes (in the speeds, in the event file), logger trips (several days, fixes out of order, a
// last stretch without a bearing, a start through the low bands in a few seconds).
#include "core/DatabaseServices.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "core/SharedRowsSchema.h"
#include "core/ValueConverters.h"
#include "fixtures/CardGenerator.h"
#include "fixtures/LoggerGenerator.h"
#include "platform/IniFile.h"
#include "imported_card_support.h"
#include "server/ImportRequest.h"
#include "support/ImportServer.h"
#include "support/OldDatabase.h"
#include "support/RecalcAgreement.h"
#include "trip/RecalcOpData.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>

#include <algorithm>
#include <functional>

namespace {

using RecalcAgreementTest = RecalcImportedCardTest<int>;

// A logger drive from 09:00: a start through the bands below 40 km/h in a few seconds, a long
// stretch at 60, a quick stop.
loggergen::Script BriefStartDrive()
{
    loggergen::Script s;
    s.at(loggergen::JapanTime(2024, 3, 11, 9));
    s.stop(20).drive(8, 0, 60).drive(1800, 60, 60).drive(8, 60, 0).stop(30);
    return s;
}

// A card drive of `hours` with the recorder off for 40 minutes after each stretch.
cardgen::Script CardWithPauses(int kind)
{
    cardgen::Script s;
    s.DataKind = kind;
    s.Start = cardgen::Wall(2024, 6, 3, 20);
    for (int k = 0; k < 6; ++k)
        s.stop(60).drive(60, 0, 70).drive(1800, 70, 70).drive(40, 70, 0).park(60).gap(2400);
    return s;
}

// The event file cut halfway into the line after its middle expressway entry (24), so that the
// expressway and the load states are open where it ends.
void CutEventsAfterExpresswayEntry(const QString& work)
{
    QFile f(work + QStringLiteral("/events/event.dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray bytes = f.readAll();
    std::vector<qsizetype> entryEnds;   // where the line after each entry starts
    for (qsizetype at = 0, end; at < bytes.size(); at = end + 1) {
        end = bytes.indexOf('\n', at);
        if (end < 0) end = bytes.size();
        if (bytes.mid(at, end - at).split(',').value(3) == "24") entryEnds.push_back(end + 1);
    }
    ASSERT_GE(entryEnds.size(), 3u);
    const qsizetype next = entryEnds[entryEnds.size() / 2];
    ASSERT_TRUE(f.resize(next + (bytes.indexOf('\n', next) - next) / 2));
}

// Imports the demo card with its event file cut after the expressway entry: the trip's ID in
// `id`, its holes kept in OpData.
void ImportCutCard(ImportServer& server, QTcpSocket& client, DbConnection& db, qint32& id)
{
    cardgen::WriteCardFolder(cardgen::DemoScript(1, 3), server.workFolder());
    ASSERT_NO_FATAL_FAILURE(CutEventsAfterExpresswayEntry(server.workFolder()));
    const QList<QStringList> records =
        SendImportRequest(client, {QStringLiteral("read"), server.workFolder(), QStringLiteral("0")});
    ASSERT_TRUE(!records.isEmpty() && records.back().value(0) == QLatin1String("I")) << server.log().toStdString();
    id = records.back().value(1).toInt();
    EXPECT_GT(NzInteger(db.scalar(QStringLiteral("SELECT COUNT(*) FROM OpData WHERE GeneralID=? AND Holes IS NOT NULL"), {id})), 0);
}

} // namespace

TEST_F(RecalcAgreementTest, EveryImportedFigureComesBackFromTheRecalculation)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    const auto cardRequest = [&] { return QStringList{QStringLiteral("read"), work, QStringLiteral("0")}; };
    const auto loggerRequest = [&] {
        return QStringList{QStringLiteral("read"), work, QStringLiteral("101"), QStringLiteral("100"),
                           QStringLiteral("201"), QStringLiteral("0"), QStringLiteral("1")};
    };
    auto card = [&](const cardgen::Script& script, std::function<void()> damage = {}) {
        return [&, script, damage] {
            cardgen::WriteCardFolder(script, work);
            if (damage)
                damage();
            return cardRequest();
        };
    };
    auto logger = [&](std::function<std::vector<TrackPoint>()> records) {
        return [&, records] {
            EXPECT_TRUE(loggergen::WriteTrackRecords(work, records()));
            return loggerRequest();
        };
    };
    const auto resize = [&](const char* name, double share) {
        QFile f(work + u'/' + QLatin1String(name));
        EXPECT_TRUE(f.resize(qint64(double(f.size()) * share) / 32 * 32 + 9)) << name;
    };

    struct Case {
        const char* what;
        std::function<QStringList()> write;   // writes the work folder, gives the request
        size_t trips;
    } cases[] = {
        {"kind 0, three days, the recorder off over midnight", card(cardgen::DemoScript(0, 3)), 1},
        {"kind 1, three days, the recorder off over midnight", card(cardgen::DemoScript(1, 3)), 1},
        {"kind 1, the recorder off after every stretch", card(CardWithPauses(1)), 1},
        {"kind 1, a one-second file cut inside a record on day 2", card(cardgen::DemoScript(1, 3), [&] {
             resize("chart/Data02.dat", 0.4);
         }), 1},
        // Ending on a record boundary while the vehicle drives on: the stretch up to the next
        // records, across which the counters moved, is unknown.
        {"kind 1, a one-second file ending on a record boundary on day 2", card(cardgen::DemoScript(1, 3), [&] {
             QFile f(work + QStringLiteral("/chart/Data02.dat"));
             EXPECT_TRUE(f.resize(f.size() * 2 / 5 / 32 * 32));
         }), 1},
        {"kind 0, a one-second file ending on a record boundary on day 2", card(cardgen::DemoScript(0, 3), [&] {
             QFile f(work + QStringLiteral("/chart/Data2.dat"));
             EXPECT_TRUE(f.resize(f.size() * 2 / 5 / 20 * 20));
         }), 1},
        {"kind 0, the second day's file missing", card(cardgen::DemoScript(0, 3), [&] {
             QFile::remove(work + QStringLiteral("/chart/Data2.dat"));
         }), 1},
        {"kind 1, the event file cut inside the line after an expressway entry on day 2",
         card(cardgen::DemoScript(1, 3), [&] { CutEventsAfterExpresswayEntry(work); }), 1},
        {"logger, three days", logger([] { return loggergen::TrackRecords(loggergen::DemoScript(3)); }), 3},
        {"logger, through the low bands in a few seconds", logger([] { return loggergen::TrackRecords(BriefStartDrive()); }), 1},
        {"logger, fixes swapped every 150 and a last stretch without a bearing",
         logger([] {
             std::vector<TrackPoint> r = loggergen::TrackRecords(BriefStartDrive());
             for (size_t i = 150; i + 150 < r.size(); i += 150)
                 std::swap(r[i], r[i + 1]);
             for (size_t i = r.size() - 40; i < r.size(); ++i)
                 r[i].Heading = 3600;
             return r;
         }),
         1},
    };
    const RecalcSettings settings = ProgramRecalcSettings(db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(ClearTrips(db));
        const QList<QStringList> records = SendImportRequest(client, c.write());
        ASSERT_TRUE(!records.isEmpty() && records.back().value(0) == QLatin1String("I")) << server.log().toStdString();
        const QStringList ids = records.back().value(1).split(u',', Qt::SkipEmptyParts);
        ASSERT_EQ(size_t(ids.size()), c.trips);
        for (const QString& idText : ids) {
            const qint32 id = idText.toInt();
            SCOPED_TRACE(id);
            ASSERT_NO_FATAL_FAILURE(ExpectRecalculationKeeps(db, id, settings));
            EXPECT_TRUE(dialogs->entries.isEmpty());
        }
    }
}

// The import server runs on a login that may not add OpData.Holes; the analysis program's start
// by the database's owner adds the column meanwhile: the server's next card keeps its holes,
// without a restart of the server.
TEST_F(RecalcAgreementTest, AHolesColumnAddedWhileTheImportServerRunsIsUsed)
{
    ASSERT_NO_FATAL_FAILURE(MakeOldDatabase(db));
    ClerkRole clerk(tdb, db);
    ASSERT_NO_FATAL_FAILURE(clerk.create());
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    IniFile(server.settingsFile()).write(QStringLiteral("AllUser\\Vantelo\\Login"), QStringLiteral("UID"), clerk.name());
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    ASSERT_EQ(CountColumns(db, QStringLiteral("OpData"), {QStringLiteral("Holes")}), 0) << server.log().toStdString();
    ASSERT_TRUE(UpgradeSharedRows(db).HolesColumn);

    qint32 id = 0;
    ASSERT_NO_FATAL_FAILURE(ImportCutCard(server, client, db, id));
}

// A database made before OpData.Holes: the import server adds the column when it starts, so a
// card whose event file is cut while the expressway runs keeps its holes, and the recalculation
// gives back the imported figures rather than running the expressway to the trip's end.
TEST_F(RecalcAgreementTest, ACutEventFileOnADatabaseMadeBeforeTheHolesColumn)
{
    ASSERT_NO_FATAL_FAILURE(MakeOldDatabase(db));
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    qint32 id = 0;
    ASSERT_NO_FATAL_FAILURE(ImportCutCard(server, client, db, id));
    ExpectRecalculationKeeps(db, id, ProgramRecalcSettings(db));
}
