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
/// `outputPath`: what the file holds, then for each device, whether it keeps its id, how many tags
/// keep theirs, how many are new, and by name the tags no longer there,
/// whose screens stop updating; the settings of the SCADA each device keeps
/// (KeptSettingsLine) and the earlier file's devices it leaves as they are
/// (NotInRunLine), in the words --reuse-ids prints.
QString ReplaceQuestion(const QString& outputPath, const IdReuse& reuse);

/// What Convert asks before it writes over the file at `outputPath`: what
/// the file holds (WhatFileHolds) and whether to write `replacement` ("the
/// import of rio8-export.json") over it.
QString WriteOverQuestion(const QString& outputPath, const QString& replacement);

/// The lines --reuse-ids prints for `reuse`, one per line, for the status line.
QString ReuseStatusText(const IdReuse& reuse);

}  // namespace zorvan
