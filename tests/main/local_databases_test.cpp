// The two local demo databases as scripts/localdb.sh (run by run.sh) sets them up in a scratch
// folder: each registered under a name of its own in the one ODBC file the programs read, that
// file's other entries kept across starts, each login naming its own model's database (a
// classic login from before the names were split follows the rename), and each name reaching
// the database of its model.
#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/FeatureFlags.h"
#include "core/FileHelpers.h"
#include "core/LoginInfo.h"
#include "core/SchemaCheck.h"
#include "platform/IniFile.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class LocalDatabasesTest : public ::testing::Test {
protected:
    QTemporaryDir base{TestDb::scratchDir() + QStringLiteral("/localdb-XXXXXX")};
    QStringList clusters;
    QByteArray savedOdbcIni = qgetenv("ODBCINI"), savedOdbcSysIni = qgetenv("ODBCSYSINI");

    void SetUp() override
    {
        if (!TestDb::available())
            GTEST_SKIP() << "no PostgreSQL server for the tests";
        ASSERT_TRUE(base.isValid());
        // The clusters' server runs as the postgres user, who must reach the folder.
        QFile::setPermissions(base.path(), QFile::permissions(base.path()) | QFileDevice::ExeOther | QFileDevice::ReadOther);
    }
    void TearDown() override
    {
        for (const QString& dir : clusters)
            QProcess::execute(QStringLiteral("bash"), {QStringLiteral(ZZ_SOURCE_DIR "/scripts/pg.sh"), QStringLiteral("stop"), dir});
        qputenv("ODBCINI", savedOdbcIni);
        qputenv("ODBCSYSINI", savedOdbcSysIni);
    }

    // Runs the script for one model; its exports by name.
    QMap<QString, QString> Start(bool classic)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZZ_LOCALDB_ROOT"), base.path());
        env.remove(QStringLiteral("ZZ_SETTINGS_DIR"));
        QProcess p;
        p.setProcessEnvironment(env);
        QStringList args{QStringLiteral(ZZ_SOURCE_DIR "/scripts/localdb.sh")};
        if (classic)
            args << QStringLiteral("--classic");
        p.start(QStringLiteral("bash"), args);
        EXPECT_TRUE(p.waitForFinished(280000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
        QMap<QString, QString> exports;
        static const QRegularExpression pair(QStringLiteral("(\\w+)='?([^' ]*)'?"));
        for (QString line : out.split(QLatin1Char('\n'))) {
            if (!line.startsWith(QLatin1String("export ")))
                continue;
            auto it = pair.globalMatch(line.mid(7));
            while (it.hasNext()) {
                const auto m = it.next();
                exports[m.captured(1)] = m.captured(2);
            }
        }
        if (!clusters.contains(exports.value(QStringLiteral("ZZ_LOCALDB_DIR"))))
            clusters << exports.value(QStringLiteral("ZZ_LOCALDB_DIR"));
        return exports;
    }

    static QString LoginDsn(const QString& settingsDir)
    {
        return ReadPrivateIniString(settingsDir + QStringLiteral("/ZizodAzuda.int"),
                                    QStringLiteral("AllUser\\Vantelo\\Login"), QStringLiteral("DSN"), QString());
    }

    // The model (1 GPS logger, 0 classic) of the database a data source reaches; -1 when none.
    static int ModelOf(const QString& dsn)
    {
        LoginInfo login;
        login.DSN = dsn;
        login.UID = QStringLiteral("zz");
        login.DBN = QStringLiteral("zizodazuda");
        login.DBEngine = 1;
        DbConnection db;
        if (!db.open(BuildConnectionString(login, false), DbEngine::PostgreSql))
            return -1;
        FeatureFlags flags;
        return DetectSystemModel(db, flags);
    }
};

TEST_F(LocalDatabasesTest, BothModelsAreDataSourcesOfOneFileThatKeepsOtherEntries)
{
    // A classic database's login from before the two had names of their own.
    const QString classicSettings = base.filePath(QStringLiteral(".localdb-classic/settings"));
    QDir().mkpath(classicSettings);
    QFile old(classicSettings + QStringLiteral("/ZizodAzuda.int"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[AllUser\\Vantelo\\Login]\r\nDSN=zizodazuda\r\nUID=zz\r\nDBN=zizodazuda\r\nDBEngine=1\r\nViewLogon=0\r\n");
    old.close();

    const auto gps = Start(false);
    const auto classic = Start(true);
    const QString ini = classic.value(QStringLiteral("ODBCINI"));
    EXPECT_EQ(gps.value(QStringLiteral("ODBCINI")), ini);
    EXPECT_EQ(gps.value(QStringLiteral("ODBCSYSINI")), classic.value(QStringLiteral("ODBCSYSINI")));
    EXPECT_EQ(gps.value(QStringLiteral("ZZ_ODBC_DSN")), QStringLiteral("zizodazuda"));
    EXPECT_EQ(classic.value(QStringLiteral("ZZ_ODBC_DSN")), QStringLiteral("zizodazuda-classic"));
    EXPECT_EQ(LoginDsn(gps.value(QStringLiteral("ZZ_SETTINGS_DIR"))), QStringLiteral("zizodazuda"));
    EXPECT_EQ(LoginDsn(classicSettings), QStringLiteral("zizodazuda-classic"));

    // An entry of the user's own survives the next start; each name appears once.
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("[mine]\nDriver=PostgreSQL Unicode\nServername=db.example\nPort=5432\nDatabase=fleet\n");
    file.close();
    Start(false);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    EXPECT_TRUE(text.contains(QStringLiteral("[mine]\nDriver=PostgreSQL Unicode\nServername=db.example\n"))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("[zizodazuda]")), 1) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("[zizodazuda-classic]")), 1) << text.toStdString();

    // What the settings' database page offers, and where each name leads.
    qputenv("ODBCINI", ini.toLocal8Bit());
    qputenv("ODBCSYSINI", classic.value(QStringLiteral("ODBCSYSINI")).toLocal8Bit());
    QStringList names;
    for (const DataSourceEntry& e : ListDataSources())
        if (!names.contains(e.name))
            names << e.name;
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("mine"), QStringLiteral("zizodazuda"), QStringLiteral("zizodazuda-classic")}));
    EXPECT_EQ(ModelOf(QStringLiteral("zizodazuda")), 1);
    EXPECT_EQ(ModelOf(QStringLiteral("zizodazuda-classic")), 0);
}

} // namespace
