// Which files a drag onto the window, or the program's command line, hands over.
#include "file_drop.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace zorvan {

// One URL that is not a local file, or that is a folder, rejects the whole drag rather than only
// that entry. A drag with an empty URL list also gives nothing.
std::optional<QStringList> DraggedFiles(const QMimeData& data) {
    if (!data.hasUrls()) {
        return std::nullopt;
    }
    QStringList paths;
    for (const QUrl& url : data.urls()) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        if (path.isEmpty() || QFileInfo(path).isDir()) {
            return std::nullopt;
        }
        // Shown as the system writes paths: C:\folder\file.json on Windows.
        paths.push_back(QDir::toNativeSeparators(path));
    }
    if (paths.isEmpty()) {
        return std::nullopt;
    }
    return paths;
}

// Two files, one being a folder, or a web address all give nothing, so a caller never has to
// choose among several.
std::optional<QString> DraggedFile(const QMimeData& data) {
    const std::optional<QStringList> paths = DraggedFiles(data);
    if (!paths || paths->size() != 1) {
        return std::nullopt;
    }
    return paths->front();
}

// Copy is preferred to link. A source that offers only a move gets nothing.
std::optional<Qt::DropAction> FileDropAction(Qt::DropActions offered) {
    if (offered.testFlag(Qt::CopyAction)) return Qt::CopyAction;
    if (offered.testFlag(Qt::LinkAction)) return Qt::LinkAction;
    return std::nullopt;
}

// Only the argument after the program is used, and any later ones are ignored. A relative path is
// made absolute against the current directory.
std::optional<QString> ExportNameFromArguments(const QStringList& arguments) {
    if (arguments.size() < 2 || arguments.at(1).isEmpty()) {
        return std::nullopt;
    }
    return QDir::toNativeSeparators(QFileInfo(arguments.at(1)).absoluteFilePath());
}

std::optional<QStringList> AnswerFileDrag(QDropEvent& event) {
    const QMimeData* data = event.mimeData();
    // Missing mime data is refused like a drag of no files.
    std::optional<QStringList> paths = data != nullptr ? DraggedFiles(*data) : std::nullopt;
    const std::optional<Qt::DropAction> action = FileDropAction(event.possibleActions());
    if (!paths || !action) {
        event.ignore();
        return std::nullopt;
    }
    // The action is set before accept, so the accept takes copy or link rather than whatever the
    // source proposed.
    event.setDropAction(*action);
    event.accept();
    return paths;
}

}  // namespace zorvan
