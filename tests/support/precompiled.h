// What nearly every test program includes, parsed once for all tests built with the same
// flags (see zembra_test in tests/CMakeLists.txt).
#pragma once

#include <QtTest>
#include <QTemporaryDir>

#ifdef QT_WIDGETS_LIB
#include "ui/precompiled.h"
#else
#include "core/precompiled.h"
#endif
