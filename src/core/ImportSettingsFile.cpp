/*
 * Merges another installation's settings into this one's and swaps the result in.
 * BuildImportedSettings works on bytes in a fixed order: save the login, collect the source's
 * lines, remove the target's shared sections, write the collected keys, put the login back.
 * ImportSettingsFile reads the whole source first, then runs that builder inside
 * IniFile::replaceAll on the content it is handed.
 */
#include "core/ImportSettingsFile.h"

#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "platform/Cp932.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QStringList>

namespace {

// Decoding follows the split: in code page 932 a line-feed byte is never part of a two-byte
// character, but backslash and bracket bytes can be, so headers are examined only as decoded text.
// "a\r\nb\r\n" gives "a" and "b"; the empty piece after the last line feed is dropped.
QStringList textLines(const QByteArray& data)
{
    QStringList lines;
    for (QByteArray line : data.split('\n')) {
        while (!line.isEmpty() && (line.back() == '\r' || line.back() == '\n'))
            line.chop(1);
        lines.append(FromCp932(line));
    }
    if (!data.isEmpty() && data.endsWith('\n'))
        lines.removeLast();
    return lines;
}

// The "=" test keeps a key line such as "[a]=[b]" from passing as a header.
bool isHeader(const QString& line)
{
    return line.startsWith(u'[') && line.endsWith(u']') && !line.contains(u'=');
}

QString inner(const QString& header)
{
    return header.mid(1, header.size() - 2);
}

struct LoginValue {
    const char* key;
    const char* fallback;
};
constexpr LoginValue kLoginValues[] = {
    {"ViewLogon", "1"}, {"DBEngine", "0"}, {"DSN", ""}, {"DBN", ""}, {"UID", ""}, {"PWD", ""},
};

} // namespace

QByteArray BuildImportedSettings(const QByteArray& current, const QByteArray& source, const QString& sourceUser,
                                 const QString& targetUser, const QString& loginUser)
{
    IniDocument doc(current);

    // The login of this installation, read as GetIniSetting reads it.
    const QString loginSection = loginUser + QStringLiteral("\\Vantelo\\Login");
    // Taken before any section is removed, because the login section may be one of them. A missing
    // or empty value becomes its fallback, so an absent ViewLogon is written as 1.
    QStringList login;
    for (const LoginValue& v : kLoginValues) {
        const auto stored = doc.value(loginSection, QLatin1String(v.key));
        login.append(stored && !stored->isEmpty() ? *stored : QString::fromLatin1(v.fallback));
    }

    // The source's lines that are taken over, headers already renamed to the target user.
    QStringList copied;
    bool copying = false;
    for (const QString& line : textLines(source)) {
        if (isHeader(line)) {
            const QStringList parts = inner(line).split(u'\\');
            // A three-part name belongs to a user: with source user A and target user B, "[A\x\y]"
            // is copied as "[B\x\y]", while "[C\x\y]" is skipped with its keys.
            if (parts.size() == 3) {
                copying = parts[0] == sourceUser;
                if (copying)
                    copied.append(u'[' + targetUser + u'\\' + parts[1] + u'\\' + parts[2] + u']');
            } else {
                copying = true;
                copied.append(line);
            }
        } else if (copying) {
            copied.append(line);
        }
    }

    // The target's shared sections go; its [T\\] section and other users' sections stay.
    QStringList doomed;
    for (const QString& line : textLines(current)) {
        if (!isHeader(line))
            continue;
        const QStringList parts = inner(line).split(u'\\');
        if (parts.size() == 3 && parts[0] == targetUser && !parts[1].isEmpty() && !parts[2].isEmpty())
            doomed.append(inner(line));
    }
    // Sections such as [Config] are not removed, so there the source's keys are merged with those
    // present.
    for (const QString& section : doomed)
        doc.removeSection(section);

    QString app, name;
    bool root = false;
    for (const QString& line : copied) {
        if (isHeader(line)) {
            const QStringList parts = inner(line).split(u'\\');
            if (parts.size() == 3) {
                app = parts[1];
                name = parts[2];
                // A user followed by two backslashes also splits into three parts, the last two
                // empty; app is then empty, and root keeps its keys out of the plain-section
                // branch below.
                root = line.endsWith(QStringLiteral("\\\\]"));
            } else {
                app.clear();
                name = parts[0];
                root = false;
            }
            continue;
        }
        if (line.count(u'=') != 1)
            continue;   // a value holding "=" was never copied
        const qsizetype eq = line.indexOf(u'=');
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1);
        if (!app.isEmpty())
            doc.write(targetUser + u'\\' + app + u'\\' + name, key, value);
        else if (root)
            doc.write(targetUser + QStringLiteral("\\\\"), key, value);
        else
            doc.write(name, key, value);
    }

    // Written last, so that these six win over a Login section just copied from the source.
    for (int i = 0; i < login.size(); ++i)
        doc.write(loginSection, QLatin1String(kLoginValues[i].key), login[i]);
    return doc.bytes();
}

bool ImportSettingsFile(const QString& sourceUser, const QString& targetUser, const QString& sourcePath,
                        QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QFile in(sourcePath);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(sourcePath, in.errorString()));
    const QByteArray source = in.readAll();
    // readAll does not report a failure itself; without this check a partly read source would be
    // imported as if complete.
    if (in.error() != QFileDevice::NoError)
        return fail(QStringLiteral("%1: %2").arg(sourcePath, in.errorString()));

    const QString target = SettingsFilePath();
    const QString loginUser = TheConfig().SettingsLocation.SettingsUser;
    IniFile file(target);
    const bool ok = file.replaceAll([&](const QByteArray& current) -> std::optional<QByteArray> {
        return BuildImportedSettings(current, source, sourceUser, targetUser, loginUser);
    });
    if (!ok)
        return fail(QStringLiteral("%1: 書き込めません").arg(target));
    return true;
}
