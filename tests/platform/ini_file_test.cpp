// INI files with Windows profile semantics, CP932 on disk, and writes from two processes.
#include "platform/Cp932.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The QFile closes when the function returns, which flushes the bytes before the caller opens the
// path. The name is fixed, so a second call in the same folder replaces the first file.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// A file that cannot be opened reads as empty, so a comparison with non-empty bytes fails instead
// of stopping the test.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(IniFile, ReadsLikeTheProfileFunctions)
{
    QTemporaryDir dir;
    // The text mixes CRLF and LF line ends, blanks around a key and its value, and names repeated
    // in another case. The first key and the first section of a name win, and a line above the
    // first section belongs to none.
    const QString path = writeFile(dir,
        "top=ignored\r\n"
        "[Config]\r\n"
        "  Name =  spaced value  \r\n"
        "Quoted=\"  in quotes  \"\r\n"
        "Empty=\r\n"
        "name=second spelling loses\r\n"
        "; a comment\r\n"
        "[config]\r\n"
        "Other=duplicate section loses\n"
        "[AllUser\\Vantelo\\Login]\n"
        "DSN=zz\n");
    IniFile ini(path);
    // The optional keeps two answers apart: nullopt for a key or section that is not there, an
    // empty string for a key with nothing behind its "=".
    struct Case { const char* section; const char* key; std::optional<QString> want; };
    const Case cases[] = {
        {"CONFIG", "name", QStringLiteral("spaced value")},
        {"Config", "Quoted", QStringLiteral("  in quotes  ")},
        {"Config", "Empty", QString()},
        {"Config", "Other", std::nullopt},
        {"Config", "top", std::nullopt},
        {"alluser\\vantelo\\login", "dsn", QStringLiteral("zz")},
        {"AllUser\\Vantelo", "DSN", std::nullopt},
        {"Missing", "x", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini.value(QString::fromLatin1(c.section), QString::fromLatin1(c.key)), c.want)
            << c.section << "/" << c.key;
    }
    // Missing key, missing file and empty value all give the default; Windows drops the
    // default's trailing blanks.
    EXPECT_EQ(ini.readString("Config", "Empty", "def  "), "def");
    EXPECT_EQ(ini.readString("Config", "nokey", "d"), "d");
    EXPECT_EQ(IniFile(dir.filePath("none.ini")).readString("a", "b", "d"), "d");
    EXPECT_EQ(ini.sectionNames(), QStringList({"Config", "AllUser\\Vantelo\\Login"}));
    // Name, Quoted and Empty make three: neither the repeated "name" nor the key of the second
    // [config] counts.
    EXPECT_EQ(ini.entries("config").size(), 3);
}

TEST(IniFile, CapsLongValuesWithoutSplittingACharacter)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.ini");
    IniFile ini(path);
    ASSERT_TRUE(ini.write("S", "long", QString(1500, u'x')));
    EXPECT_EQ(ini.readString("S", "long", "").size(), 1023);
    // 1022 single bytes then a double-byte character: the character does not fit.
    ASSERT_TRUE(ini.write("S", "mixed", QString(1022, u'x') + QStringLiteral("漢字")));
    EXPECT_EQ(ini.readString("S", "mixed", ""), QString(1022, u'x'));
    // The result is one shorter than the limit passed, 255 for 256.
    EXPECT_EQ(ini.readString("S", "mixed", "", 256).size(), 255);
}

TEST(IniFile, WritesJapaneseAndBackslashSectionsAsCp932AndKeepsOtherLines)
{
    QTemporaryDir dir;
    // The last line has no line end and a blank line separates the sections; both matter for the
    // exact bytes expected below.
    const QByteArray original = "; kept comment\n[A]\nx=1\n\n[B]\ny=2";
    const QString path = writeFile(dir, original);
    IniFile ini(path);
    const QString section = QStringLiteral("AllUser\\Vantelo\\運転～");
    ASSERT_TRUE(ini.write(section, "Name", QStringLiteral("ロダミナ～")));
    ASSERT_TRUE(ini.write("a", "z", "3"));        // new key joins the existing section
    ASSERT_TRUE(ini.write("B", "Y", "two"));      // existing key, spelling kept
    // CR and LF in a value each become a blank, so the value stays on one line and cannot open a
    // section or set a key of its own.
    ASSERT_TRUE(ini.write("A", "evil", "v\r\n[B]\r\ny=injected"));
    EXPECT_EQ(ini.value(section, "name"), QStringLiteral("ロダミナ～"));
    EXPECT_EQ(ini.value("B", "y"), QStringLiteral("two"));
    EXPECT_EQ(ini.value("A", "z"), QStringLiteral("3"));

    const QByteArray bytes = readBytes(path);
    // Untouched lines keep their LF while written lines end in CRLF. New keys go in directly after
    // the last key of [A], before the blank line, so that line still separates the sections. The
    // "y" of the file keeps its spelling although the write said "Y".
    EXPECT_TRUE(bytes.startsWith("; kept comment\n[A]\nx=1\nz=3\r\nevil=v  [B]  y=injected\r\n\n[B]\ny=two\r\n"))
        << bytes.toStdString();
    EXPECT_TRUE(bytes.contains(ToCp932(u'[' + section + u']')));
    EXPECT_TRUE(bytes.contains(ToCp932(QStringLiteral("Name=ロダミナ～"))));

    ASSERT_TRUE(ini.removeSection("b"));
    EXPECT_EQ(ini.sectionNames(), QStringList({"A", section}));
}

