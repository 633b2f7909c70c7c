/*
 * Turns mass-spectrum results into three Qt models: a two-level tree of matches and two flat
 * tables, one of isobars and one of coverage. Each model is filled by one setter, which stores the
 * result and a pointer to the mass index inside a model reset; the match and isobar setters also
 * lay out their rows as small records of positions. When a view asks data for a cell, the model
 * finds the row's record, follows its positions into the stored result and asks the library behind
 * the index for the rest. The same cell code serves display, giving formatted text, and sorting,
 * giving raw values under kSortRole. Cells with no value show blank but still yield a sort key.
 */
#include "matchmodel.h"

#include <algorithm>
#include <cmath>

#include "ui/gbkstring.h"
#include "ui/uitexts.h"

namespace combicalc {
namespace {

// The part columns start at this offset, and the change and parent columns follow them. Cell and
// data name the columns before it by literal number, so a change to the order of kMatchColumns has
// to be carried into both.
constexpr int kFixedMatchColumns = static_cast<int>(std::size(uitext::kMatchColumns));

// Format 'f' never switches to an exponent and keeps trailing zeros, so a column's decimals line
// up: Fixed(500, 6) gives "500.000000".
QString Fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

}  // namespace

CMatchTableModel::CMatchTableModel(QObject* parent) : QAbstractItemModel(parent) {}

// Rebuilds all rows inside one model reset, so views drop their old indexes before the positions
// behind them change. The index may be null only when the report gives no product rows, because
// AddMatches and Cell use it unchecked. Grouping is read here alone: SetGrouping does not alter
// rows already laid out.
void CMatchTableModel::SetReport(const CMassIndex* index, CMatchReport report) {
  beginResetModel();
  m_index = index;
  m_report = std::move(report);
  m_lines.clear();
  m_grouped.clear();
  m_lines.reserve(m_report.matches.size() + m_report.unmatched.size() + m_report.missing.size() +
                  m_report.unmakeable.size());
  // In peak order as the command line's table: a peak's isotope label, its
  // matches, or the peak alone when it has neither.
  size_t next = 0;
  // One cursor, next, walks the matches beside the peaks, so the matches must be ordered by peak.
  // With matches on peaks 0, 0 and 2, peak 0 takes [0, 2), peak 1 becomes an Unmatched row and
  // peak 2 takes [2, 3). A match out of order would stop the cursor, and later peaks would all
  // look unmatched.
  for (uint32_t p = 0; p < m_report.peaks.size(); ++p) {
    // The labels are indexed by peak and the list may be shorter than the peaks; a shift of 0
    // means the peak has no label.
    const bool isotope = p < m_report.isotopes.size() && m_report.isotopes[p].shift != 0;
    if (isotope) m_lines.push_back({Kind::Isotope, p});
    if (next == m_report.matches.size() || m_report.matches[next].peak != p) {
      // An isotope peak already has its row, so it is not listed again as unmatched.
      if (!isotope) m_lines.push_back({Kind::Unmatched, p});
      continue;
    }
    const size_t first = next;
    while (next < m_report.matches.size() && m_report.matches[next].peak == p) ++next;
    AddMatches(static_cast<uint32_t>(first), static_cast<uint32_t>(next));
  }
  // Missing and unmakeable products belong to no peak, so they follow all the peak rows.
  for (uint32_t i = 0; i < m_report.missing.size(); ++i) m_lines.push_back({Kind::Missing, i});
  for (uint32_t i = 0; i < m_report.unmakeable.size(); ++i) m_lines.push_back({Kind::CannotMake, i});
  endResetModel();
}

std::optional<CMatchTableModel::Shown> CMatchTableModel::ShownAt(const QModelIndex& index) const {
  const std::optional<Line> at = LineAt(index);
  if (!at) return std::nullopt;
  const Line& line = *at;
  if (line.kind == Kind::Match || line.kind == Kind::Group) {
    // For a group, line.at is a position in m_grouped, which needs one more step to reach a match;
    // for a match it is the position itself.
    const CMatch& m = m_report.matches[line.kind == Kind::Group ? m_grouped[line.at] : line.at];
    return Shown{m.row, m.ion, m.peak, m.side};
  }
  if (line.kind == Kind::Isotope) {
    const CIsotopeLabel& label = m_report.isotopes[line.at];
    // The label's parent is given as the peak, not the isotope peak the row stands for.
    return Shown{label.row, label.ion, label.parent, label.side};
  }
  return std::nullopt;
}

// Works in three steps: cut the peak's matches into runs of one ion and m/z, split each run by
// formula, then emit a Match line for a lone product or a Group line for several. The caller
// passes a range that lies within one peak.
void CMatchTableModel::AddMatches(uint32_t first, uint32_t last) {
  const CLibraryMasses& library = m_index->Masses();
  // Only neighbours are compared, so equal ions and m/z values have to be adjacent in the report.
  // The tolerance absorbs rounding differences between products of the same formula; the formula
  // key decides the grouping afterwards.
  const auto sameRun = [&](uint32_t a, uint32_t b) {
    const CMatch& x = m_report.matches[a];
    const CMatch& y = m_report.matches[b];
    return x.ion == y.ion && std::abs(y.mz - x.mz) < 1e-6;
  };
  // The products of one formula are one m/z to the microunit, listed by row
  // among any others of that m/z: a run of one m/z is taken apart by formula,
  // the products apart from the side products (a partial combination is
  // listed once for each of its parents).
  struct Member {
    bool side;
    uint64_t formula;
    uint32_t at;
  };
  std::vector<Member> run;
  for (uint32_t i = first; i < last;) {
    // With grouping off, j stays at i + 1 and each match becomes a row of its own.
    uint32_t j = i + 1;
    while (m_grouping && j < last && sameRun(j - 1, j)) ++j;
    if (j - i == 1) {
      m_lines.push_back({Kind::Match, i});
      i = j;
      continue;
    }
    run.clear();
    for (uint32_t k = i; k < j; ++k) {
      const CMatch& m = m_report.matches[k];
      // A side product's key comes from the report's side products, which must therefore be set
      // whenever a match has a nonzero side. The side flag is part of the key, so a product and a
      // side product of equal formula stay in separate groups.
      run.push_back(
          {m.side != 0, m.side == 0 ? library.CountsKey(m.row) : m_report.sides->CountsKey(m.row, m.side), k});
    }
    // By formula, each by its position (the rows' order); the formulas in
    // the order of their first product.
    const auto key = [](const Member& m) { return std::pair(m.side, m.formula); };
    // The sort must be stable: run was filled in ascending position, and keeping that order within
    // a formula makes its first member the earliest match, which the group row then shows.
    std::stable_sort(run.begin(), run.end(), [&](const Member& a, const Member& b) { return key(a) < key(b); });
    std::vector<std::pair<uint32_t, uint32_t>> formulas;  // [begin, end) in run
    for (uint32_t a = 0; a < run.size();) {
      uint32_t b = a + 1;
      while (b < run.size() && key(run[b]) == key(run[a])) ++b;
      formulas.emplace_back(a, b);
      a = b;
    }
    // Sorting by key left the formulas in key order; this restores the report's order. If
    // positions 4, 5, 6, 7 have formulas B, A, B, A, and A's key is smaller, the sort gives 5, 7,
    // 4, 6, and this step puts B (4, 6) ahead of A (5, 7).
    std::sort(formulas.begin(), formulas.end(),
              [&](const auto& x, const auto& y) { return run[x.first].at < run[y.first].at; });
    for (const auto& [a, b] : formulas) {
      if (b - a == 1) {
        m_lines.push_back({Kind::Match, run[a].at});
        continue;
      }
      // The group's start is the size of m_grouped before its members are appended, so this push
      // must come first. In the example above, the groups start at 0 and 2 with a count of 2 each,
      // and m_grouped holds 4, 6, 5, 7.
      m_lines.push_back({Kind::Group, static_cast<uint32_t>(m_grouped.size()), b - a});
      for (uint32_t k = a; k < b; ++k) m_grouped.push_back(run[k].at);
    }
    i = j;
  }
}

// The internal id encodes the level: 0 for a top row, otherwise the group's top row plus 1. The
// second product of the group in top row 4 has row 1 and id 5. The plus 1 keeps children of top
// row 0 apart from top rows.
QModelIndex CMatchTableModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= columnCount()) return {};
  if (!parent.isValid()) {
    return row < static_cast<int>(m_lines.size()) ? createIndex(row, column, quintptr{0}) : QModelIndex();
  }
  // Only column 0 of a top row can have children, and a product inside a group has none, so the
  // tree is never deeper than two levels.
  if (parent.internalId() != 0 || parent.column() != 0) return {};
  const Line& group = m_lines[static_cast<size_t>(parent.row())];
  if (group.kind != Kind::Group || row >= static_cast<int>(group.count)) return {};
  return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

