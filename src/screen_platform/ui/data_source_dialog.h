#pragma once
// Stands in for the ODBC driver's set-up dialog: shows the data source and
// the database file it will point at; OK registers, Cancel refuses.
#include <QDialog>

#include "platform/db/datasource.h"

class QLineEdit;

namespace quilbo::ui {

class DataSourceDialog : public QDialog {
  Q_OBJECT
 public:
  explicit DataSourceDialog(const db::DataSourceInfo& info, QWidget* parent = nullptr);
  db::DataSourceInfo info() const;

 private:
  db::DataSourceInfo info_;
  QLineEdit* path_;
};

// A confirm callback for db::RegisterDataSource that shows the dialog.
bool ConfirmDataSourceWithDialog(db::DataSourceInfo& info);

}  // namespace quilbo::ui
