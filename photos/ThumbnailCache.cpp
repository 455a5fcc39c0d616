/*
 * Gives each photo a thumbnail file in the cache folder, named by an MD5 digest of its path, and
 * makes it by drawing the scaled photo onto a white RGB32 bitmap saved as BMP. GetThumbnail makes
 * it on the caller's thread; GetThumbnailNoWait and MakeThumbnailsInBackground pass it through
 * queue to a thread pool, and those jobs report through ThumbnailReady. Both routes meet in
 * makeOnce, which uses m_mutex, m_making and the m_made condition so that only one thread makes a
 * given thumbnail. It then starts only when the shared memory budget grants a reservation and
 * records failures in m_failed. stopBackgroundWork, run at application quit and in the destructor,
 * drains all of this before the object goes.
 */
#include "photos/ThumbnailCache.h"

#include "photos/PhotoGeometry.h"
#include "photos/PhotoImageIO.h"
#include "platform/CodePage.h"
#include "platform/Md5.h"
#include "platform/Paths.h"

#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QThread>

#include <algorithm>

QByteArray ThumbnailDigestInput(const QString &photoPath) {
    bool lossless = false;
    QByteArray bytes = platform::ToSystemCodePage(photoPath, &lossless);
    return lossless ? bytes : photoPath.toUtf8();
}

QString ThumbnailFileName(const QString &photoPath) {
    return QString::fromLatin1(platform::Md5::HexDigestUpper(ThumbnailDigestInput(photoPath))) +
           QStringLiteral(".bmp");
}

// The override cursor is set only on the GUI application's own thread; m_active records whether it
// was set, so the destructor restores only a cursor this object pushed.
TWaitCursorLok::TWaitCursorLok() {
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (app && QThread::currentThread() == app->thread()) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_active = true;
    }
}

TWaitCursorLok::~TWaitCursorLok() {
    if (m_active)
        QGuiApplication::restoreOverrideCursor();
}

QString MakeThumbnail(const QString &photoPath, const QString &target, const QString &folder, int maxWidth,
                      int maxHeight) {
    TWaitCursorLok waitCursor;
    try {
        const QString targetPath =
            target.isEmpty() ? platform::JoinPath(folder, QStringLiteral("tempfile.jpg")) : target;
        // Only the header size is read first, so an unreadable photo returns "" before the folder
        // is created or anything is decoded.
        const QSize source = photos::ReadPhotoSize(photoPath);
        if (source.isEmpty())
            return {};
        if (!folder.isEmpty())
            QDir().mkpath(folder);
        const QSize size = photos::ThumbnailSizeFor(source, maxWidth, maxHeight);
        if (size.isEmpty())
            return {};
        // The photo is decoded straight at the thumbnail size rather than decoded whole and scaled
        // afterwards.
        const QImage photo = photos::LoadPhotoScaled(photoPath, size);
        if (photo.isNull())
            return {};
        // A screen bitmap has no alpha: transparent photos are drawn over white.
        QImage bitmap(size, QImage::Format_RGB32);
        if (bitmap.isNull())
            return {};
        bitmap.fill(Qt::white);
        {
            // The painter ends at the closing brace, so the drawing is finished before the bitmap
            // is saved.
            QPainter painter(&bitmap);
            painter.drawImage(0, 0, photo);
        }
        return photos::SaveImageAtomically(bitmap, targetPath, "bmp") ? targetPath : QString();
    } catch (...) {
        // Any exception thrown while making the thumbnail ends in "", the same result as any other
        // failure.
        return {};
    }
}

// Example: a 250 x 250 thumbnail adds 250 * 250 * 8 = 500,000 bytes to the decoding estimate; the
// width is widened to qint64 before multiplying so large sizes cannot overflow int.
qint64 ThumbnailMemory(const QString &photoPath, int maxWidth, int maxHeight) {
    const QSize size = photos::ThumbnailSizeFor(photos::ReadPhotoSize(photoPath), maxWidth, maxHeight);
    if (size.isEmpty())
        return 0;
    // The white bitmap and the BMP writer's copy of it.
    return photos::DecodingMemory(photoPath, size) + qint64(size.width()) * size.height() * 8;
}

