#pragma once
// The history list: a table model over gHistory whose texts are made when a
// view asks for them, so that 200000 records open, scroll and pack without a
// wait and without an object per row. Qt Core only.
#include <QAbstractTableModel>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "logger/History.h"

class HistoryListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit HistoryListModel(QObject* parent = nullptr);

    // Rebuilds the columns and rows from gHistory (its first gHistoryCount
    // records). With pack, a record is listed only when one of its data cell
    // texts differs from the record before it in gHistory. progress(i) is
    // called now and then with the record index reached.
    void Fill(bool pack, const std::function<void(int)>& progress = {});
    // Removes every row and column.
    void Clear();

    // Column 0 is the date and time; data column k (from 0) is column k + 1.
    const std::vector<HistoryColumn>& DataColumns() const { return columns_; }
    int Rows() const { return rows_; }
    // The gHistory index of row r.
    int32_t RecordOf(int row) const { return packed_ ? index_[static_cast<size_t>(row)] : row; }
    // The record's time text and its cell texts (one per data column). The
    // texts of the last record asked for are kept, so a view that asks cell
    // by cell makes each row's texts once, and a run of records with equal
    // values has its texts made once. A record's cells must follow from its
    // values and the settings alone (every build's HistoryCells does).
    const std::string& TimeText(int row) const;
    const std::vector<std::string>& CellTexts(int row) const;
    // The numbers the record's cell texts show (one per data column), made
    // without the texts: NaN for a cell that shows no number ("---", a
    // relay's state). Kept as the texts are.
    const std::vector<double>& CellNumbers(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<HistoryColumn> columns_;
    std::string dateTimeHeader_;
    bool packed_ = false;
    std::vector<int32_t> index_; // record of each row when packed
    int rows_ = 0;
    // The cells, texts and numbers of the record values asked for last.
    template <typename T> struct Kept {
        bool held = false;
        std::array<int32_t, 10> values{};
        T made;
    };
    const std::vector<HistoryCell>& CellsOf(const DataPoint& record) const;
    void Forget() const;
    mutable Kept<std::vector<HistoryCell>> cells_;
    mutable Kept<std::vector<std::string>> texts_;
    mutable Kept<std::vector<double>> numbers_;
};

// The records of gHistory[0 .. count) that Pack keeps: those with a data cell
// text unlike the same column's text of the record before. The comparison
// keeps one text per column shown.
std::vector<int32_t> PackedRecords(const std::vector<HistoryColumn>& cols, int32_t count,
                                   const std::function<void(int)>& progress = {});
