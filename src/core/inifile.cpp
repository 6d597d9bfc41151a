// SPDX-License-Identifier: GPL-3.0-or-later
#include "inifile.h"

#include "fileaccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qb {

namespace {

constexpr qsizetype MaxValueLength = 2047;

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView trimBlanks(QStringView s)
{
    while (!s.isEmpty() && isBlank(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

// The name of a section header line, or nothing when the line is none.
std::optional<QStringView> sectionName(QStringView line)
{
    const QStringView t = trimBlanks(line);
    if (!t.startsWith(u'['))
        return std::nullopt;
    QStringView inner = t.sliced(1);
    const qsizetype close = inner.indexOf(u']');
    if (close >= 0)
        inner = inner.first(close);
    return trimBlanks(inner);
}

struct KeyLine {
    QStringView key;
    QStringView value;
};

std::optional<KeyLine> keyLine(QStringView line)
{
    const QStringView t = trimBlanks(line);
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'['))
        return std::nullopt;
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    return KeyLine{trimBlanks(t.first(eq)), trimBlanks(t.sliced(eq + 1))};
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<int> parseIniInteger(QStringView text)
{
    QStringView t = trimBlanks(text);
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.front() == u'-';
        t = t.sliced(1);
    }
    int base = 10;
    if (t.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        t = t.sliced(2);
    } else if (t.startsWith(u'$')) {
        base = 16;
        t = t.sliced(1);
    }
    if (t.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : t) {
        const int digit = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
            : base == 16 && c.toLower() >= u'a' && c.toLower() <= u'f' ? c.toLower().unicode() - 'a' + 10
                                                                   : -1;
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
        if (value > 0xFFFFFFFFLL)
            return std::nullopt;
    }
    if (base == 10 && value > (negative ? 2147483648LL : 2147483647LL))
        return std::nullopt;
    // Hexadecimal values take all 32 bits, as the Windows reader does.
    const qint64 result = negative ? -value : value;
    return int(quint32(qint64(result)));
}

namespace {

// Calls add(line, lineEnd) for each line of the text, split at CR LF, LF or
// CR; a last line without a line end gets an empty one.
template<typename View, typename Add>
void forEachLine(View text, Add add)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        const bool crlf = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        add(text.sliced(start, i - start),
            crlf ? QStringLiteral("\r\n") : c == '\r' ? QStringLiteral("\r") : QStringLiteral("\n"));
        if (crlf)
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        add(text.sliced(start), QString());
}

// The line as UTF-8, or nothing when its bytes are not valid UTF-8.
std::optional<QString> utf8Line(QByteArrayView bytes)
{
    // Stateless: a sequence cut off at the end is an error too (a stateful
    // decoder would keep it back and drop it). A U+FEFF is text here.
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

} // namespace

namespace {

// The file as messages name it.
QString shownFile(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The reason as a sentence of its own: the system's words end without a stop.
QString sentence(QString reason)
{
    if (!reason.endsWith(u'.'))
        reason += u'.';
    return reason;
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path))
{
    QByteArray bytes;
    try {
        bytes = readWholeFile(m_path);
    } catch (const FsError &e) {
        // A missing file (or a link to nothing) is a file not written yet.
        if (!QFileInfo::exists(nativePath(m_path)))
            return;
        m_readReason = sentence(e.reason());
        m_readProblem = QCoreApplication::translate(
                            "IniFile", "Unable to read %1. %2 The program uses its default settings and does "
                                       "not write over it.")
                            .arg(shownFile(m_path), m_readReason);
        return;
    }
    read(bytes);
}

void IniFile::read(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE")) {
        m_encoding = Encoding::Utf16Le;
        QByteArrayView body = QByteArrayView(bytes).sliced(2);
        // A last byte without its pair is no character: kept aside, it is
        // written back as the file's last byte.
        if (body.size() % 2) {
            m_unpairedLastByte = body.last(1).toByteArray();
            body.chop(1);
        }
        // A U+FEFF after the mark is text, as it is in a UTF-8 file.
        QStringDecoder dec(QStringConverter::Utf16LE,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
        const QString text = dec(body);
        forEachLine(QStringView(text), [this](QStringView line, const QString &eol) {
            m_lines.append(line.toString());
            m_latin1.append(false);
            m_eols.append(eol);
        });
    } else {
        QByteArrayView body(bytes);
        if (body.startsWith("\xEF\xBB\xBF")) {
            m_encoding = Encoding::Utf8Bom;
            body = body.sliced(3);
        }
        // Each line on its own, so that a line of another code page, or a
        // sequence broken by a cut, changes how that line reads and no other.
        forEachLine(body, [this](QByteArrayView line, const QString &eol) {
            const std::optional<QString> text = utf8Line(line);
            m_lines.append(text ? *text : QString::fromLatin1(line));
            m_latin1.append(!text);
            m_eols.append(eol);
            m_codePage = m_codePage || !text;
        });
    }
    if (!m_eols.isEmpty() && !m_eols.first().isEmpty())
        m_eol = m_eols.first();
}

bool IniFile::storeAsLatin1(const QString &line, bool codePage)
{
    if (!codePage)
        return false;
    const bool latin1 = std::all_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x100; });
    // Bytes that read as UTF-8 would not read back as this text.
    return latin1 && !utf8Line(line.toLatin1());
}

void IniFile::insertLine(qsizetype at, const QString &line)
{
    // A line added after a last line without a line end gives that line one.
    if (at > 0 && at == m_lines.size() && m_eols.last().isEmpty())
        m_eols.last() = m_eol;
    m_lines.insert(at, line);
    m_latin1.insert(at, storeAsLatin1(line, m_codePage));
    m_eols.insert(at, m_eol);
}

qsizetype IniFile::findSection(QStringView section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const auto name = sectionName(m_lines[i]);
        if (name && sameName(*name, section))
            return i;
    }
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype header) const
{
    qsizetype i = header + 1;
    while (i < m_lines.size() && !sectionName(m_lines[i]))
        ++i;
    return i;
}

