#include "maintenance/screens/runConverter.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "maintenance/screens/FileDialog.h"
#include "maintenance/edition_exchange.h"
#include "maintenance/screens/result_boxes.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/ScreenParts.h"
#include "platform/ui/messages.h"

namespace quilbo::maintenance {

namespace {

const QString kExportMessage = QStringLiteral("数 据 变 换 中 ！！");
const QString kImportMessage = QStringLiteral("日 文 版 数 据 导 入 中 ！！");

std::optional<ChosenFolder> PickFolder(QWidget* over) {
  const PickResult r = FileDialog::pick(over, BackupFilesPattern());
  if (!r.ok) return std::nullopt;
  return ChosenFolder{r.folderWithSeparator(), r.files};
}

FolderChooser& Chooser() {
  static FolderChooser chooser = PickFolder;
  return chooser;
}

// The folder holds the 23 exchange files, T_001.txt to T_023.txt (the
// backup's own names, letter case ignored), and nothing else but their set
// record.
bool HoldsTheExchangeFiles(QStringList files) {
  files.removeIf([](const QString& f) { return f.compare(FolderRecordName(), Qt::CaseInsensitive) == 0; });
  const QStringList wanted = BackupFilesPattern().names;
  return files.size() == wanted.size() && std::all_of(wanted.begin(), wanted.end(), [&](const QString& w) {
           return files.contains(w, Qt::CaseInsensitive);
         });
}

}  // namespace

FolderChooser runConverter::setFolderChooser(FolderChooser chooser) {
  FolderChooser previous = Chooser();
  Chooser() = chooser ? std::move(chooser) : FolderChooser(PickFolder);
  return previous;
}

QString runConverter::helpText() {
  return QStringLiteral("单击“中文版数据导出”，将录入的数据导出供日文版系统导入用。\r\n"
                        "单击“日文版数据导入”，将日文版数据导入本系统。\r\n"
                        "\r\n"
                        "注意：文字按本系统自带的字符对照表变换。两套本系统之间交换数据完全准确；"
                        "与日文版交换数据时，须使用与日文版逐行一致的字符对照表，否则文字无法正确变换。\r\n");
}

runConverter::runConverter() {
  setObjectName(QStringLiteral("runConverter"));
  setTitle(QStringLiteral("中日文版数据变换处理"));
  setScreenKeys(ui::ScreenKey::All);

  auto* heading = ui::MakeHeading(QStringLiteral("中日文版数据变换处理"), "lblTitle");
  lblReadMe = new QLabel;
  lblReadMe->setObjectName(QStringLiteral("lblReadMe"));
  lblReadMe->setWordWrap(true);

  cmdBackUp = ui::MakeButton("cmdBackUp", QStringLiteral("中文版数据导出(C)"),
                             QStringLiteral("将录入的数据导出供日文版变换用。"), QSize(180, 40));
  cmdConverter = ui::MakeButton("cmdConverter", QStringLiteral("日文版数据导入(J)"),
                                QStringLiteral("把日文版数据导入本系统。"), QSize(180, 40));
  cmdBack = ui::MakeButton("cmdBack", QStringLiteral("返回上一页(X)"), QStringLiteral("返回上一个界面。"), QSize(140, 36));
  cmdQuestion = ui::MakeButton("cmdQuestion", QStringLiteral("帮助"), QString(), QSize(80, 36));

  auto* frame = new QGroupBox(QStringLiteral("日文版数据导入时是否进行中文文字变换"));
  frame->setObjectName(QStringLiteral("fraOption"));
  optYes = new QRadioButton(QStringLiteral("是"));
  optYes->setObjectName(QStringLiteral("optYes"));
  optNo = new QRadioButton(QStringLiteral("否"));
  optNo->setObjectName(QStringLiteral("optNo"));
  optNo->setChecked(true);
  auto* options = new QHBoxLayout(frame);
  options->addWidget(optYes);
  options->addWidget(optNo);
  options->addStretch();

  lblMessage = new QLabel(kExportMessage);
  lblMessage->setObjectName(QStringLiteral("lblMessage"));
  QFont f = lblMessage->font();
  f.setPointSizeF(14);
  f.setBold(true);
  lblMessage->setFont(f);
  lblMessage->setAlignment(Qt::AlignCenter);
  lblMessage->setVisible(false);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdBackUp);
  buttons->addWidget(cmdConverter);
  buttons->addStretch();
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(cmdQuestion);
  bottom->addStretch();
  bottom->addWidget(cmdBack);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(lblReadMe);
  layout->addLayout(buttons);
  layout->addWidget(frame);
  layout->addWidget(lblMessage);
  layout->addStretch();
  layout->addLayout(bottom);
  resize(600, 380);

  connect(cmdBackUp, &QPushButton::clicked, this, [this] { cmdBackUp_Click(); });
  connect(cmdConverter, &QPushButton::clicked, this, [this] { cmdConverter_Click(); });
  connect(cmdBack, &QPushButton::clicked, this, &QWidget::close);
  connect(cmdQuestion, &QPushButton::clicked, this, [] { ui::ShowMessage(helpText(), ui::Icon::Information); });
}

