#include "resultdlg.h"

#include "reportview.h"

// Placeholder until the result dialog is finished.
namespace combicalc {

CResultDlg::CResultDlg(QWidget* parent) : QDialog(parent), m_view(new CReportView(this)) {}
CResultDlg::~CResultDlg() = default;
void CResultDlg::SetResult(const CCombinationResult* result) { m_result = result; }
void CResultDlg::SetReportHtml(std::string htmlGbk) {
  m_strReportHtml = std::move(htmlGbk);
  m_haveHtml = true;
}
void CResultDlg::SetReportText(std::string plainGbk) { m_view->SetReport(std::move(plainGbk)); }
CReportView* CResultDlg::View() const { return m_view; }
void CResultDlg::OnSelectAll() {}
void CResultDlg::OnCopy() {}
void CResultDlg::OnSaveAs() {}
bool CResultDlg::SaveTo(const QString&) { return false; }

}  // namespace combicalc
