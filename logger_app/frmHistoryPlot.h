#pragma once
// frmHistoryPlot: the chart of the records in the Historical Data Viewer's
// list, one line per channel column with the values its cells show. The
// channels of one unit share a pane with that unit on its axis; the panes
// stand one above the other over one time (or record number) axis.
//
// Drag a box with the left button to zoom into it; the mouse wheel zooms
// the axis under the cursor (over the chart: the time axis); drag with the
// right button or press the arrow keys to pan; Home or Reset View shows the
// whole history again. The line under the chart names the record under the
// cursor, its time and its values. Save Picture writes the chart and its
// legend as a PNG file.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "logger/StringTable.h"
#include "logger_app/logic/HistoryPlot.h"

class HistoryListModel;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The texts of the chart window: added texts of the string table.
using PlotText = stringtable::ChartText;
QString PlotString(PlotText id);

// The drawing and the mouse and keys of the chart.
class HistoryPlotView : public QWidget {
    Q_OBJECT
public:
    HistoryPlotView(const HistoryListModel& model, const plot::PlotData& data, QWidget* parent = nullptr);

    // Which series show, and on which axis.
    void SetShown(size_t series, bool shown);
    bool Shown(size_t series) const { return shown_[series]; }
    void SetTimeAxis(bool time);
    // The names of the series, for the line under the chart.
    void SetNames(const QStringList& names) { names_ = names; }
    bool TimeAxis() const { return time_; }

    // The whole history, every pane fitted to its values.
    void ResetView();
    // The axis in view.
    double ViewStart() const { return x0_; }
    double ViewEnd() const { return x1_; }
    // Shows x0 .. x1 as far as it stays on the records: no wider than
    // from the first to the last, no narrower than the fewest records.
    void SetView(double x0, double x1);
    // The narrowest view a zoom reaches.
    double LeastSpan() const;
    // The value range of the pane of a unit.
    std::pair<double, double> PaneRange(const std::string& unit) const;

    // The colour of series k.
    static QColor SeriesColour(size_t k);
    // The pixel columns inside the chart area's frame (what one series is
    // reduced to), from PlotLeft() on: a few pixels in from each side, so
    // that a record drawn as a dot at either end of the view stays whole.
    int ChartWidth() const;
    int PlotLeft() const;
    // The chart area inside the axes, every pane's together.
    QRect ChartArea() const { return chart_; }
    // The numbers on the value axis of the pane of a unit, as drawn at its
    // height now; none for a unit without a pane.
    std::vector<std::string> ValueLabels(const std::string& unit) const;
    // On the record axis: the time texts of the first and last record in
    // view, written at the axis's ends; empty when none is in view.
    std::pair<QString, QString> RecordAxisEnds() const;
    // Counts how often the pixel columns were computed (for tests and the bench).
    int Recomputed() const { return recomputed_; }

signals:
    // The text for the line under the chart: the record under the cursor.
    void cursorText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Pane {
        std::string unit;
        std::vector<size_t> series;
        QRect area; // the chart area of the pane, inside its axes
    };
    void Layout();
    const std::vector<double>& Axis() const;
    double FullStart() const;
    double FullEnd() const;
    void FitPane(Pane& pane, double x0, double x1);
    int PaneAt(const QPoint& p) const;
    double XOf(int px) const;
    double PxOf(double x) const;
    double YOf(const Pane& pane, int py) const;
    double PyOf(const Pane& pane, double y) const;
    void ZoomX(double factor, double at);
    void ZoomY(Pane& pane, double factor, double at);
    void PanX(double dx);
    void Recompute();
    void DrawXAxis(QPainter& p, const QRect& area);
    void DrawPane(QPainter& p, const Pane& pane);
    void DrawBreaks(QPainter& p);
    plot::ValueTicks ValueTicks(const Pane& pane) const;
    void ShowCursor(const QPoint& at);

    const HistoryListModel& model_;
    const plot::PlotData& data_;
    QStringList names_;
    std::vector<bool> shown_;
    bool time_ = false;
    double x0_ = 0, x1_ = 1;
    double timeStep_ = 0, recordStep_ = 0; // the typical step of each axis
    std::map<std::string, std::pair<double, double>> ranges_;
    std::vector<Pane> panes_;
    QRect chart_;
    // The pixel columns of each shown series for the view below.
    std::vector<plot::Columns> columns_;
    double cachedX0_ = 0, cachedX1_ = 0;
    int cachedWidth_ = -1;
    bool cachedTime_ = false;
    int recomputed_ = 0;
    // The mouse: where the pointer is over the chart (the cursor line
    // follows it when the view moves under it), and its drags.
    std::optional<QPoint> pointer_;
    enum class Drag { None, Box, Pan } drag_ = Drag::None;
    QPoint pressAt_, dragAt_;
    int dragPane_ = -1;
};

class frmHistoryPlot : public QDialog {
    Q_OBJECT
public:
    // The chart of the rows of the viewer's list.
    explicit frmHistoryPlot(const HistoryListModel& model, QWidget* parent = nullptr);
    ~frmHistoryPlot() override;

    // Where the picture goes: given the folder the dialog opens in and the
    // proposed name, the chosen path ("" = cancelled). The default shows the
    // save dialog; tests put their own answer here.
    std::function<QString(const QString& folder, const QString& name)> ChoosePictureFile;
    // The folder of the last file saved (as Save to File remembers it), and
    // how a chosen file is remembered; set by the viewer.
    std::function<std::string()> PictureFolder;
    std::function<void(const std::string& chosen)> RememberPictureFile;

    // The logger whose records these are (the viewer's logger name): it
    // follows the title in the window's caption and heads the picture.
    void SetLoggerName(const QString& name);

    void cmdSavePicture_Click();
    // The picture as it is saved: the window's caption (the logger's name)
    // above the chart and its legend, the line that says why the record
    // axis was chosen below them.
    QImage Picture();
    // The outcome of the last save: "" when written or cancelled, else the
    // message shown.
    const std::string& LastSaveError() const { return lastSaveError_; }

    const plot::PlotData& Data() const { return data_; }
    HistoryPlotView* View() { return view_; }

    std::vector<QCheckBox*> chkSeries;
    QRadioButton* optTime;
    QRadioButton* optRecord;
    QLabel* lblNote;
    QLabel* lblCursor;
    QPushButton* cmdReset;
    QPushButton* cmdSavePicture;
    QPushButton* cmdClose;

private:
    QString SeriesName(const plot::Series& s) const;

    plot::PlotData data_;
    HistoryPlotView* view_;
    QWidget* chartArea_;
    std::string lastSaveError_;
};
