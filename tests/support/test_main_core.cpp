// The main of the test programs whose tests open no window.
#include <QCoreApplication>
#include <memory>

#include "tests/support/TestMain.h"

int main(int argc, char** argv) {
    return testsupport::RunTestProgram(argc, argv, [](int& count, char** args) {
        return std::make_unique<QCoreApplication>(count, args);
    });
}
