#include "workspace/import/CompoundFile.h"

#include "workspace/import/LittleEndian.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace import {
namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr int kHeaderDifatEntries = 109;
constexpr int kDirEntrySize = 128;
constexpr int kStreamEntry = 2;
constexpr int kRootEntry = 5;


class Container {
public:
    explicit Container(const QByteArray &file) : m_file(file) {}

    CompoundResult Open() {
        static const char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
        if (m_file.size() < 512 || !m_file.startsWith(QByteArray(kSignature, 8)))
            return CompoundResult::NotCompound;
        const int shift = u16(m_file, 30);
        const int miniShift = u16(m_file, 32);
        if ((shift != 9 && shift != 12) || miniShift != 6)
            return CompoundResult::Broken;
        m_sectorSize = qsizetype(1) << shift;
        // The header takes sector -1; a last sector cut short reads as if padded with zeros.
        m_sectorCount = (m_file.size() - 1) / m_sectorSize;
        m_dirStart = u32(m_file, 48);
        m_miniCutoff = u32(m_file, 56);
        m_miniFatStart = u32(m_file, 60);
        if (!readFat())
            return CompoundResult::Broken;
        return CompoundResult::Ok;
    }

    CompoundResult Stream(const QString &name, QByteArray &out) {
        const std::optional<QByteArray> directory = chain(m_dirStart, -1);
        if (!directory)
            return CompoundResult::Broken;
        qsizetype root = -1, found = -1;
        for (qsizetype at = 0; at + kDirEntrySize <= directory->size(); at += kDirEntrySize) {
            const int type = static_cast<unsigned char>(directory->at(at + 66));
            if (type == kRootEntry && root < 0)
                root = at;
            if (type != kStreamEntry || found >= 0)
                continue;
            const int nameBytes = u16(*directory, at + 64);
            if (nameBytes < 2 || nameBytes > 64 || nameBytes % 2)
                continue;
            const QString entryName = QString::fromUtf16(
                reinterpret_cast<const char16_t *>(directory->constData() + at), nameBytes / 2 - 1);
            if (entryName.compare(name, Qt::CaseInsensitive) == 0)
                found = at;
        }
        if (found < 0)
            return CompoundResult::NoSuchStream;
        const uint32_t start = u32(*directory, found + 116);
        const qsizetype size = u32(*directory, found + 120); // the high half is unused below 4 GB
        if (size > m_file.size())
            return CompoundResult::Broken;
        std::optional<QByteArray> data;
        if (size < m_miniCutoff) {
            if (root < 0)
                return CompoundResult::Broken;
            data = miniChain(start, size, u32(*directory, root + 116), u32(*directory, root + 120));
        } else {
            data = chain(start, size);
        }
        if (!data)
            return CompoundResult::Broken;
        out = std::move(*data);
        return CompoundResult::Ok;
    }

private:
    // Sector n, padded with zeros where the file ends inside it.
    QByteArray sector(uint32_t n) const {
        QByteArray s = m_file.mid((qsizetype(n) + 1) * m_sectorSize, m_sectorSize);
        s.resize(m_sectorSize, '\0');
        return s;
    }
    bool sectorInFile(uint32_t n) const { return n <= kMaxRegularSector && qsizetype(n) < m_sectorCount; }

    bool readFat() {
        std::vector<uint32_t> fatSectors;
        const uint32_t fatCount = u32(m_file, 44);
        for (int i = 0; i < kHeaderDifatEntries && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32(m_file, 76 + 4 * i));
        uint32_t difat = u32(m_file, 68);
        const qsizetype perDifat = m_sectorSize / 4 - 1;
        for (qsizetype guard = 0; fatSectors.size() < fatCount; ++guard) {
            if (!sectorInFile(difat) || guard > m_sectorCount)
                return false;
            const QByteArray s = sector(difat);
            for (qsizetype i = 0; i < perDifat && fatSectors.size() < fatCount; ++i)
                fatSectors.push_back(u32(s, 4 * i));
            difat = u32(s, 4 * perDifat);
        }
        if (fatSectors.size() != fatCount || qsizetype(fatCount) > m_sectorCount)
            return false;
        m_fat.reserve(fatCount * (m_sectorSize / 4));
        for (uint32_t f : fatSectors) {
            if (!sectorInFile(f))
                return false;
            const QByteArray s = sector(f);
            for (qsizetype i = 0; i < m_sectorSize / 4; ++i)
                m_fat.push_back(u32(s, 4 * i));
        }
        return true;
    }

    // The sectors of a chain joined; size < 0: the whole chain.
    std::optional<QByteArray> chain(uint32_t start, qsizetype size) const {
        QByteArray out;
        uint32_t n = start;
        for (qsizetype steps = 0; n != kEndOfChain; ++steps) {
            if (steps > m_sectorCount || !sectorInFile(n) || n >= m_fat.size())
                return std::nullopt;
            out.append(sector(n));
            if (size >= 0 && out.size() >= size)
                break;
            n = m_fat[n];
        }
        if (size >= 0) {
            if (out.size() < size)
                return std::nullopt;
            out.truncate(size);
        }
        return out;
    }

    std::optional<QByteArray> miniChain(uint32_t start, qsizetype size, uint32_t rootStart,
                                        qsizetype rootSize) const {
        constexpr qsizetype kMini = 64;
        if (size == 0)
            return QByteArray();
        const std::optional<QByteArray> miniStream = chain(rootStart, rootSize);
        const std::optional<QByteArray> miniFat = chain(m_miniFatStart, -1);
        if (!miniStream || !miniFat)
            return std::nullopt;
        const qsizetype entries = miniFat->size() / 4;
        QByteArray out;
        uint32_t n = start;
        for (qsizetype steps = 0; out.size() < size; ++steps) {
            if (steps > entries || qsizetype(n) >= entries || (qsizetype(n) + 1) * kMini > miniStream->size())
                return std::nullopt;
            out.append(miniStream->constData() + qsizetype(n) * kMini, kMini);
            n = u32(*miniFat, qsizetype(n) * 4);
        }
        out.truncate(size);
        return out;
    }

    const QByteArray &m_file;
    qsizetype m_sectorSize = 512;
    qsizetype m_sectorCount = 0;
    uint32_t m_dirStart = 0;
    uint32_t m_miniCutoff = 4096;
    uint32_t m_miniFatStart = kEndOfChain;
    std::vector<uint32_t> m_fat;
};

} // namespace

CompoundResult ReadCompoundStream(const QByteArray &file, const QString &name, QByteArray &stream) {
    Container container(file);
    const CompoundResult opened = container.Open();
    if (opened != CompoundResult::Ok)
        return opened;
    return container.Stream(name, stream);
}

} // namespace import