// Reverses the id made by index: id 5 gives top row 4. The parent is always in column 0, the only
// column for which rowCount reports children.
QModelIndex CMatchTableModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == 0) return {};
  return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr{0});
}

// A child of a group comes back as a plain Match line, so the callers treat it exactly like an
// ungrouped match.
std::optional<CMatchTableModel::Line> CMatchTableModel::LineAt(const QModelIndex& index) const {
  // Indexes of another model, such as a sorting proxy's, are refused, since their row and id mean
  // nothing here; a caller must map them to this model first.
  if (!index.isValid() || index.model() != this) return std::nullopt;
  if (index.internalId() == 0) {
    if (index.row() >= static_cast<int>(m_lines.size())) return std::nullopt;
    return m_lines[static_cast<size_t>(index.row())];
  }
  const Line& group = m_lines[static_cast<size_t>(index.internalId() - 1)];
  return Line{Kind::Match, m_grouped[group.at + static_cast<uint32_t>(index.row())]};
}

int CMatchTableModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(m_lines.size());
  if (parent.internalId() != 0 || parent.column() != 0) return 0;
  const Line& line = m_lines[static_cast<size_t>(parent.row())];
  return line.kind == Kind::Group ? static_cast<int>(line.count) : 0;
}

// The parent is ignored because a group's products have the same columns as the top rows. The part
// columns need an index, and the side columns appear only when the report has side products.
int CMatchTableModel::columnCount(const QModelIndex&) const {
  if (!m_index) return kFixedMatchColumns;
  return kFixedMatchColumns + m_index->Masses().Result().Parts() +
         (m_report.sides ? static_cast<int>(std::size(uitext::kSideColumns)) : 0);
}

