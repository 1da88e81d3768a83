/*
 * Reads and writes single settings in an INI text file while leaving its other lines, comments
 * included, in place. Each call loads the file again into a list of lines and works on that, so no
 * parsed copy is shared between calls and a change on disk is seen by the next one. Section and
 * key names are compared without regard to case. The typed readers and the bool writer go through
 * readString and writeString.
 */
#include "settings/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace tkavlo {

namespace {

// Lines are kept exactly as read, including their own line ending style.
struct IniText {
    QStringList lines;
    QString eol = QStringLiteral("\n");
};

// False means the file could not be opened; `out` then keeps its defaults, no lines and "\n",
// which writeString uses as an empty file.
bool loadText(const QString &fileName, IniText &out)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Settings files are small; anything past a few megabytes is not ours to parse.
    const QByteArray raw = f.read(4 * 1024 * 1024);
    QString text = QString::fromUtf8(raw);
    // One CRLF anywhere selects CRLF for the whole text when it is written back.
    if (text.contains(QStringLiteral("\r\n")))
        out.eol = QStringLiteral("\r\n");
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.lines = text.split(QLatin1Char('\n'));
    // Text ending in a newline splits into one extra empty piece: "a=1\n" gives "a=1" and "".
    // Dropping it keeps writeString, which ends the file with a line break, from adding a blank
    // line at each save.
    if (!out.lines.isEmpty() && out.lines.last().isEmpty())
        out.lines.removeLast();
    return true;
}

// Expects a trimmed line and looks at its first character, so a ';' after a value stays part of
// that value.
bool isComment(const QString &trimmed)
{
    return trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
}

// Name of the section a line opens, or a null string.
QString sectionOf(const QString &line)
{
    const QString t = line.trimmed();
    // Spaces inside the brackets are dropped too: "[ Caixa ]" opens "Caixa".
    if (t.size() >= 2 && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2).trimmed();
    return {};
}

// Splits "key = value"; false for lines that are not assignments.
bool splitAssignment(const QString &line, QString &key, QString &value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || isComment(t))
        return false;
    const int eq = t.indexOf(QLatin1Char('='));
    // Rejects a line without '=' (-1) and one with nothing before it (0). The first '=' splits, so
    // "a=b=c" gives key "a" and value "b=c".
    if (eq <= 0)
        return false;
    key = t.left(eq).trimmed();
    value = t.mid(eq + 1).trimmed();
    // Takes off one matching pair of quotes, after the trim, so spaces inside them survive. The
    // size test keeps a lone quote from counting as both ends.
    if (value.size() >= 2 && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                              || (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))))
        value = value.mid(1, value.size() - 2);
    return true;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Range [begin, end) of the lines of the first section with this name; begin is the header.
bool findSection(const QStringList &lines, const QString &section, int &begin, int &end)
{
    for (int i = 0; i < lines.size(); ++i) {
        const QString name = sectionOf(lines[i]);
        if (!name.isNull() && sameName(name, section)) {
            begin = i;
            end = i + 1;
            // The section runs to the next header of whatever name, or to the end of the file.
            while (end < lines.size() && sectionOf(lines[end]).isNull())
                ++end;
            return true;
        }
    }
    return false;
}

} // namespace

// An empty result stands for a missing file, section or key. With duplicates the first match in
// the first section of that name wins; readAll sees the others.
QString IniFile::readString(const QString &section, const QString &key) const
{
    IniText ini;
    if (!loadText(m_fileName, ini))
        return QString();
    int begin = 0, end = 0;
    if (!findSection(ini.lines, section, begin, end))
        return QString();
    for (int i = begin + 1; i < end; ++i) {
        QString k, v;
        if (splitAssignment(ini.lines[i], k, v) && sameName(k, key))
            return v;
    }
    return QString();
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value) const
{
    IniText ini;
    loadText(m_fileName, ini); // a missing file is created
    const QString newLine = key + QLatin1Char('=') + value;

    int begin = 0, end = 0;
    if (findSection(ini.lines, section, begin, end)) {
        bool replaced = false;
        for (int i = begin + 1; i < end && !replaced; ++i) {
            QString k, v;
            if (splitAssignment(ini.lines[i], k, v) && sameName(k, key)) {
                // The whole line is replaced, so its former indentation, spacing and quotes go
                // with the old value.
                ini.lines[i] = newLine;
                replaced = true;
            }
        }
        if (!replaced) {
            // After the section's last non-blank line, so blank separators stay in place.
            int at = end;
            // With the header at index 3, keys at 4 and 5, a blank at 6 and the next header at 7,
            // `at` goes from 7 to 6 and the new key lands right after the last one. The bound
            // keeps it below the section's own header.
            while (at > begin + 1 && ini.lines[at - 1].trimmed().isEmpty())
                --at;
            ini.lines.insert(at, newLine);
        }
    } else {
        ini.lines << QLatin1Char('[') + section + QLatin1Char(']') << newLine;
    }

    // QSaveFile writes to a temporary file and replaces the real one in commit(), so a failed save
    // leaves the old settings intact. commit() also returns false after a failed write, which is
    // why the writes are not checked one by one.
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(ini.lines.join(ini.eol).toUtf8());
    f.write(ini.eol.toUtf8());
    return f.commit();
}

int IniFile::sectionCount(const QString &section) const
{
    IniText ini;
    if (!loadText(m_fileName, ini))
        return 0;
    int count = 0;
    for (const QString &line : std::as_const(ini.lines)) {
        const QString name = sectionOf(line);
        if (!name.isNull() && sameName(name, section))
            ++count;
    }
    return count;
}

// Unlike readString, gathers values from all sections of that name, repeated keys included, in
// file order. Lines before the first header belong to no section and are skipped.
QStringList IniFile::readAll(const QString &section, const QString &key) const
{
    IniText ini;
    QStringList values;
    if (!loadText(m_fileName, ini))
        return values;
    bool inside = false;
    for (const QString &line : std::as_const(ini.lines)) {
        const QString name = sectionOf(line);
        if (!name.isNull()) {
            inside = sameName(name, section);
            continue;
        }
        QString k, v;
        if (inside && splitAssignment(line, k, v) && sameName(k, key))
            values << v;
    }
    return values;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    bool ok = false;
    const int v = readString(section, key).toInt(&ok);
    // Numbers alone count: "0" is false, "2" is true, while "true", an empty value or a missing
    // key gives the default.
    return ok ? v != 0 : defaultValue;
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value) const
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    bool ok = false;
    const int v = readString(section, key).toInt(&ok);
    // Text that is not a whole number, or one too large for int, also falls back to the default.
    return ok ? v : defaultValue;
}

} // namespace tkavlo
