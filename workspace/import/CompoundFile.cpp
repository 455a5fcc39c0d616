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
constexpr int kStorageEntry = 1;
constexpr int kRootEntry = 5;
constexpr int kLeft = 68, kRight = 72, kChild = 76; // directory entry links

class Container {
public:
    explicit Container(const QByteArray &file) : m_file(file) {}

    CompoundResult Open() {
        static const char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
        if (m_file.size() < 512 || !m_file.startsWith(QByteArray(kSignature, 8)))
            return CompoundResult::NotCompound;
        // A sector size other than the two the format has is taken as 512 bytes; mini sectors are
        // always 64 bytes, whatever the header says.
        const int shift = u16(m_file, 30);
        m_sectorSize = qsizetype(1) << (shift == 12 ? 12 : 9);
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
        const std::optional<QByteArray> read = chain(m_dirStart, -1);
        if (!read)
            return CompoundResult::Broken;
        const QByteArray &directory = *read;
        const qsizetype entries = directory.size() / kDirEntrySize;
        const auto type = [&](qsizetype e) {
            return static_cast<unsigned char>(directory[e * kDirEntrySize + 66]);
        };
        const auto link = [&](qsizetype e, int at) { return u32(directory, e * kDirEntrySize + at); };
        qsizetype root = -1;
        for (qsizetype e = 0; e < entries && root < 0; ++e)
            if (type(e) == kRootEntry)
                root = e;
        // The root storage's own entries: its child and their siblings. An entry of an embedded
        // object's storage is never taken (the marks are shared, so each entry is visited once).
        std::vector<char> inEmbedded(size_t(entries), 0);
        for (qsizetype e = 0; e < entries; ++e)
            if (e != root && type(e) == kStorageEntry)
                markTree(link(e, kChild), entries, inEmbedded, link, true);
        std::vector<char> inRoot(size_t(entries), 0);
        if (root >= 0)
            markTree(link(root, kChild), entries, inRoot, link, false);
        // The stream among the root's entries; where that tree is damaged, one outside every
        // embedded storage.
        qsizetype found = -1, loose = -1;
        for (qsizetype e = 0; e < entries && found < 0; ++e) {
            if (type(e) != kStreamEntry || !named(directory, e, name))
                continue;
            if (inRoot[size_t(e)])
                found = e;
            else if (loose < 0 && !inEmbedded[size_t(e)])
                loose = e;
        }
        if (found < 0)
            found = loose;
        if (found < 0)
            return CompoundResult::NoSuchStream;
        const uint32_t start = link(found, 116);
        const qsizetype size = link(found, 120); // the high half is unused below 4 GB
        if (size > m_file.size())
            return CompoundResult::Broken;
        std::optional<QByteArray> data;
        if (size < m_miniCutoff && root < 0)
            return CompoundResult::Broken;
        if (size < m_miniCutoff)
            data = miniChain(start, size, link(root, 116), link(root, 120));
        else
            data = chain(start, size);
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

    // Marks the entries of the tree whose top is `top` (left and right siblings, and with
    // `children` the entries of storages inside it too); each entry is visited once.
    template <class Link>
    static void markTree(uint32_t top, qsizetype entries, std::vector<char> &marks, const Link &link,
                         bool children) {
        std::vector<uint32_t> pending{top};
        while (!pending.empty()) {
            const uint32_t e = pending.back();
            pending.pop_back();
            if (qsizetype(e) >= entries || marks[e])
                continue;
            marks[e] = 1;
            pending.push_back(link(e, kLeft));
            pending.push_back(link(e, kRight));
            if (children)
                pending.push_back(link(e, kChild));
        }
    }

    static bool named(const QByteArray &directory, qsizetype e, const QString &name) {
        const qsizetype at = e * kDirEntrySize;
        const int nameBytes = u16(directory, at + 64);
        if (nameBytes < 2 || nameBytes > 64 || nameBytes % 2)
            return false;
        const QString entryName = QString::fromUtf16(
            reinterpret_cast<const char16_t *>(directory.constData() + at), nameBytes / 2 - 1);
        return entryName.compare(name, Qt::CaseInsensitive) == 0;
    }

    // The FAT sectors as the DIFAT lists them (the header's 109 entries, then the DIFAT sectors).
    // The header's count of FAT sectors is taken where the list holds that many; where it holds
    // fewer, the listed ones are.
    bool readFat() {
        std::vector<uint32_t> listed;
        const uint32_t fatCount = u32(m_file, 44);
        const auto more = [&] { return qsizetype(listed.size()) < m_sectorCount; };
        bool listEnded = false;
        for (int i = 0; i < kHeaderDifatEntries && more() && !listEnded; ++i) {
            const uint32_t f = u32(m_file, 76 + 4 * i);
            listEnded = f > kMaxRegularSector;
            if (!listEnded)
                listed.push_back(f);
        }
        uint32_t difat = u32(m_file, 68);
        const qsizetype perDifat = m_sectorSize / 4 - 1;
        for (qsizetype guard = 0; !listEnded && more() && sectorInFile(difat) && guard <= m_sectorCount;
             ++guard) {
            if (fatCount != 0 && listed.size() >= fatCount)
                break;
            const QByteArray s = sector(difat);
            for (qsizetype i = 0; i < perDifat && more() && !listEnded; ++i) {
                const uint32_t f = u32(s, 4 * i);
                listEnded = f > kMaxRegularSector;
                if (!listEnded)
                    listed.push_back(f);
            }
            difat = u32(s, 4 * perDifat);
        }
        if (fatCount != 0 && fatCount < listed.size())
            listed.resize(fatCount);
        if (listed.empty())
            return false;
        // A FAT sector past the file's end ends the table: chains that need it are refused.
        for (uint32_t f : listed) {
            if (!sectorInFile(f))
                break;
            const QByteArray s = sector(f);
            for (qsizetype i = 0; i < m_sectorSize / 4; ++i)
                m_fat.push_back(u32(s, 4 * i));
        }
        return !m_fat.empty();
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