// With an ideal thread count of 1 the pool still gets one worker, because max(1, 0) is 1.
MiniaturyUnit::MiniaturyUnit() {
    photos::ReturnLargeBlocksWhenFreed();
    // Leave a core for the GUI thread.
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
}

MiniaturyUnit::~MiniaturyUnit() {
    // Stops and waits for the pool so that no job calls makeOnce or posts ThumbnailReady on a
    // destroyed object.
    stopBackgroundWork();
}

void MiniaturyUnit::SetMemoryBudget(qint64 bytes) {
    m_memory.SetBudget(bytes);
}

qint64 MiniaturyUnit::PeakMemoryHeld() const {
    return m_memory.PeakHeld();
}

QString MiniaturyUnit::ThumbnailPath(const QString &photoPath) const {
    if (Folder.isEmpty())
        return {};
    return platform::JoinPath(Folder, ThumbnailFileName(photoPath));
}

MiniaturyUnit::Freshness MiniaturyUnit::Check(const QString &photoPath, const QString &thumbPath) {
    const QFileInfo thumb(thumbPath);
    if (!thumb.exists())
        return Freshness::Missing;
    const QDateTime thumbTime = thumb.lastModified();
    const QDateTime photoTime = QFileInfo(photoPath).lastModified();
    // Equal times count as Fresh; an unreadable time on either file gives Stale, so the thumbnail
    // is made again.
    if (thumbTime.isValid() && photoTime.isValid() && photoTime <= thumbTime)
        return Freshness::Fresh;
    return Freshness::Stale;
}

namespace {

bool PhotoExists(const QString &photoPath) {
    return !photoPath.isEmpty() && QFileInfo(photoPath).isFile();
}

qint64 ModifiedMs(const QString &path) {
    const QDateTime t = QFileInfo(path).lastModified();
    // A modification time that cannot be read becomes 0, and the failure records in m_failed are
    // compared against this value.
    return t.isValid() ? t.toMSecsSinceEpoch() : 0;
}

} // namespace

std::optional<QString> MiniaturyUnit::makeOnce(const QString &photoPath, const QString &thumbPath,
                                               const QString &folder, qint64 rank) {
    int maxWidth, maxHeight;
    {
        QMutexLocker lock(&m_mutex);
        // wakeAll wakes waiters for every path, so the loop checks again until this path has left
        // m_making.
        while (m_making.contains(thumbPath))
            m_made.wait(&m_mutex);
        // After another thread has just made this thumbnail, it is fresh here and its path is
        // returned without making it a second time.
        if (Check(photoPath, thumbPath) == Freshness::Fresh)
            return thumbPath;
        m_making.insert(thumbPath);
        // The size limits are copied under the lock, so a change made while this job runs does not
        // affect it.
        maxWidth = MaxWidth;
        maxHeight = MaxHeight;
    }
    std::optional<QString> made;
    {
        // The reservation is released at the closing brace, before the mutex is locked again
        // below.
        const photos::MemoryReservation memory(m_memory, ThumbnailMemory(photoPath, maxWidth, maxHeight),
                                               rank);
        // If the budget has been stopped, no reservation is held and `made` stays nullopt.
        if (memory.Held())
            made = MakeThumbnail(photoPath, thumbPath, folder, maxWidth, maxHeight);
    }
    QMutexLocker lock(&m_mutex);
    m_making.remove(thumbPath);
    // "" records the photo's modification time as a failure; a made path clears any earlier
    // failure; nullopt leaves m_failed unchanged.
    if (made && made->isEmpty())
        m_failed.insert(thumbPath, ModifiedMs(photoPath));
    else if (made)
        m_failed.remove(thumbPath);
    // Waiters are woken only after the path has left m_making, so their loop can exit.
    m_made.wakeAll();
    return made;
}

