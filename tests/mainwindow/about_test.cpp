// The About window's texts per model and edition, the companion versions, and the splash
// banner's animation.
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "mainwindow/FrmAbout.h"
#include "mainwindow/FrmSplash.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Checks the About window in two layers and then drives the splash window directly. An AboutFacts
// record, starting from the plain one built here, goes through ComputeAboutTexts for a table of
// installations; a similar record is handed to FrmAbout, whose labels and buttons are found by
// object name. ImportServerVersion is tried on small shell scripts that stand in for the server.
// The splash tests call the timer handler themselves and deliver deferred deletions by hand, as
// the test runs no event loop of its own.
AboutFacts classicFacts()
{
    AboutFacts f;
    f.programName = QStringLiteral("zizodazuda");
    f.programVersion = QStringLiteral("1.2.3");
    return f;
}

} // namespace

TEST(About, TextsFollowModelEditionAndInstalledPrograms)
{
    struct Case {
        const char* what;
        // Applied to a fresh classicFacts(), so a case lists just what differs from a classic
        // model with nothing installed.
        std::function<void(AboutFacts&)> change;
        const char* caption;
        const char* title0;
        const char* version0;
        const char* version1;
        const char* version2;   // nullptr: third block cut off
        bool temporarilyStop;
    };
    const Case cases[] = {
        {"classic, nothing installed", [](AboutFacts&) {}, "ﾊﾞｰｼﾞｮﾝ情報", "ロダミナ", "ﾊﾞｰｼﾞｮﾝ 1.2.3", "未インストール",
         "未インストール", false},
        {"classic, companions installed",
         [](AboutFacts& f) {
             f.importServerInstalled = true;
             f.importServerVersion = QStringLiteral("1.2.3");
             // Installed, but with no version set: the block then reads 不明 rather than 未インストール.
             f.autoReportInstalled = true;
             f.mapVersion = 2;
             f.useTemporarilyStop = true;   // shown in the GPS-logger model only
         },
         "ﾊﾞｰｼﾞｮﾝ情報", "ロダミナ", "ﾊﾞｰｼﾞｮﾝ 1.2.3 [内蔵地図]", "ﾊﾞｰｼﾞｮﾝ 1.2.3", "ﾊﾞｰｼﾞｮﾝ 不明", false},
        {"test build, hosted",
         [](AboutFacts& f) {
             f.programName = QStringLiteral("zizodazuda_dev");
             f.hostedServerMode = true;
             f.importServerInstalled = true;   // answered no version
         },
         "ﾊﾞｰｼﾞｮﾝ情報", "ロダミナ[ホスティング版] [テスト版]", "ﾊﾞｰｼﾞｮﾝ 1.2.3", "ﾊﾞｰｼﾞｮﾝ 不明", "未インストール", false},
        {"program name in another case", [](AboutFacts& f) { f.programName = QStringLiteral("ZizodAzuda.EXE"); },
         "ﾊﾞｰｼﾞｮﾝ情報", "ロダミナ", "ﾊﾞｰｼﾞｮﾝ 1.2.3", "未インストール", "未インストール", false},
        {"GPS-logger model, trucks", [](AboutFacts& f) { f.systemModel = 1; }, "ﾊﾞｰｼﾞｮﾝ情報", "ロダミナ",
         "ﾊﾞｰｼﾞｮﾝ 1.2.3", "未インストール", nullptr, false},
        {"GPS-logger model, motorcycles, temporary stops",
         [](AboutFacts& f) {
             f.systemModel = 1;
             // Counts for the caption in model 1 only: 1 names the BB product, 2 in the next case
             // names both, and the last case shows 2 ignored in model 0.
             f.bbMode = 1;
             f.useTemporarilyStop = true;
         },
         "ﾊﾞｰｼﾞｮﾝ情報 [MIRELKA for BB]", "ロダミナ", "ﾊﾞｰｼﾞｮﾝ 1.2.3", "未インストール", nullptr, true},
        {"GPS-logger model, both", [](AboutFacts& f) { f.systemModel = 1; f.bbMode = 2; },
         "ﾊﾞｰｼﾞｮﾝ情報 [MIRELKA & MIRELKA for BB]", "ロダミナ", "ﾊﾞｰｼﾞｮﾝ 1.2.3", "未インストール", nullptr, false},
        {"classic model ignores BBMode", [](AboutFacts& f) { f.bbMode = 2; }, "ﾊﾞｰｼﾞｮﾝ情報", "ロダミナ",
         "ﾊﾞｰｼﾞｮﾝ 1.2.3", "未インストール", "未インストール", false},
    };
    for (const Case& c : cases) {
        AboutFacts f = classicFacts();
        c.change(f);
        const AboutTexts t = ComputeAboutTexts(f);
        EXPECT_EQ(t.caption, QString::fromUtf8(c.caption)) << c.what;
        EXPECT_EQ(t.title0, QString::fromUtf8(c.title0)) << c.what;
        EXPECT_EQ(t.version0, QString::fromUtf8(c.version0)) << c.what;
        EXPECT_EQ(t.version1, QString::fromUtf8(c.version1)) << c.what;
        // A nullptr doubles as the expectation that the third block is hidden; its text is not
        // compared then.
        EXPECT_EQ(t.showAutoReport, c.version2 != nullptr) << c.what;
        if (c.version2) {
            EXPECT_EQ(t.version2, QString::fromUtf8(c.version2)) << c.what;
        }
        EXPECT_EQ(t.showTemporarilyStop, c.temporarilyStop) << c.what;
    }
}

