/*
 * Chooses dialog icons and type names from path facts and file-name extensions, never from file
 * contents.
 */
#include "wizard/name_only_icons.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace wizard {

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
    // A root gets the drive icon, a folder gets the folder icon, and everything else gets the
    // single generic file icon.
    if (info.isRoot()) return icon(QAbstractFileIconProvider::Drive);
    if (info.isDir()) return icon(QAbstractFileIconProvider::Folder);
    return icon(QAbstractFileIconProvider::File);
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
    // Folders and other non-files keep the base class's type name.
    if (!info.isFile()) return QFileIconProvider::type(info);
    // MatchExtension never opens the file.
    return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
}

}  // namespace wizard