TEST(IniFile, WriteFailsWhereTheFolderCannotBeWritten)
{
    QTemporaryDir dir;
    // A folder below a plain file can never be created, even by root.
    const QString blocker = writeFile(dir, "x");
    // The parent "t.ini" is a plain file, so creating the folder "sub" below it fails whatever
    // rights the user has.
    IniFile ini(blocker + "/sub/t.ini");
    EXPECT_FALSE(ini.write("S", "k", "v"));
    EXPECT_EQ(ini.value("S", "k"), std::nullopt);
}

TEST(IniFile, NamesThatWouldBreakTheFileAreRefused)
{
    QTemporaryDir dir;
    const QByteArray before = "[S]\r\nk=v\r\n";
    const QString path = writeFile(dir, before);
    IniFile ini(path);
    struct Case {
        QString section, key;
    } cases[] = {
        {"S\r\n[T", "k"}, {"S\n", "k"}, {"S\r", "k"}, {QString("S") + QChar(0), "k"}, {"S]x", "k"},
        {"S", "k\r\nz=1"}, {"S", "k\n"}, {"S", QString("k") + QChar(0)}, {"S", "k=x"},
    };
    // A refused name must leave the file byte for byte as it was, so the bytes are compared after
    // each case and not just once at the end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section.toStdString() + " / " + c.key.toStdString());
        EXPECT_FALSE(ini.write(c.section, c.key, "w"));
        EXPECT_EQ(readBytes(path), before);
    }
    // "=" in a section name and "]" in a key name read back as written.
    EXPECT_TRUE(ini.write("a=b", "k]", "w"));
    EXPECT_EQ(ini.value("a=b", "k]"), QString("w"));
}

TEST(IniFile, TwoProcessesWritingAtOnceLoseNoKey)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.ini");
    constexpr int kKeys = 60;
    // Each process uses its own IniFile on the same path and section, so a write based on an old
    // copy of the file would drop keys of the other process.
    auto writeAll = [&](const QString& prefix) {
        IniFile ini(path);
        bool ok = true;
        // The write stands before "&& ok", so the later keys are still written after one has
        // failed.
        for (int i = 0; i < kKeys; ++i)
            ok = ini.write("Shared", prefix + QString::number(i), QString::number(i)) && ok;
        return ok;
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which runs no destructors; otherwise its copy of the
    // QTemporaryDir would delete the folder under the parent, and the child would go on through
    // the remaining tests.
    if (child == 0)
        _exit(writeAll("child") ? 0 : 1);
    const bool parentOk = writeAll("parent");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status has a meaning only when the child ended normally and not by a signal, so
    // this is asked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(parentOk);
    IniFile ini(path);
    for (int i = 0; i < kKeys; ++i) {
        EXPECT_EQ(ini.value("Shared", "child" + QString::number(i)), QString::number(i));
        EXPECT_EQ(ini.value("Shared", "parent" + QString::number(i)), QString::number(i));
    }
}

TEST(IniFile, DocumentEditsMatchFileEditsAndReplaceAllIsAllOrNothing)
{
    QTemporaryDir dir;
    const QByteArray start = "[A]\r\nx=1\r\n\r\n[B\\c\\d]\nk=v\n[C]\r\ny=2";
    const QString path = writeFile(dir, start);
    IniFile file(path);
    IniDocument doc(start);
    // The same changes through the file and in memory give the same bytes.
    file.write("a", "z", "3");
    doc.write("a", "z", "3");
    // The section is named in another case than the file's [B\c\d], and must be found all the same
    // in both forms.
    file.removeSection("b\\C\\d");
    doc.removeSection("b\\C\\d");
    file.write("C", "Y", "日本");
    doc.write("C", "Y", "日本");
    file.write("New", "n", "4");
    doc.write("New", "n", "4");
    EXPECT_EQ(readBytes(path), doc.bytes());
    EXPECT_EQ(doc.value("c", "y"), QStringLiteral("日本"));

    const QByteArray before = readBytes(path);
    // The callback gets the current bytes and returns the new ones. Returning nullopt calls the
    // change off: replaceAll answers false and the file stays as it was.
    EXPECT_FALSE(file.replaceAll([](const QByteArray&) { return std::optional<QByteArray>(); }));
    EXPECT_EQ(readBytes(path), before);
    EXPECT_TRUE(file.replaceAll([](const QByteArray& current) { return std::optional<QByteArray>(current + "[D]\r\n"); }));
    EXPECT_EQ(readBytes(path), before + "[D]\r\n");
}
