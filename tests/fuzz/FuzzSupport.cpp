/*
 * Turns one fuzzer input into files on disk and back. A target calls EnsureApp, takes an emptied
 * folder from FreshScratchFolder and writes into it, with WriteBundle, the parts that SplitBundle
 * finds; a seed maker goes the other way with ReadFolder and JoinBundle. Names are checked in
 * SplitBundle and not again in WriteBundle. The scratch root is static state shared by the calls
 * of one process, so a second call empties the folder the first one returned.
 */
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

namespace fuzz {

void EnsureApp()
{
    // Static because QCoreApplication keeps a reference to argc and the argv pointer for as long
    // as it lives.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);   // lives as long as the process
}

QString FreshScratchFolder()
{
    static std::unique_ptr<QTemporaryDir> root;
    if (!root) {
        const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                                 : QDir::tempPath();
        root = std::make_unique<QTemporaryDir>(base + QStringLiteral("/zz-fuzz-XXXXXX"));
    }
    QDir dir(root->path() + QStringLiteral("/work"));
    dir.removeRecursively();
    QDir().mkpath(dir.path());
    return dir.path();
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

namespace {
bool SafeName(const QString& name)
{
    // ".." passes this pattern, so the parts are checked as well. The brackets admit a workbook
    // member such as "[Content_Types].xml".
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_.\\-/\\[\\]]+$"));
    if (name.isEmpty() || name.startsWith(u'/') || !allowed.match(name).hasMatch())
        return false;
    const QStringList parts = name.split(u'/');
    return std::none_of(parts.begin(), parts.end(),
                        [](const QString& p) { return p.isEmpty() || p == QLatin1String(".") || p == QLatin1String(".."); });
}
} // namespace

std::vector<BundleFile> SplitBundle(const QByteArray& bundle)
{
    std::vector<BundleFile> files;
    qsizetype at = 0;
    while (at < bundle.size()) {
        const int nameLength = quint8(bundle[at++]);
        const QString name = QString::fromLatin1(bundle.mid(at, nameLength));
        at += nameLength;
        quint32 length = 0;
        for (int i = 0; i < 4 && at < bundle.size(); ++i)
            length |= quint32(quint8(bundle[at++])) << (8 * i);
        // A name cut short can leave `at` past the end, hence the lower bound of 0. A stated
        // length of 1000 with 10 bytes left takes 10.
        const qsizetype take = std::min<qsizetype>(qsizetype(length), std::max<qsizetype>(0, bundle.size() - at));
        const QByteArray content = bundle.mid(at, take);
        at += take;
        if (SafeName(name))
            files.emplace_back(name, content);
    }
    return files;
}

QByteArray JoinBundle(const std::vector<BundleFile>& files)
{
    QByteArray out;
    for (const auto& [name, content] : files) {
        // The length has one byte, so 255 is the longest name it can state.
        const QByteArray n = name.toLatin1().left(255);
        out.append(char(n.size()));
        out.append(n);
        const quint32 length = quint32(content.size());
        for (int i = 0; i < 4; ++i)
            out.append(char((length >> (8 * i)) & 0xFF));
        out.append(content);
    }
    return out;
}

int WriteBundle(const QString& folder, const std::vector<BundleFile>& files)
{
    int written = 0;
    for (const auto& [name, content] : files) {
        // A name that is also a folder of an earlier file cannot be written; skip it.
        if (WriteFile(folder + u'/' + name, content))
            ++written;
    }
    return written;
}

std::vector<BundleFile> ReadFolder(const QString& folder)
{
    std::vector<BundleFile> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            files.emplace_back(QDir(folder).relativeFilePath(path), f.readAll());
    }
    // Directory order varies between file systems; sorting gives the same bundle for the same
    // files.
    std::sort(files.begin(), files.end(), [](const BundleFile& a, const BundleFile& b) { return a.first < b.first; });
    return files;
}

} // namespace fuzz
