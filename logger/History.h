#pragma once
// History: the buffer of records downloaded from the logger (or loaded from a
// logger image file), the download, and the columns and cell texts of the
// history list, each in its own file of logger/history/.
//
// Nothing here shows a window: the download dialog and the viewer drive it
// and put its results on screen.
#include "logger/history/Columns.h"
#include "logger/history/Download.h"
#include "logger/history/PageRule.h"
#include "logger/history/Records.h"