QVariant CMatchTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
    return QAbstractItemModel::headerData(section, orientation, role);
  // Sections run through the fixed columns, then the parts, then the side columns. With F fixed
  // columns and 3 parts, F to F + 2 are parts 1 to 3 and F + 3 is the first side column.
  if (section < kFixedMatchColumns) return UiText(uitext::kMatchColumns[section]);
  const int parts = m_index ? m_index->Masses().Result().Parts() : 0;
  if (section >= kFixedMatchColumns + parts) return UiText(uitext::kSideColumns[section - kFixedMatchColumns - parts]);
  return UiText(uitext::kPartColumn).arg(section - kFixedMatchColumns + 1);
}

// Rows count from 1, so 0 can stand for no product. A group also gives 0, although ShownAt answers
// for its first product.
int32_t CMatchTableModel::RowOf(const Line& line) const {
  switch (line.kind) {
    case Kind::Match:
      return m_report.matches[line.at].row;
    case Kind::Isotope:
      return m_report.isotopes[line.at].row;
    case Kind::Missing:
      return m_report.missing[line.at];
    case Kind::CannotMake:
      return m_report.unmakeable[line.at];
    case Kind::Unmatched:
    case Kind::Group:
      break;
  }
  return 0;
}

QVariant CMatchTableModel::data(const QModelIndex& index, int role) const {
  const std::optional<Line> at = LineAt(index);
  if (!at) return {};
  const Line& line = *at;
  if (role == kProductRowRole) return RowOf(line);
  if (role == Qt::TextAlignmentRole) {
    const int c = index.column();
    // The first column after the parts holds the change text; the parent's row number comes one
    // later and is the only column past the fixed ones aligned as a number.
    const int parentColumn = kFixedMatchColumns + (m_index ? m_index->Masses().Result().Parts() : 0) + 1;
    const bool text =
        c == 0 || c == 3 || c == 9 || c == 13 || c == 14 || (c >= kFixedMatchColumns && c != parentColumn);
    return QVariant::fromValue(text ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
  }
  if (role != Qt::DisplayRole && role != kSortRole) return {};
  return Cell(line, index.column(), role == kSortRole);
}

// Gives the display text, or with sortKey the raw value the column sorts by. Rows without a value
// show nothing and sort by a stand-by key: 0 in most number columns, -1 where 0 could be a real
// value, as for intensity and isotope score.
QVariant CMatchTableModel::Cell(const Line& line, int column, bool sortKey) const {
  if (line.kind == Kind::Group) {
    // Its first product's cells, but for the product's own: the number of
    // products (or side products) in place of the product's number, no row,
    // no parts, no change and no parent.
    const Line first{Kind::Match, m_grouped[line.at]};
    // Only the display is replaced by the count; as a sort key the group falls through to its
    // first product's number.
    if (column == 13 && !sortKey) {
      const bool side = m_report.matches[first.at].side != 0;
      return UiText(side ? uitext::kGroupSideProducts : uitext::kGroupProducts).arg(line.count);
    }
    // These cells stay blank on the group row but still sort by the first product, so a group
    // takes the place that product would have.
    if (column == 12 || column >= kFixedMatchColumns) return sortKey ? Cell(first, column, true) : QVariant();
    return Cell(first, column, sortKey);
  }
  const CLibraryMasses& library = m_index->Masses();
  const CMatch* match = line.kind == Kind::Match ? &m_report.matches[line.at] : nullptr;
  const CIsotopeLabel* label = line.kind == Kind::Isotope ? &m_report.isotopes[line.at] : nullptr;
  // For an isotope row, line.at is the isotope's own peak, so the m/z, intensity and errors are
  // those of that peak and not of its parent. For Missing and CannotMake lines, line.at counts in
  // another list; peak is then null and peakAt must not be used on the peaks.
  const uint32_t peakAt = match ? match->peak : line.at;
  const CPeak* peak = match || label || line.kind == Kind::Unmatched ? &m_report.peaks[peakAt] : nullptr;
  const int32_t row = RowOf(line);
  const auto number = [sortKey](double value, int decimals) -> QVariant {
    return sortKey ? QVariant(value) : QVariant(Fixed(value, decimals));
  };
  const auto none = [sortKey](double key) { return sortKey ? QVariant(key) : QVariant(); };
  const CIon* ion = match ? m_report.ions[match->ion] : label ? m_report.ions[label->ion] : nullptr;
  // The 0 for rows without an ion is never a divisor, because columns 4 to 6 return before using
  // it.
  const double theoretical = match ? match->mz : label ? label->mz : 0;
  switch (column) {
    case 0:
      switch (line.kind) {
        case Kind::Match:
          return UiText(match->side == 0 ? uitext::kStatusMatch : uitext::kStatusSide);
        case Kind::Isotope:
          return UiText(uitext::kStatusIsotope);
        case Kind::Unmatched:
          return UiText(uitext::kStatusUnmatched);
        case Kind::Missing:
          return UiText(uitext::kStatusMissing);
        case Kind::CannotMake:
          return UiText(uitext::kStatusCannotMake);
        case Kind::Group:
          break;
      }
      return {};
    case 1:
      if (!peak) return none(0.0);
      return sortKey ? QVariant(peak->mz) : QVariant(QString::fromStdString(FormatShortest(peak->mz)));
    case 2:
      if (!peak || !peak->hasIntensity) return none(-1.0);
      return sortKey ? QVariant(peak->intensity) : QVariant(QString::fromStdString(FormatShortest(peak->intensity)));
    case 3:
      return ion ? QString::fromUtf8(ion->name.data(), static_cast<qsizetype>(ion->name.size())) : QString();
    case 4:
      if (!ion) return none(0.0);
      return number(theoretical, 6);
    case 5:
      if (!ion) return none(0.0);
      // The error is positive when the measured peak lies above the theoretical value. A peak at
      // 500.001 against 500.000 gives 2.00 ppm here and 1.000 in the next column, which scales the
      // plain difference by 1000.
      return number((peak->mz - theoretical) / theoretical * 1e6, 2);
    case 6:
      if (!ion) return none(0.0);
      return number((peak->mz - theoretical) * 1e3, 3);
    case 7:
      if (!match) return none(0.0);
      return sortKey ? QVariant(match->candidates) : QVariant(QString::number(match->candidates));
    case 8:
      if (!match) return none(0.0);
      return sortKey ? QVariant(match->rank) : QVariant(QString::number(match->rank));
    case 9:
      if (match) return QStringLiteral("M");
      // A plus is added only for positive shifts, as a negative number brings its own sign: 2
      // gives "M+2" and -1 gives "M-1".
      if (label)
        return QStringLiteral("M%1%2").arg(label->shift > 0 ? QStringLiteral("+") : QString()).arg(label->shift);
      return QString();
    case 10:
      // A negative score means that there is none; 0 is a real score and is shown.
      if (!match || match->isotopeScore < 0) return none(-1.0);
      return number(match->isotopeScore, 2);
    case 11: {
      // The charges may be fewer than the peaks, and rows without a peak have none; both cases
      // read as 0, which shows a blank cell.
      const int charge = peak && peakAt < m_report.charges.size() ? m_report.charges[peakAt] : 0;
      if (charge == 0) return none(0.0);
      return sortKey ? QVariant(charge) : QVariant(QString::number(charge));
    }
    default:
      break;
  }
  // Peak rows with no product end here, so the library and side product calls below get a real row
  // number.
  if (row == 0) return sortKey ? QVariant(QString()) : QVariant();
  // A product that cannot be made has no Hill formula or mass to show; its formula cell falls back
  // to the library's Formula.
  const bool made = line.kind != Kind::CannotMake;
  // A side product is shown with its parent's row after the parts; it has no row of its own.
  const uint32_t side = match ? match->side : label ? label->side : 0;
  const int parts = library.Result().Parts();
  // The change and parent columns are settled before the switches below, whose default takes any
  // remaining column for a part.
  if (column == kFixedMatchColumns + parts) {
    if (side == 0) return sortKey ? QVariant(QString()) : QVariant();
    return GbkToQString(m_report.sides->ChangeText(row, side));
  }
  if (column > kFixedMatchColumns + parts) {
    if (side == 0) return none(0.0);
    return sortKey ? QVariant(row) : QVariant(QString::number(row));
  }
  // A side product's number, formula, mass and parts come from the side products, addressed by
  // parent row and change. Its own row cell stays blank so that it is not taken for the parent.
  if (side != 0) {
    const CSideProducts& sides = *m_report.sides;
    switch (column) {
      case 12:
        return none(0.0);
      case 13:
        return GbkToQString(sides.ProductNumber(row, side));
      case 14:
        return GbkToQString(sides.HillFormula(row, side));
      case 15:
        return number(sides.Mass(row, side).value_or(0), 6);
      default:
        return GbkToQString(sides.PartText(row, side, column - kFixedMatchColumns));
    }
  }
  switch (column) {
    case 12:
      return sortKey ? QVariant(row) : QVariant(QString::number(row));
    case 13:
      return GbkToQString(library.ProductNumber(row));
    case 14:
      return GbkToQString(made ? library.HillFormula(row) : library.Formula(row));
    case 15:
      if (!made) return none(0.0);
      return number(library.Mass(row).value_or(0), 6);
    default:
      return GbkToQString(library.PartText(row, column - kFixedMatchColumns));
  }
}

CIsobarTableModel::CIsobarTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Each product of a listed formula gets a row. The index and the ion are kept as pointers and not
// owned, so the index has to live as long as the rows are shown.
void CIsobarTableModel::SetGroups(const CMassIndex* index, const CIon* ion, CIsobars isobars) {
  beginResetModel();
  m_index = index;
  m_ion = ion;
  m_isobars = std::move(isobars);
  m_lines.clear();
  // One empty slot for each formula, listed or not, since FormulaText indexes by formula without a
  // check. Refilling it also drops the texts of the previous result.
  m_formulaTexts.assign(m_isobars.formulas.size(), QString());
  // As the command line's table: formulas another product shares or whose
  // ion another formula's lies near, by m/z, their products by row.
  for (size_t k = 0; k < m_isobars.formulas.size(); ++k) {
    const CIsobarFormula& f = m_isobars.formulas[k];
    // A formula with a single product and no neighbour is distinguishable by mass, so it gets no
    // row.
    if (f.products < 2 && f.neighbours == 0) continue;
    // A formula owns a contiguous stretch of positions: first 5 with 2 products takes positions[5]
    // and positions[6].
    for (uint32_t i = f.first; i < f.first + f.products; ++i)
      m_lines.push_back({static_cast<uint32_t>(k), m_isobars.positions[i]});
  }
  endResetModel();
}

// Makes a formula's text on first use and keeps it, an empty string marking one not yet made. All
// products of a formula share the text, so the first one's row is enough to get it.
QString CIsobarTableModel::FormulaText(uint32_t formula) const {
  QString& text = m_formulaTexts[formula];
  if (text.isEmpty()) {
    const uint32_t position = m_isobars.positions[m_isobars.formulas[formula].first];
    text = GbkToQString(m_index->Masses().HillFormula(m_index->RowAt(position)));
  }
  return text;
}

// A valid parent has no rows, which keeps the table flat; the same holds for columnCount and for
// the coverage model.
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
  // The line holds a position in the mass index, not a product row; RowAt and MassAt translate it.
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
  // The nearest formula, its distance and the span are read only when there is a neighbour;
  // otherwise nearest is not used as a position.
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

CCoverageTableModel::CCoverageTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// The ions must come in the order the coverage was computed with, because bit i of a row's ion
// mask is read as m_ions[i]. They are borrowed pointers, as is the index, and have to outlive the
// rows.
void CCoverageTableModel::SetCoverage(const CMassIndex* index, std::vector<const CIon*> ions, CCoverage coverage) {
  beginResetModel();
  m_index = index;
  m_ions = std::move(ions);
  m_coverage = std::move(coverage);
  endResetModel();
}

int CCoverageTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_coverage.rows.size());
}

