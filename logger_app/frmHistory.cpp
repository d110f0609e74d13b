/*
 * Shows the logger's history records in a list backed by a HistoryListModel and offers packing,
 * CSV export, an options page and a chart over that list. FillList loads the model from gHistory,
 * with progress shown either in the dialog's own bar (pack) or in a separate frmProgress window
 * (first fill). Export goes through the replaceable ChooseExportFile, ExportStampSource,
 * ExportFolder and RememberExportFile functions, which BuildWindow sets to the file dialog, the
 * current time and the remembered folder. The chart is handed the same model and the same folder
 * functions, so its pictures share the export's remembered folder. OK empties the model and
 * accepts.
 */
#include "logger_app/frmHistory.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <memory>

#include "logger/Localize.h"
#include "logger/Main.h"
#include "logger/MessageBoxRules.h"
#include "logger/config.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/QtText.h"
#include "logger_app/frmHistoryOptions.h"
#include "logger_app/frmHistoryPlot.h"
#include "logger_app/frmProgress.h"
#include "platform/SafeFile.h"
#include "platform/UserFolders.h"
#include "platform/gui/WaitCursor.h"

namespace {

// Twips to pixels at 15 twips a pixel, truncating: 1500 twips gives 100 pixels, 20 twips gives 1.
int Pixels(int twips) { return twips / 15; }

} // namespace

frmHistory::frmHistory(QWidget* parent) : QDialog(parent) {
    BuildWindow(true);
    // Form_Load.
    ApplyLanguage();
    FillList(false);
}

// Builds the window without an Options button and neither applies the language nor fills the list;
// the caller does what it needs.
frmHistory::frmHistory(QWidget* parent, WithoutOptions) : QDialog(parent) { BuildWindow(false); }

