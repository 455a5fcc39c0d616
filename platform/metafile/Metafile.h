#pragma once
// A recorded page drawing, the stand-in for an enhanced metafile: its size and an ordered list of
// records (MetafileRecords.h) that a MetafileCanvas adds and the PDF writer plays back.
#include "platform/metafile/MetafileRecords.h"

#include <QByteArray>
#include <vector>

namespace platform {

struct MetafileRecord {
    int Type = 0; // an Emr value
    QByteArray Data;
    EmrBody Body;

    Emr Kind() const { return static_cast<Emr>(Type); }
    template <class T> const T *As() const { return std::get_if<T>(&Body); }
};

class Metafile {
public:
    // Logical pixels per inch of the reference (screen) device that canvases record against.
    static constexpr int ScreenLogPixels = 96;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetWidth(int width) { m_width = width < 0 ? 0 : width; }
    void SetHeight(int height) { m_height = height < 0 ? 0 : height; }

    // Pixels per inch of the metafile's own units.
    int Inch = 72;
    bool Enhanced = false;
    // Object table slots the records use (the header's nHandles; slot 0 is the metafile itself).
    int Handles = 1;

    const std::vector<MetafileRecord> &Records() const { return m_records; }
    void AddRecord(MetafileRecord record) { m_records.push_back(std::move(record)); }
    void Add(Emr type, EmrBody body = EmrNone{}) {
        MetafileRecord r;
        r.Type = static_cast<int>(type);
        r.Body = std::move(body);
        m_records.push_back(std::move(r));
    }
    bool IsEmpty() const { return m_records.empty(); }
    void Clear() {
        m_records.clear();
        Handles = 1;
    }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<MetafileRecord> m_records;
};

} // namespace platform
