// Takes the instance lock of the given file and waits to be killed; tests use it to leave
// behind the lock of a process that no longer runs.
#include "app/instance_lock.h"

#include <QCoreApplication>

#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) return 2;
    zembra::InstanceLock lock(QString::fromLocal8Bit(argv[1]));
    if (!lock.acquire()) return 1;
    std::printf("locked\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::minutes(5));
    return 0;
}
