// The outside headers that most sources of the libraries include, parsed once per library
// instead of once per file (see zembra_precompile in the top CMakeLists.txt). Only headers from
// outside the project belong here: one of ours would rebuild a whole library on every change.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <sqlite3.h>
