#pragma once
// A recorded page drawing (the stand-in for an enhanced metafile). For now it holds only its size
// and the records that a canvas adds; the full recorder and its playback come later.
#include <QByteArray>
#include <vector>

namespace platform {

struct MetafileRecord {
    int Type = 0;
    QByteArray Data;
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

    const std::vector<MetafileRecord> &Records() const { return m_records; }
    void AddRecord(MetafileRecord record) { m_records.push_back(std::move(record)); }
    bool IsEmpty() const { return m_records.empty(); }
    void Clear() { m_records.clear(); }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<MetafileRecord> m_records;
};

} // namespace platform
