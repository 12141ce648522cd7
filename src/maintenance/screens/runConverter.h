#pragma once
// The edition-exchange screen "中日文版数据变换处理", opened from the
// data-processing menu, which hides while it is open and comes back when it
// closes. "中文版数据导出(C)" writes the current set as exchange files into a
// chosen folder; "日文版数据导入(J)" reads 23 exchange files of the current
// set back in place of its data, decoding texts with the Chinese ("是") or
// the Japanese ("否", the default) side of the character table.
//
// Limit (also in the screen's help): our character table is our own, so the
// exchange between two installations of this program is exact, while files
// of the Japanese-language edition need a table that matches that edition's
// own table row by row.
//
// The folder comes from the chooser (the file picker in the program; tests
// replace it). exportTo and importFrom are the two operations once a folder
// is chosen.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "maintenance/edition_exchange.h"
#include "screen_platform/ui/screen.h"

class QLabel;
class QPushButton;
class QRadioButton;

namespace quilbo::maintenance {

struct ChosenFolder {
  QString path;
  QStringList files;  // the names of the picker's file list (the import counts
                      // the folder's files again once it is put in order)
};
using FolderChooser = std::function<std::optional<ChosenFolder>(QWidget* over)>;

class runConverter : public ui::Screen {
  Q_OBJECT
 public:
  runConverter();

  // Replaces the folder chooser (an empty one restores the file picker).
  static FolderChooser setFolderChooser(FolderChooser chooser);

  // The operations behind the two buttons, once the folder is chosen.
  bool exportTo(const QString& folder);
  bool importFrom(const ChosenFolder& chosen);

  static QString helpText();

  QPushButton* cmdBackUp;
  QPushButton* cmdConverter;
  QPushButton* cmdBack;
  QPushButton* cmdQuestion;
  QRadioButton* optYes;
  QRadioButton* optNo;
  QLabel* lblMessage;
  QLabel* lblReadMe;

 protected:
  bool loadScreen() override;

 private:
  void cmdBackUp_Click();
  void cmdConverter_Click();
  void endOperation();
};

// The exchange operations as the screen runs them: the hourglass while they
// work, message (the screen's lblMessage, when given) hidden before the
// closing box, then "数据导出成功！" / ImportNotice or the failure's box.
// The import hides both before askUnchecked asks. A database file another
// program holds is asked about (重试/取消) until the operation is done or
// the user cancels. True on success.
bool ExportEditionOnScreen(const QString& folder, QLabel* message = nullptr);
bool ImportEditionOnScreen(const QString& folder, CharacterList list, ImportOutcome* outcome = nullptr,
                           QLabel* message = nullptr, const UncheckedQuestion& askUnchecked = {});

}  // namespace quilbo::maintenance
