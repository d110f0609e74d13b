/*
 * Implements the history table model over gHistory. Fill rebuilds the columns and either lists
 * every record or only the records PackedRecords keeps, and a view's data calls make the texts on
 * demand. RecordOf maps a row to a gHistory index. CellTexts and CellNumbers both build on
 * CellsOf, and each of the three caches holds the result for the record values asked for last, so
 * neighbouring rows with equal values reuse them. Forget drops all three caches, and Fill and
 * Clear call it inside the model reset because the columns change.
 */
#include "logger_app/logic/HistoryListModel.h"

#include <algorithm>

#include "logger/Localize.h"

namespace {
// How often (in records) a long loop reports its progress.
constexpr int kProgressStep = 4096;
} // namespace

// Texts are compared, not values: a record whose values differ but whose texts are all the same as
// before is dropped. previous starts as empty strings, so the first record is kept unless all its
// texts are empty.
std::vector<int32_t> PackedRecords(const std::vector<HistoryColumn>& cols, int32_t count,
                                   const std::function<void(int)>& progress) {
    std::vector<int32_t> kept;
    // No data column: no record ever differs from the one before.
    if (cols.empty()) return kept;
    std::vector<std::string> previous(cols.size());
    std::vector<HistoryCell> cells;
    std::vector<std::string> texts;
    // A record's texts follow from its values and the settings alone: a
    // record with the values of the one before has its texts too.
    bool havePrevious = false;
    std::array<int32_t, 10> previousValues{};
    for (int32_t i = 0; i < count; ++i) {
        if (progress && i % kProgressStep == 0) progress(i);
        const DataPoint& record = gHistory[static_cast<size_t>(i)];
        // Values are compared as the whole array of 10; an equal record cannot change any text, so
        // previous stays valid.
        if (havePrevious && record.Value == previousValues) continue;
        havePrevious = true;
        previousValues = record.Value;
        HistoryCells(record, cols, cells);
        HistoryCellTexts(cells, texts);
        bool changed = false;
        // Every changed column takes the new text, not only the first one, so the next record is
        // compared with this record's texts in all columns.
        for (size_t k = 0; k < cols.size(); ++k) {
            if (texts[k] != previous[k]) {
                changed = true;
                previous[k].swap(texts[k]);
            }
        }
        if (changed) kept.push_back(i);
    }
    return kept;
}

HistoryListModel::HistoryListModel(QObject* parent) : QAbstractTableModel(parent) {}

// Forget runs after the columns are replaced, because the cached cells were built for the old
// columns.
void HistoryListModel::Fill(bool pack, const std::function<void(int)>& progress) {
    beginResetModel();
    columns_ = HistoryColumns();
    dateTimeHeader_ = GetString(65) + " / " + GetString(66);
    Forget();
    // The clamp keeps a count outside 0..kHistoryCapacity from indexing past gHistory.
    const int32_t count = std::clamp<int32_t>(gHistoryCount, 0, kHistoryCapacity);
    packed_ = pack;
    index_.clear();
    // shrink_to_fit frees the memory of the previous packed index.
    index_.shrink_to_fit();
    if (pack) {
        index_ = PackedRecords(columns_, count, progress);
        rows_ = static_cast<int>(index_.size());
    } else {
        // Every record is a row; its texts are made when a view asks.
        rows_ = count;
    }
    // The last call reports the final record index, whether the list is packed or not.
    if (progress && count > 0) progress(count - 1);
    endResetModel();
}

void HistoryListModel::Clear() {
    beginResetModel();
    columns_.clear();
    dateTimeHeader_.clear();
    index_.clear();
    index_.shrink_to_fit();
    packed_ = false;
    rows_ = 0;
    Forget();
    endResetModel();
}

const std::string& HistoryListModel::TimeText(int row) const {
    return gHistory[static_cast<size_t>(RecordOf(row))].TimeText;
}

// const because the caches are mutable and views reach them through const methods.
void HistoryListModel::Forget() const {
    cells_.held = texts_.held = numbers_.held = false;
}

// The cells follow from the values (the settings stay while the list is
// shown): a record with the values of the one asked for before has its
// cells, texts and numbers too.
const std::vector<HistoryCell>& HistoryListModel::CellsOf(const DataPoint& record) const {
    // The cache is rebuilt only when nothing is held yet or the record values differ from those it
    // was made for.
    if (!cells_.held || record.Value != cells_.values) {
        HistoryCells(record, columns_, cells_.made);
        cells_.values = record.Value;
        cells_.held = true;
    }
    return cells_.made;
}

const std::vector<std::string>& HistoryListModel::CellTexts(int row) const {
    const DataPoint& r = gHistory[static_cast<size_t>(RecordOf(row))];
    if (!texts_.held || r.Value != texts_.values) {
        // Going through CellsOf means a texts miss after a numbers call for the same values reuses
        // the cells.
        HistoryCellTexts(CellsOf(r), texts_.made);
        texts_.values = r.Value;
        texts_.held = true;
    }
    return texts_.made;
}

const std::vector<double>& HistoryListModel::CellNumbers(int row) const {
    const DataPoint& r = gHistory[static_cast<size_t>(RecordOf(row))];
    if (!numbers_.held || r.Value != numbers_.values) {
        const std::vector<HistoryCell>& cells = CellsOf(r);
        numbers_.made.resize(cells.size());
        for (size_t k = 0; k < cells.size(); ++k) numbers_.made[k] = HistoryCellNumber(cells[k]);
        numbers_.values = r.Value;
        numbers_.held = true;
    }
    return numbers_.made;
}

int HistoryListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

// dateTimeHeader_ is empty only after Clear or before the first Fill. After a Fill with no data
// columns there is still one column, the date and time.
int HistoryListModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || (columns_.empty() && dateTimeHeader_.empty())) return 0;
    return static_cast<int>(columns_.size()) + 1;
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
    // The upper limit is columns_.size() inclusive because column 0 is the time and data column k
    // is column k + 1.
    if (!index.isValid() || index.row() < 0 || index.row() >= rows_ || index.column() < 0 ||
        index.column() > static_cast<int>(columns_.size()))
        return {};
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(index.column() == 0 ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)
                                                       : Qt::Alignment(Qt::AlignCenter));
    }
    if (role != Qt::DisplayRole) return {};
    if (index.column() == 0) return QString::fromStdString(TimeText(index.row()));
    // The minus 1 maps the view column back to its data column.
    return QString::fromStdString(CellTexts(index.row())[static_cast<size_t>(index.column() - 1)]);
}

QVariant HistoryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and out-of-range sections return an empty QVariant, so the view shows its
    // defaults.
    if (orientation != Qt::Horizontal || section < 0 || section > static_cast<int>(columns_.size())) return {};
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(section == 0 ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)
                                                : Qt::Alignment(Qt::AlignCenter));
    }
    if (role != Qt::DisplayRole) return {};
    if (section == 0) return QString::fromStdString(dateTimeHeader_);
    return QString::fromStdString(columns_[static_cast<size_t>(section - 1)].header);
}
