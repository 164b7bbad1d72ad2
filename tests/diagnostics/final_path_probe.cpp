// Prints the final path of a file and whether the diagnostics call its place redirected; run
// by the platform test inside a mount namespace of its own, after a bind mount.
//   final_path_probe FILE
#include "diagnostics/diagnostics.h"
#include "platform/storage.h"

#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const std::optional<QString> real = zembra::platform::final_path(file);
    const zembra::diagnostics::Redirection redirection =
        zembra::diagnostics::detect_redirection(file);
    std::printf("%s\n%d\n", real ? real->toLocal8Bit().constData() : "-",
                redirection.suspected ? 1 : 0);
    return 0;
}
