// Shared pieces of the photo benchmarks: generated photos, command-line options, and variants run
// in child processes so that each one's wall time and peak memory are its own.
#pragma once

#include <QString>

namespace bench {

struct Options {
    int photos = 24;
    int width = 4000;
    int height = 3000;
    // A second, long album of small photos (export_album_bench); 0 leaves it out.
    int many = 1000;
    int manyWidth = 640;
    int manyHeight = 480;
    bool keep = false;
    QString phase; // set in child processes
    QString dir;
};

// --photos N, --width W, --height H, --many N, --keep; --phase and --dir are passed to child
// processes.
Options ParseOptions(int argc, char **argv);

// Sets the offscreen platform unless the caller chose one; call before the application object.
void PreferOffscreenPlatform();

QString PhotoPath(const QString &dir, int i);

// Writes o.photos generated photos of o.width x o.height into <o.dir>/photos on all cores and
// returns their size in bytes.
qint64 GeneratePhotos(const Options &o);

// Writes progressive copies of the first target.photos photos of `source` (same coefficients, so
// the same pixels) into <target.dir>/photos, on all cores.
bool MakeProgressivePhotos(const Options &source, const Options &target);

// Peak resident memory of this process in kB.
long PeakKb();

// Processor time (user and system, all threads) this process has used, in milliseconds.
qint64 CpuMs();

// Writes "<milliseconds> <peak kB> <processor ms>" to <dir>/<phase>.result for the parent to read.
bool WritePhaseResult(const Options &o, qint64 ms, qint64 cpuMs = -1);

struct Measured {
    qint64 ms = -1;
    long peakKb = 0;
    qint64 cpuMs = -1;
};

// Runs this program again with --phase `phase` and reads its result; ms stays -1 on failure.
Measured RunChild(const Options &o, const char *phase);

} // namespace bench
