#pragma once
// Table models over the mass-spectrum results: the matches of a peak list
// (with its unmatched peaks and missing products) and the isobar groups. The
// models hold positions into the results and make each cell's text when it is
// shown, so a table of a million rows costs a few bytes per row.

#include <QAbstractTableModel>
#include <cstdint>
#include <optional>
#include <vector>

#include "ms/matchtable.h"

namespace combicalc {

// The role that sorts a column: numbers as numbers, texts as texts.
inline constexpr int kSortRole = Qt::UserRole;
// The role that gives a row's product row (1 for the first), 0 for none.
inline constexpr int kProductRowRole = Qt::UserRole + 1;

// The matches of a peak list. Candidates of one peak and ion that share a
// formula are one row, grouped, when grouping is on (the default): the row
// shows the formula and the number of products, its children the products.
class CMatchTableModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit CMatchTableModel(QObject* parent = nullptr);

  // Whether the next SetReport groups products of a formula (off: one row
  // per match, as the command line's table).
  void SetGrouping(bool on) { m_grouping = on; }
  // Shows report, matched in index (which must outlive the model or the next call).
  void SetReport(const CMassIndex* index, CMatchReport report);
  const CMatchReport& Report() const { return m_report; }
  // Whether a row groups products.
  bool HasGroups() const { return !m_grouped.empty(); }

  // The product, ion (position in the report's ions) and monoisotopic peak a
  // model row shows: a match's own, or for an isotope row those of the match
  // it is an isotope of; nothing for other rows. side: the change of a side
  // product of row, 0 for row's own product.
  struct Shown {
    int32_t row = 0;
    uint32_t ion = 0;
    uint32_t peak = 0;
    uint32_t side = 0;
  };
  // A group shows its first product's.
  std::optional<Shown> ShownAt(const QModelIndex& index) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  enum class Kind : uint8_t { Match, Isotope, Unmatched, Missing, CannotMake, Group };
  struct Line {
    Kind kind;
    uint32_t at;         // position in matches, peaks (Isotope, Unmatched), missing, unmakeable or grouped
    uint32_t count = 0;  // a group's products
  };

  // The line a model index shows: a top row's, or a group's product.
  std::optional<Line> LineAt(const QModelIndex& index) const;
  int32_t RowOf(const Line& line) const;
  // Appends the matches [first, last) of one peak: a group for each formula
  // of two or more products, when grouping.
  void AddMatches(uint32_t first, uint32_t last);

  QVariant Cell(const Line& line, int column, bool sortKey) const;

  const CMassIndex* m_index = nullptr;
  CMatchReport m_report;
  bool m_grouping = true;
  std::vector<Line> m_lines;
  // The positions in matches of the groups' products, each group's together, by row.
  std::vector<uint32_t> m_grouped;
};

class CIsobarTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit CIsobarTableModel(QObject* parent = nullptr);

  void SetGroups(const CMassIndex* index, const CIon* ion, CIsobars isobars);
  const CIsobars& Isobars() const { return m_isobars; }
  // The formula (position in Isobars().formulas) and the index position of each row.
  struct Line {
    uint32_t formula;
    uint32_t position;
  };

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const CMassIndex* m_index = nullptr;
  const CIon* m_ion = nullptr;
  CIsobars m_isobars;
  std::vector<Line> m_lines;
  // Hill formulas made as rows are shown, by formula.
  mutable std::vector<QString> m_formulaTexts;
  QString FormulaText(uint32_t formula) const;
};

// One row per product of the run: what the last matching says of it.
class CCoverageTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit CCoverageTableModel(QObject* parent = nullptr);

  void SetCoverage(const CMassIndex* index, std::vector<const CIon*> ions, CCoverage coverage);
  const CCoverage& Coverage() const { return m_coverage; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const CMassIndex* m_index = nullptr;
  std::vector<const CIon*> m_ions;
  CCoverage m_coverage;
};

}  // namespace combicalc
