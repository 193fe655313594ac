// Which files a drag onto the window, or the program's command line, hands over.
#pragma once

#include <optional>

#include <QString>
#include <QStringList>
#include <Qt>

class QDropEvent;
class QMimeData;

namespace zorvan {

/// The path of the one local file a drag carries: exactly one URL, a local
/// one, that is not a folder. Nothing for anything else (several files, a
/// folder, a web address, plain text).
std::optional<QString> DraggedFile(const QMimeData& data);

/// The paths of the local files a drag carries, in its order: one or more
/// URLs, every one a local file that is not a folder. Nothing when any URL
/// is something else.
std::optional<QStringList> DraggedFiles(const QMimeData& data);

/// The action to take a dragged file with: copying (or, when the source
/// offers only that, linking), never moving, since a move would have the
/// file manager delete the export. Nothing when the source offers neither.
std::optional<Qt::DropAction> FileDropAction(Qt::DropActions offered);

/// The export the program was started with (`arguments` as the application
/// gives them, the program first): the one argument after the program, as an
/// absolute path. Nothing without arguments.
std::optional<QString> ExportNameFromArguments(const QStringList& arguments);

/// Answers a drag-enter, drag-move or drop event that carries URLs: accepts
/// it with `FileDropAction` and gives the dragged files' paths
/// (DraggedFiles), or refuses it (no drop cursor) and gives nothing.
std::optional<QStringList> AnswerFileDrag(QDropEvent& event);

}  // namespace zorvan
