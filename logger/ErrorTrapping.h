#pragma once
// The error trapping of a handler, the same for the windows of every
// program and the steps that TavimoAccess runs for them.
#include <exception>

#include "logger/Comm.h"

// Runs a handler's body with the program's error trapping: with trapping on
// (gErrorTrapping) an error ends the body and onError restores what the
// handler had set (nothing when not given); with -d the error goes on to the
// caller.
template <class Body, class OnError = void (*)()>
void Trapped(Body body, OnError onError = [] {}) {
    if (!gErrorTrapping) {
        body();
        return;
    }
    try {
        body();
    } catch (const std::exception&) {
        onError();
    }
}