int CCoverageTableModel::columnCount(const QModelIndex& parent) const {
  const int fixed = static_cast<int>(std::size(uitext::kCoverageColumns));
  if (parent.isValid()) return 0;
  return m_index ? fixed + m_index->Masses().Result().Parts() : fixed;
}

QVariant CCoverageTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
    return QAbstractTableModel::headerData(section, orientation, role);
  const int fixed = static_cast<int>(std::size(uitext::kCoverageColumns));
  if (section < fixed) return UiText(uitext::kCoverageColumns[section]);
  return UiText(uitext::kPartColumn).arg(section - fixed + 1);
}

QVariant CCoverageTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(m_coverage.rows.size())) return {};
  // The coverage has one entry per product in row order, so entry 0 is product row 1 and no row
  // number needs storing.
  const int32_t row = index.row() + 1;
  const CCoverageRow& c = m_coverage.rows[static_cast<size_t>(index.row())];
  const int column = index.column();
  if (role == kProductRowRole) return row;
  if (role == Qt::TextAlignmentRole) {
    // Columns from 10 on are the parts, which are texts; the literal has to follow the size of
    // kCoverageColumns.
    const bool text = column == 0 || column == 2 || column == 3 || column == 5 || column >= 10;
    return QVariant::fromValue(text ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
  }
  if (role != Qt::DisplayRole && role != kSortRole) return {};
  const bool key = role == kSortRole;
  const bool made = c.status != CoverageStatus::CannotMake;
  const bool seen = c.status == CoverageStatus::SeenUnique || c.status == CoverageStatus::SeenShared;
  const CLibraryMasses& library = m_index->Masses();
  switch (column) {
    case 0:
      // The status sorts by a fixed rank and not by its text: unique, shared, not seen, then
      // cannot be made.
      switch (c.status) {
        case CoverageStatus::SeenUnique:
          return key ? QVariant(0) : QVariant(UiText(uitext::kStatusSeenUnique));
        case CoverageStatus::SeenShared:
          return key ? QVariant(1) : QVariant(UiText(uitext::kStatusSeenShared));
        case CoverageStatus::NotSeen:
          return key ? QVariant(2) : QVariant(UiText(uitext::kStatusNotSeen));
        case CoverageStatus::CannotMake:
          return key ? QVariant(3) : QVariant(UiText(uitext::kStatusCannotMake));
      }
      return {};
    case 1:
      return key ? QVariant(row) : QVariant(QString::number(row));
    case 2:
      return GbkToQString(library.ProductNumber(row));
    case 3:
      return GbkToQString(made ? library.HillFormula(row) : library.Formula(row));
    case 4:
      if (!made) return key ? QVariant(0.0) : QVariant();
      return key ? QVariant(library.Mass(row).value_or(0)) : QVariant(Fixed(library.Mass(row).value_or(0), 6));
    case 5: {
      QStringList ions;
      // The mask has one bit per ion, so the shift must stay below 32; further ions are not
      // listed. A mask of 5 (binary 101) names the first and third ions, joined by a space.
      for (size_t i = 0; i < m_ions.size() && i < 32; ++i) {
        if (c.ions & (1u << i))
          ions << QString::fromUtf8(m_ions[i]->name.data(), static_cast<qsizetype>(m_ions[i]->name.size()));
      }
      return ions.join(' ');
    }
    case 6:
      // Error and intensity exist only for a product that was seen; the others show blank and
      // share the sort key -1.
      if (!seen) return key ? QVariant(-1.0) : QVariant();
      return key ? QVariant(c.bestPpm) : QVariant(Fixed(c.bestPpm, 2));
    case 7:
      if (!seen) return key ? QVariant(-1.0) : QVariant();
      return key ? QVariant(c.intensity) : QVariant(QString::fromStdString(FormatShortest(c.intensity)));
    case 8:
      // Blank tells a product that cannot be made from one whose count is really 0, which is shown
      // as "0".
      if (!made) return key ? QVariant(-1) : QVariant();
      return key ? QVariant(c.sameFormula) : QVariant(QString::number(c.sameFormula));
    case 9:
      if (!made) return key ? QVariant(-1) : QVariant();
      return key ? QVariant(c.neighbours) : QVariant(QString::number(c.neighbours));
    default:
      // PartText takes the part counted from 0, while headerData labels the same column from 1.
      return GbkToQString(library.PartText(row, column - static_cast<int>(std::size(uitext::kCoverageColumns))));
  }
}

}  // namespace combicalc
