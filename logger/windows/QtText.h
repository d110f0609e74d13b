#pragma once
// Text between the logic (std::string, UTF-8) and the widgets (QString).
#include <QString>
#include <string>

// A text of the logic for a widget: Q("Temp °C") is the QString "Temp °C".
inline QString Q(const std::string& s) { return QString::fromStdString(s); }
// A widget's text for the logic (UTF-8): S(txtName->text()).
inline std::string S(const QString& s) { return s.toStdString(); }
