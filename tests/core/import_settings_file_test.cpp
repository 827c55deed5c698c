// Taking over another installation's settings file: which sections go, which come over,
// what stays, and that a failed import leaves the file exactly as it was.
#include "ScratchSettingsTest.h"

#include "core/ImportSettingsFile.h"
#include "platform/Cp932.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// This installation: a login, two shared sections, a per-user folder setting, the root
// section and the marker.
const QByteArray kCurrent = ToCp932(QStringLiteral(
    "[Config]\r\n"
    "ZozevuzevaZar=True\r\n"
    "[AllUser\\\\]\r\n"
    "CopyFlg=0\r\n"
    "[AllUser\\Vantelo\\Login]\r\n"
    "DSN=here\r\n"
    "UID=sa\r\n"
    "PWD=secret\r\n"
    "DBEngine=1\r\n"
    "ViewLogon=0\r\n"
    "MainResize=1\r\n"
    "[AllUser\\Vantelo\\MAP]\r\n"
    "DispAddress=1\r\n"
    "[taro\\Vantelo\\DB]\r\n"
    "DIR=/home/taro/db\r\n"));

class ImportSettingsFileTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        ScratchSettingsTest::SetUp();
        writeBytes(SettingsFilePath(), kCurrent);
        source_ = program_.filePath(QStringLiteral("other.int"));
    }
    IniFile current() const { return IniFile(SettingsFilePath()); }
    QString source_;
};

} // namespace

TEST_F(ImportSettingsFileTest, SharedSectionsAreReplacedAndTheLoginAndUserFoldersStay)
{
    writeBytes(source_, ToCp932(QStringLiteral(
        "[Config]\r\n"
        "ZozevuzevaZar=True\r\n"
        "Imported=yes\r\n"
        "[AllUser\\Vantelo\\Login]\r\n"
        "DSN=there\r\n"
        "UID=other\r\n"
        "MainResize=0\r\n"
        "[AllUser\\Gavrel\\ReptSection]\r\n"
        "EditRept=1\r\n"
        "Formula=a=b\r\n"
        "Title=日報～一覧\r\n"
        "no equals sign here\r\n"
        "[jiro\\Vantelo\\DB]\r\n"
        "DIR=/home/jiro/db\r\n"
        "[AllUser\\\\]\r\n"
        "CopyFlg=1\r\n")));
    QString error;
    ASSERT_TRUE(ImportSettingsFile("AllUser", "AllUser", source_, &error)) << error.toStdString();

    const IniFile ini = current();
    struct Case { const char* section; const char* key; std::optional<QString> want; };
    const Case cases[] = {
        // The login of this installation, whatever the source held.
        {"AllUser\\Vantelo\\Login", "DSN", QStringLiteral("here")},
        {"AllUser\\Vantelo\\Login", "UID", QStringLiteral("sa")},
        {"AllUser\\Vantelo\\Login", "PWD", QStringLiteral("secret")},
        {"AllUser\\Vantelo\\Login", "DBEngine", QStringLiteral("1")},
        {"AllUser\\Vantelo\\Login", "ViewLogon", QStringLiteral("0")},
        {"AllUser\\Vantelo\\Login", "DBN", QString()},
        // Other Login keys come from the source.
        {"AllUser\\Vantelo\\Login", "MainResize", QStringLiteral("0")},
        // A shared section the source lacks is gone.
        {"AllUser\\Vantelo\\MAP", "DispAddress", std::nullopt},
        {"AllUser\\Gavrel\\ReptSection", "EditRept", QStringLiteral("1")},
        {"AllUser\\Gavrel\\ReptSection", "Title", QStringLiteral("日報～一覧")},
        // A value holding "=" is not copied.
        {"AllUser\\Gavrel\\ReptSection", "Formula", std::nullopt},
        {"Config", "Imported", QStringLiteral("yes")},
        {"AllUser\\\\", "CopyFlg", QStringLiteral("1")},
        // Per-user folders: this user's stay, the source's other users do not come over.
        {"taro\\Vantelo\\DB", "DIR", QStringLiteral("/home/taro/db")},
        {"jiro\\Vantelo\\DB", "DIR", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini.value(QString::fromUtf8(c.section), QString::fromLatin1(c.key)), c.want)
            << c.section << " / " << c.key;
    }
}

TEST_F(ImportSettingsFileTest, SourceWithOnlyPerUserSectionsEmptiesTheSharedOnes)
{
    writeBytes(source_, "[Config]\r\nZozevuzevaZar=True\r\nFrom=source\r\n[jiro\\Vantelo\\DB]\r\nDIR=/x\r\n");
    ASSERT_TRUE(ImportSettingsFile("AllUser", "AllUser", source_));
    EXPECT_EQ(current().sectionNames(),
              (QStringList{"Config", "AllUser\\\\", "taro\\Vantelo\\DB", "AllUser\\Vantelo\\Login"}));
    EXPECT_EQ(current().value("Config", "From"), QStringLiteral("source"));
    // Only the six login values are left of the shared settings (a missing ViewLogon reads "1").
    const auto login = current().entries("AllUser\\Vantelo\\Login");
    QStringList keys;
    for (const auto& e : login)
        keys << e.first + u'=' + e.second;
    EXPECT_EQ(keys, (QStringList{"ViewLogon=0", "DBEngine=1", "DSN=here", "DBN=", "UID=sa", "PWD=secret"}));
}

TEST(BuildImportedSettings, RenamesTheSourceUserAndFillsMissingLoginDefaults)
{
    const QByteArray source = "[Old\\App\\Sec]\r\nK=v\r\n[AllUser\\App\\Skipped]\r\nS=1\r\n[Two\\Parts]\r\nT=2\r\n";
    const IniDocument doc(BuildImportedSettings(QByteArray(), source, "Old", "AllUser", "AllUser"));
    EXPECT_EQ(doc.value("AllUser\\App\\Sec", "K"), QStringLiteral("v"));
    EXPECT_EQ(doc.value("AllUser\\App\\Skipped", "S"), std::nullopt);
    // A header that is neither three parts nor plain writes into its first part.
    EXPECT_EQ(doc.value("Two", "T"), QStringLiteral("2"));
    EXPECT_EQ(doc.value("AllUser\\Vantelo\\Login", "ViewLogon"), QStringLiteral("1"));
    EXPECT_EQ(doc.value("AllUser\\Vantelo\\Login", "DBEngine"), QStringLiteral("0"));
}

TEST_F(ImportSettingsFileTest, FailuresLeaveTheFileByteForByte)
{
    writeBytes(source_, "[Config]\r\nZozevuzevaZar=True\r\n[AllUser\\A\\B]\r\nK=1\r\n");
    QString error;
    // The source cannot be read.
    EXPECT_FALSE(ImportSettingsFile("AllUser", "AllUser", program_.filePath("missing.int"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readBytes(SettingsFilePath()), kCurrent);

    // The settings file cannot be written: its lock cannot be taken.
    ASSERT_TRUE(QDir().mkpath(SettingsFilePath() + ".lock"));
    EXPECT_FALSE(ImportSettingsFile("AllUser", "AllUser", source_, &error));
    EXPECT_EQ(readBytes(SettingsFilePath()), kCurrent);
    EXPECT_TRUE(QDir(SettingsFilePath() + ".lock").removeRecursively());

    EXPECT_TRUE(ImportSettingsFile("AllUser", "AllUser", source_));
    EXPECT_NE(readBytes(SettingsFilePath()), kCurrent);
}
