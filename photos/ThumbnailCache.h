#pragma once
// The thumbnail cache: one BMP per photo in Folder, named by the MD5 digest of the photo's path,
// fitted into 250 x 250 (small photos enlarged), made again when the photo is newer.
#include "photos/MemoryBudget.h"
#include "platform/ProgramObject.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QWaitCondition>

#include <optional>

// The bytes the thumbnail's name is computed from: the path in windows-1250 when every character
// has a byte there, else its UTF-8 bytes, so that no two paths share a thumbnail.
QByteArray ThumbnailDigestInput(const QString &photoPath);
// The digest as 32 upper-case hexadecimal digits + ".bmp".
QString ThumbnailFileName(const QString &photoPath);

// Scales the photo to fit maxWidth x maxHeight (-1: that side is free) and writes it as BMP to
// target (folder + "tempfile.jpg" when empty), creating the folder. Returns target, or "".
// Shows the wait cursor while it runs on the GUI thread; safe on worker threads.
QString MakeThumbnail(const QString &photoPath, const QString &target, const QString &folder, int maxWidth,
                      int maxHeight);

// What MakeThumbnail holds at its peak, from the photo's header: the photo's decoding
// (photos::DecodingMemory, a multi-scan JPEG's whole coefficient image included) and the
// thumbnail's bitmaps. 0 when the photo cannot be read.
qint64 ThumbnailMemory(const QString &photoPath, int maxWidth, int maxHeight);

// Memory the thumbnails being made may hold at once, unless SetMemoryBudget sets another.
constexpr qint64 kThumbnailMemoryBudget = 200ll * 1024 * 1024;

// While it lives, the GUI thread's cursor is the hourglass; destruction restores the cursor.
// Does nothing on other threads or without a GUI application.
class TWaitCursorLok {
public:
    TWaitCursorLok();
    ~TWaitCursorLok();
    TWaitCursorLok(const TWaitCursorLok &) = delete;
    TWaitCursorLok &operator=(const TWaitCursorLok &) = delete;

private:
    bool m_active = false;
};

class MiniaturyUnit : public QObject {
    Q_OBJECT
public:
    MiniaturyUnit();
    ~MiniaturyUnit() override;

    // The thumbnail folder, SettingsFolder + "miniatury/"; empty (no thumbnails) until the main
    // window's first activation sets it.
    QString Folder;
    int MaxWidth = 250;
    int MaxHeight = 250;

    // The photo's thumbnail, made (blocking) when missing or older than the photo; "" when the
    // photo does not exist or cannot be read, or the thumbnail cannot be written.
    QString GetThumbnail(const QString &photoPath);

    // For painting many entries without blocking: the thumbnail when it is up to date; otherwise
    // "" and, unless the photo is missing or already failed unchanged, the thumbnail is queued
    // for a worker thread and *pending is set; ThumbnailReady follows.
    QString GetThumbnailNoWait(const QString &photoPath, bool *pending = nullptr);

    // Queues the missing and stale thumbnails of these photos for worker threads (an album just
    // opened). Each finished one is announced by ThumbnailReady on this object's thread.
    void MakeThumbnailsInBackground(const QStringList &photoPaths);
    // Drops the queued jobs that have not started (another album opened).
    void CancelBackgroundThumbnails();
    // Waits until no background job is running.
    void WaitForBackgroundThumbnails();

    // Folder + ThumbnailFileName(photoPath), or "" while Folder is empty.
    QString ThumbnailPath(const QString &photoPath) const;

    // Thumbnails are made (on any thread) only while what they hold together, each counted at
    // ThumbnailMemory, stays within the budget; one that alone needs more is made when nothing
    // else is held. Background ones start in the order they were queued, after a waiting
    // GetThumbnail.
    void SetMemoryBudget(qint64 bytes);
    // The most memory the thumbnails being made held at once, as counted.
    qint64 PeakMemoryHeld() const;

signals:
    // thumbnailPath is "" when the photo could not be made into a thumbnail.
    void ThumbnailReady(const QString &photoPath, const QString &thumbnailPath);

private slots:
    // At the application's end: no worker may outlive the event loop and the fonts.
    void stopBackgroundWork();

private:
    enum class Freshness { Missing, Fresh, Stale };
    static Freshness Check(const QString &photoPath, const QString &thumbPath);
    // Makes the thumbnail unless another thread is making it or has just made it, once the
    // memory budget lets it start (waiting reservations go by rank, lowest first). nullopt when
    // the background work stopped before it could start.
    std::optional<QString> makeOnce(const QString &photoPath, const QString &thumbPath, const QString &folder,
                                    qint64 rank);
    void queue(const QString &photoPath, const QString &thumbPath);

    QThreadPool m_pool;
    photos::MemoryBudget m_memory{kThumbnailMemoryBudget};
    qint64 m_nextRank = 1; // background jobs' ranks in queue order; GetThumbnail's is 0
    QMutex m_mutex;
    QWaitCondition m_made;
    QSet<QString> m_making;          // thumbnail paths being made now
    QSet<QString> m_queued;          // thumbnail paths waiting for a worker
    QHash<QString, qint64> m_failed; // thumbnail path -> photo's modification time when it failed
};

// The program-wide thumbnail cache.
inline MiniaturyUnit &ThumbnailCache() {
    return platform::ProgramObject<MiniaturyUnit>::Get();
}