std::optional<QString> IniFile::value(QStringView section, QStringView key) const
{
    const qsizetype header = findSection(section);
    if (header < 0)
        return std::nullopt;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const auto kl = keyLine(m_lines[i]);
        if (!kl || !sameName(kl->key, key))
            continue;
        QStringView v = kl->value;
        if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
            v = v.sliced(1, v.size() - 2);
        return v.left(MaxValueLength).toString();
    }
    return std::nullopt;
}

QString IniFile::readString(QStringView section, QStringView key, const QString &def) const
{
    return value(section, key).value_or(def);
}

int IniFile::readInteger(QStringView section, QStringView key, int def) const
{
    const auto v = value(section, key);
    if (!v)
        return def;
    return parseIniInteger(*v).value_or(def);
}

bool IniFile::readBool(QStringView section, QStringView key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    m_dirty = true;
    const qsizetype header = findSection(section);
    if (header < 0) {
        insertLine(m_lines.size(), u'[' + section + u']');
        insertLine(m_lines.size(), key + u'=' + value);
        return;
    }
    const qsizetype end = sectionEnd(header);
    qsizetype lastKey = header;
    for (qsizetype i = header + 1; i < end; ++i) {
        const auto kl = keyLine(m_lines[i]);
        if (!kl)
            continue;
        if (sameName(kl->key, key)) {
            m_lines[i] = kl->key.toString() + u'=' + value;
            m_latin1[i] = storeAsLatin1(m_lines[i], m_latin1[i]);
            return;
        }
        lastKey = i;
    }
    insertLine(lastKey + 1, key + u'=' + value);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QByteArray IniFile::bytes() const
{
    if (m_encoding == Encoding::Utf16Le) {
        QString text;
        for (qsizetype i = 0; i < m_lines.size(); ++i)
            text += m_lines[i] + m_eols[i];
        QStringEncoder enc(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
        return QByteArray("\xFF\xFE") + QByteArray(enc(text)) + m_unpairedLastByte;
    }
    QByteArray out = m_encoding == Encoding::Utf8Bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        out += m_latin1[i] ? m_lines[i].toLatin1() : m_lines[i].toUtf8();
        out += m_eols[i].toLatin1();
    }
    return out;
}

void IniFile::save()
{
    if (!m_dirty)
        return;
    const auto refuse = [this](const QString &reason) {
        throw FsError(
            QCoreApplication::translate("IniFile", "Unable to write to %1. %2").arg(shownFile(m_path), reason), reason);
    };
    // What could not be read is not replaced by what little this program
    // would write: a pipe, a device or a file too large to read stays as
    // it is. A folder is refused as the writer refuses it.
    if (!m_readReason.isEmpty()) {
        if (QFileInfo(nativePath(m_path)).isDir())
            refuse(QCoreApplication::translate("IniFile", "Filename refers to a directory"));
        refuse(m_readReason + QCoreApplication::translate("IniFile", " The settings are not written over it."));
    }
    // Nor is a pipe or a device put in the file's place since it was read.
    if (const QFileInfo target(nativePath(m_path)); target.exists() && !target.isFile() && !target.isDir())
        refuse(
            QCoreApplication::translate("IniFile", "It is not a regular file. The settings are not written over it."));
    // The file a link points to is replaced: settings files are often
    // links into a folder of kept settings.
    try {
        PendingWrite(m_path, bytes(), Links::Follow).commit();
    } catch (const FsError &e) {
        refuse(e.reason());
    }
    m_dirty = false;
}

} // namespace qb
