#pragma once

#include <QApplication>

namespace zembra {

// The application object of ZEMBRA. A failure that escapes an event handler ends up here
// instead of ending the process: it is logged and shown, and the program keeps running.
class Application : public QApplication {
    Q_OBJECT
  public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace zembra
