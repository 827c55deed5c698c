#pragma once
// The card window on a test database, with a temporary folder standing for a removable card
// and the real import server copied under a name of its own into the scratch program folder.
// The documents folder (where the work folder lies), the settings folder and the server's port
// all point into scratch folders, so parallel tests never meet each other's server.
#include "core/CompanionPrograms.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/ScratchSettingsTest.h"
#include "core/SettingsStore.h"
#include "coregui/WindowRegistry.h"
#include "fixtures/CardGenerator.h"
#include "import/FrmFlashData.h"
#include "platform/Cp932.h"
#include "platform/Drives.h"
#include "platform/Processes.h"
#include "support/TestDb.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

// Reports the folders it is given as removable drives and records ejects.
class FakeDrives : public DriveService {
public:
    QStringList drives;
    QStringList ejected;
    QStringList removableDrives() override { return drives; }
    QString driveOf(const QString& path) override
    {
        for (const QString& d : drives)
            if (path.startsWith(d))
                return d;
        return QString();
    }
    bool isReady(const QString& drive) override { return drives.contains(drive) && QFileInfo(drive).isDir(); }
    bool eject(const QString& drive) override
    {
        ejected << drive;
        return drives.contains(drive);
    }
    QString volumeLabel(const QString& drive) override { return QFileInfo(drive).fileName(); }
};

class FlashDataFixture : public ScratchSettingsTest {
protected:
    static constexpr const char* kServerName = "KVXflashtest";

