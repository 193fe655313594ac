// "Keep ids from": the earlier import file proposed, and what Convert asks and says when it keeps ids.
#include "keep_ids.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "plant/previous_import.h"
#include "plant/reuse_report.h"

namespace zorvan {
namespace {

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

/// Whether the file at `path` is an import file holding a device named `deviceName`.
bool HoldsDeviceNamed(const QString& path, const std::string& deviceName) {
    try {
        for (const ScadaDevice& device : ReadPreviousDevices(path.toStdString())) {
            if (device.name == deviceName) return true;
        }
    } catch (const PreviousImportError&) {
        // An export, or any other file of the folder: not a proposal.
    }
    return false;
}

}  // namespace

QString LikelyPreviousImport(const QString& exportPath, const QString& deviceName) {
    const QFileInfo exportFile(exportPath);
    if (exportPath.isEmpty() || !exportFile.isFile()) return {};
    // Newest first; the name filter ignores case, so ".JSON" is found too.
    const QFileInfoList files =
        exportFile.absoluteDir().entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Time);
    for (const QFileInfo& file : files) {
        if (file == exportFile) continue;
        const QString path = QDir::toNativeSeparators(file.absoluteFilePath());
        if (HoldsDeviceNamed(path, deviceName.toStdString())) return path;
    }
    return {};
}

QString ReplaceQuestion(const QString& outputPath, const IdReuse& reuse) {
    const QString name = QFileInfo(outputPath).fileName();
    QStringList lines{
        QStringLiteral("\"%1\" is there already. Written with the ids kept, it gives the SCADA:").arg(name)};
    for (const ReuseCount& count : reuse.Counts()) {
        const QString device = FromUtf8(count.deviceName);
        lines << (count.deviceReused
                      ? QStringLiteral("Device \"%1\" keeps its id.").arg(device)
                      : QStringLiteral("Device \"%1\" gets a new id: the SCADA takes it for another device.")
                            .arg(device));
        lines << QStringLiteral("Tags kept: %1").arg(count.tagsReused);
        lines << QStringLiteral("Tags new: %1").arg(count.tagsNew);
        if (!count.tagsGone.empty()) {
            QStringList gone;
            for (const GoneTag& tag : count.tagsGone) gone << FromUtf8(GoneTagText(tag));
            lines << QStringLiteral(
                         "Tags no longer there: %1 (the screens bound to them stop updating, and their settings go "
                         "with them)")
                         .arg(gone.join(QStringLiteral(", ")));
        }
        if (const auto kept = KeptSettingsLine(count)) lines << FromUtf8(*kept);
    }
    for (const GoneTag& device : reuse.DevicesNotInRun()) lines << FromUtf8(NotInRunLine(device));
    lines << QString() << QStringLiteral("Write \"%1\"?").arg(name);
    return lines.join(QLatin1Char('\n'));
}

QString ReuseStatusText(const IdReuse& reuse) {
    QStringList lines;
    for (const std::string& line : ReuseReportLines(reuse)) lines << FromUtf8(line);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace zorvan
