// Reading of source files alone, without a data file: time and peak heap of `load_source` for
// each file named, or its refusal. Each file is read in a process of its own, so that memory
// freed by one read does not hide the next one's peak.
//
//   import_load_bench FILE...
//
// Wide exports at the row limit come from tests/import/make_fixtures.py (wide_export.csv,
// wide_export.xlsx).
#include "bench/memory.h"
#include "core/error.h"
#include "import/source.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

using namespace zembra;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList paths = app.arguments().mid(1);
    if (paths.size() > 1) {
        for (const QString& path : paths) {
            QProcess one;
            one.setProcessChannelMode(QProcess::ForwardedChannels);
            one.start(app.applicationFilePath(), {path});
            one.waitForFinished(-1);
        }
        return 0;
    }
    for (const QString& path : paths) {
        QString outcome;
        QElapsedTimer timer;
        timer.start();
        const double growth = bench::anonymous_growth_mb([&] {
            try {
                const importer::Source source = importer::load_source(path);
                qint64 rows = 0;
                qsizetype columns = 0;
                for (const importer::Table& table : source.tables) {
                    rows += static_cast<qint64>(table.rows.size());
                    columns = std::max(columns, table.columns.size());
                }
                outcome = QStringLiteral("%1 rows, %2 columns").arg(rows).arg(columns);
            } catch (const UserError& error) {
                outcome = QStringLiteral("refused: %1").arg(error.message());
            }
        });
        std::printf("%-24s %9.1f MB file %8lld ms  peak heap %7.1f MB  %s\n",
                    qPrintable(QFileInfo(path).fileName()),
                    static_cast<double>(QFileInfo(path).size()) / 1048576.0,
                    static_cast<long long>(timer.elapsed()), growth, qPrintable(outcome));
        std::fflush(stdout);
    }
    return 0;
}
