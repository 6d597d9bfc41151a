// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An INI file read and changed the way the Windows profile functions do it:
// section and key names match without regard to case, blanks around names
// and values are dropped, one pair of enclosing quotes is dropped from a
// value on read. A write changes or adds one key's line and keeps every other
// line as it was, the key's own spelling included. A file that starts with a
// UTF-16LE byte-order mark stays UTF-16LE; a new file is written with CR LF.
//
// Otherwise each line is read on its own: as UTF-8 when it is valid UTF-8,
// else as Latin-1, so that the bytes of another code page (or a sequence cut
// off) survive every write unchanged and change how their own line reads,
// never another. A written line keeps the file's code page where the text
// fits in Latin-1 and reads back the same; otherwise it is stored in UTF-8.
//
// Reading never fails and never waits: the file is read as the store's
// files are, so only a regular file of at most MaxStoreFileSize bytes is
// read, and a named pipe, a device or a folder in its place is not opened
// for long. A missing file reads as empty. Anything else that cannot be
// read reads as empty too, says why in readProblem(), and is never written
// over: what it holds (if anything) is not this program's to replace.
//
// Writes are collected and stored by save(), which writes through a
// temporary file, so a failed save leaves the old file whole.

#include <QString>
#include <QStringList>

#include <optional>

namespace qb {

class IniFile {
public:
    explicit IniFile(QString path);

    const QString &path() const { return m_path; }

    // Empty when the file was read or is missing; else the message that
    // says the file could not be read and why ("Unable to read <path>.
    // <reason> ..."), for the program to show.
    const QString &readProblem() const { return m_readProblem; }

    std::optional<QString> value(QStringView section, QStringView key) const;
    QString readString(QStringView section, QStringView key, const QString &def) const;
    int readInteger(QStringView section, QStringView key, int def) const;
    bool readBool(QStringView section, QStringView key, bool def) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);

    // Stores the changed file. Raises FsError("Unable to write to <path>.
    // <reason>") when the system refuses, when the file could not be read,
    // and when a pipe or a device stands in its place now: then nothing is
    // written, and what stands there stays.
    void save();

    QByteArray bytes() const;

private:
    qsizetype findSection(QStringView section) const;
    qsizetype sectionEnd(qsizetype header) const;

    void insertLine(qsizetype at, const QString &line);
    // Whether a written line is stored in Latin-1: in a file of a code page
    // (codePage), when every character fits and the bytes read back as this text.
    static bool storeAsLatin1(const QString &line, bool codePage);

    void read(const QByteArray &bytes);

    QString m_path;
    QString m_readProblem;
    QString m_readReason; // why the file could not be read: the system's words
    QStringList m_lines;
    QList<bool> m_latin1;                  // each line: stored in Latin-1, else in UTF-8
    QStringList m_eols;                    // each line's own line end ("" for a last line without one)
    QString m_eol = QStringLiteral("\r\n"); // for new lines: the file's first line end
    bool m_codePage = false;               // some line was read as Latin-1: new lines follow it
    enum class Encoding { Utf8, Utf8Bom, Utf16Le } m_encoding = Encoding::Utf8;
    QByteArray m_unpairedLastByte; // a UTF-16LE file of an odd length: its last byte
    bool m_dirty = false;
};

// Value forms of the settings file.
std::optional<int> parseIniInteger(QStringView text);

} // namespace qb
