#pragma once
// A folder whose disk refuses the export's writes, made in each way this process can: a small tmpfs
// mounted over it (root only: "no space" and "read-only" as a real disk answers), else without
// privileges a file-size limit (every write beyond it fails, "file too big") and a folder without
// write permission ("no permission"; root writes there all the same).
#include "TestSupport.h"
#include "TmpfsMount.h"

#include <QFile>
#include <QString>

#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace outputtest {

using testsupport::TmpfsMount;

enum class DiskWay { Tmpfs, Unprivileged };

class FailingDisk {
public:
    FailingDisk(DiskWay way, const QString &folder, bool readOnly) : m_way(way), m_folder(folder) {
        if (way == DiskWay::Tmpfs) {
            m_mount = std::make_unique<TmpfsMount>(folder, 256, readOnly);
            m_ready = m_mount->Mounted();
            return;
        }
        QDir().mkpath(folder);
        m_ready = !readOnly || QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    ~FailingDisk() {
        if (m_way == DiskWay::Unprivileged)
            QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    FailingDisk(const FailingDisk &) = delete;
    FailingDisk &operator=(const FailingDisk &) = delete;

    bool Ready() const { return m_ready; }

    // From now on the disk takes no more bytes (a tmpfs is filled, else no file may grow).
    void Fill() {
        if (m_mount)
            m_mount->Fill();
        else if (!m_limit)
            m_limit.emplace(0);
    }

    // The reasons the messages give for a full and a read-only disk made this way.
    QString NoSpaceReason() const {
        return m_way == DiskWay::Tmpfs ? QStringLiteral("Brak miejsca na dysku.")
                                       : QStringLiteral("Plik jest za duży dla tego dysku.");
    }
    QString ReadOnlyReason() const {
        return m_way == DiskWay::Tmpfs ? QStringLiteral("Dysk jest dostępny tylko do odczytu.")
                                       : QStringLiteral("Brak uprawnień do zapisu w tym folderze.");
    }

    // The ways available here: the tmpfs where this process may mount, and always the unprivileged one.
    static std::vector<DiskWay> Ways(const QString &scratchFolder) {
        std::vector<DiskWay> ways{DiskWay::Unprivileged};
        if (!ForceUnprivileged() && TmpfsMount::Allowed(scratchFolder))
            ways.insert(ways.begin(), DiskWay::Tmpfs);
        return ways;
    }
    // Whether a folder without write permission stops this process (not root's).
    static bool PermissionsStopWrites() { return ::geteuid() != 0; }

    static const char *Name(DiskWay way) { return way == DiskWay::Tmpfs ? "tmpfs" : "unprivileged"; }

private:
    // VELLUMO_TEST_NO_MOUNT=1 leaves the tmpfs out even for root (to try the other way there).
    static bool ForceUnprivileged() { return qEnvironmentVariable("VELLUMO_TEST_NO_MOUNT") == "1"; }

    DiskWay m_way;
    QString m_folder;
    bool m_ready = false;
    std::unique_ptr<TmpfsMount> m_mount;
    std::optional<testsupport::FileSizeLimit> m_limit;
};

} // namespace outputtest
