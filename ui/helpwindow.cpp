/*
 * Shows the bundled help pages in a text browser with a contents and a back button. The contents
 * button and ShowTopic both build their address with HelpUrl, while the browser itself follows
 * links and keeps the history.
 */
#include "helpwindow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/gbkstring.h"
#include "ui/uitexts.h"

namespace combicalc {
namespace {

QUrl HelpUrl(std::string_view page) { return QUrl(QStringLiteral("qrc:/help/") + UiText(page)); }

}  // namespace

CHelpWindow::CHelpWindow(QWidget* parent) : QWidget(parent, Qt::Window), m_browser(new QTextBrowser(this)) {
  setWindowTitle(UiText(uitext::kHelpTitle));
  // A top-level widget does not take over its parent's font by itself.
  if (parent) setFont(parent->font());
  auto* contents = new QPushButton(UiText(uitext::kHelpContents), this);
  contents->setObjectName(QStringLiteral("contents"));
  auto* back = new QPushButton(UiText(uitext::kHelpBack), this);
  back->setObjectName(QStringLiteral("back"));
  // There is no history yet; from here on backwardAvailable switches the button.
  back->setEnabled(false);
  connect(contents, &QPushButton::clicked, this, [this] { m_browser->setSource(HelpUrl(kHelpContentsPage)); });
  connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
  connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(contents);
  buttons->addWidget(back);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(m_browser);
  m_browser->setOpenLinks(true);
  resize(640, 520);
}

void CHelpWindow::ShowTopic(std::string_view page) {
  m_browser->setSource(HelpUrl(page));
  // show alone does not bring forward a window already open behind others.
  show();
  raise();
  activateWindow();
}

}  // namespace combicalc
