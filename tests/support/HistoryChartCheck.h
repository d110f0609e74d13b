#pragma once
// For every program's viewer: the chart that its Plot button opens shows
// the list as it stands. Each column that shows a channel's value (not a
// relay state) is one line, in the list's order, and each plotted value is
// the number its cell shows, to the chart's float precision ("---" plots
// nothing).
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QLabel>
#include <QPushButton>
#include <charconv>
#include <cmath>
#include <string>

#include "logger_app/frmHistory.h"
#include "logger_app/frmHistoryPlot.h"
#include "logger_app/logic/HistoryListModel.h"
#include "tests/support/MainWindowDriver.h"

namespace testsupport {

// The chart's data against the viewer's list, read from the list's view
// model as the operator sees it.
inline ::testing::AssertionResult ChartShowsTheList(frmHistory& viewer, const plot::PlotData& data) {
    const QAbstractItemModel& list = *viewer.Model();
    const std::vector<HistoryColumn>& cols = viewer.Model()->DataColumns();
    size_t next = 0;
    for (size_t k = 0; k < cols.size(); ++k) {
        if (cols[k].kind == HistoryColumn::Kind::Relay) continue;
        if (next >= data.series.size())
            return ::testing::AssertionFailure() << "no line for column " << k + 1 << " (" << cols[k].header << ")";
        const plot::Series& s = data.series[next++];
        if (s.listColumn != static_cast<int>(k) || s.column.header != cols[k].header)
            return ::testing::AssertionFailure() << "line " << next << " shows column " << s.listColumn + 1
                                                 << ", the list's column " << k + 1;
        if (static_cast<int>(s.values.size()) != list.rowCount())
            return ::testing::AssertionFailure() << s.values.size() << " values, " << list.rowCount() << " rows";
        for (int r = 0; r < list.rowCount(); ++r) {
            const std::string text = list.data(list.index(r, static_cast<int>(k) + 1)).toString().toStdString();
            double shown = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), shown);
            const bool number = ec == std::errc() && end == text.data() + text.size();
            const float plotted = s.values[static_cast<size_t>(r)];
            if (number ? plotted != static_cast<float>(shown) : !std::isnan(plotted))
                return ::testing::AssertionFailure() << "row " << r << " column " << k + 1 << " shows \"" << text
                                                     << "\", the chart " << plotted;
        }
    }
    if (next != data.series.size())
        return ::testing::AssertionFailure() << data.series.size() - next << " lines for no column of the list";
    return ::testing::AssertionSuccess();
}

// Clicks the viewer's Plot button and checks the chart it opens (its lines
// and its caption, which names the viewer's logger), then closes it. Returns the number of lines.
inline size_t ExpectPlotShowsTheList(frmHistory& viewer) {
    size_t lines = 0;
    int charts = 0;
    DialogAnswer<frmHistoryPlot> chart([&](frmHistoryPlot& c) {
        ++charts;
        lines = c.Data().series.size();
        EXPECT_TRUE(ChartShowsTheList(viewer, c.Data()));
        // The caption names the logger as the viewer does.
        const QString name = viewer.lblLoggerName->text().trimmed();
        EXPECT_EQ(c.windowTitle(), name.isEmpty() ? PlotString(PlotText::Title)
                                                  : PlotString(PlotText::Title) + QStringLiteral(" - ") + name);
        c.cmdClose->click();
    });
    viewer.cmdPlot->click();
    EXPECT_EQ(charts, 1) << "chart opened";
    return lines;
}

} // namespace testsupport
