// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The bytes of the store's files. Index files (the group index and each
// group's note index) are UTF-8 without a byte-order mark, CR LF after every
// line; note files are UTF-8 with the mark, CR LF between lines. Readers
// accept CR LF, LF or CR.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace qb {

// Decodes an index file's bytes: UTF-8 unless a UTF-8, UTF-16LE or UTF-16BE
// byte-order mark says otherwise; the mark is dropped, and so is every U+FEFF
// that follows it at the start. What cannot be decoded (a broken UTF-8
// sequence, half a UTF-16 surrogate pair, an odd last byte) reads as U+FFFD.
QString decodeIndexBytes(const QByteArray &bytes);
// Splits decoded text into lines at CR LF, LF or CR. A final line end adds
// no empty line; empty text has no lines.
QStringList splitLines(QStringView text);
// The bytes of the group index: each name in UTF-8, CR LF after it. A name
// read off a line of `kept` (the bytes of the group index file the names
// were read from) that is not well-formed UTF-8 (a name another program
// wrote in another code page, the only link to that group's folder) is
// written as that line's bytes; lines that read as the same name go to
// that name's places in their order. Should the bytes then start as a
// UTF-16 file's mark does, UTF-8's own mark goes first, so that the file
// reads back as it was written.
QByteArray groupIndexBytes(const QStringList &groups, const QByteArray &kept = {});

// Note files: UTF-8 byte-order mark, then the body with CR LF between lines.
QByteArray noteFileBytes(QStringView body);
// CR LF and a lone CR each become one '\n'.
QString withLfLineBreaks(QString text);
// Reads a note file's bytes as UTF-8, dropping a leading byte-order mark;
// CR LF, LF and CR each become one '\n'.
QString noteTextFromBytes(const QByteArray &bytes);

bool hasLineBreak(QStringView text);
// A title is one line: each line break (CR LF, CR or LF) becomes one space.
QString titleOnOneLine(QString title);

} // namespace qb
