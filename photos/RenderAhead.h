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
#include <QThreadPool>
#include <deque>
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
    bool operator==(const RenderRequest &o) const {
        return photoPath == o.photoPath && maxWidth == o.maxWidth && maxHeight == o.maxHeight &&
               frame == o.frame && toWidth == o.toWidth && caption.title == o.caption.title &&
               caption.titleAlignment == o.caption.titleAlignment &&
               caption.titleOnTop == o.caption.titleOnTop && caption.bandColor == o.caption.bandColor &&
               caption.font == o.caption.font && caption.stamp == o.caption.stamp;
    }
};

class RenderAhead {
public:
    // Keeps at most `window` pictures encoded or under way (each a few megabytes);
    // 0 means one per worker thread.
    explicit RenderAhead(QList<RenderRequest> requests = {}, int window = 0);
    ~RenderAhead();
    RenderAhead(const RenderAhead &) = delete;
    RenderAhead &operator=(const RenderAhead &) = delete;

    // The picture for this request, waiting for it when it is under way. Requests are expected
    // in list order; earlier ones that were never asked for are dropped. nullopt when the
    // request is not (or no longer) in the list.
    std::optional<EncodedPicture> Take(const RenderRequest &request);
    // How many requests Take could not serve (their callers then render on their own thread).
    int Misses() const { return m_misses; }

private:
    struct Entry {
        RenderRequest request;
        QFuture<EncodedPicture> picture;
        bool started = false;
    };
    void startMore();

    QThreadPool m_pool;
    std::deque<Entry> m_entries;
    int m_window;
    int m_misses = 0;
};

// Installs a RenderAhead for a scope (platform::ProgramObject), so RenderPhotoWithCaption uses it.
class RenderAheadScope {
public:
    explicit RenderAheadScope(QList<RenderRequest> requests, int window = 0)
        : m_ahead(std::move(requests), window), m_scope(m_ahead) {}
    const RenderAhead &Ahead() const { return m_ahead; }

private:
    RenderAhead m_ahead;
    platform::ProgramObject<RenderAhead>::Scope m_scope;
};

} // namespace photos
