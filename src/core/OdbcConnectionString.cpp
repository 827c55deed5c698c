#include "core/OdbcConnectionString.h"

#include <QRegularExpression>

#include <odbcinst.h>

namespace {

bool containsKey(const QString& s, const char* key)
{
    return s.contains(QLatin1String(key), Qt::CaseInsensitive);
}

// The value that starts at `i`: braced up to the closing brace (a doubled '}' standing for
// one), else up to the next ';', trimmed. `i` moves past the attribute's ';'.
QString readValue(const QString& s, qsizetype& i)
{
    const qsizetype n = s.size();
    qsizetype j = i;
    if (j < n && s.at(j) == QLatin1Char('{')) {
        QString value;
        ++j;
        while (j < n) {
            if (s.at(j) == QLatin1Char('}')) {
                if (j + 1 < n && s.at(j + 1) == QLatin1Char('}')) {
                    value += QLatin1Char('}');
                    j += 2;
                    continue;
                }
                ++j;
                break;
            }
            value += s.at(j++);
        }
        const qsizetype semi = s.indexOf(QLatin1Char(';'), j);
        i = semi < 0 ? n : semi + 1;
        return value;
    }
    const qsizetype semi = s.indexOf(QLatin1Char(';'), i);
    const qsizetype end = semi < 0 ? n : semi;
    const QString value = s.mid(i, end - i).trimmed();
    i = end + 1;
    return value;
}

} // namespace

QString QuoteOdbcValue(const QString& value)
{
    // ODBC reads a value up to the next ';' unless it is braced; inside braces '}' is doubled.
    static const QRegularExpression special(QStringLiteral(R"([;{}=\[\]()]|^\s|\s$)"));
    if (!value.contains(special))
        return value;
    QString v = value;
    v.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

QString QodbcDatabaseName(const QString& connectionString)
{
    // The driver writes "DSN=" in front of a string that contains neither DRIVER= nor SERVER=
    // anywhere, braced values included; the same test decides here.
    if (containsKey(connectionString, "DRIVER=") || containsKey(connectionString, "SERVER="))
        return connectionString;
    QString s = connectionString.trimmed();
    if (s.startsWith(QLatin1String("DSN="), Qt::CaseInsensitive))
        s = s.mid(4);
    return s;
}

QHash<QString, QString> ParseOdbcConnectionString(const QString& connectionString)
{
    QHash<QString, QString> out;
    const QString& s = connectionString;
    const qsizetype n = s.size();
    qsizetype i = 0;
    {
        // A key never starts with a brace, so a braced start is the data source too.
        const qsizetype eq = s.indexOf(QLatin1Char('='));
        const qsizetype semi = s.indexOf(QLatin1Char(';'));
        while (i < n && s.at(i).isSpace())
            ++i;
        if ((i < n && s.at(i) == QLatin1Char('{')) || eq < 0 || (semi >= 0 && semi < eq))
            out.insert(QStringLiteral("dsn"), readValue(s, i));
    }
    while (i < n) {
        const qsizetype eq = s.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            break;
        const QString key = s.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        const QString value = readValue(s, i);
        // ODBC takes the first occurrence of a keyword.
        if (!key.isEmpty() && !out.contains(key))
            out.insert(key, value);
    }
    return out;
}

QString OdbcDataSourceValue(const QString& dsn, const char* key)
{
    if (dsn.isEmpty())
        return {};
    char buf[1024] = {};
    const QByteArray section = dsn.toUtf8();
    const int n = SQLGetPrivateProfileString(section.constData(), key, "", buf, int(sizeof buf), "odbc.ini");
    return n > 0 ? QString::fromUtf8(buf, qMin(n, int(sizeof buf) - 1)).trimmed() : QString();
}

QString OdbcConnectionSetting(const QHash<QString, QString>& attributes, std::initializer_list<const char*> keys)
{
    for (const char* k : keys)
        if (const QString v = attributes.value(QLatin1String(k)).trimmed(); !v.isEmpty())
            return v;
    const QString dsn = attributes.value(QStringLiteral("dsn"));
    for (const char* k : keys)
        if (const QString v = OdbcDataSourceValue(dsn, k); !v.isEmpty())
            return v;
    return {};
}
