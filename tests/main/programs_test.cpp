// The two programs start and answer their informational switches without a display, and the
// import server and the command-line tools carry no window toolkit.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <cstring>
#include <elf.h>
#include <gtest/gtest.h>

namespace {
// Examines the built programs from outside, in two ways. The link check parses each program file
// as 64-bit ELF and looks through the library names found there for Qt's window libraries. The
// start check runs a program as a child process and judges its exit status and standard output.
// Both take the programs from the folder compiled in as ZZ_BIN_DIR, so the binaries must be built
// before the tests run.
QString binDir() { return QStringLiteral(ZZ_BIN_DIR); }

// The shared libraries a program names (its DT_NEEDED entries), read from its dynamic section.
QStringList NeededLibraries(const QString& path)
{
    QFile file(path);
    // Failures come back as a one-entry list holding a marker, so a caller's check for an expected
    // library fails and prints the reason.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<unreadable>")};
    const QByteArray elf = file.readAll();
    // Subtracts rather than adding offset and size, so a huge size in a damaged header cannot wrap
    // around: in a file of 100 bytes, offset 90 with size 20 asks 20 <= 10 and is false.
    const auto in = [&](quint64 offset, quint64 size) { return offset <= quint64(elf.size()) && size <= quint64(elf.size()) - offset; };
    Elf64_Ehdr header;
    if (!in(0, sizeof header))
        return {QStringLiteral("<not ELF>")};
    std::memcpy(&header, elf.constData(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return {QStringLiteral("<not ELF64>")};
    // An index or header outside the file yields the zeroed entry: its type is not SHT_DYNAMIC,
    // and as a string table its size of 0 admits no name.
    const auto section = [&](quint64 index) {
        Elf64_Shdr s {};
        const quint64 at = header.e_shoff + index * header.e_shentsize;
        if (index < header.e_shnum && in(at, sizeof s))
            std::memcpy(&s, elf.constData() + at, sizeof s);
        return s;
    };
    QStringList needed;
    for (quint64 i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr dynamic = section(i);
        if (dynamic.sh_type != SHT_DYNAMIC || !in(dynamic.sh_offset, dynamic.sh_size))
            continue;
        // The sh_link of a dynamic section is the index of the string table that its name offsets
        // point into.
        const Elf64_Shdr strings = section(dynamic.sh_link);
        for (quint64 at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, elf.constData() + dynamic.sh_offset + at, sizeof entry);
            if (entry.d_tag == DT_NEEDED && entry.d_un.d_val < strings.sh_size && in(strings.sh_offset, strings.sh_size))
                needed << QString::fromLatin1(elf.constData() + strings.sh_offset + entry.d_un.d_val);
        }
    }
    return needed;
}

bool NamesWindowToolkit(const QStringList& libraries)
{
    for (const QString& l : libraries)
        if (l.startsWith(QLatin1String("libQt6Gui")) || l.startsWith(QLatin1String("libQt6Widgets"))
            || l.startsWith(QLatin1String("libQt6PrintSupport")))
            return true;
    return false;
}
} // namespace

TEST(Programs, OnlyTheAnalysisProgramLinksTheWindowToolkit)
{
    // The analysis program shows that the reader finds the toolkit where it is linked.
    const QStringList analysis = NeededLibraries(binDir() + QStringLiteral("/zizodazuda"));
    EXPECT_TRUE(NamesWindowToolkit(analysis)) << analysis.join(u' ').toStdString();
    for (const char* program : {"KVX", "carddump", "demodata", "loggerdump"}) {
        const QStringList needed = NeededLibraries(binDir() + QLatin1Char('/') + QLatin1String(program));
        // Guards the next check, which an empty list or a failure marker would pass without
        // proving anything.
        EXPECT_TRUE(needed.contains(QStringLiteral("libQt6Core.so.6"))) << program << ": " << needed.join(u' ').toStdString();
        EXPECT_FALSE(NamesWindowToolkit(needed)) << program << ": " << needed.join(u' ').toStdString();
    }
}

TEST(Programs, AnswerInformationalSwitchesHeadless)
{
    struct Case { const char* program; const char* arg; const char* expected; };
    const Case cases[] = {
        {"zizodazuda", "--version", "zizodazuda"},
        {"KVX", "--help", "usage: KVX"},
    };
    for (const Case& c : cases) {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.remove(QStringLiteral("DISPLAY"));
        p.setProcessEnvironment(e);
        p.start(binDir() + QLatin1Char('/') + QLatin1String(c.program), {QLatin1String(c.arg)});
        // Also false when the program could not be started; the exit checks below need a finished
        // process, so the test stops here.
        ASSERT_TRUE(p.waitForFinished(20000)) << c.program;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.program;
        EXPECT_EQ(p.exitCode(), 0) << c.program;
        EXPECT_TRUE(p.readAllStandardOutput().contains(c.expected)) << c.program;
    }
}
