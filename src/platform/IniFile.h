#pragma once
// Reading and writing INI files the way the Windows profile functions do, because the
// settings file and the files of the related products were always handled that way:
// section and key names are compared without regard to case, section names may hold
// backslashes, values are trimmed and lose one pair of surrounding quotes, the first
// of duplicate sections or keys wins, and a read value is capped at the caller's buffer.
// Files are CP932 text; lines we do not change are kept byte for byte.
//
// Both programs write the same settings file, so a write takes an advisory lock
// (flock on "<file>.lock"), re-reads the file under it, changes the one key and renames
// a temporary file into place. Readers need no lock: they see the old or the new file.
// Nothing is cached; every call goes to the file.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class IniFile {
public:
    explicit IniFile(QString path);
    const QString& path() const { return path_; }

    // The value of the key, or nullopt when the file, section or key is missing or the
    // file cannot be read. A key present with nothing after '=' gives an empty text.
    // maxBytes caps the value in CP932 bytes (a double-byte character is never split).
    std::optional<QString> value(const QString& section, const QString& key, int maxBytes = 1023) const;

    // GetPrivateProfileString: the value when the key is present and not empty, the
    // default otherwise; bufferBytes includes the terminating NUL of the Windows buffer.
    QString readString(const QString& section, const QString& key, const QString& defaultValue,
                       int bufferBytes = 1024) const;

    // Writes key=value, creating the file and the section when missing. False when the
    // file could not be written, or when the section name holds CR, LF, NUL or "]" or the key
    // CR, LF, NUL or "=" (the file is then unchanged).
    bool write(const QString& section, const QString& key, const QString& value);
    // Writes several keys of one section under one lock and one rename: either every key is
    // written or the file stays as it was. Same refusals as write, for any of the names.
    bool writeMany(const QString& section, const QList<QPair<QString, QString>>& entries);
    bool removeSection(const QString& section);

    // Replaces the whole file at once, under the write lock: `build` gets the file's
    // current bytes (empty when it does not exist) and gives the new ones. A nullopt from
    // `build` leaves the file alone. False when the file could not be read or written or
    // `build` gave nullopt; the file is then exactly as it was.
    bool replaceAll(const std::function<std::optional<QByteArray>(const QByteArray& current)>& build);

    bool exists() const;
    // Section names in file order (the first spelling of duplicates).
    QStringList sectionNames() const;
    // key/value pairs of the section in file order (values trimmed, quotes removed).
    QList<QPair<QString, QString>> entries(const QString& section) const;

private:
    QString path_;
};

// The private-INI calls of the Windows API, by file path.
// ReadIniString: a missing key or an empty value gives the default.
inline QString ReadPrivateIniString(const QString& path, const QString& section, const QString& key,
                                    const QString& defaultValue, int bufferBytes = 1024)
{
    return IniFile(path).readString(section, key, defaultValue, bufferBytes);
}
inline bool WritePrivateIniString(const QString& path, const QString& section, const QString& key,
                                  const QString& value)
{
    return IniFile(path).write(section, key, value);
}

// The text of an INI file held in memory and changed by the same rules as IniFile's writes,
// so that many changes can be made and then written at once (IniFile::replaceAll).
class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(QByteArray data) : data_(std::move(data)) {}
    const QByteArray& bytes() const { return data_; }

    std::optional<QString> value(const QString& section, const QString& key) const;
    void write(const QString& section, const QString& key, const QString& value);
    // False when there was no such section.
    bool removeSection(const QString& section);

private:
    QByteArray data_;
};
