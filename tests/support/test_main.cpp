// The main of the test programs whose tests open windows.
#include <QApplication>
#include <memory>

#include "tests/support/TestMain.h"

int main(int argc, char** argv) {
    return testsupport::RunTestProgram(argc, argv, [](int& count, char** args) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(count, args);
    });
}
