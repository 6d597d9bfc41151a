// SPDX-License-Identifier: GPL-3.0-or-later
// The group index reader and the rules for names read from it: every line is
// one name without line breaks; the lines written and read again are the
// same; and a name that passes groupFolderProblem() names one folder directly
// inside the store: no separator, not "." or "..", inside the store by
// Store::isInsideStore(), and the folders made by those names appear in the
// store root and nowhere else.

#include "fileaccess.h"
#include "fuzzcheck.h"
#include "groupnames.h"
#include "store.h"
#include "storeformats.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>

using namespace qb;
using qb::fuzz::units;

namespace {

struct Place {
    QTemporaryDir dir{fuzz::scratchFolder()}; // holds the store and what surrounds it
    QString storeFolder;                      // a path of the file system
    Store store;                              // its root: text with backslashes, as the settings hold it
    Place()
        : storeFolder(dir.filePath(QStringLiteral("work/Notes"))),
          store(QString(storeFolder).replace(u'/', u'\\') + u'\\')
    {
        QDir().mkpath(storeFolder);
    }
    // Every folder and file below the temporary folder, relative to it.
    QStringList everything() const
    {
        QStringList all;
        QDir top(dir.path());
        std::function<void(const QString &)> walk = [&](const QString &path) {
            for (const QFileInfo &fi : QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                                                 | QDir::System)) {
                all << top.relativeFilePath(fi.filePath());
                if (fi.isDir() && !fi.isSymLink())
                    walk(fi.filePath());
            }
        };
        walk(dir.path());
        return all;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Place place;
    static const QStringList empty = place.everything();

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList names = splitLines(decodeIndexBytes(bytes));
    for (const QString &name : names)
        FUZZ_CHECK(!hasLineBreak(name), units(name));
    const QStringList again = splitLines(decodeIndexBytes(groupIndexBytes(names)));
    FUZZ_CHECK(again == names, "read: " + units(names.join(u'|')) + "\nagain: " + units(again.join(u'|')));
    // Written back over the file they were read from, the lines that are no
    // UTF-8 keep their bytes: the names read the same.
    const QStringList kept = splitLines(decodeIndexBytes(groupIndexBytes(names, bytes)));
    FUZZ_CHECK(kept == names, "read: " + units(names.join(u'|')) + "\nkept: " + units(kept.join(u'|')));

    // Each usable name: checked, then its folder made; then the folders made
    // must be exactly those of the usable names, directly in the store.
    QSet<QString> expected;
    QStringList made;
    for (const QString &name : names) {
        if (!groupFolderProblem(name).isEmpty())
            continue;
        FUZZ_CHECK(!name.contains(u'/') && !name.contains(u'\\'), units(name));
        FUZZ_CHECK(name != u"." && name != u"..", units(name));
        // Windows drops the dots and spaces that end a name: it would be another folder.
        FUZZ_CHECK(!name.endsWith(u'.') && !name.endsWith(u' '), units(name));
        const QString folder = place.store.groupFolder(name);
        FUZZ_CHECK(place.store.isInsideStore(folder), units(name));
        FUZZ_CHECK(createFolders(folder), "cannot make a folder for " + units(name));
        expected.insert(QStringLiteral("work/Notes/") + name);
        made << QFileInfo(nativePath(folder)).absoluteFilePath();
    }
    const QStringList now = place.everything();
    FUZZ_CHECK(QSet<QString>(now.begin(), now.end()) == QSet<QString>(empty.begin(), empty.end()) + expected,
               "names: " + units(names.join(u'|')) + "\nmade: " + units(now.join(u'|')));
    for (const QString &folder : std::as_const(made))
        QDir().rmdir(folder); // absolute: a name like ":x" is no resource path here
    FUZZ_CHECK(place.everything() == empty, "left over after " + units(names.join(u'|')));
    return 0;
}
