#pragma once
// The mass-spectrum window of a run's result: a peak list pasted or loaded,
// the ions and the tolerance, the matches in a sortable table (double-click
// shows the product in the report), the candidates of one typed m/z, the
// matches saved as TSV or CSV, and the products no spectrum can tell apart.

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ms/matchtable.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSortFilterProxyModel;
class QTableView;
class QTabWidget;

namespace combicalc {

class CCoverageTableModel;
class CIsobarTableModel;
class CMatchTableModel;

class CMatchWindow : public QDialog {
  Q_OBJECT
 public:
  // result must outlive the window; showRow is called with the product row
  // (1 for the first) of a match the user double-clicks.
  CMatchWindow(const CCombinationResult& result, std::function<void(int32_t row)> showRow, QWidget* parent = nullptr);
  ~CMatchWindow() override;

  // The controls as the user sets them.
  void SetPeakText(const QString& text);
  // Chooses these ions (all of one polarity): the polarity of the first is
  // shown, and ions not offered yet are added.
  void SetIons(const std::vector<const CIon*>& ions);
  // The ion notation field's "添加": the typed ion is offered and chosen, and
  // its polarity shown; a notation that is no ion is told in a box. Returns
  // whether the ion was added or chosen.
  bool AddTypedIon(const QString& notation);
  void SetTolerance(double value, bool ppm);
  void SetListMissing(bool on);
  // The side products the boxes choose (null for none), made over the window's index.
  std::shared_ptr<const CSideProducts> ChosenSides() const;

  // "打开峰列表...": asks for a file and loads it.
  void OnLoadPeaks();
  // Loads the peak list at path: shown in the text field, or held aside when
  // it is too large to show. A faulty list is told in a box naming the file and
  // the line, and nothing changes. Returns whether it was loaded.
  bool LoadPeaks(const QString& path);
  // "匹配": matches the peaks with the chosen ions and tolerance and groups
  // the isobars for the first chosen ion. A faulty list or no ion is told in a
  // box and the tables stay. Returns whether it matched.
  bool OnMatch();
  // The find field: a single m/z shows its candidates in the match table at
  // once; an empty field shows the matches again; other text changes nothing.
  void OnFind(const QString& text);
  // "另存为...": asks for a file name and saves.
  void OnSaveAs();
  // Saves the matches (not the candidates of a find) to path: comma-separated
  // when the name ends in .csv, otherwise tab-separated, UTF-8. A failure is
  // told in a box and the old file stays whole. Returns whether it was saved.
  bool SaveTo(const QString& path);

  QTableView* MatchView() const { return m_matchView; }
  QTableView* IsobarView() const { return m_isobarView; }
  QTableView* CoverageView() const { return m_coverageView; }
  QString CoverageSummary() const;
  const CMatchTableModel* MatchModel() const { return m_matchModel; }
  QString MatchSummary() const;
  QString IsobarSummary() const;

 private:
  std::vector<const CIon*> ChosenIons() const;
  // The ion controls: the polarity, a box per ion of it, the notation field.
  QWidget* BuildIonsBox();
  // The side-product boxes: a part missing, and the common shifts.
  QWidget* BuildSideBox();
  void AddIonBox(const CIon* ion, bool checked);
  // Shows the boxes of the ions of one polarity, in the order they were added.
  void ShowPolarity(bool positive);
  bool PositiveChosen() const;
  CTolerance ChosenTolerance() const;
  // The peak options as the controls set them; false, told in a box, for a
  // retention-time window or a scan number that cannot be read.
  bool ChosenPeakOptions(CPeakOptions& options);
  static bool SameSelection(const CPeakOptions& a, const CPeakOptions& b);
  // Reads the peak file at path; a fault is told in a box.
  bool ReadPeaksFrom(const QString& path, CPeakOptions options, CPeakSource& source);
  // Holds the peaks of a file too large to show, or of a spectrum file.
  void HoldPeaks(const QString& path, const CPeakOptions& options, CPeakSource source);
  void ShowPeakError(const QString& source, const CPeakError& error);
  void UpdateIsobars(const CIon& ion, const CTolerance& tolerance);
  void OnActivated(const QModelIndex& proxyIndex);

  std::unique_ptr<CLibraryMasses> m_library;
  std::unique_ptr<CMassIndex> m_index;
  std::function<void(int32_t)> m_showRow;

  QPlainTextEdit* m_peakEdit = nullptr;
  QLabel* m_loadedLabel = nullptr;
  QCheckBox* m_decimalComma = nullptr;
  QLineEdit* m_scan = nullptr;
  QLineEdit* m_rt = nullptr;
  // Every ion offered, named or typed, with its box; only those of the chosen
  // polarity are shown and matched.
  std::vector<std::pair<const CIon*, QCheckBox*>> m_ionBoxes;
  QComboBox* m_polarity = nullptr;
  QLineEdit* m_ionNotation = nullptr;
  QGridLayout* m_ionGrid = nullptr;
  QDoubleSpinBox* m_tolerance = nullptr;
  QComboBox* m_unit = nullptr;
  QCheckBox* m_missing = nullptr;
  QCheckBox* m_deletions = nullptr;
  std::vector<std::pair<CShift, QCheckBox*>> m_shiftBoxes;
  QLineEdit* m_find = nullptr;
  QLabel* m_matchSummary = nullptr;
  QLabel* m_isobarSummary = nullptr;
  QTabWidget* m_tabs = nullptr;
  QTableView* m_matchView = nullptr;
  QTableView* m_isobarView = nullptr;
  QTableView* m_coverageView = nullptr;
  QLabel* m_coverageSummary = nullptr;
  CCoverageTableModel* m_coverageModel = nullptr;
  QSortFilterProxyModel* m_coverageProxy = nullptr;
  CMatchTableModel* m_matchModel = nullptr;
  CIsobarTableModel* m_isobarModel = nullptr;
  QSortFilterProxyModel* m_matchProxy = nullptr;
  QSortFilterProxyModel* m_isobarProxy = nullptr;

  // A loaded list too large for the text field, or a spectrum file's merged
  // scans; empty when the field holds the peaks. Read from m_loadedPath with
  // m_loadedOptions.
  std::vector<CPeak> m_loadedPeaks;
  QString m_loadedPath;
  CPeakOptions m_loadedOptions;
  // The last matching, shown again when the find field is emptied.
  std::optional<CMatchReport> m_matched;
};

}  // namespace combicalc
