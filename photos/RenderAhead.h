#pragma once
// Composing the next album photos on worker threads while the current page is written. An
// export run installs a RenderAhead with its list of renders for the run's lifetime; while one
// is installed, RenderPhotoWithCaption takes its pictures from it instead of composing them on
// the spot. The pictures are made by the same code, so the output stays byte-identical; the
// scratch file is still written on the GUI thread, in order.
#include "photos/PhotoRender.h"
#include "platform/ProgramObject.h"

#include <QFuture>
#include <QList>
#include <QThreadPool>
#include <deque>
#include <optional>

namespace photos {

// The arguments of one RenderPhotoWithCaption call.
struct RenderRequest {
    QString photoPath;
    int maxWidth = 0;
    int maxHeight = 0;
    bool frame = false;
    PhotoCaption caption;
    bool operator==(const RenderRequest &o) const {
        return photoPath == o.photoPath && maxWidth == o.maxWidth && maxHeight == o.maxHeight &&
               frame == o.frame && caption.title == o.caption.title &&
               caption.titleAlignment == o.caption.titleAlignment &&
               caption.titleOnTop == o.caption.titleOnTop && caption.bandColor == o.caption.bandColor &&
               caption.font == o.caption.font && caption.stamp == o.caption.stamp;
    }
};

class RenderAhead {
public:
    // Keeps at most `window` pictures composed or under way (each a few megabytes);
    // 0 means one per worker thread.
    explicit RenderAhead(QList<RenderRequest> requests = {}, int window = 0);
    ~RenderAhead();
    RenderAhead(const RenderAhead &) = delete;
    RenderAhead &operator=(const RenderAhead &) = delete;

    // The picture for this request, waiting for it when it is under way. Requests are expected
    // in list order; earlier ones that were never asked for are dropped. nullopt when the
    // request is not (or no longer) in the list.
    std::optional<RenderedPicture> Take(const RenderRequest &request);

private:
    struct Entry {
        RenderRequest request;
        QFuture<RenderedPicture> picture;
        bool started = false;
    };
    void startMore();

    QThreadPool m_pool;
    std::deque<Entry> m_entries;
    int m_window;
};

// Installs a RenderAhead for a scope (platform::ProgramObject), so RenderPhotoWithCaption uses it.
class RenderAheadScope {
public:
    explicit RenderAheadScope(QList<RenderRequest> requests, int window = 0)
        : m_ahead(std::move(requests), window), m_scope(m_ahead) {}

private:
    RenderAhead m_ahead;
    platform::ProgramObject<RenderAhead>::Scope m_scope;
};

} // namespace photos