    void SetUp() override
    {
        TheConfig() = GlobalConfig{};
        ScratchSettingsTest::SetUp();
        WindowRegistry::Reset();
        oldHome_ = qgetenv("HOME");
        oldXdgConfig_ = qgetenv("XDG_CONFIG_HOME");
        home_ = scratch_.filePath(QStringLiteral("home"));
        QDir().mkpath(home_ + QStringLiteral("/Documents"));
        qputenv("HOME", home_.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_ + QStringLiteral("/.config")).toUtf8());
        drive_ = scratch_.filePath(QStringLiteral("media/CARD"));
        QDir().mkpath(drive_);
        auto fake = std::make_unique<FakeDrives>();
        drives_ = fake.get();
        drives_->drives << drive_;
        previousDrives_ = SetDriveService(std::move(fake));
        SetImportServerProgram(QLatin1String(kServerName));
        TheConfig().FlashDataConfig.DReport = true;
        TheConfig().FlashDataConfig.Eject = true;
        TheConfig().ExcelAvailable = true;
    }
    void TearDown() override
    {
        window_.reset();
        StopImportServer();
        SetImportServerProgram(QStringLiteral("KVX"));
        SetDriveService(std::move(previousDrives_));
        TheDb().close();
        qputenv("HOME", oldHome_);
        if (oldXdgConfig_.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldXdgConfig_);
        WindowRegistry::Reset();
        TheConfig() = GlobalConfig{};
        ScratchSettingsTest::TearDown();
    }

    // The test database with a vehicle, a driver and the template the generated cards name;
    // the import server's copy and its settings; a stand-in daily-report program.
    void StartDb(TestDb& db)
    {
        ZZ_REQUIRE_TEST_DB(db);
        ASSERT_TRUE(TheDb().open(db.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        TheConfig().LoginInfo.DBEngine = 1;
        ASSERT_TRUE(TheDb().execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber, H_RES_01) VALUES (101, 7, ?, 'STANDARD')"),
                                    {QStringLiteral("品川100あ1")}));
        ASSERT_TRUE(TheDb().execute(QStringLiteral("INSERT INTO Drivers (ID, Name) VALUES (201, ?)"), {QStringLiteral("運転 太郎")}));
        ASSERT_TRUE(TheDb().execute(QStringLiteral("INSERT INTO Drivers (ID, Name) VALUES (12, ?)"), {QStringLiteral("配送 花子")}));
        ASSERT_TRUE(TheDb().execute(QStringLiteral("INSERT INTO Criterion (CriterionID, Mil0, REC_Update) "
                                                   "VALUES ('STANDARD', 3.25, '2021-03-05 10:00:00')")));
        ASSERT_NO_FATAL_FAILURE(MoveServerPort());
        const QString app = QStringLiteral("Vantelo");
        const QString login = QStringLiteral("Login");
        SaveIniSetting(app, login, QStringLiteral("DBEngine"), QStringLiteral("1"));
        SaveIniSetting(app, login, QStringLiteral("DSN"), TestDb::dsn());
        SaveIniSetting(app, login, QStringLiteral("UID"), TestDb::user());
        SaveIniSetting(app, login, QStringLiteral("DBN"), db.name());
        const QString server = QDir(ProgramFolder()).filePath(QLatin1String(kServerName));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZZ_BIN_DIR "/KVX"), server));
        QFile(server).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        WriteReportStandIn();
        LoadDbServerInfo(TheDb(), TheConfig().DbServerInfo);
    }

    // A port free now for the server, in the settings both programs read.
    void MoveServerPort()
    {
        const quint16 port = TestDb::freeServerPort();
        ASSERT_GT(port, 0);
        ASSERT_LT(port, 32768);
        TheConfig().DBPort = qint16(port);
        SaveIniSetting(QStringLiteral("Vantelo"), QStringLiteral("Login"), QStringLiteral("DBPort"), QString::number(port));
    }

    // "Gavrel" in the program folder: writes the argument it was given to gavrel.out.
    void WriteReportStandIn()
    {
        const QString path = QDir(ProgramFolder()).filePath(QStringLiteral("Gavrel"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/gavrel.tmp\" && mv \"$(dirname \"$0\")/gavrel.tmp\" \"$(dirname \"$0\")/gavrel.out\"\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString ReportArguments(int waitMs = 20000) const
    {
        const QString out = QDir(ProgramFolder()).filePath(QStringLiteral("gavrel.out"));
        (void)QTest::qWaitFor([&] { return QFileInfo::exists(out); }, waitMs);
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Modal as the main window's command opens it, or not.
    FrmFlashData& Open(bool modal = false)
    {
        window_ = std::make_unique<FrmFlashData>();
        window_->setModal(modal);
        window_->show();
        return *window_;
    }
    template <class T>
    T* Child(const char* name) const
    {
        return window_->findChild<T*>(QLatin1String(name));
    }
    // Starts the server copy as the window does and waits until it listens: the window
    // connects one second after starting it, which a loaded machine may not meet. (The window
    // starting the server itself is shown by the closing test.) Another test's server may have
    // bound the port since it was picked: only our copy listening counts, and when ours ends
    // unable to listen it starts again on another port.
    void WarmServer()
    {
        const QString ours = QFileInfo(QDir(ProgramFolder()).filePath(QLatin1String(kServerName))).canonicalFilePath();
        for (int attempt = 0; attempt < 5; ++attempt) {
            ASSERT_TRUE(StartImportServer());
            bool listening = false;
            (void)QTest::qWaitFor([&] {
                const qint64 pid = TestDb::portListener(quint16(TheConfig().DBPort));
                listening = pid != 0 && QFileInfo(ExecutablePath(pid)).canonicalFilePath() == ours;
                return listening || !ServerRuns();
            }, 60000);
            if (listening)
                return;
            ASSERT_FALSE(ServerRuns()) << "the server did not listen within a minute";
            ASSERT_NO_FATAL_FAILURE(MoveServerPort());
        }
        FAIL() << "the server found no port to listen on";
    }
    // Presses 読み込み and waits until the read has ended.
    void ReadAndWait()
    {
        WarmServer();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        QTest::mouseClick(Child<QPushButton>("Read"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window_->ReadingFlag(); }, 180000));
    }
    // The texts of the log's lines (after the time and the TAB).
    QStringList LogTexts() const
    {
        QStringList texts;
        for (const QString& line : Child<QTextEdit>("txtOpMsg")->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            texts << line.section(QLatin1Char('\t'), 1);
        return texts;
    }
    static qint64 GeneralCount() { return TheDb().scalar(QStringLiteral("SELECT COUNT(*) FROM General")).toLongLong(); }
    QString WorkFolder() const { return home_ + QStringLiteral("/Documents/WorkPath"); }

    // Every file below a folder with its size, for "the card is untouched".
    static QStringList Snapshot(const QString& folder, const QStringList& ignore = {})
    {
        QStringList list;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QString rel = QDir(folder).relativeFilePath(it.filePath());
            if (!ignore.contains(rel))
                list << rel + QLatin1Char(':') + QString::number(it.fileInfo().size());
        }
        list.sort();
        return list;
    }
    // True when the server copy of this test still runs.
    bool ServerRuns() const
    {
        const QString ours = QFileInfo(QDir(ProgramFolder()).filePath(QLatin1String(kServerName))).canonicalFilePath();
        for (const ProcessEntry& p : ListOwnProcesses())
            if (ProcessNameMatches(p.name, QLatin1String(kServerName)) && QFileInfo(ExecutablePath(p.pid)).canonicalFilePath() == ours)
                return true;
        return false;
    }

    QTemporaryDir scratch_;
    QString home_;
    QString drive_;
    FakeDrives* drives_ = nullptr;
    std::unique_ptr<DriveService> previousDrives_;
    QByteArray oldHome_, oldXdgConfig_;
    ScopedDialogService dialogs_;
    std::unique_ptr<FrmFlashData> window_;
};

// Each expected text occurs in the log after the one before it.
inline ::testing::AssertionResult InOrder(const QStringList& log, const QStringList& expected)
{
    qsizetype at = 0;
    for (const QString& e : expected) {
        while (at < log.size() && log[at] != e)
            ++at;
        if (at == log.size())
            return ::testing::AssertionFailure() << "missing in order: " << e.toStdString() << "\nlog:\n"
                                                 << log.join(QLatin1Char('\n')).toStdString();
        ++at;
    }
    return ::testing::AssertionSuccess();
}
