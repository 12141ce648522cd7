/*
 * Runs the edition-exchange screen: it chooses a folder, then exports the current set's exchange
 * files into it or imports them from it. It also holds ExportEditionOnScreen and
 * ImportEditionOnScreen, which other screens use. Both directions show lblMessage and the
 * hourglass while the exchange layer works and hide them before any question or closing box. A
 * database file another program holds becomes a retry question. The folder chooser is a
 * function-local static, so setFolderChooser changes it for every runConverter until it is
 * replaced again.
 */
#include "maintenance/screens/runConverter.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "maintenance/screens/FileDialog.h"
#include "maintenance/edition_exchange.h"
#include "maintenance/screens/result_boxes.h"
#include "platform/core/run_state.h"
#include "screen_platform/ui/busy_cursor.h"
#include "screen_platform/ui/screen_parts.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::maintenance {

namespace {

const QString kExportMessage = QStringLiteral("数 据 变 换 中 ！！");
const QString kImportMessage = QStringLiteral("日 文 版 数 据 导 入 中 ！！");

// A cancelled picker gives nullopt. Otherwise the result is the folder with its trailing separator
// and the names the picker's file list showed.
std::optional<ChosenFolder> PickFolder(QWidget* over) {
  const PickResult r = FileDialog::pick(over, BackupFilesPattern());
  if (!r.ok) return std::nullopt;
  return ChosenFolder{r.folderWithSeparator(), r.files};
}

// Built on first use and starts as PickFolder; the clicks and setFolderChooser share this one
// object.
FolderChooser& Chooser() {
  static FolderChooser chooser = PickFolder;
  return chooser;
}

// What the import asks on the screen: the hourglass and message (when
// given) while it works, both hidden before a question; after the user
// chooses to read an unchecked folder only the hourglass comes back.
EditionImportQuestions ImportQuestions(std::optional<ui::BusyCursor>& busy, QLabel* message,
                                       const UncheckedQuestion& askUnchecked) {
  EditionImportQuestions q;
  // These callbacks capture busy by reference, so the caller's optional must outlive the import
  // that calls them.
  q.working = [&busy, message] {
    if (message) message->setVisible(true);
    busy.emplace();
  };
  q.waiting = [&busy, message] {
    busy.reset();
    if (message) message->setVisible(false);
  };
  // After the user agrees to read an unchecked folder, only the hourglass returns; the message
  // stays hidden.
  q.resumed = [&busy] { busy.emplace(); };
  q.readUnchecked = askUnchecked;
  q.retryWhileInUse = ui::RetryQuestion(QStringLiteral("不导入数据"));
  return q;
}

// The closing boxes of an import: the notice after a success, then the
// boxes the result carries. Whether it succeeded.
bool ShowImportResult(const Result& result, const ImportOutcome& imported) {
  // The notice comes only on success and before ShowResult; a failed import shows just
  // ShowResult's box.
  if (result) ui::ShowMessage(ImportNotice(imported), ui::Icon::Information);
  return ui::ShowResult(result);
}

}  // namespace

// The previous chooser is returned, so a test can put it back; an empty chooser resets to
// PickFolder.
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
  // Checked by default, so an import decodes with the Japanese list unless 是 is chosen.
  optNo->setChecked(true);
  auto* options = new QHBoxLayout(frame);
  options->addWidget(optYes);
  options->addWidget(optNo);
  options->addStretch();

  // Starts with the export text; importFrom sets the import text when its work begins.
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

// The message is shown and repainted before the export starts. ExportEditionOnScreen hides it
// before its boxes, and endOperation hides it again and moves the focus to cmdBack.
bool runConverter::exportTo(const QString& folder) {
  lblMessage->setText(kExportMessage);
  lblMessage->setVisible(true);
  ui::Repaint(this);
  const bool ok = ExportEditionOnScreen(folder, lblMessage);
  endOperation();
  return ok;
}

bool runConverter::importFrom(const ChosenFolder& chosen) {
  std::optional<ui::BusyCursor> busy;
  // Stays false when the import is refused before it begins, so endOperation is skipped and the
  // screen is left as it was.
  bool started = false;
  EditionImportQuestions questions = ImportQuestions(busy, lblMessage, AskToReadUnchecked);
  questions.setName = ui::CurrentSetName();
  // The progress message is first shown, with its text, when the import
  // itself begins; a retry only shows it again.
  questions.working = [&, shown = questions.working] {
    if (!started) {
      started = true;
      lblMessage->setText(kImportMessage);
      lblMessage->setVisible(true);
      ui::Repaint(this);
    }
    shown();
  };
  ImportOutcome imported;
  const Result result = ImportEditionFromFolder(Run().CurrentCID, chosen.path,
                                                optYes->isChecked() ? CharacterList::Chinese : CharacterList::Japanese,
                                                questions, &imported);
  // The captions follow the imported books record by themselves.
  const bool ok = ShowImportResult(result, imported);
  // Refused before the import began, the screen is left as it was.
  if (started) endOperation();
  return ok;
}

void runConverter::cmdBackUp_Click() {
  // Chooser() is read on every click, so a chooser set by setFolderChooser takes effect on the
  // next press.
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
  // The message (shown by the caller at first) is shown again for a retry
  // and goes before any box.
  const Result exported = ui::RetriedWhileDatabaseInUse(
      [&] {
        if (message) message->setVisible(true);
        // A new hourglass for each attempt, restored before the message is hidden, so a retry
        // question appears with the normal cursor.
        ui::BusyCursor busy;
        Result r = ExportEditionFiles(Run().CurrentCID, folder);
        busy.restore();
        if (message) message->setVisible(false);
        return r;
      },
      QStringLiteral("不导出数据"));
  // The success notice precedes ShowResult, which then returns whether the export succeeded.
  if (exported) ui::ShowMessage(QStringLiteral("数据导出成功！"), ui::Icon::Information);
  return ui::ShowResult(exported);
}

bool ImportEditionOnScreen(const QString& folder, CharacterList list, ImportOutcome* outcome, QLabel* message,
                           const UncheckedQuestion& askUnchecked) {
  std::optional<ui::BusyCursor> busy;
  ImportOutcome imported;
  // The questions come from ImportQuestions, including its retry question "不导入数据"; busy lives in
  // this function, so it outlives every callback call.
  const Result result =
      ImportEditionRetrying(Run().CurrentCID, folder, list, ImportQuestions(busy, message, askUnchecked), &imported);
  const bool ok = ShowImportResult(result, imported);
  // outcome is written only on success; after a failure the caller's value is left as it was.
  if (ok && outcome) *outcome = imported;
  return ok;
}

}  // namespace quilbo::maintenance
