#pragma once
// The version dialog of the About menu entry: the versions of this program, of the import
// server and of the automatic daily-report program, with the edition labels of the start-up
// flags.
#include <QDialog>
#include <memory>

namespace Ui {
class FrmAbout;
}

struct AboutFacts {
    QString programName;       // the program file's name
    QString programVersion;    // "major.minor.revision"
    bool hostedServerMode = false;
    int systemModel = 0;
    int bbMode = 0;
    int mapVersion = 0;
    bool useTemporarilyStop = false;
    bool importServerInstalled = false;
    QString importServerVersion;   // empty when it could not be learned
    bool autoReportInstalled = false;
    QString autoReportVersion;
};

struct AboutTexts {
    QString caption;
    QString title0;
    QString version0;
    QString version1;
    QString version2;
    bool showAutoReport = true;       // the third block
    bool showTemporarilyStop = false;
};

// "未インストール" for a missing program, "ﾊﾞｰｼﾞｮﾝ " and its version (or "不明") otherwise.
QString CompanionVersionLabel(bool installed, const QString& version);
AboutTexts ComputeAboutTexts(const AboutFacts& facts);
// The facts of this run: the configuration, the program folder, and the import server's own
// answer to "--version".
AboutFacts CurrentAboutFacts();
// The version the import server program prints for "--version"; empty when it does not answer.
QString ImportServerVersion(const QString& programPath);

class FrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit FrmAbout(QWidget* parent = nullptr, const AboutFacts& facts = CurrentAboutFacts());
    ~FrmAbout() override;

    void done(int result) override;

private:
    void ShowSystemInformation();

    std::unique_ptr<Ui::FrmAbout> ui;
};