QString MiniaturyUnit::GetThumbnail(const QString &photoPath) {
    if (!PhotoExists(photoPath))
        return {};
    const QString thumb = ThumbnailPath(photoPath);
    if (thumb.isEmpty())
        return {};
    if (Check(photoPath, thumb) == Freshness::Fresh)
        return thumb;
    // Rank 0 is below every background rank, which start at 1, so a blocking request gets memory
    // before any queued job.
    return makeOnce(photoPath, thumb, Folder, 0).value_or(QString());
}

QString MiniaturyUnit::GetThumbnailNoWait(const QString &photoPath, bool *pending) {
    if (pending)
        *pending = false;
    if (!PhotoExists(photoPath))
        return {};
    const QString thumb = ThumbnailPath(photoPath);
    if (thumb.isEmpty())
        return {};
    if (Check(photoPath, thumb) == Freshness::Fresh)
        return thumb;
    {
        QMutexLocker lock(&m_mutex);
        const auto failed = m_failed.constFind(thumb);
        // A failure recorded against the photo's current modification time is not queued again on
        // every paint; only a change to the photo retries it.
        if (failed != m_failed.constEnd() && failed.value() == ModifiedMs(photoPath))
            return {};
    }
    queue(photoPath, thumb);
    if (pending)
        *pending = true;
    return {};
}

void MiniaturyUnit::MakeThumbnailsInBackground(const QStringList &photoPaths) {
    // Unlike GetThumbnailNoWait, this does not consult m_failed, so photos that failed before are
    // queued again.
    for (const QString &photo : photoPaths) {
        if (!PhotoExists(photo))
            continue;
        const QString thumb = ThumbnailPath(photo);
        if (!thumb.isEmpty() && Check(photo, thumb) != Freshness::Fresh)
            queue(photo, thumb);
    }
}

void MiniaturyUnit::queue(const QString &photoPath, const QString &thumbPath) {
    // UniqueConnection keeps the quit hook a single connection, however many times queue is
    // called.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &MiniaturyUnit::stopBackgroundWork,
                Qt::UniqueConnection);
    QMutexLocker lock(&m_mutex);
    // A path that is already waiting or being made is not queued a second time.
    if (m_queued.contains(thumbPath) || m_making.contains(thumbPath))
        return;
    m_queued.insert(thumbPath);
    // Folder is copied here, so the job writes into the folder that was current when it was
    // queued.
    const QString folder = Folder;
    const qint64 rank = m_nextRank++;
    m_pool.start([this, photoPath, thumbPath, folder, rank] {
        {
            QMutexLocker lock(&m_mutex);
            // Leaving m_queued as the job starts lets CancelBackgroundThumbnails drop only the
            // jobs that have not yet started.
            m_queued.remove(thumbPath);
        }
        const std::optional<QString> made = makeOnce(photoPath, thumbPath, folder, rank);
        if (!made)
            return;
        // The queued invocation makes ThumbnailReady fire on this object's thread; nothing is
        // emitted when makeOnce returned nullopt.
        QMetaObject::invokeMethod(
            this, [this, photoPath, made = *made] { emit ThumbnailReady(photoPath, made); },
            Qt::QueuedConnection);
    });
}

void MiniaturyUnit::CancelBackgroundThumbnails() {
    QMutexLocker lock(&m_mutex);
    // clear removes only the jobs that have not started; running jobs finish and still emit
    // ThumbnailReady.
    m_pool.clear();
    m_queued.clear();
}

void MiniaturyUnit::WaitForBackgroundThumbnails() {
    m_pool.waitForDone();
}

void MiniaturyUnit::stopBackgroundWork() {
    // The order matters: first no new job may start, then jobs waiting for memory give up, and
    // finally the running jobs are waited for.
    CancelBackgroundThumbnails();
    // Jobs waiting for memory end without making anything.
    m_memory.Stop();
    m_pool.waitForDone();
}
