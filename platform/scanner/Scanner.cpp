/*
 * Formats device names for lists and keeps one process-wide Scanner, created as a
 * ChildProcessScanner on first use, which Get returns and Install replaces.
 */
#include "platform/scanner/Scanner.h"

#include "platform/scanner/ChildProcessScanner.h"

namespace platform {

QString ScannerDevice::DisplayName() const {
    QString name = (Vendor + ' ' + Model).trimmed();
    // With no vendor or model, the Id alone is shown; Model "X" alone gives "X (test:0)".
    if (name.isEmpty())
        return Id;
    return name + QStringLiteral(" (") + Id + ')';
}

namespace {

std::unique_ptr<Scanner> &Installed() {
    // Created on the first call, so an Install before any Get still builds one and returns it.
    static std::unique_ptr<Scanner> scanner = std::make_unique<ChildProcessScanner>();
    return scanner;
}

} // namespace

Scanner &Scanner::Get() {
    return *Installed();
}

std::unique_ptr<Scanner> Scanner::Install(std::unique_ptr<Scanner> scanner) {
    std::unique_ptr<Scanner> previous = std::move(Installed());
    Installed() = std::move(scanner);
    return previous;
}

} // namespace platform
