// Commits a generated import into the data file of the given folder as the given user and
// stops inside the write transaction, half-way through the movements, until it is killed;
// tests use it to end an import the hard way.
#include "core/database.h"
#include "core/service.h"
#include "plan_fixture.h"

#include <QCoreApplication>

#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    using namespace zembra;
    QCoreApplication application(argc, argv);
    if (argc != 3) return 2;
    Database db(QString::fromLocal8Bit(argv[1]));
    Service service(db);
    service._sign_in(QByteArray(argv[2]).toLongLong());

    QList<QStringList> cards;
    QList<QStringList> movements;
    for (int i = 0; i < 200; ++i) cards.append({QString("K%1").arg(i), QString("Cari %1").arg(i)});
    for (int i = 0; i < 20000; ++i)
        movements.append({QString("K%1").arg(i % 200), "05.03.2024", QString::number(i + 1)});
    importer::Table moves = testing::text_table("h.csv", {"CariKod", "Tarih", "Borc"}, movements,
                                                importer::Role::movements);
    moves.mapping.insert("CariKod", "customer_ref");
    const importer::Source source = testing::source_of(
        {testing::text_table("c.csv", {"Kod", "Unvan"}, cards), std::move(moves)});
    const importer::Plan plan = importer::preview(service, source);
    importer::commit_import(service, source, plan, false, [](qint64 done, qint64 total) {
        if (done * 2 < total) return;
        std::printf("inside\n");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::minutes(5));
    });
    return 1;
}
