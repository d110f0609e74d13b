// The standard and Qt Core headers that most of our sources include,
// directly or through our own headers, parsed once into one precompiled
// header that the libraries and programs reuse (cmake/Precompiled.cmake).
// Only headers that most sources need: each one here is loaded by every
// source, used or not, and the Qt Widgets headers, which a third of the
// sources use, would cost the others more than they save.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
