#pragma once
// Text between the logic (std::string, UTF-8) and the widgets (QString).
#include <QString>
#include <string>

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }
