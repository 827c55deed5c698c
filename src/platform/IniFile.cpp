#include "platform/IniFile.h"

#include "platform/Cp932.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// One line of the file as it stands, with what the profile functions see in it.
struct Line {
    enum Kind { Other, Section, Entry };
    QByteArray raw;   // bytes including the line terminator
    Kind kind = Other;
    QString name;     // section or key name, trimmed
    QString value;    // entry value, trimmed and unquoted
};

QString decodeLine(const QByteArray& bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return FromCp932(bytes);
    }
    return QString::fromLatin1(bytes);
}

QString unquote(const QString& v)
{
    if (v.size() >= 2) {
        const QChar q = v.front();
        if ((q == u'"' || q == u'\'') && v.back() == q)
            return v.mid(1, v.size() - 2);
    }
    return v;
}

QList<Line> parse(const QByteArray& data)
{
    QList<Line> lines;
    qsizetype pos = 0;
    while (pos < data.size()) {
        qsizetype nl = data.indexOf('\n', pos);
        const qsizetype end = nl < 0 ? data.size() : nl + 1;
        Line line;
        line.raw = data.mid(pos, end - pos);
        pos = end;
        QByteArray body = line.raw;
        while (!body.isEmpty() && (body.back() == '\n' || body.back() == '\r'))
            body.chop(1);
        const QString text = decodeLine(body).trimmed();
        if (text.startsWith(u'[')) {
            const qsizetype close = text.indexOf(u']');
            line.kind = Line::Section;
            line.name = (close < 0 ? text.mid(1) : text.mid(1, close - 1)).trimmed();
        } else if (const qsizetype eq = text.indexOf(u'='); eq > 0) {
            line.kind = Line::Entry;
            line.name = text.left(eq).trimmed();
            line.value = unquote(text.mid(eq + 1).trimmed());
        }
        lines.append(line);
    }
    return lines;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

int findSection(const QList<Line>& lines, const QString& section)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Line::Section && sameName(lines[i].name, section))
            return i;
    }
    return -1;
}

// Index of the entry in the section starting at sectionLine, or -1.
int findKey(const QList<Line>& lines, int sectionLine, const QString& key)
{
    for (int i = sectionLine + 1; i < lines.size() && lines[i].kind != Line::Section; ++i) {
        if (lines[i].kind == Line::Entry && sameName(lines[i].name, key))
            return i;
    }
    return -1;
}

std::optional<QList<Line>> load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(f.readAll());
}

QString capBytes(const QString& text, int maxBytes)
{
    if (maxBytes < 0)
        maxBytes = 0;
    if (text.size() * 2 <= maxBytes)
        return text;
    const QByteArray bytes = ToCp932(text);
    if (bytes.size() <= maxBytes)
        return text;
    // A double-byte character cut in half is dropped by the decoder.
    return FromCp932(bytes.left(maxBytes));
}

