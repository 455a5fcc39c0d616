#pragma once
// Rendering the next album photos on worker threads while the current page is written. An
// export run installs a RenderAhead with its list of renders for the run's lifetime; while one
// is installed, RenderPhotoWithCaption and RenderPhotoToWidth take their pictures from it (as
// encoded JPEG files) instead of rendering them on the spot. The pictures are made by the same
// code, so the output stays byte-identical; the scratch file is still written on the GUI thread,
// in order.
#include "photos/PhotoRender.h"
#include "platform/ProgramObject.h"

#include <QFuture>
#include <QList>
#include <QMutex>
#include <QThreadPool>
#include <deque>
#include <memory>
#include <optional>

namespace photos {

// The arguments of one RenderPhotoWithCaption call, or of one RenderPhotoToWidth call (its
// target width in maxWidth, no caption).
struct RenderRequest {
    QString photoPath;
    int maxWidth = 0;
    int maxHeight = 0;
    bool frame = false;
    PhotoCaption caption;
    bool toWidth = false;

    static RenderRequest ToWidth(const QString &photoPath, int targetWidth, bool frame) {
        RenderRequest r{photoPath, targetWidth, 0, frame, {}};
        r.toWidth = true;
        return r;
    }
    EncodedPicture Render() const;
    // What Render holds at its peak (PictureMemory), from the photo's header.
    qint64 Memory() const;
    bool operator==(const RenderRequest &o) const {
        return photoPath == o.photoPath && maxWidth == o.maxWidth && maxHeight == o.maxHeight &&
               frame == o.frame && toWidth == o.toWidth && caption.title == o.caption.title &&
               caption.titleAlignment == o.caption.titleAlignment &&
               caption.titleOnTop == o.caption.titleOnTop && caption.bandColor == o.caption.bandColor &&
               caption.font == o.caption.font && caption.stamp == o.caption.stamp;
    }
};

// Memory that the pictures rendered ahead may hold at once, unless the caller sets another.
constexpr qint64 kRenderAheadBudget = 200ll * 1024 * 1024;

class RenderAhead {
public:
    // Keeps at most `window` pictures encoded or under way (0: two per worker thread), and starts
    // one only while the memory held stays within `budget`: a render under way counts what it
    // holds at its peak (RenderRequest::Memory, so a progressive photo counts its decoder's whole
    // coefficient image), a finished one its encoded file. A render that alone needs more than
    // the budget starts only when nothing else is held.
    explicit RenderAhead(QList<RenderRequest> requests = {}, int window = 0,
                         qint64 budget = kRenderAheadBudget);
    ~RenderAhead();
    RenderAhead(const RenderAhead &) = delete;
    RenderAhead &operator=(const RenderAhead &) = delete;

    // The picture for this request, waiting for it when it is under way. Requests are expected
    // in list order; earlier ones that were never asked for are dropped. nullopt when the
    // request is not (or no longer) in the list.
    std::optional<EncodedPicture> Take(const RenderRequest &request);
    // How many requests Take could not serve (their callers then render on their own thread).
    int Misses() const { return m_misses; }
    // The most memory the renders under way and the pictures waiting held at once, as counted.
    qint64 PeakHeld() const;

private:
    struct Entry {
        explicit Entry(RenderRequest r) : request(std::move(r)) {}
        RenderRequest request;
        QFuture<EncodedPicture> picture;
        qint64 price = 0;  // Memory(), read before any render starts
        qint64 held = 0;   // what the finished picture holds while it waits
        bool started = false;
        bool finished = false;
        bool dropped = false; // taken or skipped: no longer counted once finished
    };
    using EntryPtr = std::shared_ptr<Entry>;
    // Starts renders in list order while the window and the budget allow. Needs m_lock.
    void startMoreLocked();
    void finished(const EntryPtr &entry, qint64 encodedBytes);
    // Stops counting an entry that leaves the list. Needs m_lock.
    void dropLocked(Entry &entry);

    QThreadPool m_pool;
    mutable QMutex m_lock;
    std::deque<EntryPtr> m_entries;
    int m_window;
    qint64 m_budget;
    qint64 m_held = 0;
    qint64 m_peakHeld = 0;
    int m_inList = 0; // started entries still in the list
    bool m_stopping = false;
    int m_misses = 0;
};

// Installs a RenderAhead for a scope (platform::ProgramObject), so RenderPhotoWithCaption uses it.
class RenderAheadScope {
public:
    explicit RenderAheadScope(QList<RenderRequest> requests, int window = 0,
                              qint64 budget = kRenderAheadBudget)
        : m_ahead(std::move(requests), window, budget), m_scope(m_ahead) {}
    const RenderAhead &Ahead() const { return m_ahead; }

private:
    RenderAhead m_ahead;
    platform::ProgramObject<RenderAhead>::Scope m_scope;
};

} // namespace photos