TEST(About, ImportServerVersionIsWhatTheProgramAnswers)
{
    QTemporaryDir dir;
    auto script = [&](const char* name, const QByteArray& body) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n" + body + "\n");
        // Must be closed before it is run: the text has to reach the file, and Linux refuses to
        // execute a file still open for writing.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    EXPECT_EQ(ImportServerVersion(script("good", "echo 'KVX 0.9.12'")), QStringLiteral("0.9.12"));
    EXPECT_EQ(ImportServerVersion(script("chatty", "echo 'usage: KVX [mode]'")), QString());
    // The output alone would give 1.0; the exit status of 3 is what makes the answer empty.
    EXPECT_EQ(ImportServerVersion(script("failing", "echo 'KVX 1.0'; exit 3")), QString());
    EXPECT_EQ(ImportServerVersion(dir.filePath(QStringLiteral("missing"))), QString());
    EXPECT_EQ(ImportServerVersion(QString()), QString());
}

TEST(About, WindowShowsTwoOrThreeBlocksAndSystemInformationIsUnavailable)
{
    for (int model : {0, 1}) {
        // New in each pass, so the recorded entries start empty and the count of 1 below holds for
        // both models.
        ScopedDialogService dialogs;
        AboutFacts f = classicFacts();
        f.systemModel = model;
        f.useTemporarilyStop = true;
        FrmAbout about(nullptr, f);
        // Child widgets report isVisible() as false until their window is shown, so this has to
        // precede the visibility checks.
        about.show();
        auto label = [&](const char* name) { return about.findChild<QLabel*>(QLatin1String(name)); };
        EXPECT_EQ(label("lblTitle_1")->text(), QStringLiteral("DB登録"));
        EXPECT_EQ(label("lblVersion_1")->text(), QStringLiteral("未インストール"));
        // Model 0 has the third block and no note on temporary stops; model 1 is the reverse,
        // although useTemporarilyStop is set for both.
        EXPECT_EQ(label("lblVersion_2")->isVisible(), model == 0) << model;
        EXPECT_EQ(label("lblTitle_2")->isVisible(), model == 0) << model;
        EXPECT_EQ(label("lblTemporarilyStop")->isVisible(), model == 1) << model;
        EXPECT_EQ(label("lblTemporarilyStop")->text(), QStringLiteral("(一時停止評価機能あり)"));

        QTest::mouseClick(about.findChild<QPushButton*>(QStringLiteral("cmdSysInfo")), Qt::LeftButton);
        // An ASSERT, since the next lines index the first entry.
        ASSERT_EQ(dialogs->entries.size(), 1);
        EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません"));
        EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::None);

        QTest::mouseClick(about.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        EXPECT_FALSE(about.isVisible());
    }
}

TEST(Splash, GreenRunsInStepsOfThirtyAndStartsAgainAtZero)
{
    int level = 0;
    QList<int> seen;
    for (int i = 0; i < 10; ++i)
        seen << (level = NextSplashGreen(level));
    // After 210 the next step gives 0 instead of 240, so the cycle has eight levels.
    EXPECT_EQ(seen, (QList<int>{30, 60, 90, 120, 150, 180, 210, 0, 30, 60}));

    // The window destroys itself once dismissed. The QPointer turns null at that moment, which is
    // how the test sees the end without deleting anything itself.
    QPointer<FrmSplash> splash = new FrmSplash;
    splash->show();
    EXPECT_EQ(splash->greenLevel(), 0);
    EXPECT_EQ(splash->animationTimer().interval(), 100);
    EXPECT_TRUE(splash->animationTimer().isActive());
    QList<int> greens{splash->greenLevel()};
    // Calls the handler rather than waiting 100 ms for each step; eight steps make one full cycle,
    // from 0 up to 210 and back to 0.
    for (int i = 0; i < 8; ++i) {
        splash->AnimationTimer_Timer();
        greens << splash->greenLevel();
        EXPECT_EQ(splash->squareColor(0), QColor(0, splash->greenLevel(), 0));
        EXPECT_EQ(splash->squareColor(1), QColor(0, splash->greenLevel(), 0));
    }
    EXPECT_EQ(greens, (QList<int>{0, 30, 60, 90, 120, 150, 180, 210, 0}));
    EXPECT_FALSE(splash->mask().isEmpty());   // rounded outline

    // A double-click dismisses it, faded out and destroyed.
    QTest::mouseDClick(splash, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The deletion is only queued at this point; without a running event loop it has to be sent
    // explicitly by its event type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());
}

TEST(Splash, KeyOrClickOnASquareDismissesIt)
{
    // Each way gets its own window, since the first one is gone after its dismissal.
    for (const char* how : {"key", "square"}) {
        QPointer<FrmSplash> splash = new FrmSplash;
        splash->show();
        if (QLatin1String(how) == QLatin1String("key"))
            QTest::keyClick(splash, Qt::Key_A);
        else
            QTest::mouseClick(splash->findChild<QLabel*>(QStringLiteral("lblAnimation_1")), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(splash.isNull()) << how;
    }
}
