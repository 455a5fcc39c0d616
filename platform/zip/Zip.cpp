/*
 * Reads and writes zip archives with libzip. ExtractZip works in two passes. The first pass opens
 * the archive read-only with a consistency check and stats every entry: it checks the name, the
 * encryption and the stated size, and keeps each entry. Only after that pass does it create
 * folders and write files one by one. WriteZip only queues buffer sources and time stamps;
 * zip_close does the actual writing. The Archive smart pointer discards the archive on any
 * exception, so an archive that fails to be written leaves the target untouched.
 */
#include "platform/zip/Zip.h"

#include "platform/Exception.h"
#include "platform/FileWrite.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

namespace {

// Larger entries are refused: the archives we unpack hold a few small text files, and a
// crafted size must not make us allocate gigabytes.
constexpr zip_uint64_t kMaxEntrySize = 64ull * 1024 * 1024;

struct ArchiveCloser {
    // zip_discard closes the archive without writing pending changes. This is what an exception
    // thrown midway through WriteZip relies on.
    void operator()(zip_t *z) const { zip_discard(z); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

// Being noreturn lets callers go on after a failed check as if it had passed.
[[noreturn]] void Fail(const QString &text) {
    throw Exception(text);
}

QString Describe(const QString &archivePath, const QString &what) {
    return QStringLiteral("Archiwum %1: %2").arg(QDir::toNativeSeparators(archivePath), what);
}

Archive OpenForReading(const QString &archivePath) {
    int error = 0;
    // libzip reports a failed open only as a numeric code, which is turned into text through a
    // zip_error_t.
    zip_t *z = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString reason = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        Fail(Describe(archivePath, QStringLiteral("nie można otworzyć (%1)").arg(reason)));
    }
    return Archive(z);
}

struct Entry {
    zip_uint64_t index = 0;
    QString name;
    bool folder = false;
    zip_uint64_t size = 0;
};

} // namespace

// Examples: "a/../b", "/etc/x", "\\x" and "C:x" are refused. "a/..b" and "a//b" pass, because only
// a whole ".." part counts.
bool IsSafeZipEntryName(const QString &name) {
    if (name.isEmpty() || name.contains(QChar(0)))
        return false;
    // Archives made on Windows may use '\' as the separator; treat it as one.
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.startsWith(QLatin1Char('/')))
        return false;
    // Any name with a colon as its second character is refused, "a:b" included.
    if (n.size() >= 2 && n.at(1) == QLatin1Char(':'))
        return false; // "C:..." is absolute on Windows
    const QStringList parts = n.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

QStringList ExtractZip(const QString &archivePath, const QString &destFolder) {
    Archive archive = OpenForReading(archivePath);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0)
        Fail(Describe(archivePath, QStringLiteral("uszkodzony katalog archiwum")));

    // Every entry is checked before the first file is written.
    QList<Entry> entries;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0 ||
            !(st.valid & ZIP_STAT_NAME))
            Fail(Describe(archivePath, QStringLiteral("nie można odczytać pozycji %1").arg(i)));
        Entry e;
        e.index = zip_uint64_t(i);
        e.name = QString::fromUtf8(st.name);
        if (!IsSafeZipEntryName(e.name))
            Fail(Describe(archivePath, QStringLiteral("niedozwolona ścieżka pozycji \"%1\"").arg(e.name)));
        // Normalised here so the folder test, the target path and the returned names all use '/'.
        e.name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Folder entries end in a separator, including those written with '\'.
        e.folder = e.name.endsWith(QLatin1Char('/'));
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            Fail(Describe(archivePath, QStringLiteral("zaszyfrowana pozycja \"%1\"").arg(e.name)));
        // When the size is unknown it counts as 0; only the read loop then limits the entry.
        e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        if (e.size > kMaxEntrySize)
            Fail(Describe(archivePath, QStringLiteral("zbyt duża pozycja \"%1\"").arg(e.name)));
        entries << e;
    }

    const QString root = WithTrailingSlash(destFolder);
    if (!QDir().mkpath(root))
        Fail(QStringLiteral("Nie można utworzyć folderu %1").arg(QDir::toNativeSeparators(root)));

    QStringList written;
    for (const Entry &e : entries) {
        const QString target = JoinPath(root, e.name);
        if (e.folder) {
            if (!QDir().mkpath(target))
                Fail(QStringLiteral("Nie można utworzyć folderu %1").arg(QDir::toNativeSeparators(target)));
            continue;
        }
        // Parent folders are made for files whose folder has no entry of its own.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            Fail(QStringLiteral("Nie można utworzyć folderu dla %1").arg(QDir::toNativeSeparators(target)));

        std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(archive.get(), e.index, 0));
        if (!file)
            Fail(Describe(archivePath, QStringLiteral("nie można odczytać \"%1\"").arg(e.name)));
        QByteArray data;
        // Reserving is bounded because the stated size was already capped above.
        data.reserve(qsizetype(e.size));
        char buffer[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
            if (n < 0)
                Fail(Describe(archivePath, QStringLiteral("uszkodzona pozycja \"%1\"").arg(e.name)));
            if (n == 0)
                break;
            // The stated size can be wrong, so the bytes actually read are also held to the limit.
            if (zip_uint64_t(data.size()) + zip_uint64_t(n) > kMaxEntrySize)
                Fail(Describe(archivePath, QStringLiteral("zbyt duża pozycja \"%1\"").arg(e.name)));
            data.append(buffer, qsizetype(n));
        }

        // A FileWriteError names the file and the reason for the caller's message.
        WriteFileAtomically(target, data);
        // Added only after the write succeeds. A failure in a later entry leaves the earlier files
        // written.
        written << e.name;
    }
    return written;
}

void WriteZip(const QString &archivePath, const QList<QPair<QString, QByteArray>> &entries) {
    // libzip writes into a temporary file beside the target and renames it on close.
    int error = 0;
    // ZIP_TRUNCATE starts from an empty archive even when the file already exists.
    zip_t *raw = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!raw)
        Fail(Describe(archivePath, QStringLiteral("nie można utworzyć")));
    // From here any Fail discards the unfinished archive.
    Archive archive(raw);
    for (const auto &[name, data] : entries) {
        // The data is borrowed: `entries` outlives zip_close, which is where libzip reads it.
        zip_source_t *source =
            zip_source_buffer(archive.get(), data.constData(), zip_uint64_t(data.size()), 0);
        if (!source)
            Fail(Describe(archivePath, QStringLiteral("nie można dodać \"%1\"").arg(name)));
        // ZIP_FL_OVERWRITE makes a repeated name replace the earlier entry instead of failing.
        const zip_int64_t index = zip_file_add(archive.get(), name.toUtf8().constData(), source,
                                               ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // A source that zip_file_add did not take is still ours to free.
            zip_source_free(source);
            Fail(Describe(archivePath, QStringLiteral("nie można dodać \"%1\"").arg(name)));
        }
        // 2020-01-01 00:00 local time, for reproducible archives.
        zip_file_set_mtime(archive.get(), zip_uint64_t(index), 1577836800, 0);
    }
    // Released first because zip_close frees the archive on success. On failure the handle stays
    // open, so its error text is read before it is discarded.
    zip_t *z = archive.release();
    if (zip_close(z) != 0) {
        const QString reason = QString::fromUtf8(zip_strerror(z));
        zip_discard(z);
        Fail(Describe(archivePath, QStringLiteral("zapis nie powiódł się (%1)").arg(reason)));
    }
}

} // namespace platform
