#include "matchmodel.h"

#include "ui/gbkstring.h"
#include "ui/uitexts.h"

namespace combicalc {
namespace {

constexpr int kFixedMatchColumns = static_cast<int>(std::size(uitext::kMatchColumns));

QString Fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

}  // namespace

CMatchTableModel::CMatchTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void CMatchTableModel::SetReport(const CMassIndex* index, CMatchReport report) {
  beginResetModel();
  m_index = index;
  m_report = std::move(report);
  m_lines.clear();
  m_lines.reserve(m_report.matches.size() + m_report.unmatched.size() + m_report.missing.size());
  // In peak order: a peak's matches, or the peak alone when it has none.
  size_t next = 0;
  for (uint32_t p = 0; p < m_report.peaks.size(); ++p) {
    if (next == m_report.matches.size() || m_report.matches[next].peak != p) {
      m_lines.push_back({Kind::Unmatched, p});
      continue;
    }
    for (; next < m_report.matches.size() && m_report.matches[next].peak == p; ++next) {
      m_lines.push_back({Kind::Match, static_cast<uint32_t>(next)});
    }
  }
  for (uint32_t i = 0; i < m_report.missing.size(); ++i) m_lines.push_back({Kind::Missing, i});
  endResetModel();
}

int CMatchTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

int CMatchTableModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid() || !m_index) return parent.isValid() ? 0 : kFixedMatchColumns;
  return kFixedMatchColumns + m_index->Masses().Result().Parts();
}

QVariant CMatchTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
    return QAbstractTableModel::headerData(section, orientation, role);
  if (section < kFixedMatchColumns) return UiText(uitext::kMatchColumns[section]);
  return UiText(uitext::kPartColumn).arg(section - kFixedMatchColumns + 1);
}

QVariant CMatchTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(m_lines.size())) return {};
  const Line& line = m_lines[static_cast<size_t>(index.row())];
  if (role == kProductRowRole) {
    if (line.kind == Kind::Match) return m_report.matches[line.at].row;
    if (line.kind == Kind::Missing) return m_report.missing[line.at];
    return 0;
  }
  if (role == Qt::TextAlignmentRole) {
    const int c = index.column();
    const bool number = c == 1 || c == 2 || c == 4 || c == 5 || c == 6 || c == 9;
    return QVariant::fromValue(number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
  }
  if (role != Qt::DisplayRole && role != kSortRole) return {};
  return Cell(line, index.column(), role == kSortRole);
}

QVariant CMatchTableModel::Cell(const Line& line, int column, bool sortKey) const {
  const CLibraryMasses& library = m_index->Masses();
  const CMatch* match = line.kind == Kind::Match ? &m_report.matches[line.at] : nullptr;
  const CPeak* peak = line.kind == Kind::Match       ? &m_report.peaks[match->peak]
                      : line.kind == Kind::Unmatched ? &m_report.peaks[line.at]
                                                     : nullptr;
  const int32_t row = match ? match->row : line.kind == Kind::Missing ? m_report.missing[line.at] : 0;
  const auto number = [sortKey](double value, int decimals) -> QVariant {
    return sortKey ? QVariant(value) : QVariant(Fixed(value, decimals));
  };
  switch (column) {
    case 0:
      return UiText(line.kind == Kind::Match       ? uitext::kStatusMatch
                    : line.kind == Kind::Unmatched ? uitext::kStatusUnmatched
                                                   : uitext::kStatusMissing);
    case 1:
      if (!peak) return sortKey ? QVariant(0.0) : QVariant();
      return sortKey ? QVariant(peak->mz) : QVariant(QString::fromStdString(FormatShortest(peak->mz)));
    case 2:
      if (!peak || !peak->hasIntensity) return sortKey ? QVariant(-1.0) : QVariant();
      return sortKey ? QVariant(peak->intensity) : QVariant(QString::fromStdString(FormatShortest(peak->intensity)));
    case 3:
      return match ? QString::fromUtf8(m_report.ions[match->ion]->name.data(),
                                       static_cast<qsizetype>(m_report.ions[match->ion]->name.size()))
                   : QString();
    case 4:
      if (!match) return sortKey ? QVariant(0.0) : QVariant();
      return number(match->mz, 6);
    case 5:
      if (!match) return sortKey ? QVariant(0.0) : QVariant();
      return number(match->errorPpm, 2);
    default:
      break;
  }
  if (row == 0) return sortKey ? QVariant(QString()) : QVariant();
  switch (column) {
    case 6:
      return sortKey ? QVariant(row) : QVariant(QString::number(row));
    case 7:
      return GbkToQString(library.ProductNumber(row));
    case 8:
      return GbkToQString(library.Formula(row));
    case 9:
      return number(library.Mass(row).value_or(0), 6);
    default:
      return GbkToQString(library.PartText(row, column - kFixedMatchColumns));
  }
}

