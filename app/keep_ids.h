// "Keep ids from": the earlier import file proposed, and what Convert asks and says when it keeps ids.
#pragma once

#include <vector>

#include <QString>

#include "plant/id_reuse.h"

namespace zorvan {

/// The file "Keep ids from" proposes for the export at `exportPath`: the
/// newest import file in the export's folder that holds a device named
/// `deviceName`; empty when there is none. Only a proposal: the window
/// uses a file once the user has chosen it.
QString LikelyPreviousImport(const QString& exportPath, const QString& deviceName);

/// What Convert asks before it writes kept ids over the import file at
/// `outputPath`: for each device, whether it keeps its id, how many tags
/// keep theirs, how many are new, and by name the tags no longer there,
/// whose screens stop updating; the settings of the SCADA each device keeps
/// (KeptSettingsLine) and the earlier file's devices it leaves as they are
/// (NotInRunLine), in the words --reuse-ids prints.
QString ReplaceQuestion(const QString& outputPath, const IdReuse& reuse);

/// The lines --reuse-ids prints for `reuse`, one per line, for the status line.
QString ReuseStatusText(const IdReuse& reuse);

}  // namespace zorvan