void frmHistory::BuildWindow(bool withOptions) {
    setObjectName(QStringLiteral("frmHistory"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    model_ = new HistoryListModel(this);
    lvwHistory = new QTreeView(this);
    lvwHistory->setObjectName(QStringLiteral("lvwHistory"));
    lvwHistory->setRootIsDecorated(false);
    lvwHistory->setItemsExpandable(false);
    lvwHistory->setUniformRowHeights(true);
    lvwHistory->setAllColumnsShowFocus(true);
    lvwHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwHistory->header()->setStretchLastSection(false);
    lvwHistory->header()->setSectionsMovable(false);
    lvwHistory->setModel(model_);

    fraLoggerName = new QGroupBox(this);
    lblLoggerName = new QLabel(fraLoggerName);
    lblLoggerName->setObjectName(QStringLiteral("lblLoggerName"));
    (new QVBoxLayout(fraLoggerName))->addWidget(lblLoggerName);
    Frame1 = new QGroupBox(this);
    lblNumRecords = new QLabel(Frame1);
    lblNumRecords->setObjectName(QStringLiteral("lblNumRecords"));
    (new QVBoxLayout(Frame1))->addWidget(lblNumRecords);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setTextVisible(false);
    ProgressBar->setVisible(false);
    cmdOK = new QPushButton(this);
    cmdPack = new QPushButton(this);
    cmdSave = new QPushButton(this);
    // Null in the build without options; every later use of cmdOptions checks for that.
    cmdOptions = withOptions ? new QPushButton(this) : nullptr;
    // The chart is this program's own addition: its button stands after
    // the viewer's own and keeps its text in every build.
    cmdPlot = new QPushButton(PlotString(PlotText::PlotButton), this);
    cmdPlot->setObjectName(QStringLiteral("cmdPlot"));
    for (QPushButton* b : {cmdOK, cmdPack, cmdSave, cmdOptions, cmdPlot})
        if (b) b->setAutoDefault(false);

    auto* info = new QHBoxLayout;
    info->addWidget(fraLoggerName, 2);
    info->addWidget(Frame1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdPack);
    buttons->addWidget(cmdSave);
    if (cmdOptions) buttons->addWidget(cmdOptions);
    buttons->addWidget(cmdPlot);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(info);
    layout->addWidget(lvwHistory, 1);
    layout->addWidget(ProgressBar);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    resize(760, 520);

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdPack, &QPushButton::clicked, this, [this] { cmdPack_Click(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    if (cmdOptions) connect(cmdOptions, &QPushButton::clicked, this, [this] { cmdOptions_Click(); });
    connect(cmdPlot, &QPushButton::clicked, this, [this] { cmdPlot_Click(); });

    // Defaults that a caller may replace after construction; the code that uses them checks for
    // empty functions.
    ChooseExportFile = [this] { return DefaultExportFile(); };
    ExportStampSource = [] { return ExportStampNow(); };
    ExportFolder = [] { return platform::DialogFolder(platform::FileKind::HistoryExport); };
    RememberExportFile = [](const std::string& chosen) {
        platform::RememberDialogFile(platform::FileKind::HistoryExport, chosen);
    };
}

frmHistory::~frmHistory() = default;

void frmHistory::ApplyLanguage() {
    setWindowTitle(Q(GetString(59)));
    cmdOK->setText(Q(GetString(3)));
    cmdOptions->setText(Q(GetString(60)));
    cmdPack->setText(Q(GetString(61)));
    cmdSave->setText(Q(GetString(62)));
    fraLoggerName->setTitle(Q(GetString(21)));
    Frame1->setTitle(Q(GetString(63)));
}

void frmHistory::FillList(bool pack) {
    platform::WaitCursor busy;
    // The count is kept within 0..kHistoryCapacity. The bar's top is count-1 but at least 1, so
    // 500 records give 0..499, while 0 or 1 record give 0..1 instead of 0..0, which QProgressBar
    // would draw as a busy indicator.
    const int count = std::clamp<int32_t>(gHistoryCount, 0, kHistoryCapacity);
    const int max = count > 1 ? count - 1 : 1;
    std::unique_ptr<frmProgress> progressWindow;
    QProgressBar* bar = nullptr;
    if (pack) {
        bar = ProgressBar;
        bar->setRange(0, max);
        bar->setValue(0);
        bar->setVisible(true);
        // Forces the bar onto the screen at once, because the fill below runs without returning to
        // the event loop.
        repaint();
    } else {
        progressWindow = std::make_unique<frmProgress>(this);
        progressWindow->setWindowTitle(ProgressTitle());
        progressWindow->lblStatusBar->setText(ProgressText());
        bar = progressWindow->ProgressBar;
        bar->setRange(0, max);
        bar->setValue(0);
        progressWindow->show();
        progressWindow->repaint();
    }
    // The model reports each row index as it fills and the bar follows it. A separate progress
    // window is destroyed, and so closed, when FillList returns.
    model_->Fill(pack, [bar](int i) { bar->setValue(i); });

    QHeaderView* header = lvwHistory->header();
    // Column 0 gets 1500 twips (100 pixels); data column k goes into section k+1 with its own
    // width in twips.
    header->resizeSection(0, Pixels(1500));
    const auto& cols = model_->DataColumns();
    for (size_t k = 0; k < cols.size(); ++k) header->resizeSection(static_cast<int>(k) + 1, Pixels(cols[k].widthTwips));
    // Those widths are the least a column gets: one whose header or texts
    // need more in the font in use is widened to show them whole.
    for (int c = 0; c < header->count(); ++c)
        header->resizeSection(c, std::max({header->sectionSize(c), header->sectionSizeHint(c),
                                           static_cast<QAbstractItemView*>(lvwHistory)->sizeHintForColumn(c)}));

    lblLoggerName->setText(Q(LoggerName));
    // The rows the model holds, not gHistoryCount, so after a pack this shows what remains.
    lblNumRecords->setText(Q(std::to_string(model_->Rows())));
    if (pack) ProgressBar->setVisible(false);
}

QString frmHistory::ProgressTitle() const { return Q(GetString(68)); }

QString frmHistory::ProgressText() const { return Q(GetString(69)); }

bool frmHistory::ConfirmPack() {
    // Only Yes packs; No or closing the box leaves the list unchanged.
    return LocalMsgBox(GetString(159), msgbox::kYesNo | msgbox::kInformation, GetString(189)) == msgbox::kYes;
}

void frmHistory::PrepareSaveDialog(QFileDialog& dialog) {
    dialog.setWindowTitle(Q(GetString(64)));
    dialog.setNameFilter(Q(GetString(67)) + QStringLiteral(" (*.csv)"));
}

void frmHistory::ShowExportFailed(const QString& path, const std::string& reason) {
    LocalMsgBox(platform::NotWrittenText(GetString(183), path.toStdString(), reason), msgbox::kCritical,
                GetString(64));
}

void frmHistory::cmdPack_Click() {
    if (ConfirmPack()) FillList(true);
}

QString frmHistory::DefaultExportFile() {
    // In the folder of the last export, else the user's home folder.
    QFileDialog dialog(this, QString(), Q(ExportFolder ? ExportFolder() : std::string()));
    // The default suffix adds ".csv" to a name typed without one.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    PrepareSaveDialog(dialog);
    // An empty path means cancelled, which cmdSave_Click depends on.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // The chosen file is remembered before it is written, so a failed export still sets the next
    // dialog's folder.
    if (RememberExportFile) RememberExportFile(dialog.selectedFiles().constFirst().toStdString());
    return dialog.selectedFiles().constFirst();
}

void frmHistory::cmdSave_Click() {
    // Both results are reset first, so they describe only this attempt even when it is cancelled.
    lastExport_ = CsvResult::Ok;
    lastExportCancelled_ = false;
    const QString path = ChooseExportFile ? ChooseExportFile() : QString();
    if (path.isEmpty()) {
        lastExportCancelled_ = true;
        cmdOK->setFocus();
        return;
    }
    std::string reason;
    {
        platform::WaitCursor busy;
        const int rows = model_->Rows();
        // Rows are reported from 0 and shown as row+1 on a 1-based bar. The top is at least 2 so
        // that 0 or 1 row never makes a 1..1 range, which QProgressBar draws as busy.
        ProgressBar->setRange(1, rows > 1 ? rows : 2);
        ProgressBar->setValue(1);
        ProgressBar->setVisible(true);
        repaint();
        CsvOptions options;
        // The name comes from the label that FillList set, so the file carries the name shown on
        // the page.
        options.loggerName = lblLoggerName->text().toStdString();
        options.stamp = ExportStampSource ? ExportStampSource() : ExportStampNow();
        // Any non-empty CSVDateTimeSingleColumn setting selects the single date-time column,
        // whatever its text.
        options.singleColumn = !CSVDateTimeSingleColumn.empty();
        if (ExportLineOneSuffix) options.lineOneSuffix = ExportLineOneSuffix();
        lastExport_ = WriteHistoryCsv(
            path, *model_, options, [this](int row) { ProgressBar->setValue(row + 1); }, &reason);
        ProgressBar->setVisible(false);
    }
    cmdOK->setFocus();
    // A file that could not be written whole is not written at all, and
    // the operator is told so.
    if (lastExport_ != CsvResult::Ok) ShowExportFailed(path, reason);
}

void frmHistory::cmdOptions_Click() {
    frmHistoryOptions options(this);
    options.exec();
}

void frmHistory::cmdPlot_Click() {
    // The chart reads the same model and so shows exactly the rows listed, packed or not.
    frmHistoryPlot chart(*model_, this);
    chart.SetLoggerName(lblLoggerName->text());
    // Both functions are copied into the chart, so its pictures use and update the same remembered
    // folder as the CSV export.
    chart.PictureFolder = ExportFolder;
    chart.RememberPictureFile = RememberExportFile;
    chart.exec();
    cmdOK->setFocus();
}

void frmHistory::cmdOK_Click() {
    {
        platform::WaitCursor busy;
        // The model is emptied under a wait cursor because a large history takes time to release;
        // the repaint then shows the empty list before the dialog closes.
        model_->Clear();
    }
    repaint();
    accept();
}
