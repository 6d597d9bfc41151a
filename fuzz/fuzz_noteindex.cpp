// SPDX-License-Identifier: GPL-3.0-or-later
// The note index reader: any bytes read as a note index give entries without
// line breaks, the same entries as the lines split at their first ':', and
// writing what was read and reading it again gives the same entries (and the
// same bytes when written once more). Read from its bytes, a UTF-8 index
// keeps them: written back and read again, the same entries and bytes.

#include "fuzzcheck.h"
#include "noteindex.h"
#include "storeformats.h"

#include <cstdint>

using namespace qb;
using qb::fuzz::units;

namespace {

QByteArray describe(const NoteIndex &notes)
{
    QByteArray out;
    for (qsizetype i = 0; i < notes.size(); ++i)
        out += "[" + units(notes.id(i)) + "] [" + units(notes.title(i)) + "]\n";
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = decodeIndexBytes(bytes);
    const NoteIndex read = NoteIndex::fromIndexText(text);

    // The same entries as the index's lines, each split at its first ':'.
    const QStringList lines = splitLines(text);
    FUZZ_CHECK(read.size() == lines.size(), describe(read));
    for (qsizetype i = 0; i < read.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(u':');
        const QStringView id = colon < 0 ? QStringView() : QStringView(lines[i]).first(colon);
        const QStringView title = colon < 0 ? QStringView(lines[i]) : QStringView(lines[i]).sliced(colon + 1);
        FUZZ_CHECK(read.id(i) == id && read.title(i) == title,
                   "entry " + QByteArray::number(i) + " of\n" + describe(read) + "line: " + units(lines[i]));
        FUZZ_CHECK(!hasLineBreak(read.id(i)) && !hasLineBreak(read.title(i)), describe(read));
    }

    // Read from the bytes as they stand: the same entries. A UTF-8 file
    // keeps its bytes, well-formed or not; written and read again, they
    // are the same entries and the same bytes.
    const NoteIndex fromBytes = NoteIndex::fromIndexBytes(bytes);
    FUZZ_CHECK(describe(fromBytes) == describe(read),
               "decoded:\n" + describe(read) + "from the bytes:\n" + describe(fromBytes));
    const QByteArray kept = fromBytes.toIndexBytes();
    const NoteIndex keptAgain = NoteIndex::fromIndexBytes(kept);
    FUZZ_CHECK(keptAgain == fromBytes, "kept: " + kept.toHex(' '));
    FUZZ_CHECK(keptAgain.toIndexBytes() == kept, "kept: " + kept.toHex(' '));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || QByteArrayView(bytes).isValidUtf8())
        FUZZ_CHECK(fromBytes == read, "decoded:\n" + describe(read) + "from the bytes:\n" + describe(fromBytes));

    // Written and read again: the same entries; written again: the same bytes.
    const QByteArray written = read.toIndexBytes();
    const NoteIndex again = NoteIndex::fromIndexText(decodeIndexBytes(written));
    FUZZ_CHECK(again == read, "read:\n" + describe(read) + "read again:\n" + describe(again));
    FUZZ_CHECK(again.toIndexBytes() == written, "written: " + written.toHex(' '));
    return 0;
}
