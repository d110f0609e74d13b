#pragma once
// A text field that takes only characters Windows-1252 can carry: any other
// character is refused as it is typed or pasted, so that what the field holds
// can be stored and sent as it stands.
#include <QValidator>

#include "platform/Cp1252.h"

class Cp1252Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        return platform::IsCp1252Encodable(input.toStdString()) ? Acceptable : Invalid;
    }
};
