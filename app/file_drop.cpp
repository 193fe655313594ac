#include "file_drop.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace zorvan {

std::optional<QString> DraggedFile(const QMimeData& data) {
    if (!data.hasUrls()) {
        return std::nullopt;
    }
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) {
        return std::nullopt;
    }
    const QString path = urls.front().toLocalFile();
    if (path.isEmpty() || QFileInfo(path).isDir()) {
        return std::nullopt;
    }
    // Shown as the system writes paths: C:\folder\file.json on Windows.
    return QDir::toNativeSeparators(path);
}

std::optional<Qt::DropAction> FileDropAction(Qt::DropActions offered) {
    if (offered.testFlag(Qt::CopyAction)) return Qt::CopyAction;
    if (offered.testFlag(Qt::LinkAction)) return Qt::LinkAction;
    return std::nullopt;
}

std::optional<QString> ExportNameFromArguments(const QStringList& arguments) {
    if (arguments.size() < 2 || arguments.at(1).isEmpty()) {
        return std::nullopt;
    }
    return QDir::toNativeSeparators(QFileInfo(arguments.at(1)).absoluteFilePath());
}

std::optional<QString> AnswerFileDrag(QDropEvent& event) {
    const QMimeData* data = event.mimeData();
    std::optional<QString> path = data != nullptr ? DraggedFile(*data) : std::nullopt;
    const std::optional<Qt::DropAction> action = FileDropAction(event.possibleActions());
    if (!path || !action) {
        event.ignore();
        return std::nullopt;
    }
    event.setDropAction(*action);
    event.accept();
    return path;
}

}  // namespace zorvan
