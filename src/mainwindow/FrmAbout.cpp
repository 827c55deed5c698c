/*
 * Gathers the facts of the running program, turns them into display texts and visibility flags,
 * and shows these in a dialog. CurrentAboutFacts reads the configuration and looks up two
 * companion programs, one of which it runs to learn its version. ComputeAboutTexts works from its
 * argument alone, so the texts can be worked out for any set of facts. The constructor puts the
 * result into the form before it settles the window's size and shape.
 */
#include "mainwindow/FrmAbout.h"

#include "ui_FrmAbout.h"

#include "core/CommonHelpers.h"
#include "core/CompanionPrograms.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"
#include "mainwindow/ProgramStartup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStyle>

QString CompanionVersionLabel(bool installed, const QString& version)
{
    if (!installed)
        return QStringLiteral("未インストール");
    // An installed program whose version could not be learned reads "ﾊﾞｰｼﾞｮﾝ 不明", which keeps it
    // distinct from a missing one.
    return QStringLiteral("ﾊﾞｰｼﾞｮﾝ ") + (version.isEmpty() ? QStringLiteral("不明") : version);
}

AboutTexts ComputeAboutTexts(const AboutFacts& f)
{
    AboutTexts t;
    t.caption = QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報");
    t.title0 = QStringLiteral("ロダミナ");
    if (f.hostedServerMode)
        t.title0 += QStringLiteral("[ホスティング版]");
    // Only the last suffix is dropped and case is ignored: "zizodazuda.exe" gets no label, while
    // "zizodazuda.1.exe" leaves "ZIZODAZUDA.1" and is marked as a test edition.
    if (QFileInfo(f.programName).completeBaseName().toUpper() != QLatin1String("ZIZODAZUDA"))
        t.title0 += QStringLiteral(" [テスト版]");
    if (f.systemModel == 1) {
        if (f.bbMode == 1)
            t.caption += QStringLiteral(" [MIRELKA for BB]");
        else if (f.bbMode == 2)
            t.caption += QStringLiteral(" [MIRELKA & MIRELKA for BB]");
    }
    t.version0 = QStringLiteral("ﾊﾞｰｼﾞｮﾝ ") + f.programVersion;
    if (f.mapVersion == 1 || f.mapVersion == 2)
        t.version0 += QStringLiteral(" [内蔵地図]");
    t.version1 = CompanionVersionLabel(f.importServerInstalled, f.importServerVersion);
    t.showAutoReport = f.systemModel != 1;
    // version2 stays empty in model 1, where the block that would show it is hidden.
    if (t.showAutoReport)
        t.version2 = CompanionVersionLabel(f.autoReportInstalled, f.autoReportVersion);
    t.showTemporarilyStop = f.useTemporarilyStop && f.systemModel == 1;
    return t;
}

QString ImportServerVersion(const QString& programPath)
{
    if (programPath.isEmpty())
        return QString();
    QProcess p;
    p.start(programPath, {QStringLiteral("--version")});
    // A program that cannot be started also ends up here. The calling thread is blocked for up to
    // five seconds, then for at most one more while the killed process ends, so that it is gone
    // before p is destroyed.
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(1000);
        return QString();
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    // "KVX 1.2.3": the last word when it is a dotted version.
    const QStringList words = QString::fromLocal8Bit(p.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    // Empty output splits into one empty word, which the pattern rejects. "KVX 1.2b" also gives an
    // empty result, while a plain "7" is accepted.
    const QString last = words.value(words.size() - 1);
    static const QRegularExpression version(QStringLiteral("^\\d+(\\.\\d+)*$"));
    return version.match(last).hasMatch() ? last : QString();
}

AboutFacts CurrentAboutFacts()
{
    const GlobalConfig& c = TheConfig();
    AboutFacts f;
    f.programName = ProgramStartup::CurrentProgramName();
    f.programVersion = QCoreApplication::applicationVersion();
    f.hostedServerMode = c.HostedServerMode;
    f.systemModel = c.LoginInfo.SystemModel;
    f.bbMode = c.BBMode;
    f.mapVersion = c.MapConfig.MapVersion;
    f.useTemporarilyStop = c.UseTemporarilyStop;
    const QString server = CompanionProgramPath(ImportServerProgram());
    f.importServerInstalled = !server.isEmpty();
    // An empty path returns at once without starting a process; otherwise this call waits for the
    // program's answer, so the dialog opens only after that.
    f.importServerVersion = ImportServerVersion(server);
    const QString report = CompanionProgramPath(QStringLiteral("Gavrel.EXE"));
    f.autoReportInstalled = !report.isEmpty();
    f.autoReportVersion = report.isEmpty() ? QString() : GetFileVersionText(report);
    return f;
}

FrmAbout::FrmAbout(QWidget* parent, const AboutFacts& facts)
    : QDialog(parent)
    , ui(std::make_unique<Ui::FrmAbout>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmAbout"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    WindowRegistry::Register(QStringLiteral("frmAbout"), this);
    connect(ui->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->cmdSysInfo, &QPushButton::clicked, this, &FrmAbout::ShowSystemInformation);

    const QStyle* s = style();
    ui->picIcon_0->setPixmap(s->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    ui->picIcon_1->setPixmap(s->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    ui->picIcon_2->setPixmap(s->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));

    AnimateTrayZoom(this, false);
    const AboutTexts t = ComputeAboutTexts(facts);
    setWindowTitle(t.caption);
    ui->lblTitle_0->setText(t.title0);
    ui->lblVersion_0->setText(t.version0);
    ui->lblVersion_1->setText(t.version1);
    ui->lblVersion_2->setText(t.version2);
    // In the GPS-logger model the third block is cut off below the second line.
    ui->fraBlock_2->setVisible(t.showAutoReport);
    ui->lblTemporarilyStop->setVisible(t.showTemporarilyStop);
    // The size is taken after the texts are set and the unused parts hidden, so it fits what is
    // shown; the rounding follows because it has to suit the final size.
    adjustSize();
    SetRoundRegion(this, TheConfig().ColorConfig.WindowRounding, 20);
}

// Defined here because the header only forward-declares Ui::FrmAbout, and the unique_ptr needs the
// complete type to delete it.
FrmAbout::~FrmAbout() = default;

void FrmAbout::done(int result)
{
    // OK, Esc and the close box all arrive in done, so the animation runs for each of them, and it
    // runs before the base class hides the window.
    AnimateTrayZoom(this, true);
    QDialog::done(result);
}

void FrmAbout::ShowSystemInformation()
{
    // There is no system information tool on these desktops.
    Dialogs().message(DialogIcon::None, ProgramStartup::ProgramTitle(), QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません"));
}
