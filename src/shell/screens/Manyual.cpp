#include "shell/screens/Manyual.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace quilbo::shell {

namespace {
// The picture's size; the window fits it.
constexpr int kPictureWidth = 794;
constexpr int kPictureHeight = 547;
}  // namespace

Manyual::Manyual() {
  setObjectName(QStringLiteral("Manyual"));
  // A picture of the day sheet with three numbered notes on its grids.
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setAlignment(Qt::AlignCenter);
  const QPixmap picture(QStringLiteral(":/pictures/manyual.png"));
  if (picture.isNull()) {
    Image1->setFrameShape(QFrame::Box);
    Image1->setText(QStringLiteral("日间结算使用说明"));
  } else {
    Image1->setPixmap(picture);
  }
  Image1->setGeometry(0, 0, kPictureWidth, kPictureHeight);

  cmdBack = new QPushButton(QStringLiteral("返回上一页(X)"), this);
  cmdBack->setObjectName(QStringLiteral("cmdBack"));
  cmdBack->resize(130, 34);
  connect(cmdBack, &QPushButton::clicked, this, &QWidget::close);

  setFixedSize(kPictureWidth, kPictureHeight);
  setTitle(QStringLiteral("帮助"));
  // The button's caption names X; the key does what the button does.
  setScreenKeys(ui::ScreenKey::XLeaves);
}

void Manyual::resizeEvent(QResizeEvent* event) {
  ui::Screen::resizeEvent(event);
  Image1->setGeometry(rect());
  cmdBack->move(width() - cmdBack->width() - 12, height() - cmdBack->height() - 12);
  cmdBack->raise();
}

}  // namespace quilbo::shell
