#include "photos/RenderAhead.h"

#include <QThread>
#include <QtConcurrent>

#include <algorithm>

namespace photos {

EncodedPicture RenderRequest::Render() const {
    if (toWidth)
        return EncodePictureToWidth(photoPath, maxWidth, frame);
    return EncodeCaptionedPicture(photoPath, maxWidth, maxHeight, frame, caption);
}

RenderAhead::RenderAhead(QList<RenderRequest> requests, int window) {
    // One worker per core: the GUI thread only copies finished files into the document.
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    m_window = window > 0 ? window : m_pool.maxThreadCount();
    for (auto &r : requests)
        m_entries.push_back(Entry{std::move(r), {}, false});
    startMore();
}

RenderAhead::~RenderAhead() {
    m_pool.clear();
    m_pool.waitForDone();
}

void RenderAhead::startMore() {
    int running = 0;
    for (Entry &e : m_entries) {
        if (running >= m_window)
            break;
        if (!e.started) {
            const RenderRequest r = e.request;
            e.picture = QtConcurrent::run(&m_pool, [r] { return r.Render(); });
            e.started = true;
        }
        ++running;
    }
}

std::optional<EncodedPicture> RenderAhead::Take(const RenderRequest &request) {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const Entry &e) { return e.request == request; });
    if (it == m_entries.end()) {
        ++m_misses;
        return std::nullopt;
    }
    Entry entry = std::move(*it);
    m_entries.erase(m_entries.begin(), it + 1);
    if (!entry.started) {
        ++m_misses;
        return std::nullopt;
    }
    startMore();
    return entry.picture.result();
}

} // namespace photos
