#pragma once
#include <memory>

class QCoreApplication;

namespace testsupport {
// Makes a test program's application object: Qt Widgets' (test_main.cpp)
// or, for a program whose tests open no window, Qt Core's
// (test_main_core.cpp), with which the process loads neither Qt Gui, Qt
// Widgets nor a platform plugin with its fonts: under the sanitizers that
// was about half of a test process's start and end.
using MakeApplication = std::unique_ptr<QCoreApplication> (*)(int& argc, char** argv);

// The whole of a test program's main around the application object that
// makeApplication makes.
int RunTestProgram(int argc, char** argv, MakeApplication makeApplication);
} // namespace testsupport
