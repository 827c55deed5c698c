// Settings the main window's start-up writes on a fresh settings file, the related product's
// settings file, and the placement stored at shutdown.
#include "core/FileHelpers.h"
#include "core/GlobalConfig.h"
#include "core/ScratchSettingsTest.h"
#include "core/SettingsStore.h"
#include "core/StartupFlags.h"
#include "mainwindow/MainPlacement.h"
#include "mainwindow/MainScreenStartup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Fixture for calling the start-up functions directly, without a main window. A test prepares
// settings or files, calls one function and reads the result back from the store.
class MainScreenStartupTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        // The configuration is one object shared by the whole process, so values left by an
        // earlier test are wiped before the scratch settings are set up.
        TheConfig() = GlobalConfig{};
        ScratchSettingsTest::SetUp();
    }
    // A key that was never written reads as an empty string, which the tests use to show that
    // nothing was stored.
    static QString Setting(const char* app, const char* section, const char* key)
    {
        return GetIniSetting(QString::fromLatin1(app), QString::fromLatin1(section), QString::fromLatin1(key));
    }
    // Creates the file empty; QFile closes it when f goes out of scope. A failed assertion leaves
    // Touch but not the test that called it.
    void Touch(const QString& name)
    {
        QFile f(QDir(program_.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Start-up stores template paths in full and with the platform's own separators, so expected
    // values are built the same way.
    QString InProgram(const QString& name) const
    {
        return QDir::toNativeSeparators(QDir(program_.path()).filePath(name));
    }
};

} // namespace

TEST_F(MainScreenStartupTest, EventSwitchesAreNormalised)
{
    // Just "0" means off. Empty, missing, "5" and "-1" count as on and are written back as "1".
    struct {
        const char* stored;   // nullptr: missing
        const char* written;
        bool flag;
    } cases[] = {{"5", "1", true}, {"", "1", true}, {nullptr, "1", true}, {"0", "0", false}, {"-1", "1", true}};
    for (const auto& c : cases) {
        for (const char* key : {"DispEventEngine", "DispEventIdling", "LoggerAutoSetting"}) {
            // The row before left "0" or "1" in these keys. Without the clearing, the missing row
            // would read that value and never test absence.
            if (c.stored)
                SaveIniSetting("Vantelo", "Login", QString::fromLatin1(key), QString::fromLatin1(c.stored));
            else
                ClearIniSetting("Vantelo", "Login", QString::fromLatin1(key));
        }
        // A new configuration per row, so a flag set by the row before cannot satisfy this one.
        GlobalConfig config;
        NormaliseEventSwitches(config);
        const char* label = c.stored ? c.stored : "(missing)";
        EXPECT_EQ(config.DispEventEngine, c.flag) << label;
        EXPECT_EQ(config.DispEventIdling, c.flag) << label;
        EXPECT_EQ(config.LoggerAutoSetting, c.flag) << label;
        // The normalised value must reach the store as well as the configuration object.
        for (const char* key : {"DispEventEngine", "DispEventIdling", "LoggerAutoSetting"})
            EXPECT_EQ(Setting("Vantelo", "Login", key), QString::fromLatin1(c.written)) << label << " " << key;
    }
}

TEST_F(MainScreenStartupTest, TwoSwitchesAreForcedOn)
{
    // Both switches start as "0", so the test proves that a stored value is overwritten and not
    // just that a gap is filled.
    SaveIniSetting("Gavrel", "ReptSection", "EditRept", "0");
    SaveIniSetting("Vantelo", "Login", "Halcyra", "0");
    EXPECT_FALSE(EditReptSwitch());
    ForceStartupSettings();
    EXPECT_EQ(Setting("Gavrel", "ReptSection", "EditRept"), "1");
    EXPECT_EQ(Setting("Vantelo", "Login", "Halcyra"), "1");
    // The same call answered false above, so the switch follows the current setting and not a
    // value remembered from earlier.
    EXPECT_TRUE(EditReptSwitch());
}

TEST_F(MainScreenStartupTest, MotorcycleWaveDefaultsOnlyWhileSpeedSpanIsUnset)
{
    // SpeedSpan is still unset here, so it is the mode 0 that prevents the defaults and makes the
    // result false.
    EXPECT_FALSE(WriteBikeWaveDefaults(0));
    EXPECT_TRUE(Setting("Vantelo", "WaveDLL", "SpeedSpan").isEmpty());

    EXPECT_TRUE(WriteBikeWaveDefaults(2));
    // Each path is split at the slash below: "WaveDLL/SpeedSpan" gives section WaveDLL and key
    // SpeedSpan.
    const QList<QPair<QString, QString>> expected = {
        {"WaveDLL/SpeedSpan", "10"},     {"WaveDLL/SpeedLow", "10"},      {"WaveDLL/CutThreshold0", "2"},
        {"WaveDLL/CutThreshold1", "5"},  {"WaveDLL/CutThreshold2", "10"}, {"WaveDLL/CutThreshold3", "20"},
        {"CutSpeed/CutSpeedLow", "0"},   {"CutSpeed/CutSpeedHigh", "59"}};
    for (const auto& [path, value] : expected)
        EXPECT_EQ(GetIniSetting("Vantelo", path.section('/', 0, 0), path.section('/', 1, 1)), value) << path.toStdString();

    // A speed span set by the operator is kept, and so is everything else.
    SaveIniSetting("Vantelo", "WaveDLL", "SpeedSpan", "12");
    // 15 differs from the default of 10, so an unwanted overwrite would show.
    SaveIniSetting("Vantelo", "WaveDLL", "SpeedLow", "15");
    EXPECT_FALSE(WriteBikeWaveDefaults(1));
    EXPECT_EQ(Setting("Vantelo", "WaveDLL", "SpeedLow"), "15");
}

TEST_F(MainScreenStartupTest, ReportTemplateKeys)
{
    // A support template in the program folder wins in both models and leaves the BB key empty.
    // Without it, model 1 chooses by mode: 2 fills both keys, 1 puts the motorcycle template in
    // the main key, 0 the truck one. Model 0 then stores nothing.
    struct {
        const char* label;
        int model, bbMode;
        const char* supportTemplate;   // the file the program folder holds; nullptr: none
        const char* rept;              // nullptr: stays empty
        const char* reptBB;
    } cases[] = {
        {"GPS logger, both", 1, 2, nullptr, "日報_GPS.xls", "日報_GPS_BusinessBike.xls"},
        {"GPS logger, motorcycles", 1, 1, nullptr, "日報_GPS_BusinessBike.xls", nullptr},
        {"GPS logger, trucks", 1, 0, nullptr, "日報_GPS.xls", nullptr},
        {"classic", 0, 2, nullptr, nullptr, nullptr},
        {"classic with the support template", 0, 0, "RUZORED UZAVO.xls", "RUZORED UZAVO.xls", nullptr},
        {"GPS logger with the support template", 1, 2, "RUZORED UZAVO.xls", "RUZORED UZAVO.xls", nullptr},
        // The program ships the template as .xlsx; the menus take either, so does start-up.
        {"the shipped .xlsx", 1, 2, "RUZORED UZAVO.xlsx", "RUZORED UZAVO.xlsx", nullptr},
        {"another letter case", 0, 0, "ruzored uzavo.XLSX", "ruzored uzavo.XLSX", nullptr},
    };
    for (const auto& c : cases) {
        // A template name already stored is kept, so one left by the previous row would hide what
        // this row chooses.
        ClearIniSetting("rgReptName", "UserSection", "MirelkaReptName");
        ClearIniSetting("rgReptName", "UserSection", "MirelkaReptNameBB");
        ClearIniSetting("Vantelo", "Login", "OptLimit");
        // A support template left in the folder would take precedence in the following rows, so it
        // is removed whatever its extension.
        for (const QString& f : QDir(program_.path()).entryList({QStringLiteral("*UZAVO*"), QStringLiteral("*uzavo*")}, QDir::Files))
            QFile::remove(QDir(program_.path()).filePath(f));
        if (c.supportTemplate)
            Touch(QString::fromUtf8(c.supportTemplate));
        ApplyReportTemplateDefaults(program_.path(), c.model, c.bbMode);
        // The stored name is the one found on disk, extension and letter case included. For a null
        // entry the empty QString matches a key that was never written.
        EXPECT_EQ(Setting("rgReptName", "UserSection", "MirelkaReptName"),
                  c.rept ? InProgram(QString::fromUtf8(c.rept)) : QString()) << c.label;
        EXPECT_EQ(Setting("rgReptName", "UserSection", "MirelkaReptNameBB"),
                  c.reptBB ? InProgram(QString::fromUtf8(c.reptBB)) : QString()) << c.label;
        // OptLimit is switched on together with the support template and stays unset in the other
        // rows.
        EXPECT_EQ(Setting("Vantelo", "Login", "OptLimit"), c.supportTemplate ? "True" : "") << c.label;
    }
    // A template already chosen is kept.
    SaveIniSetting("rgReptName", "UserSection", "MirelkaReptName", "mine.xls");
    // The last row's support template is still in the folder, so the operator's choice is kept
    // even against that file.
    ApplyReportTemplateDefaults(program_.path(), 1, 2);
    EXPECT_EQ(Setting("rgReptName", "UserSection", "MirelkaReptName"), "mine.xls");
    EXPECT_EQ(Setting("Vantelo", "Login", "OptLimitSpeed"), "100");
}

TEST_F(MainScreenStartupTest, RelatedIniCreatedWithSevenKeysAndNeverTouchedAfter)
{
    const QString path = RelatedProductIniPath();
    // The creation path runs only when the file is absent, so this has to hold before the first
    // call.
    ASSERT_FALSE(QFileInfo::exists(path));
    ASSERT_TRUE(EnsureRelatedIni());
    EXPECT_TRUE(QFileInfo(QFileInfo(path).absolutePath() + "/Zizodazuda").isDir());
    const QList<QPair<QString, QString>> keys = {
        {"SpdDist8Date", "1900/01/01"}, {"SpdDist8", "0"}, {"CsvType", "0"}, {"CsvFolder", "C:\\QUORBACSV"},
        {"QevuFlag", "0"}, {"QevuMonthTemplate", ""}, {"IconType", "0"}};
    // ReadIniValue gives the fallback for an empty value too, so QevuMonthTemplate reads as
    // "<missing>" although its line exists. The raw text is searched for it further down.
    for (const auto& [key, value] : keys)
        EXPECT_EQ(ReadIniValue(path, "Config", key, "<missing>"), value.isEmpty() ? "<missing>" : value)
            << key.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    f.close();
    EXPECT_TRUE(text.contains("QevuMonthTemplate=")) << text.toStdString();
    // Keys stay in the order they were written; sorted by name, IconType would come before
    // SpdDist8Date.
    EXPECT_LT(text.indexOf("SpdDist8Date"), text.indexOf("IconType"));

    // An existing file lacking keys stays byte for byte as it was.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Opened without the text flag, so the CRLF pairs reach the disk unchanged and can be compared
    // byte for byte.
    f.write("[Config]\r\nIconType=1\r\n");
    f.close();
    ASSERT_TRUE(EnsureRelatedIni());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[Config]\r\nIconType=1\r\n"));
}

TEST_F(MainScreenStartupTest, PlacementStoredAtShutdown)
{
    // Pixels are stored times 15 and negative positions become 0: (10, 20) gives 150 and 300, 800
    // x 600 gives 12000 x 9000, and -8 gives 0. A minimised or fixed-size window yields no
    // placement.
    struct {
        const char* label;
        bool resize, minimised, maximised;
        QPoint pos;
        QSize size;
        bool written;
        MainPlacement expected;
    } cases[] = {
        {"normal", true, false, false, {10, 20}, {800, 600}, true, {false, 150, 300, 12000, 9000}},
        {"maximised, negative position", true, false, true, {-8, -8}, {1920, 1040}, true, {true, 0, 0, 28800, 15600}},
        {"minimised", true, true, false, {10, 20}, {800, 600}, false, {}},
        {"fixed-size window", false, false, false, {10, 20}, {800, 600}, false, {}},
    };
    for (const auto& c : cases) {
        const auto p = PlacementToSave(c.resize, c.minimised, c.maximised, c.pos, c.size);
        // Must stop the test on a mismatch, because p is dereferenced below.
        ASSERT_EQ(p.has_value(), c.written) << c.label;
        if (!p)
            continue;
        EXPECT_EQ(p->Full, c.expected.Full) << c.label;
        EXPECT_EQ(p->Left, c.expected.Left) << c.label;
        EXPECT_EQ(p->Top, c.expected.Top) << c.label;
        EXPECT_EQ(p->Width, c.expected.Width) << c.label;
        EXPECT_EQ(p->Height, c.expected.Height) << c.label;
    }
    SavePlacement({true, 0, 45, 12000, 9000});
    EXPECT_EQ(Setting("Vantelo", "Login", "MainFull"), "True");
    EXPECT_EQ(Setting("Vantelo", "Login", "MainTop"), "45");
    EXPECT_EQ(Setting("Vantelo", "Login", "MainWidth"), "12000");
    // Starting values differ from the expected ones, so outputs left untouched would fail.
    QPoint pos(1, 2);
    QSize size(3, 4);
    // Reading divides by 15 again: top 45 becomes 3, and 12000 x 9000 becomes 800 x 600.
    ReadPlacement(pos, size);
    EXPECT_EQ(pos, QPoint(0, 3));
    EXPECT_EQ(size, QSize(800, 600));
}
