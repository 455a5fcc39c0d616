#pragma once
// What the user is told when a file cannot be written: the file and the system's
// reason, in the program's words.
#include <QString>

namespace platform {
class FileWriteError;
}

// "Nie można zapisać pliku: <path>" ("... pliku w folderze: <path>" for a folder, which ends with
// "/"; "... w folderze tymczasowym programu: <path>" for the folder of the PDF writer's spool
// files) and, on a line of its own after an empty one, the reason: a file that is there and may
// not be written is named read-only.
QString WriteFailureMessage(const QString &path, int errorNumber);

// The reason for an errno value (no space left, a read-only file system, no permission...), always
// in Polish: a value without words of its own is given by its number.
QString WriteFailureReason(int errorNumber);

// The same for a failed write: its file and its errno value.
QString WriteFailureMessage(const platform::FileWriteError &error);
