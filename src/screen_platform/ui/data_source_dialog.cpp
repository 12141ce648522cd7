/*
 * Shows a modal form in which a data source's name and driver are fixed labels and its database
 * file is the only field that can be edited. info() returns the info it was given with only the
 * path replaced, and ConfirmDataSourceWithDialog writes that result back to the caller's info only
 * when the user presses OK.
 */
#include "screen_platform/ui/data_source_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quilbo::ui {

DataSourceDialog::DataSourceDialog(const db::DataSourceInfo& info, QWidget* parent) : QDialog(parent), info_(info) {
  setObjectName(QStringLiteral("DataSourceDialog"));
  setWindowTitle(QStringLiteral("ODBC SQLite3 数据源设置"));
  auto* form = new QFormLayout;
  auto* name = new QLabel(info.name);
  name->setObjectName(QStringLiteral("lblDataSource"));
  form->addRow(QStringLiteral("数据源名称:"), name);
  form->addRow(QStringLiteral("驱动程序:"), new QLabel(info.driver));
  path_ = new QLineEdit(info.databasePath);
  path_->setObjectName(QStringLiteral("txtDatabase"));
  form->addRow(QStringLiteral("数据库文件:"), path_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

db::DataSourceInfo DataSourceDialog::info() const {
  db::DataSourceInfo i = info_;
  // The text is trimmed so that surrounding spaces never reach the path; a cleared field gives an
  // empty path.
  i.databasePath = path_->text().trimmed();
  return i;
}

bool ConfirmDataSourceWithDialog(db::DataSourceInfo& info) {
  DataSourceDialog dialog(info);
  // Cancel, Escape or closing the dialog returns false and leaves info as it was.
  if (dialog.exec() != QDialog::Accepted) return false;
  info = dialog.info();
  return true;
}

}  // namespace quilbo::ui
