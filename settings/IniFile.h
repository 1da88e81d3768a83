#pragma once
#include <QString>
#include <QStringList>

namespace tkavlo {

// Profile-string access to an INI file shared with the suite's other programs.
// Section and key names compare case-insensitively; a missing file, section or
// key reads as "". A write changes or adds exactly one line and leaves every
// other line (other sections, comments, junk, order) as it was. Every call opens,
// reads or writes, and closes the file: nothing is cached.
class IniFile {
public:
    explicit IniFile(QString fileName) : m_fileName(std::move(fileName)) {}

    QString readString(const QString &section, const QString &key) const;
    // False when the file cannot be written; callers that follow the profile
    // semantics ignore it (the value is then simply not kept).
    bool writeString(const QString &section, const QString &key, const QString &value) const;

    // Booleans in the profile form: written "1"/"0", read as any non-zero integer.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    bool writeBool(const QString &section, const QString &key, bool value) const;
    int readInteger(const QString &section, const QString &key, int defaultValue) const;

    // For settings that must not be ambiguous: how many sections carry this name, and the
    // values of every line assigning the key in any of them (file order).
    int sectionCount(const QString &section) const;
    QStringList readAll(const QString &section, const QString &key) const;

    const QString &fileName() const { return m_fileName; }

private:
    QString m_fileName;
};

} // namespace tkavlo
