/*
 * Maps an errno value to a fixed sentence; a few pairs of values share one sentence.
 */
#include "platform/core/system_error.h"

#include <cerrno>

namespace quilbo {

QString SystemErrorText(int err) {
  switch (err) {
    // 0 gets a sentence of its own, with no number.
    case 0: return QStringLiteral("系统没有说明原因");
    case EIO: return QStringLiteral("磁盘或存储介质读写出错（输入/输出错误）");
    case ENOSPC: return QStringLiteral("磁盘空间不足");
    case EDQUOT: return QStringLiteral("超出了磁盘的使用限额");
    case EROFS: return QStringLiteral("该位置是只读的（只读的磁盘、光盘或写保护的存储介质）");
    // EACCES and EPERM read the same to the user.
    case EACCES:
    case EPERM: return QStringLiteral("没有权限（文件或文件夹是只读的，或不允许本程序写入）");
    case ENOENT: return QStringLiteral("文件或文件夹不存在");
    case ENOTDIR: return QStringLiteral("路径中的某一级不是文件夹");
    case EISDIR: return QStringLiteral("这是一个文件夹，不是文件");
    case EEXIST: return QStringLiteral("同名的文件已存在");
    case ENOTEMPTY: return QStringLiteral("文件夹不是空的");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("文件正被其他程序使用");
    case EMFILE:
    case ENFILE: return QStringLiteral("同时打开的文件太多");
    case ENAMETOOLONG: return QStringLiteral("文件名或路径太长");
    case EFBIG: return QStringLiteral("文件太大");
    case ELOOP: return QStringLiteral("链接过多或指向自身");
    case EXDEV: return QStringLiteral("不能在不同的磁盘之间改名");
    case ENXIO:
    case ENODEV: return QStringLiteral("设备不存在或没有准备好");
    case ENOMEM: return QStringLiteral("内存不足");
    // EINTR and EAGAIN both read as an interrupted operation.
    case EINTR:
    case EAGAIN: return QStringLiteral("操作被中断");
    default: break;
  }
  // Any other value is shown by its number: 9999 gives "系统错误（错误号 9999）".
  return QStringLiteral("系统错误（错误号 %1）").arg(err);
}

}  // namespace quilbo