CIsobarTableModel::CIsobarTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void CIsobarTableModel::SetGroups(const CMassIndex* index, const CIon* ion, CIsobars isobars) {
  beginResetModel();
  m_index = index;
  m_ion = ion;
  m_isobars = std::move(isobars);
  m_lines.clear();
  m_formulaTexts.assign(m_isobars.formulas.size(), QString());
  // As the command line's table: formulas another product shares or whose
  // ion another formula's lies near, by m/z, their products by row.
  for (size_t k = 0; k < m_isobars.formulas.size(); ++k) {
    const CIsobarFormula& f = m_isobars.formulas[k];
    if (f.products < 2 && f.neighbours == 0) continue;
    for (uint32_t i = f.first; i < f.first + f.products; ++i)
      m_lines.push_back({static_cast<uint32_t>(k), m_isobars.positions[i]});
  }
  endResetModel();
}

QString CIsobarTableModel::FormulaText(uint32_t formula) const {
  QString& text = m_formulaTexts[formula];
  if (text.isEmpty()) {
    const uint32_t position = m_isobars.positions[m_isobars.formulas[formula].first];
    text = GbkToQString(m_index->Masses().HillFormula(m_index->RowAt(position)));
  }
  return text;
}

int CIsobarTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

int CIsobarTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(std::size(uitext::kIsobarColumns));
}

QVariant CIsobarTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
    return QAbstractTableModel::headerData(section, orientation, role);
  return UiText(uitext::kIsobarColumns[section]);
}

QVariant CIsobarTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(m_lines.size())) return {};
  const Line& line = m_lines[static_cast<size_t>(index.row())];
  const CIsobarFormula& f = m_isobars.formulas[line.formula];
  const int32_t row = m_index->RowAt(line.position);
  const double mass = m_index->MassAt(line.position);
  const CLibraryMasses& library = m_index->Masses();
  if (role == kProductRowRole) return row;
  const int column = index.column();
  if (role == Qt::TextAlignmentRole) {
    const bool text = column == 0 || column == 4 || column == 8;
    return QVariant::fromValue(text ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
  }
  if (role != Qt::DisplayRole && role != kSortRole) return {};
  const bool key = role == kSortRole;
  const bool near = f.neighbours > 0;
  switch (column) {
    case 0:
      return FormulaText(line.formula);
    case 1:
      return key ? QVariant(f.mz) : QVariant(Fixed(f.mz, 6));
    case 2:
      return key ? QVariant(f.products) : QVariant(QString::number(f.products));
    case 3:
      return key ? QVariant(f.neighbours) : QVariant(QString::number(f.neighbours));
    case 4:
      return near ? FormulaText(f.nearest) : QString();
    case 5:
      if (!near) return key ? QVariant(0.0) : QVariant();
      return key ? QVariant(f.nearestPpm) : QVariant(Fixed(f.nearestPpm, 2));
    case 6:
      if (!near) return key ? QVariant(0.0) : QVariant();
      return key ? QVariant(f.spanPpm) : QVariant(Fixed(f.spanPpm, 2));
    case 7:
      return key ? QVariant(row) : QVariant(QString::number(row));
    case 8:
      return GbkToQString(library.ProductNumber(row));
    default:
      return key ? QVariant(mass) : QVariant(Fixed(mass, 6));
  }
}

}  // namespace combicalc