// A value spread over two lines would become a second key.
QString oneLine(QString value)
{
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

QByteArray entryLine(const QString& key, const QString& value)
{
    return ToCp932(key + u'=' + oneLine(value)) + "\r\n";
}

// Holds an exclusive flock on "<file>.lock" for the lifetime of the object.
class WriteLock {
public:
    explicit WriteLock(const QString& path)
    {
        const QByteArray lockPath = QFile::encodeName(path + QStringLiteral(".lock"));
        fd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            int r;
            do {
                r = ::flock(fd_, LOCK_EX);
            } while (r != 0 && errno == EINTR);
            if (r != 0) {
                ::close(fd_);
                fd_ = -1;
            }
        }
    }
    ~WriteLock()
    {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Writes a temporary file beside the target and renames it into place; the caller holds the lock.
bool commitBytes(const QString& path, const QByteArray& out)
{
    QSaveFile f(path);
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(out) != out.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

template <typename Change>
bool rewrite(const QString& path, Change change)
{
    WriteLock lock(path);
    if (!lock.held())
        return false;
    QList<Line> lines;
    if (QFileInfo::exists(path)) {
        auto loaded = load(path);
        if (!loaded)
            return false;
        lines = std::move(*loaded);
    }
    if (!change(lines))
        return true;   // nothing to change
    QByteArray out;
    for (const Line& l : lines)
        out += l.raw;
    return commitBytes(path, out);
}

void ensureTerminated(QList<Line>& lines)
{
    if (!lines.isEmpty() && !lines.back().raw.endsWith('\n'))
        lines.back().raw += "\r\n";
}

// A written entry line with its parsed fields, so that later writes to the same lines (several
// keys in one rewrite) find the section and the key.
Line newEntry(const QString& key, const QString& value)
{
    Line entry;
    entry.raw = entryLine(key, value);
    entry.kind = Line::Entry;
    entry.name = key;
    entry.value = value.trimmed();
    return entry;
}

// Sets key=value in the parsed lines; false when nothing changed.
bool applyWrite(QList<Line>& lines, const QString& section, const QString& key, const QString& value)
{
    const int s = findSection(lines, section);
    if (s < 0) {
        ensureTerminated(lines);
        Line head;
        head.raw = ToCp932(u'[' + section + u']') + "\r\n";
        head.kind = Line::Section;
        head.name = section;
        lines.append(head);
        lines.append(newEntry(key, value));
        return true;
    }
    const int k = findKey(lines, s, key);
    if (k >= 0) {
        // Keep the key as the file spells it.
        const QByteArray line = entryLine(lines[k].name, value);
        if (lines[k].raw == line)
            return false;
        lines[k].raw = line;
        lines[k].value = value.trimmed();
        return true;
    }
    // After the section's last non-blank line, so that a blank line before the next
    // section stays where it is.
    int at = s + 1;
    for (int i = s + 1; i < lines.size() && lines[i].kind != Line::Section; ++i) {
        if (!lines[i].raw.trimmed().isEmpty())
            at = i + 1;
    }
    if (at == lines.size())
        ensureTerminated(lines);
    else if (!lines[at - 1].raw.endsWith('\n'))
        lines[at - 1].raw += "\r\n";
    lines.insert(at, newEntry(key, value));
    return true;
}

// Removes the first section of that name with its lines; false when there is none.
bool applyRemoveSection(QList<Line>& lines, const QString& section)
{
    const int s = findSection(lines, section);
    if (s < 0)
        return false;
    int e = s + 1;
    while (e < lines.size() && lines[e].kind != Line::Section)
        ++e;
    lines.remove(s, e - s);
    return true;
}

QByteArray join(const QList<Line>& lines)
{
    QByteArray out;
    for (const Line& l : lines)
        out += l.raw;
    return out;
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

bool IniFile::exists() const
{
    return QFileInfo(path_).isFile();
}

std::optional<QString> IniFile::value(const QString& section, const QString& key, int maxBytes) const
{
    const auto lines = load(path_);
    if (!lines)
        return std::nullopt;
    const int s = findSection(*lines, section);
    if (s < 0)
        return std::nullopt;
    const int k = findKey(*lines, s, key);
    if (k < 0)
        return std::nullopt;
    return capBytes((*lines)[k].value, maxBytes);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue,
                            int bufferBytes) const
{
    const int maxBytes = bufferBytes - 1;
    const auto v = value(section, key, maxBytes);
    if (v && !v->isEmpty())
        return *v;
    // Windows strips trailing blanks from the default it copies.
    QString d = defaultValue;
    while (!d.isEmpty() && (d.back() == u' ' || d.back() == u'\t'))
        d.chop(1);
    return capBytes(d, maxBytes);
}

namespace {
// A name holding a line break or NUL would split the file's lines, an "=" would end a key
// early and a "]" a section name; such a name could never be read back as written.
bool unwritableName(const QString& name, QChar delimiter)
{
    for (const QChar c : name)
        if (c == u'\r' || c == u'\n' || c == QChar(0) || c == delimiter)
            return true;
    return false;
}
} // namespace

bool IniFile::write(const QString& section, const QString& key, const QString& value)
{
    if (unwritableName(section, u']') || unwritableName(key, u'='))
        return false;
    return rewrite(path_, [&](QList<Line>& lines) { return applyWrite(lines, section, key, value); });
}

bool IniFile::writeMany(const QString& section, const QList<QPair<QString, QString>>& entries)
{
    if (unwritableName(section, u']'))
        return false;
    for (const auto& [key, value] : entries)
        if (unwritableName(key, u'='))
            return false;
    return rewrite(path_, [&](QList<Line>& lines) {
        bool changed = false;
        for (const auto& [key, value] : entries)
            changed = applyWrite(lines, section, key, value) || changed;
        return changed;
    });
}

bool IniFile::removeSection(const QString& section)
{
    if (!exists())
        return true;
    return rewrite(path_, [&](QList<Line>& lines) { return applyRemoveSection(lines, section); });
}

bool IniFile::replaceAll(const std::function<std::optional<QByteArray>(const QByteArray& current)>& build)
{
    WriteLock lock(path_);
    if (!lock.held())
        return false;
    QByteArray current;
    if (QFileInfo::exists(path_)) {
        QFile in(path_);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        current = in.readAll();
    }
    const std::optional<QByteArray> next = build(current);
    if (!next)
        return false;
    return commitBytes(path_, *next);
}

QStringList IniFile::sectionNames() const
{
    QStringList names;
    const auto lines = load(path_);
    if (!lines)
        return names;
    for (const Line& l : *lines) {
        if (l.kind != Line::Section)
            continue;
        bool seen = false;
        for (const QString& n : names)
            seen = seen || sameName(n, l.name);
        if (!seen)
            names.append(l.name);
    }
    return names;
}

QList<QPair<QString, QString>> IniFile::entries(const QString& section) const
{
    QList<QPair<QString, QString>> out;
    const auto lines = load(path_);
    if (!lines)
        return out;
    const int s = findSection(*lines, section);
    if (s < 0)
        return out;
    for (int i = s + 1; i < lines->size() && (*lines)[i].kind != Line::Section; ++i) {
        const Line& l = (*lines)[i];
        if (l.kind != Line::Entry)
            continue;
        bool seen = false;
        for (const auto& e : out)
            seen = seen || sameName(e.first, l.name);
        if (!seen)
            out.append({l.name, l.value});
    }
    return out;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    const QList<Line> lines = parse(data_);
    const int s = findSection(lines, section);
    const int k = s < 0 ? -1 : findKey(lines, s, key);
    if (k < 0)
        return std::nullopt;
    return lines[k].value;
}

void IniDocument::write(const QString& section, const QString& key, const QString& value)
{
    QList<Line> lines = parse(data_);
    if (applyWrite(lines, section, key, value))
        data_ = join(lines);
}

bool IniDocument::removeSection(const QString& section)
{
    QList<Line> lines = parse(data_);
    if (!applyRemoveSection(lines, section))
        return false;
    data_ = join(lines);
    return true;
}