bool runConverter::loadScreen() {
  centre();
  lblReadMe->setText(QStringLiteral("使用中日文版数据变换功能，可以避免数据重复录入，提高工作效率。\r\n"));
  refreshCaption();
  return true;
}

void runConverter::endOperation() {
  lblMessage->setVisible(false);
  cmdBack->setFocus();
  ui::Repaint(this);
}

bool runConverter::exportTo(const QString& folder) {
  lblMessage->setText(kExportMessage);
  lblMessage->setVisible(true);
  ui::Repaint(this);
  const bool ok = ExportEditionOnScreen(folder, lblMessage);
  endOperation();
  return ok;
}

bool runConverter::importFrom(const ChosenFolder& chosen) {
  // A write the folder holds half-done is put in order before its files are
  // counted: the earlier files may wait under hidden names.
  if (!RecoverPickedFolder(chosen.path, FolderRecordName())) return false;
  if (!HoldsTheExchangeFiles(MatchingFiles(chosen.path, BackupFilesPattern()))) {
    ui::ShowMessage(QStringLiteral("没找到符合条件的数据，中止日文版数据导入处理。"), ui::Icon::Exclamation);
    return false;
  }
  // Importing over a switched-in previous year would overwrite that year and
  // strand the current year's copy kept for the return.
  if (!Run().NowYearLoaded) {
    ui::ShowMessage(QStringLiteral("现在使用的是上一年度的数据，不能导入。请先返回本年度，再进行日文版数据导入处理。"),
                    ui::Icon::Exclamation);
    return false;
  }
  bool current = false;
  if (!ui::ShowResult(CheckCompany(chosen.path, current)) || !current) {
    ui::ShowMessage(QStringLiteral("要导入的数据不是现在使用中的") + ui::CurrentSetName() +
                        QStringLiteral("的数据，\n\n中止日文版数据导入处理。"),
                    ui::Icon::Exclamation);
    return false;
  }
  lblMessage->setText(kImportMessage);
  lblMessage->setVisible(true);
  ui::Repaint(this);
  const bool ok = ImportEditionOnScreen(chosen.path, optYes->isChecked() ? CharacterList::Chinese : CharacterList::Japanese,
                                        nullptr, lblMessage, AskToReadUnchecked);
  if (ok) {
    refreshCaption();
    if (opener()) opener()->setWindowTitle(ui::ScreenCaption(Run().DataMenuTitle));
  }
  endOperation();
  return ok;
}

void runConverter::cmdBackUp_Click() {
  const std::optional<ChosenFolder> chosen = Chooser()(this);
  if (!chosen) return;
  exportTo(chosen->path);
}

void runConverter::cmdConverter_Click() {
  const std::optional<ChosenFolder> chosen = Chooser()(this);
  if (!chosen) return;
  importFrom(*chosen);
}

bool ExportEditionOnScreen(const QString& folder, QLabel* message) {
  std::optional<ui::BusyCursor> busy;
  busy.emplace();
  Result exported = ExportEditionFiles(folder);
  busy.reset();
  if (message) message->setVisible(false);
  while (exported.isDatabaseInUse() &&
         ui::AskRetryWhileDatabaseInUse(db::DbConnection().databasePath(), QStringLiteral("不导出数据"))) {
    if (message) message->setVisible(true);
    busy.emplace();
    exported = ExportEditionFiles(folder);
    busy.reset();
    if (message) message->setVisible(false);
  }
  if (exported) ui::ShowMessage(QStringLiteral("数据导出成功！"), ui::Icon::Information);
  return ui::ShowResult(exported);
}

bool ImportEditionOnScreen(const QString& folder, CharacterList list, ImportOutcome* outcome, QLabel* message,
                           const UncheckedQuestion& askUnchecked) {
  std::optional<ui::BusyCursor> busy;
  auto finish = [&busy, message] {
    busy.reset();
    if (message) message->setVisible(false);
  };
  UncheckedQuestion ask;
  if (askUnchecked)
    ask = [&](const QString& warning) {
      finish();
      if (!askUnchecked(warning)) return false;
      busy.emplace();
      return true;
    };
  busy.emplace();
  ImportOutcome imported;
  Result result = ImportEditionFiles(folder, list, &imported, ask);
  finish();
  while (result.isDatabaseInUse() &&
         ui::AskRetryWhileDatabaseInUse(db::DbConnection().databasePath(), QStringLiteral("不导入数据"))) {
    if (message) message->setVisible(true);
    busy.emplace();
    result = ImportEditionFiles(folder, list, &imported, ask);
    finish();
  }
  if (result) {
    if (outcome) *outcome = imported;
    ui::ShowMessage(ImportNotice(imported), ui::Icon::Information);
  }
  return ui::ShowResult(result);
}

}  // namespace quilbo::maintenance
