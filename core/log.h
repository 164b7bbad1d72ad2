#pragma once

#include <QString>

#include <exception>

// The process-wide log: one rotating UTF-8 file per program, records of level INFO and above,
// one line each: "2024-03-05 14:30:00,123 INFO message", a logged failure's trace below it.
namespace zembra::log {

// Starts writing to `path` (appending). Before a line that would make the file reach
// `max_bytes`, the files shift by one (path.1 is the most recent older file) and at most
// `backups` older files are kept. Qt's own warnings are routed into the same file.
void attach(const QString& path, qint64 max_bytes, int backups);
// Stops writing; later records are dropped.
void detach();

void info(const QString& message);
void warning(const QString& message);
void error(const QString& message);
// ERROR record of `message` followed by the failure's type and text as its trace.
void failure(const QString& message, const std::exception& error);
// The same for a failure caught as `...` or through an exception pointer.
void failure(const QString& message, std::exception_ptr error);

}  // namespace zembra::log
